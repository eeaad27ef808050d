/*
 * Runs one backup or restore on its own thread and turns the result, or whatever is thrown, into a
 * signal, so that no exception leaves run().
 */
#include "ui/cloud/backup_worker.h"

#include "app/application/services/backup_service.h"
#include "app/core/errors.h"
#include "ui/widgets/ui_seams.h"

BackupWorker::BackupWorker(std::shared_ptr<const BackupService> service, QString operation, QString restore_path,
                           QString password, QObject* parent)
    : QThread(parent),
      m_service(std::move(service)),
      m_operation(std::move(operation)),
      m_restore_path(std::move(restore_path)),
      m_password(std::move(password))
{
    // The results reach receivers on another thread by queued delivery, which needs both types
    // registered.
    qRegisterMetaType<BackupResult>();
    qRegisterMetaType<RestoreResult>();
}

// A thread object must not go while its thread runs.
BackupWorker::~BackupWorker() { wait(); }

void BackupWorker::run()
{
    try {
        // Any operation text other than "restore" makes a backup.
        if (m_operation == QStringLiteral("restore"))
            Q_EMIT restored(m_service->restore_backup(m_restore_path, m_password));
        else
            Q_EMIT created(m_service->create_backup(m_password));
    } catch (const std::exception& e) {
        Q_EMIT failed(failure_message(e));
    } catch (...) {
        Q_EMIT failed(UNEXPECTED_FAILURE_MESSAGE);
    }
    // Reached after success and failure alike.
    m_password.clear();
}
