#pragma once
// A forked child that works on a store file and reports one line per committed
// operation on a pipe, for the crash and concurrency tests.

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

// What a child's work writes to: one write(2) per line, so a kill never leaves half a line.
class Reporter {
public:
    explicit Reporter(int fd) : m_fd(fd) {}
    void line(const std::string& text) const;

private:
    int m_fd;
};

class ChildProcess {
public:
    // Forks; the child runs `work`, then leaves with _exit (no test runner, no
    // clean-up handlers). An exception is reported as a line "E <what>" and exit code 3.
    explicit ChildProcess(const std::function<void(const Reporter&)>& work);
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();

    pid_t pid() const { return m_pid; }
    void kill_now() const;  // SIGKILL
    // Reads the pipe to its end, then reaps the child. Returns the lines that
    // were whole; `exit_code` is -signal when it was killed.
    std::vector<std::string> finish(int* exit_code = nullptr);

private:
    pid_t m_pid = -1;
    int m_read_fd = -1;
};
