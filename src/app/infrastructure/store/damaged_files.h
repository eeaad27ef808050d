#pragma once
// Files found damaged. A read that meets a damaged page marks its file with
// a small file beside it (the file's name + DAMAGED_MARK_SUFFIX, written
// whole); from then on every write to it is refused with the damaged-file
// message, whatever pages it touches, in every process and after a restart or
// a crash, until a check of the whole file finds it sound. A restore moves the
// mark aside with the file it replaces.

class Connection;

inline constexpr const char* DAMAGED_MARK_SUFFIX = "-damaged";

bool file_found_damaged(Connection& c);
// Removes the mark; only after a check of the whole file.
void note_file_sound(Connection& c);
// The engine's full integrity check of c's file, in a read transaction: true
// when it finds nothing wrong.
bool whole_file_sound(Connection& c);

// What every opening checks before it writes, in a read transaction on c: a
// file of a later version is refused, and so is one whose tables cannot be
// read (the damaged-file StorageError). The pharmacies' summary runs it too.
void check_file_readable(Connection& c);
