/*
 * Follows an error report from raw text to disk: text is sanitized, an exception becomes a type,
 * message and trace, the trace becomes a fingerprint, and the result is queued as JSON under a
 * root folder. The store tests share a fixture that supplies that root, and several check the
 * queue both through the store and as raw file bytes, since key order, indentation and encoding
 * are invisible after parsing. Redacted secrets and the reporting hook act outside a single store
 * object, so those tests depend on the order of their calls. The one failure that ends a process
 * runs in a child.
 */
#include "app/infrastructure/cloud/diagnostics.h"

#include "app/core/errors.h"
#include "support/child_process.h"
#include "support/test_environment.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <csignal>

namespace {
// A file that cannot be opened gives the same empty array as an empty file; parsing that as JSON
// throws, so a missing queue still fails the calling test.
QByteArray read_diagnostics_file(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The ASSERT leaves this helper alone, so the caller carries on after a failed open, though the
// test is marked failed. The QFile destructor flushes and closes, so the bytes are in place on
// return.
void write_diagnostic_file(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// at() throws for a missing key and get() for a value that is not a string, so a malformed report
// cannot pass as empty text.
std::string text_of(const ErrorReport& report, const char* key) { return report.at(key).get<std::string>(); }

// One throw site, reached from two callers.
[[noreturn]] void fail_here(const QString& message) { throw UserError(message); }
// noinline asks for a separate stack frame per caller. The throw line is common to both, so the
// caller's frame is what lets their fingerprints differ.
[[noreturn]] __attribute__((noinline)) void first_caller(const QString& m) { fail_here(m); }
[[noreturn]] __attribute__((noinline)) void second_caller(const QString& m) { fail_here(m); }

// Taking the thrower as a pointer sends both callers through the same call and catch, so this
// helper adds no difference between their traces.
QString trace_of(void (*thrower)(const QString&), const QString& message)
{
    try {
        thrower(message);
    } catch (...) {
        return describe_exception(std::current_exception()).trace;
    }
    // The pointer type does not carry [[noreturn]], so the path on which the thrower returns still
    // needs a value.
    return {};
}

class DiagnosticStoreTest : public ::testing::Test {
protected:
    // Makes the folder but no store, because one test has to put a file in the way before its
    // store is constructed.
    void SetUp() override { m_root = make_temp_folder(QStringLiteral("diagnostics")); }
    QString m_root;
};
}  // namespace

TEST(Sanitize, HidesHomePathsSecretsAndCardNumbers)
{
    const QString home = QDir::homePath();
    struct Case {
        QString in;
        QString out;
    };
    // A card number is 16 digits, Latin or Persian, plain or in groups; 17 digits, or a letter
    // directly in front, leave the text unchanged. The Authorization row needs both rules in
    // order: the bearer value goes first, then the word after the colon. The other way round,
    // "Bearer" would be replaced first and abc123 would no longer follow it.
    const std::vector<Case> cases = {
        {home + QStringLiteral("/data/pharmacy.db missing"), QStringLiteral("~/data/pharmacy.db missing")},
        {QStringLiteral("sent bearer abc.def-123 to x"), QStringLiteral("sent Bearer [REDACTED] to x")},
        {QStringLiteral("Authorization: Bearer abc123"), QStringLiteral("Authorization: [REDACTED] [REDACTED]")},
        {QStringLiteral("token=abc123 next"), QStringLiteral("token=[REDACTED] next")},
        {QStringLiteral("session_token : xyz"), QStringLiteral("session_token : [REDACTED]")},
        {QStringLiteral("ACCESSTOKEN=q"), QStringLiteral("ACCESSTOKEN=[REDACTED]")},
        {QStringLiteral(R"({"session_token": "a b c", "n": 1})"), QStringLiteral(R"({"session_token": "[REDACTED]", "n": 1})")},
        {QStringLiteral("{'token': 'zz'}"), QStringLiteral("{'token': '[REDACTED]'}")},
        {QStringLiteral("login password=hunter2 failed"), QStringLiteral("login password=[REDACTED] failed")},
        {QStringLiteral("card 6037991234567890 paid"), QStringLiteral("card [REDACTED-CARD] paid")},
        {QStringLiteral("card 6037 9912 3456 7890 paid"), QStringLiteral("card [REDACTED-CARD] paid")},
        {QStringLiteral("card 6037-9912-3456-7890."), QStringLiteral("card [REDACTED-CARD].")},
        {QStringLiteral("کارت ۶۰۳۷۹۹۱۲۳۴۵۶۷۸۹۰ پرداخت"), QStringLiteral("کارت [REDACTED-CARD] پرداخت")},
        {QStringLiteral("کارت ۶۰۳۷-۹۹۱۲-۳۴۵۶-۷۸۹۰"), QStringLiteral("کارت [REDACTED-CARD]")},
        {QStringLiteral("id 60379912345678901 kept"), QStringLiteral("id 60379912345678901 kept")},
        {QStringLiteral("id ۶۰۳۷۹۹۱۲۳۴۵۶۷۸۹۰۱ kept"), QStringLiteral("id ۶۰۳۷۹۹۱۲۳۴۵۶۷۸۹۰۱ kept")},
        {QStringLiteral("x6037991234567890"), QStringLiteral("x6037991234567890")},
        {QStringLiteral("plain text"), QStringLiteral("plain text")},
    };
    // The limit of 4000 is longer than any row, so cutting plays no part in these results.
    for (const Case& c : cases) EXPECT_EQ(DiagnosticStore::sanitize(c.in, 4000), c.out) << c.in.toStdString();
    EXPECT_EQ(DiagnosticStore::sanitize(QString(5000, QLatin1Char('a')), 4000).size(), 4000);
}

TEST(Sanitize, HidesTheLiteralSecretsHeldInMemory)
{
    // sanitize() is static and receives no secret list, so registered values are shared state that
    // affects later calls until they are removed.
    add_redacted_secret(QStringLiteral("s3cr3t-Token-Value"));
    add_redacted_secret(QStringLiteral("رمز بازیابی"));
    EXPECT_EQ(DiagnosticStore::sanitize(QStringLiteral("got s3cr3t-Token-Value and رمز بازیابی back"), 4000),
              QStringLiteral("got [REDACTED] and [REDACTED] back"));
    // Removal keeps these values from affecting later tests in the process. The check after it
    // also shows that the registration hid the text, not one of the patterns.
    remove_redacted_secret(QStringLiteral("s3cr3t-Token-Value"));
    remove_redacted_secret(QStringLiteral("رمز بازیابی"));
    EXPECT_EQ(DiagnosticStore::sanitize(QStringLiteral("s3cr3t-Token-Value"), 4000), QStringLiteral("s3cr3t-Token-Value"));
}

TEST_F(DiagnosticStoreTest, AReportHasItsKeysInOrderAndTheQueueKeepsTheNewest250)
{
    DiagnosticStore store(m_root);
    EXPECT_EQ(store.queue_path(), m_root + QStringLiteral("/diagnostics/error-queue.json"));
    // Numbers 0 to 250 make 251 reports, one over the cap, so "failure 0" is the one dropped.
    for (int i = 0; i < 251; ++i)
        ASSERT_TRUE(store.capture(QStringLiteral("RuntimeError"), QStringLiteral("failure %1").arg(i), QString()));
    EXPECT_EQ(store.count(), 250);
    // Asking for more than is stored returns what there is, newest first: 250 at the front, 1 at
    // the back. Without an argument the list stops at 25.
    const std::vector<ErrorReport> all = store.list(1000);
    ASSERT_EQ(all.size(), 250u);
    EXPECT_EQ(text_of(all.front(), "message"), "failure 250");
    EXPECT_EQ(text_of(all.back(), "message"), "failure 1");
    EXPECT_EQ(store.list().size(), 25u);

    // ordered_json keeps the keys as they stand in the file; plain nlohmann::json would sort them
    // and make the order check below meaningless.
    const nlohmann::ordered_json file = nlohmann::ordered_json::parse(read_diagnostics_file(store.queue_path()).toStdString());
    ASSERT_TRUE(file.is_array());
    std::vector<std::string> keys;
    for (const auto& item : file.front().items()) keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "fingerprint", "exception_type", "message", "traceback", "context",
                                              "app_version", "operating_system", "occurred_at"}));
    const ErrorReport& report = all.front();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"))
                    .match(QString::fromStdString(text_of(report, "id"))).hasMatch());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$"))
                    .match(QString::fromStdString(text_of(report, "fingerprint"))).hasMatch());
    // The fraction may be absent, but if present it has six digits. The offset must be written as
    // +00:00; a "Z" would not match.
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{6})?\+00:00$)"))
                    .match(QString::fromStdString(text_of(report, "occurred_at"))).hasMatch());
    EXPECT_TRUE(report.at("context").is_object() && report.at("context").empty());
    EXPECT_TRUE(read_diagnostics_file(store.queue_path()).startsWith("[\n  {\n    \"id\""));  // 2-space indent
    EXPECT_FALSE(QFile::exists(m_root + QStringLiteral("/diagnostics/error-queue.tmp")));
}

TEST_F(DiagnosticStoreTest, LongTextsAreCutAfterSanitizingAndPersianStaysReadable)
{
    DiagnosticStore store(m_root);
    // Each text exceeds its own limit: 200 against 160, 5004 against 4000 and 50000 against 40000.
    // Sizes count UTF-16 units; cutting the message at 4000 UTF-8 bytes would leave 3997, as the
    // three Persian letters take two bytes each.
    store.capture(QString(200, QLatin1Char('T')), QStringLiteral("خطا ") + QString(5000, QLatin1Char('m')),
                  QString(50000, QLatin1Char('t')));
    const ErrorReport report = store.list().front();
    EXPECT_EQ(QString::fromStdString(text_of(report, "exception_type")).size(), 160);
    EXPECT_EQ(QString::fromStdString(text_of(report, "message")).size(), 4000);
    EXPECT_EQ(QString::fromStdString(text_of(report, "traceback")).size(), 40000);
    EXPECT_TRUE(read_diagnostics_file(store.queue_path()).contains(QStringLiteral("خطا").toUtf8()));
}

TEST_F(DiagnosticStoreTest, RemoveKeepsTheOthersInOrderAndIgnoresUnknownIds)
{
    DiagnosticStore store(m_root);
    for (int i = 0; i < 4; ++i) store.capture(QStringLiteral("E"), QString::number(i), QString());
    const std::vector<ErrorReport> before = store.list();
    // The list runs 3, 2, 1, 0, so before[1] is "2" and 3, 1, 0 must remain. The unknown id
    // travels in the same call to show that it does not block the valid one.
    store.remove({QString::fromStdString(text_of(before[1], "id")), QStringLiteral("not-an-id")});
    const std::vector<ErrorReport> after = store.list();
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(text_of(after[0], "message"), "3");
    EXPECT_EQ(text_of(after[1], "message"), "1");
    EXPECT_EQ(text_of(after[2], "message"), "0");
}

TEST_F(DiagnosticStoreTest, ADamagedQueueReadsAsEmptyAndIsReplaced)
{
    DiagnosticStore store(m_root);
    // In turn: an object instead of an array, a cut-off array, invalid UTF-8 inside a string, a
    // bare string and an empty file. One store serves all rounds, so count() must reread the file
    // rather than remember the previous capture.
    for (const QByteArray& damaged : {QByteArray(R"({"id":"x"})"), QByteArray("[1,"), QByteArray("[\"\xff\xfe\"]"),
                                      QByteArray("\"text\""), QByteArray()}) {
        // The first round writes before any capture and the helper creates no folders, so the
        // diagnostics folder must already exist here.
        write_diagnostic_file(store.queue_path(), damaged);
        EXPECT_EQ(store.count(), 0) << damaged.toStdString();
        ASSERT_TRUE(store.capture(QStringLiteral("E"), QStringLiteral("after"), QString()));
        const nlohmann::ordered_json file = nlohmann::ordered_json::parse(read_diagnostics_file(store.queue_path()).toStdString());
        ASSERT_TRUE(file.is_array());
        EXPECT_EQ(file.size(), 1u);
    }
}

TEST_F(DiagnosticStoreTest, AnUnwritableFolderLosesTheReportButNeverThrows)
{
    // Must come before the store is constructed: a plain file then holds the folder's name, and
    // the folder cannot be created.
    write_diagnostic_file(m_root + QStringLiteral("/diagnostics"), "a file where the folder belongs");
    DiagnosticStore store(m_root);
    EXPECT_FALSE(store.capture(QStringLiteral("E"), QStringLiteral("lost"), QString()));
    EXPECT_EQ(store.count(), 0);
    EXPECT_NO_THROW(store.remove({QStringLiteral("x")}));
}

TEST(Fingerprint, SameTypeAndPlaceGiveTheSameWhateverTheMessage)
{
    const QString one = trace_of(first_caller, QStringLiteral("first message"));
    const QString two = trace_of(first_caller, QStringLiteral("another text entirely"));
    const QString other = trace_of(second_caller, QStringLiteral("first message"));
    // Guards the comparisons below: without resolved frame lines, equal fingerprints would say
    // nothing about the place of the throw.
    ASSERT_TRUE(one.contains(QStringLiteral("diagnostics_test.cpp\", line "))) << one.toStdString();
    EXPECT_TRUE(one.endsWith(QStringLiteral("UserError: first message")));
    const QString type = QStringLiteral("UserError");
    const auto print = [](const QString& t) { return DiagnosticStore::sanitize(t, DiagnosticStore::kTraceLimit); };
    // The two traces start from different lines of this test and end in different messages, so
    // neither may influence the fingerprint.
    EXPECT_EQ(DiagnosticStore::fingerprint(type, print(one)), DiagnosticStore::fingerprint(type, print(two)));
    EXPECT_NE(DiagnosticStore::fingerprint(type, print(one)), DiagnosticStore::fingerprint(type, print(other)));
    EXPECT_NE(DiagnosticStore::fingerprint(type, print(one)),
              DiagnosticStore::fingerprint(QStringLiteral("PermissionError"), print(one)));
    // Only the frame lines count.
    EXPECT_EQ(DiagnosticStore::fingerprint(type, QStringLiteral("head\n  File \"a\", line 1, in f\nUserError: x")),
              DiagnosticStore::fingerprint(type, QStringLiteral("other\nFile \"a\", line 1, in f  \nUserError: y")));
}

TEST(DescribeException, NamesTheTypeOfAnyFailure)
{
    // Describes the exception inside the handler, because std::current_exception() is null once no
    // exception is being handled.
    const auto describe = [](auto thrower) {
        try {
            thrower();
        } catch (...) {
            return describe_exception(std::current_exception());
        }
        return ExceptionDescription{};
    };
    const ExceptionDescription runtime = describe([] { throw std::runtime_error("plain"); });
    EXPECT_EQ(runtime.type, QStringLiteral("std::runtime_error"));
    EXPECT_EQ(runtime.message, QStringLiteral("plain"));
    // An int has no what(), so its name has to come from the thrown type itself, and a trace is
    // still expected.
    const ExceptionDescription number = describe([] { throw 42; });
    EXPECT_EQ(number.type, QStringLiteral("int"));
    EXPECT_TRUE(number.trace.startsWith(QStringLiteral("Traceback")));
}

TEST_F(DiagnosticStoreTest, CriticalMessagesAreQueuedAndLesserOnesAreNot)
{
    // The returned store is the one the hook writes to, so the test can query it directly. Qt
    // messages logged before this call would not reach it.
    const std::shared_ptr<DiagnosticStore> store = install_exception_reporting(m_root);
    qWarning("only a warning");
    qCritical("the ledger is out of balance token=abc");
    ASSERT_EQ(store->count(), 1);
    const ErrorReport report = store->list().front();
    EXPECT_EQ(text_of(report, "exception_type"), "CRITICAL");
    EXPECT_EQ(text_of(report, "message"), "the ledger is out of balance token=[REDACTED]");
    EXPECT_EQ(text_of(report, "traceback"), "");
    EXPECT_EQ(report.at("context").dump(), R"({"logger":"default"})");

    // Hands over an exception that was never thrown here, so the type must be recovered from the
    // pointer.
    report_unhandled_exception(std::make_exception_ptr(UserError(QStringLiteral("escaped"))), "test");
    ASSERT_EQ(store->count(), 2);
    const ErrorReport unhandled = store->list().front();
    EXPECT_EQ(text_of(unhandled, "exception_type"), "UserError");
    EXPECT_EQ(unhandled.at("context").dump(), R"({"source":"unhandled"})");
}

TEST_F(DiagnosticStoreTest, AnUncaughtFailureIsQueuedBeforeTheProcessEnds)
{
    // The failure ends in abort(), which would take the test runner down with it, hence a separate
    // process.
    ChildProcess child("uncaught-failure", {m_root.toStdString()});
    int exit_code = 0;
    child.finish(&exit_code);
    EXPECT_EQ(exit_code, -SIGABRT);
    // Opened after the child has finished, so the count comes from what it left on disk; one
    // failure must leave exactly one report.
    DiagnosticStore store(m_root);
    ASSERT_EQ(store.count(), 1);
    EXPECT_EQ(store.list().front()["exception_type"], "PermissionError");
    EXPECT_EQ(store.list().front()["context"].dump(), R"({"source":"unhandled"})");
}
