/*
 * Runs a child program with its input and output on pipes. The constructor feeds all the input and
 * closes that pipe, so the child then sees end of input. wait_for_line() gathers output in
 * m_output, and finish() takes that text over, reads the rest and reaps the child. The destructor
 * kills and reaps a child that finish() has not collected.
 */
#include "support/exec_process.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

ExecProcess::ExecProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const std::map<std::string, std::string>& environment, const std::string& input)
{
    int out[2], in[2];
    // O_CLOEXEC keeps the pipe ends out of the child; the copies made by dup2 lack the flag, so
    // only descriptors 0 and 1 survive the exec.
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(in, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    std::map<std::string, std::string> merged;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        const size_t eq = entry.find('=');
        if (eq != std::string::npos) merged[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    for (const auto& [k, v] : environment) merged[k] = v;
    std::vector<std::string> env_text;
    for (const auto& [k, v] : merged) env_text.push_back(k + '=' + v);
    std::vector<char*> envp, argv;
    // Pointers are taken only once env_text is complete, because a growing vector may move its
    // strings.
    for (std::string& e : env_text) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = {program};
    args.insert(args.end(), arguments.begin(), arguments.end());
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    const int rc = ::posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    // posix_spawn returns the error number itself, so rc is used and not errno. A throwing
    // constructor runs no destructor, hence the closing by hand.
    if (rc != 0) {
        ::close(in[1]);
        ::close(out[0]);
        throw std::runtime_error("cannot start " + program + ": " + std::strerror(rc));
    }
    const char* p = input.data();
    size_t left = input.size();
    while (left > 0) {
        const ssize_t n = ::write(in[1], p, left);
        if (n <= 0) break;
        p += n;
        left -= size_t(n);
    }
    ::close(in[1]);
    m_read_fd = out[0];
}

ExecProcess::~ExecProcess()
{
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    if (m_read_fd >= 0) ::close(m_read_fd);
}

void ExecProcess::kill_now() const
{
    if (m_pid > 0) ::kill(m_pid, SIGKILL);
}

// Each call scans m_output from its start, so a line found earlier matches again. An unfinished
// last line is not compared until its newline has come.
bool ExecProcess::wait_for_line(const std::string& prefix, int timeout_ms)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    size_t scanned = 0;
    for (;;) {
        for (size_t nl = m_output.find('\n', scanned); nl != std::string::npos; nl = m_output.find('\n', scanned)) {
            if (m_output.compare(scanned, prefix.size(), prefix) == 0) return true;
            scanned = nl + 1;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd p{.fd = m_read_fd, .events = POLLIN, .revents = 0};
        if (::poll(&p, 1, int(left.count())) <= 0) continue;
        char buffer[4096];
        const ssize_t n = ::read(m_read_fd, buffer, sizeof buffer);
        if (n <= 0) return false;
        m_output.append(buffer, size_t(n));
    }
}

std::vector<std::string> ExecProcess::finish(int* exit_code)
{
    std::string all = std::move(m_output);
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(m_read_fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        all.append(buffer, size_t(n));
    }
    // Waiting comes after the reading, since a child blocked on a full pipe would not exit.
    int status = 0;
    ::waitpid(m_pid, &status, 0);
    // Stops the destructor from signalling a process id that may have been reused.
    m_pid = -1;
    // An exit with 3 gives 3; a death by SIGKILL gives -9.
    if (exit_code) *exit_code = WIFSIGNALED(status) ? -WTERMSIG(status) : WEXITSTATUS(status);
    std::vector<std::string> lines;
    size_t start = 0;
    // Text after the last newline is dropped: "a\nb" gives only "a".
    for (size_t nl = all.find('\n'); nl != std::string::npos; nl = all.find('\n', start)) {
        lines.push_back(all.substr(start, nl - start));
        start = nl + 1;
    }
    return lines;
}
