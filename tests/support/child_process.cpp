#include "support/child_process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

void Reporter::line(const std::string& text) const
{
    const std::string whole = text + '\n';
    const char* p = whole.data();
    size_t left = whole.size();
    while (left > 0) {
        const ssize_t n = ::write(m_fd, p, left);
        if (n <= 0) std::_Exit(4);
        p += n;
        left -= size_t(n);
    }
}

ChildProcess::ChildProcess(const std::function<void(const Reporter&)>& work)
{
    int fds[2];
    if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
    m_pid = ::fork();
    if (m_pid < 0) throw std::runtime_error("fork failed");
    if (m_pid == 0) {
        ::close(fds[0]);
        ::alarm(120);  // a child that hangs does not outlive the test
        const Reporter reporter(fds[1]);
        int code = 0;
        try {
            work(reporter);
        } catch (const std::exception& e) {
            reporter.line(std::string("E ") + e.what());
            code = 3;
        }
        std::_Exit(code);
    }
    ::close(fds[1]);
    m_read_fd = fds[0];
}

ChildProcess::~ChildProcess()
{
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    if (m_read_fd >= 0) ::close(m_read_fd);
}

void ChildProcess::kill_now() const
{
    if (m_pid > 0) ::kill(m_pid, SIGKILL);
}

std::vector<std::string> ChildProcess::finish(int* exit_code)
{
    std::string data;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(m_read_fd, buffer, sizeof buffer);
        if (n > 0) data.append(buffer, size_t(n));
        else if (n == 0 || errno != EINTR) break;
    }
    int status = 0;
    ::waitpid(m_pid, &status, 0);
    m_pid = -1;
    if (exit_code) *exit_code = WIFSIGNALED(status) ? -WTERMSIG(status) : WEXITSTATUS(status);
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = data.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(data.substr(start, end - start));
    return lines;
}
