#pragma once
// A worker process for the crash and concurrency tests: a fresh run of this
// test binary in worker mode (`<self> --store-worker=NAME args...`), never a
// fork of a process that holds open stores. It reports one line per committed
// operation on a pipe.

#include <sys/types.h>

#include <string>
#include <vector>

// The pipe's write end in a worker.
inline constexpr int kReportFd = 3;

// What a worker writes to: one write(2) per line, so a kill never leaves half a line.
class Reporter {
public:
    explicit Reporter(int fd) : m_fd(fd) {}
    void line(const std::string& text) const;

private:
    int m_fd;
};

// Holds workers back until every one has started: they wait on their standard
// input, which reaches its end for all of them at once when the gate opens.
class StartGate {
public:
    StartGate();
    StartGate(const StartGate&) = delete;
    StartGate& operator=(const StartGate&) = delete;
    ~StartGate();

    int read_fd() const { return m_read_fd; }
    void open();

private:
    int m_read_fd = -1;
    int m_write_fd = -1;
};

// In a worker: blocks until the parent opens its gate.
void wait_for_start_gate();

class ChildProcess {
public:
    // Starts this binary as the named worker with its arguments.
    ChildProcess(const std::string& worker, const std::vector<std::string>& args, const StartGate* gate = nullptr);
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();

    pid_t pid() const { return m_pid; }
    void kill_now() const;  // SIGKILL
    // Reads until the worker reports `text` on a line of its own; false when the
    // pipe ends first. The lines before it are kept for finish().
    bool wait_for_line(const std::string& text);
    // Reads the pipe to its end, then reaps the worker. Returns the lines that
    // were whole; `exit_code` is -signal when it was killed.
    std::vector<std::string> finish(int* exit_code = nullptr);

private:
    bool read_some();

    pid_t m_pid = -1;
    int m_read_fd = -1;
    std::string m_data;
    std::vector<std::string> m_early_lines;
};
