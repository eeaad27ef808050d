#pragma once
// The data folder's maintenance lock: store work holds it shared, a restore
// that replaces files holds it exclusively. An flock(2) on "maintenance.lock"
// in the data folder (with "maintenance.gate" in front of it, so that waiting
// restores are not starved), so it holds between threads and processes.

#include <QString>

#include <chrono>
#include <optional>
#include <stdexcept>

// The lock was not had within the patience given: the other side kept it.
class MaintenanceBusy : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class MaintenanceHold {
public:
    // Waits for as long as the other side keeps the lock.
    MaintenanceHold(const QString& data_root, bool exclusive);
    // Gives up with MaintenanceBusy after `patience`.
    MaintenanceHold(const QString& data_root, bool exclusive, std::chrono::milliseconds patience);
    MaintenanceHold(const MaintenanceHold&) = delete;
    MaintenanceHold& operator=(const MaintenanceHold&) = delete;
    ~MaintenanceHold();

    // True while a hold of the calling thread covers data_root (as given to
    // its constructor): work it starts under that hold must not wait for itself.
    static bool held_here(const QString& data_root);

private:
    void take(bool exclusive, std::optional<std::chrono::steady_clock::time_point> deadline);

    QString m_data_root;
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
