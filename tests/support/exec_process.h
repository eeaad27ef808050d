#pragma once
// A fresh process of a test tool (posix_spawn, never a fork of a process that
// holds open stores), with its standard input and output on pipes.

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

class ExecProcess {
public:
    // `environment` is added to (and overrides) this process's environment;
    // `input` is written to the child's standard input, which is then closed.
    ExecProcess(const std::string& program, const std::vector<std::string>& arguments,
                const std::map<std::string, std::string>& environment, const std::string& input = {});
    ExecProcess(const ExecProcess&) = delete;
    ExecProcess& operator=(const ExecProcess&) = delete;
    ~ExecProcess();

    pid_t pid() const { return m_pid; }
    void kill_now() const;  // SIGKILL
    // Reads standard output until a line that begins with `prefix` has come,
    // for at most `timeout_ms`; true when it came. The lines stay for finish().
    bool wait_for_line(const std::string& prefix, int timeout_ms);
    // Reads standard output to its end, then reaps the child. Returns the
    // whole lines; `exit_code` is -signal when it was killed.
    std::vector<std::string> finish(int* exit_code = nullptr);

private:
    pid_t m_pid = -1;
    int m_read_fd = -1;
    std::string m_output;
};
