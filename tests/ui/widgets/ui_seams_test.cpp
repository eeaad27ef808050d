#include "ui/widgets/ui_seams.h"

#include "app/core/errors.h"
#include "support/test_environment.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {
struct Shown {
    QString title;
    QString text;
};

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
    const std::vector<Case> cases = {
        {[] { throw UserError(QStringLiteral("مبلغ پرداخت و تخفیف از مانده فاکتور بیشتر است.")); },
         QStringLiteral("مبلغ پرداخت و تخفیف از مانده فاکتور بیشتر است.")},
        {[] { throw PermissionError(QStringLiteral("اجازه نیست")); }, QStringLiteral("اجازه نیست")},
        {[] { throw ConstraintError(QStringLiteral("دوره مالی این تاریخ بسته است."), 1811); },
         QStringLiteral("دوره مالی این تاریخ بسته است.")},
        {[] { throw std::runtime_error("disk I/O error"); }, UNEXPECTED_FAILURE_MESSAGE},
    };
    for (const Case& c : cases) {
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

TEST(OpenLocalDocument, OpensOnlyAllowedRegularFilesInsideTheFolder)
{
    const QString dir = make_temp_folder(QStringLiteral("docs"));
    const QString outside = make_temp_folder(QStringLiteral("elsewhere"));
    auto touch = [](const QString& folder, const QString& name) {
        QFile f(folder + QLatin1Char('/') + name);
        f.open(QIODevice::WriteOnly);
        f.write("x");
        return f.fileName();
    };
    int opened = 0;
    ui_seams().open_url = [&](const QUrl&) { ++opened; return true; };
    EXPECT_TRUE(open_local_document(touch(dir, QStringLiteral("receipt.PDF")), dir));
    EXPECT_TRUE(open_local_document(touch(dir, QStringLiteral("scan.webp")), dir));
    for (const char* name : {"run.sh", "setup.exe", "sheet.xlsx", "letter.docx"})
        EXPECT_FALSE(open_local_document(touch(dir, QString::fromLatin1(name)), dir)) << name;
    EXPECT_FALSE(open_local_document(dir, dir));
    EXPECT_FALSE(open_local_document(dir + QStringLiteral("/missing.pdf"), dir));
    QFile::link(touch(dir, QStringLiteral("a.sh")), dir + QStringLiteral("/link.pdf"));
    EXPECT_FALSE(open_local_document(dir + QStringLiteral("/link.pdf"), dir));
    const QString foreign = touch(outside, QStringLiteral("bill.pdf"));
    EXPECT_FALSE(open_local_document(foreign, dir));
    EXPECT_FALSE(open_local_document(dir + QStringLiteral("/../") + QFileInfo(outside).fileName() +
                                         QStringLiteral("/bill.pdf"),
                                     dir));
    EXPECT_EQ(opened, 2);
    reset_ui_seams();
}
