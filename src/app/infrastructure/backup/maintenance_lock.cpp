#include "app/infrastructure/backup/maintenance_lock.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace {
int open_lock(const QString& data_root, const char* name)
{
    const QByteArray path = QFile::encodeName(data_root + u'/' + QLatin1String(name));
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), "cannot open " + path.toStdString());
    return fd;
}

void lock(int fd, int operation)
{
    while (::flock(fd, operation) != 0) {
        if (errno == EINTR) continue;
        const int error = errno;
        ::close(fd);
        throw std::system_error(error, std::generic_category(), "cannot take the maintenance lock");
    }
}
}  // namespace

// flock(2) does not queue: a stream of shared holders could starve a restore.
// A restore therefore first closes the gate, which new shared holders must pass.
MaintenanceHold::MaintenanceHold(const QString& data_root, bool exclusive)
{
    QDir().mkpath(data_root);
    const int gate = open_lock(data_root, "maintenance.gate");
    lock(gate, exclusive ? LOCK_EX : LOCK_SH);
    try {
        m_fd = open_lock(data_root, "maintenance.lock");
        lock(m_fd, exclusive ? LOCK_EX : LOCK_SH);
    } catch (...) {
        ::close(gate);
        throw;
    }
    ::close(gate);
}

MaintenanceHold::~MaintenanceHold()
{
    if (m_fd >= 0) ::close(m_fd);
}
