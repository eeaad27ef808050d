#pragma once
// One backup job off the interface thread: "create" makes an encrypted backup,
// "restore" puts one back. The job runs to its end: an interruption request
// does not cut a half-replaced installation short.

#include "app/domain/records/backup_records.h"

#include <QMetaType>
#include <QString>
#include <QThread>

#include <memory>

class BackupService;

Q_DECLARE_METATYPE(BackupResult)
Q_DECLARE_METATYPE(RestoreResult)

class BackupWorker : public QThread {
    Q_OBJECT
public:
    BackupWorker(std::shared_ptr<const BackupService> service, QString operation, QString restore_path,
                 QString password, QObject* parent = nullptr);
    ~BackupWorker() override;

    const QString& operation() const { return m_operation; }

Q_SIGNALS:
    void created(const BackupResult& result);
    void restored(const RestoreResult& result);
    void failed(const QString& message);

protected:
    void run() override;

private:
    std::shared_ptr<const BackupService> m_service;
    QString m_operation;
    QString m_restore_path;
    QString m_password;
};
