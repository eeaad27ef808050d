/*
 * Checks the guard that runs a user's action and the opener of local documents, with the warning
 * box and the URL opener replaced by lambdas that only record. The replacements sit in one shared
 * set of seams and capture locals by reference, so each of them has to be reset before those
 * locals go out of scope.
 */
#include "ui/ui_seams.h"

#include "app/core/errors.h"
#include "support/test_environment.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {
struct Shown {
    QString title;
    QString text;
};

// Both strings of the result stay empty when the action raised no warning.
Shown capture_warning(const std::function<void()>& action, bool* finished = nullptr)
{
    Shown shown;
    ui_seams().warning = [&](QWidget*, const QString& t, const QString& m) { shown = {t, m}; };
    const bool ok = run_guarded(nullptr, QStringLiteral("ثبت تسویه"), action);
    if (finished) *finished = ok;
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
    // The three typed errors show their own text. The plain runtime_error must not: its technical
    // wording is swapped for the fixed message.
    const std::vector<Case> cases = {
        {[] { throw UserError(QStringLiteral("مبلغ پرداخت و تخفیف از مانده فاکتور بیشتر است.")); },
         QStringLiteral("مبلغ پرداخت و تخفیف از مانده فاکتور بیشتر است.")},
        {[] { throw PermissionError(QStringLiteral("اجازه نیست")); }, QStringLiteral("اجازه نیست")},
        {[] { throw ConstraintError(QStringLiteral("دوره مالی این تاریخ بسته است."), 1811); },
         QStringLiteral("دوره مالی این تاریخ بسته است.")},
        {[] { throw std::runtime_error("disk I/O error"); }, UNEXPECTED_FAILURE_MESSAGE},
    };
    for (const Case& c : cases) {
        // Starts as the opposite of the expected result, so a guard result that was not passed on
        // fails the check.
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

TEST(OpenLocalDocument, OpensOnlyRegularDocumentFiles)
{
    const QString dir = make_temp_folder(QStringLiteral("docs"));
    auto touch = [&](const QString& name) {
        QFile f(dir + QLatin1Char('/') + name);
        f.open(QIODevice::WriteOnly);
        f.write("x");
        return f.fileName();
    };
    int opened = 0;
    ui_seams().open_url = [&](const QUrl&) { ++opened; return true; };
    EXPECT_TRUE(open_local_document(touch(QStringLiteral("receipt.PDF"))));
    EXPECT_FALSE(open_local_document(touch(QStringLiteral("run.sh"))));
    EXPECT_FALSE(open_local_document(touch(QStringLiteral("setup.exe"))));
    EXPECT_FALSE(open_local_document(dir));
    EXPECT_FALSE(open_local_document(dir + QStringLiteral("/missing.pdf")));
    // The link is named like a PDF but leads to a.sh, so judging the name alone would let it
    // through.
    QFile::link(touch(QStringLiteral("a.sh")), dir + QStringLiteral("/link.pdf"));
    EXPECT_FALSE(open_local_document(dir + QStringLiteral("/link.pdf")));
    // Only receipt.PDF reached the opener, which also shows that the extension is matched without
    // regard to case.
    EXPECT_EQ(opened, 1);
    reset_ui_seams();
}
