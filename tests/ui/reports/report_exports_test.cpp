// The reports page's exports as a person meets them: the save dialog, the
// replace question, the file written whole or not at all, and the PDF's text.

#include "app/application/report_export.h"
#include "app/application/services/report_service.h"
#include "app/infrastructure/repositories/report_repository.h"
#include "app/infrastructure/sqlite_database.h"
#include "support/report_builders.h"
#include "support/store_rows.h"
#include "support/test_environment.h"
#include "ui/reports/report_exports.h"
#include "ui/widgets/ui_seams.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// What the replaced dialogs were asked to show, in call order. A save dialog is kept as caption,
// name and filter joined by "|", a warning or information box as title and text, and a question as
// its text alone.
struct ExportBoxes {
    QStringList dialogs, questions, warnings, informations;
};

// Exports run here with a null parent and no real dialog. The seams record what would have been
// shown and answer from two fields, so a test sets `answer` and `replace` before it calls an
// export and reads `boxes` after it.
class ReportExports : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = make_temp_folder(QStringLiteral("exports"));
        const auto db = shared_store(QStringLiteral("exports"));
        {
            Connection c = db->connect();
            // The name mixes a tag, an ampersand and an apostrophe with letters, so the PDF test
            // can tell text printed as typed from text taken as markup.
            const qint64 id = insert_company(c, QStringLiteral("پخش <b>&'البرز"));
            // Dated inside the range asked for below, 01/01 to 01/31, so the invoice belongs to
            // the reported period.
            insert_invoice(c, id, QStringLiteral("F-1"), QStringLiteral("۱۴۰۴/۰۱/۱۰"), 4'500'000);
        }
        const ReportService service(std::make_shared<ReportRepository>(db));
        reports = std::make_shared<const ReportSet>(
            service.report_set(QStringLiteral("۱۴۰۴/۰۱/۰۱"), QStringLiteral("۱۴۰۴/۰۱/۳۱"), true));
        // The lambdas read the fields when called, not when installed, so a test can change the
        // answer between two exports.
        ui_seams().save_file = [this](QWidget*, const QString& caption, const QString& name, const QString& filter) {
            boxes.dialogs << caption + QLatin1Char('|') + name + QLatin1Char('|') + filter;
            return answer;
        };
        ui_seams().question = [this](QWidget*, const QString&, const QString& text) {
            boxes.questions << text;
            return replace;
        };
        ui_seams().warning = [this](QWidget*, const QString& t, const QString& m) { boxes.warnings << t + QLatin1Char('|') + m; };
        ui_seams().information = [this](QWidget*, const QString& t, const QString& m) {
            boxes.informations << t + QLatin1Char('|') + m;
        };
    }
    // The seams outlive the test while their lambdas hold `this`; left in place, they would point
    // at a destroyed fixture.
    void TearDown() override { reset_ui_seams(); }

    QString folder;
    std::shared_ptr<const ReportSet> reports;
    ExportBoxes boxes;
    // The path the save dialog returns; empty means the dialog was cancelled.
    QString answer;
    bool replace = false;
};

// A file that can't be opened reads as empty, just as an empty file does, so callers compare
// against content that isn't empty.
QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST_F(ReportExports, NothingHappensBeforeARefreshOrWhenCancelled)
{
    // A null set is the state before the first refresh: both exports must return before they open
    // a dialog.
    export_reports_csv(nullptr, nullptr);
    export_reports_pdf(nullptr, nullptr);
    EXPECT_TRUE(boxes.dialogs.isEmpty());
    answer.clear();
    export_reports_csv(nullptr, reports);
    ASSERT_EQ(boxes.dialogs.size(), 1);
    // The suggested name is made from the range with its slashes turned into hyphens, since a
    // slash would split the name into folders.
    EXPECT_EQ(boxes.dialogs[0], QStringLiteral("ذخیره گزارش CSV|گزارش-۱۴۰۴-۰۱-۰۱-۱۴۰۴-۰۱-۳۱.csv|CSV (*.csv)"));
    EXPECT_TRUE(boxes.informations.isEmpty());
    EXPECT_TRUE(boxes.warnings.isEmpty());
}

TEST_F(ReportExports, TheCsvIsWrittenWholeUnderTheRightSuffixAfterAsking)
{
    // The existing file has the name the export ends up with, not the one the dialog returns.
    const QString written = folder + QStringLiteral("/گزارش.csv");
    QFile old(written);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();

    // The .txt becomes .csv after the dialog has closed, so the dialog can't have asked about
    // replacing that file and the export has to ask itself.
    answer = folder + QStringLiteral("/گزارش.txt");
    replace = false;  // the changed name exists: asked, and refused
    export_reports_csv(nullptr, reports);
    ASSERT_EQ(boxes.questions.size(), 1);
    EXPECT_TRUE(boxes.questions[0].contains(QStringLiteral("گزارش.csv")));
    EXPECT_EQ(contents(written), QByteArray("old"));
    EXPECT_TRUE(boxes.informations.isEmpty());

    replace = true;
    export_reports_csv(nullptr, reports);
    // Comparing all bytes catches a short write as well as remains of the old content.
    EXPECT_EQ(contents(written), report_csv(*reports));
    EXPECT_EQ(boxes.informations, QStringList{QStringLiteral("خروجی گزارش|فایل CSV با موفقیت ذخیره شد.")});
    EXPECT_FALSE(QFileInfo::exists(answer));
}

TEST_F(ReportExports, AFailedWriteWarnsAndLeavesTheOldFile)
{
    if (geteuid() == 0) GTEST_SKIP() << "the superuser writes into read-only folders";
    const QString locked = folder + QStringLiteral("/locked");
    QDir().mkpath(locked);
    const QString csv = locked + QStringLiteral("/r.csv"), pdf = locked + QStringLiteral("/r.pdf");
    for (const QString& path : {csv, pdf}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    // Only the folder loses its write permission; the files in it keep theirs. An export that
    // rewrote a file in place would succeed here and destroy "old", so the test holds only if the
    // new content needs a new entry in the folder.
    chmod(QFile::encodeName(locked).constData(), 0555);
    answer = csv;
    export_reports_csv(nullptr, reports);
    answer = pdf;
    export_reports_pdf(nullptr, reports);
    // Restored before the first assertion, because a failing ASSERT returns at once and would
    // leave a folder whose files can't be removed.
    chmod(QFile::encodeName(locked).constData(), 0755);
    ASSERT_EQ(boxes.warnings.size(), 2);
    EXPECT_TRUE(boxes.warnings[0].startsWith(QStringLiteral("خروجی گزارش|ذخیره فایل CSV ممکن نشد")));
    EXPECT_TRUE(boxes.warnings[1].startsWith(QStringLiteral("خروجی گزارش|ذخیره فایل PDF ممکن نشد")));
    EXPECT_TRUE(boxes.informations.isEmpty());
    EXPECT_EQ(contents(csv), QByteArray("old"));
    EXPECT_EQ(contents(pdf), QByteArray("old"));
    // Still the same two files: no partial file stayed behind, hidden ones included.
    EXPECT_EQ(QDir(locked).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

TEST_F(ReportExports, ATargetThatIsAFolderWarnsAndStaysAFolder)
{
    for (const char* name : {"r.csv", "r.pdf"}) {
        const QString target = folder + QLatin1Char('/') + QString::fromLatin1(name);
        QDir().mkpath(target);
        answer = target;
        if (target.endsWith(QStringLiteral(".csv"))) export_reports_csv(nullptr, reports);
        else export_reports_pdf(nullptr, reports);
        EXPECT_TRUE(QFileInfo(target).isDir());
    }
    ASSERT_EQ(boxes.warnings.size(), 2);
    EXPECT_TRUE(boxes.informations.isEmpty());
    // The targets are folders and so aren't counted; zero files means the failed exports left
    // nothing beside them.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 0);
}

// A new file should get 0666 less the umask bits: 027 gives 0640, and 077 gives 0600. A file first
// made private and then renamed would show 0600 in each case.
TEST_F(ReportExports, BothExportsTakeThePermissionsTheUmaskGives)
{
    const struct {
        mode_t umask;
        mode_t expected;
    } cases[] = {{022, 0644}, {027, 0640}, {077, 0600}};
    for (const auto& c : cases) {
        // The umask belongs to the whole process. The checks up to its restoration are EXPECTs,
        // which don't return early, so a failure can't pass the changed mask on to later tests.
        const mode_t previous = ::umask(c.umask);
        for (const char* name : {"r.csv", "r.pdf"}) {
            // The mask is printed in decimal: 022 appears as 18, 027 as 23 and 077 as 63.
            SCOPED_TRACE(std::string(name) + " under umask " + std::to_string(c.umask));
            const QString target = folder + QLatin1Char('/') + QString::fromLatin1(name);
            // Without this the second round would replace a file from the first and might take
            // over its mode.
            QFile::remove(target);
            answer = target;
            if (target.endsWith(QStringLiteral(".csv"))) export_reports_csv(nullptr, reports);
            else export_reports_pdf(nullptr, reports);
            struct stat info {};
            EXPECT_EQ(::stat(QFile::encodeName(target).constData(), &info), 0);
            EXPECT_EQ(info.st_mode & 0777, c.expected);
        }
        ::umask(previous);
    }
    EXPECT_TRUE(boxes.warnings.isEmpty()) << boxes.warnings.join(u'\n').toStdString();
}

// Returns what the tool printed, or nothing if it didn't start or ran past 30 seconds. The exit
// code and error output aren't looked at.
QString tool_output(const QString& tool, const QStringList& args)
{
    QProcess p;
    p.start(tool, args);
    if (!p.waitForFinished(30000)) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

TEST_F(ReportExports, ThePdfHoldsTheSectionsAndNamesAsTyped)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) GTEST_SKIP() << "poppler-utils missing";
    // A foreign suffix again, which the export must replace with .pdf; the folder listing below
    // shows that no .old file was made.
    answer = folder + QStringLiteral("/گزارش.old");
    export_reports_pdf(nullptr, reports);
    const QString pdf = folder + QStringLiteral("/گزارش.pdf");
    ASSERT_TRUE(contents(pdf).startsWith("%PDF"));
    EXPECT_EQ(boxes.informations, QStringList{QStringLiteral("خروجی گزارش|فایل PDF با موفقیت ذخیره شد.")});
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("گزارش.pdf")});
    // The extracted text holds presentation forms and direction marks; compare letters.
    QString text = tool_output(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")})
                       .normalized(QString::NormalizationForm_KC);
    // Compatibility normalization turns presentation forms into plain letters but keeps direction
    // marks, which would break up the headings searched for.
    text.remove(QRegularExpression(QStringLiteral("[\\x{200E}\\x{200F}\\x{202A}-\\x{202E}]")));
    for (const char* heading : {"گزارش مدیریتی داروخانه", "گزارش چکها", "گزارش فروش روزانه", "گزارش بیمهها",
                                "گزارش هزینهها", "گزارش وام و تسهیلات", "گزارش مالک و شرکا", "عملکرد دوره",
                                "خرید بر اساس شرکت"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(heading))) << heading;
    // The name's "<" and "&" are printed as typed, never as entities.
    EXPECT_TRUE(text.contains(QStringLiteral("<b")));
    EXPECT_TRUE(text.contains(QStringLiteral("البرز")));
    EXPECT_FALSE(text.contains(QStringLiteral("&lt;")) || text.contains(QStringLiteral("&amp;")));
    // Optional pictures for the eye: pages 1 to 3 at 80 dpi, with no check on the result.
    const QString shots = qEnvironmentVariable("KALVENTORA_REPORT_SHOTS");
    if (!shots.isEmpty())
        tool_output(QStringLiteral("pdftoppm"),
                    {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("80"), QStringLiteral("-f"),
                     QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("3"), pdf, shots + QStringLiteral("/report")});
}

}  // namespace
