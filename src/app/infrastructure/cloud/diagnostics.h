#pragma once
// The local error queue: failures nothing else handled and critical log
// messages become sanitized reports in "diagnostics/error-queue.json" of the
// data folder, newest first, at most 250, until the health reporter has
// delivered them. Capturing never stops the program: a folder or file that
// cannot be written only loses the report.

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <nlohmann/json.hpp>

#include <exception>
#include <memory>
#include <mutex>
#include <vector>

class QMessageLogContext;

using ErrorReport = nlohmann::ordered_json;

class DiagnosticStore {
public:
    static constexpr int kMaxReports = 250;
    static constexpr int kTypeLimit = 160;
    static constexpr int kMessageLimit = 4000;
    static constexpr int kTraceLimit = 40000;

    explicit DiagnosticStore(const QString& data_root);

    const QString& root() const { return m_root; }
    const QString& queue_path() const { return m_queue_path; }

    // Adds one report; false when the queue could not be written.
    bool capture(const QString& exception_type, const QString& message, const QString& trace,
                 const nlohmann::ordered_json& context = nlohmann::ordered_json::object());
    // The report of a failure that nothing else handled.
    bool capture_exception(const QString& type, const QString& value, const QString& trace);
    std::vector<ErrorReport> list(int limit = 25) const;
    int count() const;
    void remove(const QStringList& accepted_ids);

    static QString sanitize(const QString& value, int limit);
    // SHA-256 of the type and the trace's "File " lines, lower-case hex.
    static QString fingerprint(const QString& exception_type, const QString& sanitized_trace);

private:
    std::vector<ErrorReport> read_queue() const;
    bool write_queue(const std::vector<ErrorReport>& reports) const;

    QString m_root;
    QString m_queue_path;
    mutable std::recursive_mutex m_lock;
};

// The operating system's name and release as the host reports them.
QString operating_system_name();

// Literal secrets held in memory (the access token, an unlocked recovery
// password) that every sanitized text hides.
void add_redacted_secret(const QString& secret);
void remove_redacted_secret(const QString& secret);

// The type's readable name, its text and a formatted trace of the exception:
// a heading, one "File ..." line per frame (the throw site of the project's
// own errors first) and a last line with the type and the text.
struct ExceptionDescription {
    QString type;
    QString message;
    QString trace;
};
ExceptionDescription describe_exception(const std::exception_ptr& failure);

// Captures a failure through the store of install_exception_reporting (none:
// nothing) and writes it to the standard error output.
void report_unhandled_exception(const std::exception_ptr& failure, const char* where);

// Captures the critical and fatal messages of Qt's logging.
class DiagnosticLogHandler {
public:
    explicit DiagnosticLogHandler(std::shared_ptr<DiagnosticStore> store);
    // Swallows every failure of its own.
    void emit(QtMsgType type, const QMessageLogContext& context, const QString& message) const;

private:
    std::shared_ptr<DiagnosticStore> m_store;
};

// Builds the store in the data folder, chains a terminate handler and a Qt
// message handler to the ones installed so far, and keeps the store for
// report_unhandled_exception. Call once, before the application object.
std::shared_ptr<DiagnosticStore> install_exception_reporting(const QString& data_root);
