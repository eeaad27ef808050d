/*
 * Turns failures into sanitized reports in a bounded queue file and hooks the process so that
 * unhandled exceptions and critical log messages reach it. install_exception_reporting publishes
 * one store, which the terminate handler reaches through report_unhandled_exception and the Qt
 * message handler through DiagnosticLogHandler. Both paths end in DiagnosticStore::capture, which
 * sanitizes, fingerprints and rewrites the queue. Secrets, the installed store and the previous
 * handlers are process-wide state, while a per-thread flag stops a capture from starting another
 * one. Secrets must be registered before a text is sanitized, because sanitize hides only those it
 * finds at that moment.
 */
#include "app/infrastructure/cloud/diagnostics.h"

#include "app/core/errors.h"
#include "app/core/version.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSysInfo>
#include <QUuid>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <set>
#include <typeinfo>

#include <cxxabi.h>
#include <unistd.h>

#if __has_include(<execinfo.h>)
#include <dlfcn.h>
#include <execinfo.h>
// Where execinfo.h is absent this stays undefined: the frame helpers return empty text, and the
// only "File" line a trace can have is the throw site of a TracedError.
#define KALVENTORA_HAS_BACKTRACE 1
#endif

namespace {
std::mutex& secrets_mutex()
{
    static std::mutex mutex;
    return mutex;
}

// A multiset, so a secret registered twice by two holders stays hidden until both have removed it.
// Access it only with secrets_mutex held.
std::multiset<QString>& secrets()
{
    static std::multiset<QString> values;
    return values;
}

// The limit counts UTF-16 units. A cut that falls inside a surrogate pair drops the lone first
// half, so "abc" plus an emoji cut to 4 gives "abc" and not a broken character.
QString keep_first(const QString& text, int limit)
{
    if (text.size() <= limit) return text;
    QString out = text.left(limit);
    if (!out.isEmpty() && out.back().isHighSurrogate()) out.chop(1);
    return out;
}

// Falls back to the raw name when demangling fails. The demangler allocates its result with
// malloc, hence std::free, which also accepts the null of a failure.
QString demangled(const char* name)
{
    if (!name) return QStringLiteral("?");
    int status = 0;
    char* readable = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    const QString out = QString::fromUtf8(status == 0 && readable ? readable : name);
    std::free(readable);
    return out;
}

// Source paths from the build are absolute; the part from "src/" on is the same everywhere.
QString source_file(const char* path)
{
    // For example, "/home/build/src/app/main.cpp" becomes "src/app/main.cpp". The last "/src/"
    // counts, and a path without one is returned whole.
    const QString file = QString::fromUtf8(path);
    const qsizetype at = file.lastIndexOf(QStringLiteral("/src/"));
    return at < 0 ? file : file.mid(at + 1);
}

QString frame_lines(const void* const* frames, int count, bool skip_error_constructors)
{
    QString out;
#ifdef KALVENTORA_HAS_BACKTRACE
    // Matches a function whose name repeats its class, such as "app::LoadError::LoadError(", which
    // is how a demangled constructor reads.
    static const QRegularExpression constructor(QStringLiteral(R"(^(?:\w+::)*(\w+)::\1\()"));
    bool leading = true;
    for (int i = 0; i < count; ++i) {
        Dl_info info{};
        const bool found = dladdr(frames[i], &info) != 0;
        const QString function = found && info.dli_sname ? demangled(info.dli_sname) : QStringLiteral("?");
        // Only the unbroken run of constructors at the top is skipped, since those frames build
        // the error rather than raise it. After the first other frame, constructors are listed
        // like any function.
        if (leading && skip_error_constructors && constructor.match(function).hasMatch()) continue;
        leading = false;
        const QString module = found && info.dli_fname
                                   ? QFileInfo(QString::fromLocal8Bit(info.dli_fname)).fileName()
                                   : QStringLiteral("?");
        const quintptr base = found ? reinterpret_cast<quintptr>(info.dli_fbase) : 0;
        // The distance from the module's load address stays the same when the module is loaded
        // elsewhere in the next run, which keeps fingerprints comparable. A frame that dladdr
        // cannot place has base 0 and so shows its absolute address.
        const quintptr offset = reinterpret_cast<quintptr>(frames[i]) - base;
        out += QStringLiteral("  File \"%1\", line 0x%2, in %3\n").arg(module, QString::number(offset, 16), function);
    }
#else
    Q_UNUSED(frames);
    Q_UNUSED(count);
    Q_UNUSED(skip_error_constructors);
#endif
    return out;
}

// The frames between the throw and the catch: the outer frames that the
// throw's stack shares with the catcher's are left out, so the same failure
// at the same place reads the same from wherever the catcher was called.
int frames_below_catcher(const void* const* thrown, int count)
{
#ifdef KALVENTORA_HAS_BACKTRACE
    void* now[TracedError::kMaxFrames];
    const int n = backtrace(now, TracedError::kMaxFrames);
    // Both arrays end with the outermost frame, so the comparison runs from the end. With 12
    // thrown frames and 9 current ones whose last 7 addresses are equal, shared is 7 and the first
    // 5 thrown frames are kept.
    int shared = 0;
    while (shared < count && shared < n && thrown[count - 1 - shared] == now[n - 1 - shared]) ++shared;
    return count - shared;
#else
    return count;
#endif
}

QString current_frames()
{
#ifdef KALVENTORA_HAS_BACKTRACE
    void* frames[TracedError::kMaxFrames];
    const int count = backtrace(frames, TracedError::kMaxFrames);
    // Starts at the second entry to leave out this helper's own frame. The check on count keeps an
    // empty backtrace from giving a negative length.
    return frame_lines(frames + 1, count > 0 ? count - 1 : 0, false);
#else
    return {};
#endif
}


QString utc_now_iso()
{
    const auto now = std::chrono::system_clock::now();
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count();
    const std::time_t seconds = std::time_t(micros / 1000000);
    const long fraction = long(micros % 1000000);
    std::tm tm{};
    gmtime_r(&seconds, &tm);
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &tm);
    QString out = QString::fromLatin1(text);
    // The fraction is padded to six digits, so 5000 microseconds reads ".005000"; a whole second
    // has no fraction at all.
    if (fraction != 0) out += QStringLiteral(".%1").arg(fraction, 6, 10, QLatin1Char('0'));
    return out + QStringLiteral("+00:00");
}

std::string diagnostics_utf8(const QString& text) { return text.toUtf8().toStdString(); }

// Holds null until install_exception_reporting fills it, so callers must test the pointer.
std::shared_ptr<DiagnosticStore>& installed_store()
{
    static std::shared_ptr<DiagnosticStore> store;
    return store;
}

std::terminate_handler g_previous_terminate = nullptr;
QtMessageHandler g_previous_message_handler = nullptr;
std::unique_ptr<DiagnosticLogHandler> g_log_handler;
// One flag per thread: a capture running on one thread does not suppress reports from another.
thread_local bool t_capturing = false;

// Keeps a capture that itself logs or fails from capturing again.
struct CaptureGuard {
    bool entered;
    // The old value is read before the flag is set, so entered is true only for the outermost
    // guard on the thread. A nested guard sees false and leaves the flag alone when it ends.
    CaptureGuard() : entered(!t_capturing) { t_capturing = true; }
    ~CaptureGuard()
    {
        if (entered) t_capturing = false;
    }
};

void terminate_with_report()
{
    // Terminate can also be called with no exception in flight; then there is nothing to describe
    // and the chain simply goes on.
    if (const std::exception_ptr failure = std::current_exception())
        report_unhandled_exception(failure, "terminate");
    if (g_previous_terminate) g_previous_terminate();
    // A terminate handler must not return, so this ends the process if the previous handler is
    // absent or comes back.
    std::abort();
}

void message_handler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // The report is queued before the message is passed on, so it does not depend on the previous
    // handler returning.
    if (g_log_handler) g_log_handler->emit(type, context, message);
    if (g_previous_message_handler) g_previous_message_handler(type, context, message);
}
}  // namespace

QString operating_system_name() { return QSysInfo::kernelType() + QLatin1Char(' ') + QSysInfo::kernelVersion(); }

void add_redacted_secret(const QString& secret)
{
    // An empty entry would match at every position of a text and fill it with markers.
    if (secret.isEmpty()) return;
    const std::lock_guard lock(secrets_mutex());
    secrets().insert(secret);
}

void remove_redacted_secret(const QString& secret)
{
    const std::lock_guard lock(secrets_mutex());
    const auto it = secrets().find(secret);
    // Erasing through the iterator removes one registration; erasing by value would drop every
    // equal one and expose a secret that another holder still uses.
    if (it != secrets().end()) secrets().erase(it);
}

// The queue path is built from m_root, so m_root must stay declared before m_queue_path in the
// class.
DiagnosticStore::DiagnosticStore(const QString& data_root)
    : m_root(QDir(data_root).filePath(QStringLiteral("diagnostics"))),
      m_queue_path(QDir(m_root).filePath(QStringLiteral("error-queue.json")))
{
    QDir().mkpath(m_root);
}

// Replaces registered secrets, the home folder and recognisable credentials, then cuts to the
// limit. The cut comes last, because cutting first could leave half a secret that no longer
// matches its pattern.
QString DiagnosticStore::sanitize(const QString& value, int limit)
{
    static const QRegularExpression bearer(QStringLiteral(R"(\bbearer\s+\S+)"),
                                           QRegularExpression::CaseInsensitiveOption);
    // Handles quoted names with quoted values, in which the value may contain spaces and escaped
    // quotes. Groups 1 and 3 put the name and the value's own quotes back, so {"token": "a b"}
    // becomes {"token": "[REDACTED]"}.
    static const QRegularExpression quoted_key(
        QStringLiteral(R"(((["'])(?:\w*token|authorization|\w*password)\2\s*[:=]\s*)(["'])(?:(?!\3)[^\\]|\\.)*\3)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression key(QStringLiteral(R"(((?:\w*token|authorization|\w*password)\s*[:=]\s*)\S+)"),
                                        QRegularExpression::CaseInsensitiveOption |
                                            QRegularExpression::UseUnicodePropertiesOption);
    // Sixteen digits of any script, with spaces or hyphens allowed between them, such as "1234
    // 5678 9012 3456". The lookarounds reject a longer run, so 17 digits in a row are left as they
    // are.
    static const QRegularExpression card(
        QStringLiteral(R"((?<![\p{L}\p{Nd}_])\p{Nd}(?:[ \-]*\p{Nd}){15}(?![\p{L}\p{Nd}_]))"),
        QRegularExpression::UseUnicodePropertiesOption);

    QString text = value;
    {
        const std::lock_guard lock(secrets_mutex());
        for (const QString& secret : secrets()) text.replace(secret, QStringLiteral("[REDACTED]"));
    }
    const QString home = QDir::homePath();
    if (!home.isEmpty() && home != QStringLiteral("/")) text.replace(home, QStringLiteral("~"));
    // Must run before the key pattern. In "Authorization: Bearer abc" that pattern takes only the
    // next word, "Bearer", and would leave "abc" readable.
    text.replace(bearer, QStringLiteral("Bearer [REDACTED]"));
    text.replace(quoted_key, QStringLiteral("\\1\\3[REDACTED]\\3"));
    text.replace(key, QStringLiteral("\\1[REDACTED]"));
    text.replace(card, QStringLiteral("[REDACTED-CARD]"));
    return keep_first(text, limit);
}

// Identifies a failure by its type and its frames; the heading and the closing message line are
// left out, so a changing message does not split one failure into many. Of the joined frame lines
// only the last 4000 characters count. A trace without frames leaves the type alone to decide.
QString DiagnosticStore::fingerprint(const QString& exception_type, const QString& sanitized_trace)
{
    QStringList frames;
    for (const QString& line : sanitized_trace.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(QStringLiteral("File "))) frames << trimmed;
    }
    const QString joined = frames.join(QLatin1Char('\n'));
    const QString signature = exception_type + QLatin1Char('\n') + joined.right(4000);
    return QString::fromLatin1(QCryptographicHash::hash(signature.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// Builds the whole report before taking the lock, then reads, changes and writes the queue under
// it so that two captures on one store cannot overwrite each other's report. Every exception on
// the way becomes false.
bool DiagnosticStore::capture(const QString& exception_type, const QString& message, const QString& trace,
                              const nlohmann::ordered_json& context)
{
    try {
        const QString clean_trace = sanitize(trace, kTraceLimit);
        const QString clean_message = sanitize(message, kMessageLimit);
        ErrorReport report;
        report["id"] = diagnostics_utf8(QUuid::createUuid().toString(QUuid::WithoutBraces));
        // Computed from the sanitized trace, so a home folder in a path does not change it.
        report["fingerprint"] = diagnostics_utf8(fingerprint(exception_type, clean_trace));
        report["exception_type"] = diagnostics_utf8(sanitize(exception_type, kTypeLimit));
        report["message"] = diagnostics_utf8(clean_message);
        report["traceback"] = diagnostics_utf8(clean_trace);
        report["context"] = context.is_object() ? context : nlohmann::ordered_json::object();
        report["app_version"] = diagnostics_utf8(APP_VERSION);
        report["operating_system"] = diagnostics_utf8(operating_system_name());
        report["occurred_at"] = diagnostics_utf8(utc_now_iso());

        const std::lock_guard lock(m_lock);
        std::vector<ErrorReport> reports = read_queue();
        reports.insert(reports.begin(), std::move(report));
        // The new report is at the front, so shrinking drops the oldest: a full queue of 250
        // becomes 251 and loses its last entry.
        if (reports.size() > size_t(kMaxReports)) reports.resize(kMaxReports);
        return write_queue(reports);
    } catch (...) {
        return false;
    }
}

bool DiagnosticStore::capture_exception(const QString& type, const QString& value, const QString& trace)
{
    nlohmann::ordered_json context;
    context["source"] = "unhandled";
    return capture(type, value, trace, context);
}

std::vector<ErrorReport> DiagnosticStore::list(int limit) const
{
    const std::lock_guard lock(m_lock);
    std::vector<ErrorReport> reports = read_queue();
    // A negative limit returns the whole queue, and 0 returns nothing.
    if (limit >= 0 && reports.size() > size_t(limit)) reports.resize(size_t(limit));
    return reports;
}

int DiagnosticStore::count() const
{
    const std::lock_guard lock(m_lock);
    return int(read_queue().size());
}

// Reads the queue afresh instead of taking the caller's copy, so reports captured since the caller
// listed them survive. Entries without a text id cannot match and are kept.
void DiagnosticStore::remove(const QStringList& accepted_ids)
{
    const std::set<std::string> ids = [&] {
        std::set<std::string> out;
        for (const QString& id : accepted_ids) out.insert(diagnostics_utf8(id));
        return out;
    }();
    const std::lock_guard lock(m_lock);
    std::vector<ErrorReport> kept;
    for (ErrorReport& report : read_queue()) {
        const auto id = report.find("id");
        if (id != report.end() && id->is_string() && ids.count(id->get<std::string>())) continue;
        kept.push_back(std::move(report));
    }
    write_queue(kept);
}

// The caller must hold m_lock. A missing or unreadable file counts as an empty queue, and array
// items that are not objects are left out.
std::vector<ErrorReport> DiagnosticStore::read_queue() const
{
    QFile file(m_queue_path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    // The parser rejects text that is not UTF-8; anything but an array reads as empty.
    const nlohmann::ordered_json doc = nlohmann::ordered_json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (!doc.is_array()) return {};
    std::vector<ErrorReport> out;
    for (const auto& item : doc)
        if (item.is_object()) out.push_back(item);
    return out;
}

// Writes a temporary file in the same folder and renames it over the queue, so a failed write
// leaves the previous queue in place. The caller must hold m_lock.
bool DiagnosticStore::write_queue(const std::vector<ErrorReport>& reports) const
{
    QDir().mkpath(m_root);
    const QString temporary = QDir(m_root).filePath(QStringLiteral("error-queue.tmp"));
    // The replace handler substitutes invalid UTF-8 in a string, where the default would throw and
    // lose the whole queue write.
    const std::string text = nlohmann::ordered_json(reports).dump(2, ' ', false,
                                                                  nlohmann::ordered_json::error_handler_t::replace);
    QFile file(temporary);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    // The data must have reached the disk before the rename; otherwise a crash could leave the
    // queue's name on an incomplete file.
    const bool written = file.write(text.data(), qint64(text.size())) == qint64(text.size()) && file.flush() &&
                         ::fsync(file.handle()) == 0;
    file.close();
    std::error_code error;
    if (written) std::filesystem::rename(temporary.toStdString(), m_queue_path.toStdString(), error);
    if (!written || error) {
        QFile::remove(temporary);
        return false;
    }
    return true;
}

// Rethrows the failure to learn its type, so it must not be null. A TracedError brings its throw
// site and the stack stored with it; for other exceptions the frames are those of this call, not
// of the throw.
ExceptionDescription describe_exception(const std::exception_ptr& failure)
{
    ExceptionDescription out;
    QString frames;
    try {
        std::rethrow_exception(failure);
    } catch (const TracedError& e) {
        out.type = demangled(typeid(e).name());
        out.message = QString::fromUtf8(e.what());
        frames = QStringLiteral("  File \"%1\", line %2, in %3\n")
                     .arg(source_file(e.where().file_name()))
                     .arg(e.where().line())
                     .arg(QString::fromUtf8(e.where().function_name())) +
                 frame_lines(e.frames(), frames_below_catcher(e.frames(), e.frame_count()), true);
    } catch (const std::exception& e) {
        out.type = demangled(typeid(e).name());
        out.message = QString::fromUtf8(e.what());
        frames = current_frames();
    } catch (...) {
        // Something thrown that is no std::exception, such as an int, has no text to read; the C++
        // runtime can still name its type.
        const std::type_info* type = abi::__cxa_current_exception_type();
        out.type = type ? demangled(type->name()) : QStringLiteral("unknown exception");
        frames = current_frames();
    }
    out.trace = QStringLiteral("Traceback (most recent call first):\n") + frames + out.type +
                (out.message.isEmpty() ? QString() : QStringLiteral(": ") + out.message);
    return out;
}

void report_unhandled_exception(const std::exception_ptr& failure, const char* where)
{
    if (!failure) return;
    const ExceptionDescription description = describe_exception(failure);
    {
        // The guard covers only the capture. When this thread is already capturing, the store is
        // skipped but the failure still goes to the error output.
        const CaptureGuard guard;
        if (guard.entered)
            if (const std::shared_ptr<DiagnosticStore> store = installed_store())
                store->capture_exception(description.type, description.message, description.trace);
    }
    // The description is raw text. The store sanitizes its own copy, so the printed one has to be
    // sanitized here.
    const QByteArray text = DiagnosticStore::sanitize(description.trace, DiagnosticStore::kTraceLimit).toUtf8();
    std::fprintf(stderr, "unhandled exception (%s):\n%s\n", where, text.constData());
}

DiagnosticLogHandler::DiagnosticLogHandler(std::shared_ptr<DiagnosticStore> store) : m_store(std::move(store)) {}

void DiagnosticLogHandler::emit(QtMsgType type, const QMessageLogContext& context, const QString& message) const
{
    if (type != QtCriticalMsg && type != QtFatalMsg) return;
    const CaptureGuard guard;
    // A guard that did not enter means the message was logged during a capture on this thread;
    // recording it could recurse without end.
    if (!guard.entered || !m_store) return;
    try {
        nlohmann::ordered_json record_context;
        record_context["logger"] = context.category ? context.category : "default";
        m_store->capture(type == QtFatalMsg ? QStringLiteral("FATAL") : QStringLiteral("CRITICAL"), message, QString(),
                         record_context);
    } catch (...) {
    }
}

std::shared_ptr<DiagnosticStore> install_exception_reporting(const QString& data_root)
{
    auto store = std::make_shared<DiagnosticStore>(data_root);
    installed_store() = store;
    g_log_handler = std::make_unique<DiagnosticLogHandler>(store);
    // The hooks go in once. A second installation would return message_handler as its own
    // predecessor, and the first message would call itself forever. A later call therefore
    // replaces only the store and the log handler.
    static bool hooks_installed = false;
    if (!hooks_installed) {
        hooks_installed = true;
        g_previous_terminate = std::set_terminate(terminate_with_report);
        g_previous_message_handler = qInstallMessageHandler(message_handler);
    }
    return store;
}
