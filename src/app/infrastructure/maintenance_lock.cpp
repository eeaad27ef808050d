/*
 * Holds a file lock on maintenance.lock in the data root from construction to destruction, shared
 * among several holders or exclusive to one.
 */
#include "app/infrastructure/maintenance_lock.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

MaintenanceHold::MaintenanceHold(const QString& data_root, bool exclusive)
{
    QDir().mkpath(data_root);
    const QByteArray path = QFile::encodeName(data_root + QStringLiteral("/maintenance.lock"));
    m_fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_fd < 0) throw std::system_error(errno, std::generic_category(), "cannot open " + path.toStdString());
    while (::flock(m_fd, exclusive ? LOCK_EX : LOCK_SH) != 0) {
        if (errno == EINTR) continue;
        // close() may change errno, and the destructor does not run when a constructor throws, so
        // both are dealt with here.
        const int error = errno;
        ::close(m_fd);
        throw std::system_error(error, std::generic_category(), "cannot lock " + path.toStdString());
    }
}

MaintenanceHold::~MaintenanceHold()
{
    if (m_fd >= 0) ::close(m_fd);
}
