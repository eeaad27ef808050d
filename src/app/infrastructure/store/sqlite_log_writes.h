#pragma once
// The engine writes each frame of the write-ahead log as two writes, its
// header and its page, so a commit of thirty pages costs sixty system calls.
// The file system this registers wraps the platform's: a log file's
// consecutive writes are gathered in memory and handed on as one write, at
// the latest when a commit's last frame is complete, and before anything reads,
// syncs, truncates or measures the log. Nothing reaches the disk later than it
// did: a commit is still on the disk once the engine's sync of the log returns,
// and every other file passes straight through.

// The name to open connections with; the file system is registered on first call.
const char* gathered_log_vfs_name();
