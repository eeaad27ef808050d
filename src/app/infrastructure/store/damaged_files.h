#pragma once
// The files this process has found damaged. A read that meets a damaged page
// marks its file; from then on every write to it is refused with the
// damaged-file message, whatever pages it touches, until an integrity check
// (or a new opening's check) finds the file sound again.

class Connection;

bool file_found_damaged(Connection& c);
void note_file_sound(Connection& c);

// What every opening checks before it writes, in a read transaction on c: a
// file of a later version is refused, and so is one whose tables cannot be
// read (the damaged-file StorageError). The pharmacies' summary runs it too.
void check_file_readable(Connection& c);
