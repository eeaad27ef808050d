#pragma once
// The named workers that the crash and concurrency tests start as fresh runs
// of the test binary (see child_process.h); everything they need comes in
// their arguments.

// `--store-worker=NAME` as the first argument.
bool is_store_worker_call(int argc, char** argv);
// Runs the named worker and leaves with its exit code (no test runner, no
// clean-up handlers): 0 when done, 3 after an exception, reported as "E <what>".
[[noreturn]] void run_store_worker(int argc, char** argv);
