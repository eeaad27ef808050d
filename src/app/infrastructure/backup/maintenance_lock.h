#pragma once
// The data folder's maintenance lock: store work holds it shared, a restore
// that replaces files holds it exclusively. An flock(2) on "maintenance.lock"
// in the data folder (with "maintenance.gate" in front of it, so that waiting
// restores are not starved), so it holds between threads and processes.

#include <QString>

class MaintenanceHold {
public:
    MaintenanceHold(const QString& data_root, bool exclusive);
    MaintenanceHold(const MaintenanceHold&) = delete;
    MaintenanceHold& operator=(const MaintenanceHold&) = delete;
    ~MaintenanceHold();

private:
    int m_fd = -1;
};

class MaintenanceLock {
public:
    explicit MaintenanceLock(QString data_root) : m_data_root(std::move(data_root)) {}
    MaintenanceHold shared() const { return MaintenanceHold(m_data_root, false); }
    MaintenanceHold exclusive() const { return MaintenanceHold(m_data_root, true); }

private:
    QString m_data_root;
};
