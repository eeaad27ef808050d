/*
 * Tests how failures become messages, how message boxes treat markup and which files may be
 * opened. The dialogs and the opener are replaceable functions held in ui_seams(), which is shared
 * by the whole test program. A test that swaps one in has to call reset_ui_seams() before it ends,
 * or later tests would call into its dead local variables. The message box test does the reverse:
 * it resets first, so that real boxes open.
 */
#include "ui/widgets/ui_seams.h"

#include "app/core/errors.h"
#include "support/test_environment.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

namespace {
const QString ENGINE_REFUSAL_MESSAGE = QStringLiteral("اطلاعات وارد شده معتبر نیست و ذخیره نشد.");

struct Shown {
    QString title;
    QString text;
};

// Runs the action under run_guarded with the warning box replaced by a recorder, and returns what
// would have been shown. Both texts stay empty when no warning came up.
Shown capture_warning(const std::function<void()>& action, bool* finished = nullptr)
{
    Shown shown;
    ui_seams().warning = [&](QWidget*, const QString& t, const QString& m) { shown = {t, m}; };
    const bool ok = run_guarded(nullptr, QStringLiteral("ثبت تسویه"), action);
    if (finished) *finished = ok;
    // The recorder holds a reference to the local result, so it must be gone before this function
    // returns.
    reset_ui_seams();
    return shown;
}
}  // namespace

TEST(RunGuarded, ShowsTheRuleMessageUnderTheOperationTitle)
{
    struct Case {
        std::function<void()> action;
        QString expected;
    };
    // The error's type alone does not settle the message. A ConstraintError worded by the
    // program's own rules keeps its text, while one worded by the engine is replaced; code 275
    // appears twice with different results, as the typeof check gets the message about sums too
    // large to compute.
    const std::vector<Case> cases = {
        {[] { throw UserError(QStringLiteral("مبلغ پرداخت و تخفیف از مانده فاکتور بیشتر است.")); },
         QStringLiteral("مبلغ پرداخت و تخفیف از مانده فاکتور بیشتر است.")},
        {[] { throw PermissionError(QStringLiteral("اجازه نیست")); }, QStringLiteral("اجازه نیست")},
        {[] { throw ConstraintError(QStringLiteral("دوره مالی این تاریخ بسته است."), 1811); },
         QStringLiteral("دوره مالی این تاریخ بسته است.")},
        // The engine's own texts never reach the person.
        {[] { throw ConstraintError(QStringLiteral("CHECK constraint failed: typeof(debit) = 'integer'"), 275); },
         QStringLiteral("جمع مبالغ از حد قابل محاسبه بیشتر است.")},
        {[] { throw ConstraintError(QStringLiteral("CHECK constraint failed: total_amount > 0"), 275); },
         ENGINE_REFUSAL_MESSAGE},
        {[] { throw ConstraintError(QStringLiteral("UNIQUE constraint failed: accounts.name"), 2067); },
         ENGINE_REFUSAL_MESSAGE},
        {[] { throw ConstraintError(QStringLiteral("FOREIGN KEY constraint failed"), 787); }, ENGINE_REFUSAL_MESSAGE},
        {[] { throw std::runtime_error("disk I/O error"); }, UNEXPECTED_FAILURE_MESSAGE},
    };
    for (const Case& c : cases) {
        // Starts at the opposite of the expected result, so a flag that was never written would
        // fail the test.
        bool finished = true;
        const Shown shown = capture_warning(c.action, &finished);
        EXPECT_FALSE(finished);
        EXPECT_EQ(shown.title, QStringLiteral("ثبت تسویه"));
        EXPECT_EQ(shown.text, c.expected);
    }
    bool finished = false;
    EXPECT_TRUE(capture_warning([] {}, &finished).title.isEmpty());
    EXPECT_TRUE(finished);
}

TEST(RunGuarded, FailureMessagesNeverCarryTheEnginesText)
{
    EXPECT_EQ(failure_message(ConstraintError(QStringLiteral("CHECK constraint failed: discount_amount >= 0"), 275)),
              ENGINE_REFUSAL_MESSAGE);
    EXPECT_EQ(failure_message(ConstraintError(QStringLiteral("دوره مالی این تاریخ بسته است."), 1811)),
              QStringLiteral("دوره مالی این تاریخ بسته است."));
}

TEST(MessageBoxes, ShowTextsFromServersAndTheBooksAsPlainText)
{
    reset_ui_seams();
    // Both texts hold tags that Qt's automatic format detection would take for rich text, the
    // second also an entity that would be shown as a bare ampersand.
    const QString server = QStringLiteral("<b>پیام</b> <a href=\"https://127.0.0.1/\">سرور</a>");
    const QString stored = QStringLiteral("داروخانه <i>مرکزی</i> &amp; <img src=\"x.png\">");
    const struct {
        const char* box;
        std::function<void(const QString&)> show;
    } boxes[] = {
        {"warning", [](const QString& m) { ui_seams().warning(nullptr, QStringLiteral("پشتیبان ابری"), m); }},
        {"information", [](const QString& m) { ui_seams().information(nullptr, QStringLiteral("پشتیبانی"), m); }},
        {"critical", [](const QString& m) { ui_seams().critical(nullptr, QStringLiteral("خطا"), m); }},
        {"question", [](const QString& m) { ui_seams().question(nullptr, QStringLiteral("حذف"), m); }},
    };
    for (const auto& [box, show] : boxes)
        for (const QString& text : {server, stored}) {
            // Starts from AutoText, so a format that was never read cannot pass for PlainText.
            Qt::TextFormat box_format = Qt::AutoText, label_format = Qt::AutoText;
            QString shown;
            bool found = false;
            // The box blocks in its own event loop until closed, so the inspection is queued
            // beforehand and runs inside that loop.
            QTimer::singleShot(0, [&] {
                auto* open = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                if (!open) return;
                found = true;
                box_format = open->textFormat();
                if (const auto* label = open->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
                    label_format = label->textFormat();
                    shown = label->text();
                }
                // Closes the box and lets the show call below return.
                open->reject();
            });
            show(text);
            ASSERT_TRUE(found) << box;
            EXPECT_EQ(box_format, Qt::PlainText) << box;
            EXPECT_EQ(label_format, Qt::PlainText) << box;
            EXPECT_EQ(shown, text) << box;
        }
}

TEST(OpenLocalDocument, OpensOnlyAllowedRegularFilesInsideTheFolder)
{
    const QString dir = make_temp_folder(QStringLiteral("docs"));
    const QString outside = make_temp_folder(QStringLiteral("elsewhere"));
    // Creates a real one-byte file and returns its path, so that a refusal cannot come from the
    // file being absent.
    auto touch = [](const QString& folder, const QString& name) {
        QFile f(folder + QLatin1Char('/') + name);
        f.open(QIODevice::WriteOnly);
        f.write("x");
        return f.fileName();
    };
    int opened = 0;
    // Counts the requests instead of starting a viewer, and reports success as a working opener
    // would.
    ui_seams().open_url = [&](const QUrl&) { ++opened; return true; };
    // The extension is matched whatever its case.
    EXPECT_TRUE(open_local_document(touch(dir, QStringLiteral("receipt.PDF")), dir));
    EXPECT_TRUE(open_local_document(touch(dir, QStringLiteral("scan.webp")), dir));
    for (const char* name : {"run.sh", "setup.exe", "sheet.xlsx", "letter.docx"})
        EXPECT_FALSE(open_local_document(touch(dir, QString::fromLatin1(name)), dir)) << name;
    EXPECT_FALSE(open_local_document(dir, dir));
    EXPECT_FALSE(open_local_document(dir + QStringLiteral("/missing.pdf"), dir));
    // The link's own name would pass, but it leads to a script.
    QFile::link(touch(dir, QStringLiteral("a.sh")), dir + QStringLiteral("/link.pdf"));
    EXPECT_FALSE(open_local_document(dir + QStringLiteral("/link.pdf"), dir));
    const QString foreign = touch(outside, QStringLiteral("bill.pdf"));
    EXPECT_FALSE(open_local_document(foreign, dir));
    // This path begins with the allowed folder's text yet leaves it through "..", so comparing
    // prefixes of the raw path would let it in. It reaches the bill only when both temporary
    // folders have the same parent.
    EXPECT_FALSE(open_local_document(dir + QStringLiteral("/../") + QFileInfo(outside).fileName() +
                                         QStringLiteral("/bill.pdf"),
                                     dir));
    // Only the receipt and the scan got through; a refused file must not reach the opener at all,
    // whatever the return value says.
    EXPECT_EQ(opened, 2);
    reset_ui_seams();
}
