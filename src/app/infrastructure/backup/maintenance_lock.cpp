#include "app/infrastructure/backup/maintenance_lock.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;
using Deadline = std::optional<Clock::time_point>;

// The data folders whose lock this thread holds, one entry per hold.
thread_local std::vector<QString> held_roots;

int open_lock(const QString& data_root, const char* name)
{
    const QByteArray path = QFile::encodeName(data_root + u'/' + QLatin1String(name));
    int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0 && errno == ENOENT && QDir().mkpath(data_root)) fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
    const int error = errno;
    // A folder that cannot be written: a lock file already there locks as well read-only.
    if (error == EROFS || error == EACCES) fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw std::system_error(error, std::generic_category(), "cannot open " + path.toStdString());
    return fd;
}

// False when the deadline passed first. Without a deadline it waits in the kernel.
bool lock(int fd, int operation, const Deadline& deadline)
{
    auto pause = std::chrono::microseconds(200);
    for (;;) {
        if (::flock(fd, deadline ? operation | LOCK_NB : operation) == 0) return true;
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK || !deadline) {
            const int error = errno;
            throw std::system_error(error, std::generic_category(), "cannot take the maintenance lock");
        }
        const Clock::time_point now = Clock::now();
        if (now >= *deadline) return false;
        std::this_thread::sleep_for(std::min<Clock::duration>(pause, *deadline - now));
        pause = std::min(pause * 2, std::chrono::microseconds(5000));
    }
}
}  // namespace

MaintenanceHold::MaintenanceHold(const QString& data_root, bool exclusive) : m_data_root(data_root)
{
    take(exclusive, std::nullopt);
}

MaintenanceHold::MaintenanceHold(const QString& data_root, bool exclusive, std::chrono::milliseconds patience)
    : m_data_root(data_root)
{
    take(exclusive, Clock::now() + patience);
}

// flock(2) does not queue: a stream of shared holders could starve a restore.
// A restore therefore first closes the gate, which new shared holders must pass.
void MaintenanceHold::take(bool exclusive, std::optional<std::chrono::steady_clock::time_point> deadline)
{
    const int gate = open_lock(m_data_root, "maintenance.gate");
    bool had = false;
    try {
        if (lock(gate, exclusive ? LOCK_EX : LOCK_SH, deadline)) {
            m_fd = open_lock(m_data_root, "maintenance.lock");
            had = lock(m_fd, exclusive ? LOCK_EX : LOCK_SH, deadline);
        }
    } catch (...) {
        ::close(gate);
        if (m_fd >= 0) ::close(m_fd);
        throw;
    }
    ::close(gate);
    if (!had) {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
        throw MaintenanceBusy("the maintenance lock is held");
    }
    held_roots.push_back(m_data_root);
}

MaintenanceHold::~MaintenanceHold()
{
    if (m_fd < 0) return;
    ::close(m_fd);
    const auto it = std::find(held_roots.rbegin(), held_roots.rend(), m_data_root);
    if (it != held_roots.rend()) held_roots.erase(std::next(it).base());
}

bool MaintenanceHold::held_here(const QString& data_root)
{
    return !held_roots.empty() && std::find(held_roots.begin(), held_roots.end(), data_root) != held_roots.end();
}
