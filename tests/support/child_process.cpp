/*
 * Starts this same binary again as a worker and follows it through a pipe. The worker writes lines
 * with Reporter; the parent gathers them in m_data, where wait_for_line and finish cut them apart.
 * Both the report pipe and the StartGate signal by end of file, so it matters which process holds
 * which write end. For a common start, spawn the workers with the gate and then open it.
 */
#include "support/child_process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {
std::string self_executable()
{
    char buffer[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    // readlink adds no terminating zero, so the length it returns is what bounds the string.
    if (n <= 0) throw std::runtime_error("cannot find the test binary");
    return std::string(buffer, size_t(n));
}

void make_pipe(int fds[2])
{
    // Close-on-exec keeps these ends out of other workers. A worker that inherited a write end
    // would hold off the end of file that a reader waits for.
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
}
}  // namespace

void Reporter::line(const std::string& text) const
{
    const std::string whole = text + '\n';
    const char* p = whole.data();
    size_t left = whole.size();
    // write may take only part of the text, so the rest is sent from where it stopped.
    while (left > 0) {
        const ssize_t n = ::write(m_fd, p, left);
        if (n <= 0) std::_Exit(4);
        p += n;
        left -= size_t(n);
    }
}

StartGate::StartGate()
{
    int fds[2];
    make_pipe(fds);
    m_read_fd = fds[0];
    m_write_fd = fds[1];
}

StartGate::~StartGate()
{
    // Releases workers still waiting, for instance when a test fails before opening the gate.
    open();
    if (m_read_fd >= 0) ::close(m_read_fd);
}

void StartGate::open()
{
    if (m_write_fd >= 0) ::close(m_write_fd);
    // Marks the end as closed, so opening twice does not close a descriptor number that has since
    // been reused.
    m_write_fd = -1;
}

void wait_for_start_gate()
{
    char c;
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, &c, 1);
        if (n == 0 || (n < 0 && errno != EINTR)) return;
    }
}

ChildProcess::ChildProcess(const std::string& worker, const std::vector<std::string>& args, const StartGate* gate)
{
    const std::string program = self_executable();
    std::vector<std::string> words{program, "--store-worker=" + worker};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // These pointers refer into `words`, which must not change until the spawn is done.
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);

    int fds[2];
    make_pipe(fds);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // dup2 clears close-on-exec on the target, so only these ends reach the worker.
    posix_spawn_file_actions_adddup2(&actions, fds[1], kReportFd);
    if (gate) posix_spawn_file_actions_adddup2(&actions, gate->read_fd(), STDIN_FILENO);
    // posix_spawn returns the error number itself. The parent's copy of the write end is closed
    // right after, or reading would not end when the worker exits.
    const int failed = ::posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    // The destructor does not run when a constructor throws, so the read end is closed here.
    if (failed != 0) {
        ::close(fds[0]);
        m_pid = -1;
        throw std::runtime_error("cannot start the worker " + worker);
    }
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
    // The check matters: kill with -1 would signal every process this user may signal.
    if (m_pid > 0) ::kill(m_pid, SIGKILL);
}

bool ChildProcess::read_some()
{
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(m_read_fd, buffer, sizeof buffer);
        if (n > 0) {
            m_data.append(buffer, size_t(n));
            return true;
        }
        // An interrupted read is tried again; other errors are treated like the end of the pipe.
        if (n == 0 || errno != EINTR) return false;
    }
}

bool ChildProcess::wait_for_line(const std::string& text)
{
    for (;;) {
        // One read can bring several lines, so what is already buffered is used up before reading
        // more. The matching line is dropped and does not appear in finish().
        for (size_t end; (end = m_data.find('\n')) != std::string::npos;) {
            std::string line = m_data.substr(0, end);
            m_data.erase(0, end + 1);
            if (line == text) return true;
            m_early_lines.push_back(std::move(line));
        }
        if (!read_some()) return false;
    }
}

std::vector<std::string> ChildProcess::finish(int* exit_code)
{
    // Drained before waiting: a worker blocked on a full pipe would not exit, and waitpid would
    // then hang.
    while (read_some()) {
    }
    int status = 0;
    ::waitpid(m_pid, &status, 0);
    // The worker is reaped and its pid may be reused, so the destructor must not signal it.
    m_pid = -1;
    // A worker ended by SIGKILL gives -9, one that exits with 4 gives 4.
    if (exit_code) *exit_code = WIFSIGNALED(status) ? -WTERMSIG(status) : WEXITSTATUS(status);
    std::vector<std::string> lines = std::move(m_early_lines);
    size_t start = 0;
    // Text after the last newline is an unfinished line and is left out.
    for (size_t end; (end = m_data.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(m_data.substr(start, end - start));
    m_data.clear();
    return lines;
}
