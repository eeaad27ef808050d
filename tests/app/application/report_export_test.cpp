/*
 * Checks the CSV, the HTML summary and the file names made from a set of reports. The sets come
 * either from a store through the report service or from a ReportSet filled by hand, where
 * untouched fields keep their defaults. For CSV, the bytes returned in memory are the reference:
 * the device writer must give the same bytes, or a correct beginning and a failure when the device
 * refuses. The supplier fixture adds names that need quoting, formula protection or HTML escaping,
 * which the CSV and HTML tests share.
 */
#include "app/application/report_export.h"
#include "app/application/services/report_service.h"
#include "app/infrastructure/repositories/report_repository.h"
#include "app/infrastructure/sqlite_database.h"

#include "support/report_builders.h"
#include "support/store_rows.h"

#include <QBuffer>
#include <QStringList>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

// Dates are Jalali text in Persian digits; the two span the 31 days of the first month.
const QString FROM = QStringLiteral("۱۴۰۴/۰۱/۰۱");
const QString TO = QStringLiteral("۱۴۰۴/۰۱/۳۱");

// Skips the three bytes of the UTF-8 byte order mark, so the input must begin with one.
QString text_of(const QByteArray& csv) { return QString::fromUtf8(csv.mid(3)); }

// The comparison with the previous period fills the suppliers' change column; without it that
// column stays empty.
ReportSet reports_of(const std::shared_ptr<Database>& db, bool compare = true)
{
    const ReportService service(std::make_shared<ReportRepository>(db));
    return service.report_set(FROM, TO, compare);
}

TEST(ReportCsv, AnEmptyStoreGivesExactlyTheTenSections)
{
    const auto db = shared_store(QStringLiteral("csv-empty"));
    const ReportSet reports = reports_of(db);
    const QByteArray csv = report_csv(reports);
    ASSERT_TRUE(csv.startsWith("\xEF\xBB\xBF"));
    // Each entry is one line of the file. A table without rows is its header followed at once by
    // the blank separator, and two commas in a row mean that a figure has no count, which differs
    // from a count of 0.
    const QStringList rows = {
        "گزارش مدیریتی,۱۴۰۴/۰۱/۰۱,تا,۱۴۰۴/۰۱/۳۱",
        "",
        "وضعیت مالی تا پایان,۱۴۰۴/۰۱/۳۱",
        "موجودی حسابها و صندوقها,0", "مطالبات بیمه,0", "جمع دارایی مالی,0", "بدهی فاکتورهای خرید,0",
        "مانده وام و سود,0", "کل بدهی شناختهشده,0", "خالص وضعیت مالی,0", "چکهای باز,0",
        "",
        "تعهدات آینده,طرف حساب,مرجع,سررسید,مبلغ",
        "",
        "گزارش چکها,۱۴۰۴/۰۱/۰۱,تا,۱۴۰۴/۰۱/۳۱",
        "شاخص,تعداد,مبلغ",
        "سررسید در بازه,0,0", "در انتظار تحویل,0,0", "تحویلشده,0,0", "وصولشده در بازه,0,0", "برگشتی در بازه,0,0",
        "معوق,0,0", "۳۰ روز آینده,0,0",
        "",
        "شماره چک,شرکت,حساب,بانک,سررسید,مبلغ,وضعیت,فاکتورها",
        "",
        "گزارش فروش روزانه,۱۴۰۴/۰۱/۰۱,تا,۱۴۰۴/۰۱/۳۱",
        "فروش خالص,0", "فروش نقدی,0", "فروش کارتخوان,0", "فروش بیمه,0", "تخفیف,0", "مرجوعی,0", "میانگین روزانه,0",
        "خالص اختلاف صندوق,0",
        "",
        "تاریخ,تعداد ثبت,نقدی,کارتخوان,بیمه,تخفیف,مرجوعی,فروش خالص,اختلاف صندوق",
        "",
        "جمع فروش به تفکیک کارتخوان / حساب مقصد,تعداد ثبت,مبلغ",
        "",
        "ریز روزانه کارتخوان,کارتخوان,حساب مقصد,شیفت,مسئول,تعداد ثبت,مبلغ",
        "",
        "گزارش بیمهها,۱۴۰۴/۰۱/۰۱,تا,۱۴۰۴/۰۱/۳۱",
        "فروش بیمه ثبتشده,0,0", "وصول در بازه,0,0", "کل مطالبات,0,0", "مطالبات معوق,0,0", "سررسید ۳۰ روز آینده,0,0",
        "",
        "بیمه,تعداد مطالبه,فروش,وصول,مانده,معوق,نرخ وصول,میانگین روز وصول",
        "",
        "گزارش هزینهها,۱۴۰۴/۰۱/۰۱,تا,۱۴۰۴/۰۱/۳۱",
        "جمع خروج پول,0,0", "مؤثر بر سود,,0", "غیرمؤثر بر سود,,0", "نیازمند تعیین نوع,0,0",
        "تعهد تکرارشونده تا ۳۰ روز,0,0",
        "",
        "تاریخ,دستهبندی,شرح,نوع گردش,حساب,مبلغ,مؤثر بر سود,پیوست",
        "",
        "گزارش وام و تسهیلات,۱۴۰۴/۰۱/۰۱,تا,۱۴۰۴/۰۱/۳۱",
        "وامهای فعال,0", "وامهای تسویهشده,0", "مانده اصل وام,,0", "مانده سود و کارمزد,,0", "مانده کل,,0",
        "پرداخت دوره,0,0", "اصل پرداختشده دوره,,0", "سود پرداختشده دوره,,0", "اقساط معوق,0,0",
        "اقساط ۳۰ روز آینده,0,0",
        "",
        "وامدهنده,قرارداد,حساب مقصد,اصل,سود,پرداختشده,مانده اصل,مانده سود,مانده کل,درصد پیشرفت,قسط بعدی,تعداد معوق,"
        "مبلغ معوق,وضعیت",
        "",
        "تاریخ پرداخت,وامدهنده,قرارداد,قسط,حساب,اصل,سود,جمع,توضیحات",
        "",
        "گزارش مالک و شرکا,۱۴۰۴/۰۱/۰۱,تا,۱۴۰۴/۰۱/۳۱",
        "جمع برداشت,0,0", "میانگین برداشت,,0", "بیشترین برداشت,,0", "برداشت ابطالشده,0,0",
        "",
        "مالک / شریک,تعداد,جمع برداشت,میانگین,سهم درصد",
        "",
        "تاریخ,مالک / شریک,حساب / صندوق,مبلغ,توضیحات",
        "",
        "گزارش سود و زیان مدیریتی,۱۴۰۴/۰۱/۰۱,تا,۱۴۰۴/۰۱/۳۱",
        "فروش ناخالص,0", "مرجوعی فروش,0", "فروش خالص,0", "هزینههای مؤثر بر نتیجه,0", "هزینه عملیاتی,0",
        "سود و کارمزد وام,0", "نتیجه مدیریتی قبل از بهای کالا,0", "تخفیف نقدی خرید - اطلاعاتی,0",
        "خروج وجه بدون نوع حسابداری,0,0",
        "",
        "نوع هزینه مؤثر,تعداد,مبلغ",
        "",
        "ماه,فروش ناخالص,مرجوعی,فروش خالص,هزینه مؤثر,سود وام,نتیجه قبل از بهای کالا",
        "",
        "محدودیت,بهای کالای فروشرفته و تغییر موجودی ثبت نمیشود؛ بنابراین این نتیجه، سود خالص حسابداری نیست و فقط "
        "نتیجه مدیریتی قبل از بهای کالا است.",
        "",
        "شاخص,مبلغ (ریال)",
        "فروش خالص,0", "هزینه مؤثر بر نتیجه,0", "نتیجه مدیریتی قبل از بهای کالا,0", "خرید,0", "مانده فاکتورها,0",
        "ورود وجه,0", "خروج وجه,0",
        "",
        "رتبه,شرکت پخش,تعداد فاکتور,جمع خرید,پرداخت,بدهی,تخفیف,میانگین روز تسویه,تعداد معوق,مبلغ معوق,"
        "تغییر نسبت به دوره قبل",
    };
    // The last row ends with CRLF as well, which the join alone would not add.
    EXPECT_EQ(text_of(csv), rows.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));

    QBuffer device;
    device.open(QIODevice::WriteOnly);
    EXPECT_TRUE(write_report_csv(reports, device));
    EXPECT_EQ(device.data(), csv);
}

// A device that takes the first `room` bytes and refuses the rest.
class NarrowDevice : public QIODevice {
public:
    // The device opens itself, so a test can hand it straight to the writer.
    explicit NarrowDevice(qint64 room) : m_room(room) { open(QIODevice::WriteOnly); }
    QByteArray taken;

protected:
    // QIODevice requires this override; the device is write-only and has nothing to read.
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        // A block larger than the room left is taken in part and reported short, and the next call
        // is refused. With room 100, a first write of 150 bytes returns 100 and the one after
        // returns -1, so the writer has to notice both forms of failure.
        const qint64 n = std::min(size, m_room - qint64(taken.size()));
        if (n <= 0) return -1;
        taken.append(data, n);
        return n;
    }

private:
    qint64 m_room;
};

// Thousands of cheques, the Persian names and the emoji crossing the blocks
// the file is written in: every row whole and in order, and a device that
// refuses bytes early or late makes the write fail.
TEST(ReportCsv, ALargeReportIsWrittenRowByRowAndARefusalFails)
{
    ReportSet reports;
    reports.overview.date_from = FROM;
    reports.overview.date_to = TO;
    constexpr int count = 6000;
    for (int i = 0; i < count; ++i) {
        CheckReportRow row;
        row.check.check_number = QStringLiteral("C-%1").arg(i);
        // The emoji is two UTF-16 units and four UTF-8 bytes, so a block cut or encoded in the
        // middle of it would spoil the row.
        row.check.company_name = QStringLiteral("پخش \U0001F48A %1").arg(i);
        row.check.amount = 1000 + i;
        row.status_label = QStringLiteral("وصولشده");
        reports.check_report.period_rows.push_back(row);
    }
    const QByteArray csv = report_csv(reports);
    // More than 262144 bytes makes sure that the report does not fit in one small block.
    ASSERT_GT(csv.size(), 4 * 64 * 1024);
    const QStringList lines = text_of(csv).split(QStringLiteral("\r\n"));
    // The three empty fields are account, bank and due date, and the empty one at the end is the
    // invoices; none of them was filled above.
    const qsizetype first = lines.indexOf(QStringLiteral("C-0,پخش \U0001F48A 0,,,,1000,وصولشده,"));
    // indexOf gives -1 when the row is missing, and the loop would then compare against the wrong
    // lines.
    ASSERT_GE(first, 0);
    for (int i = 0; i < count; ++i)
        ASSERT_EQ(lines.value(first + i), QStringLiteral("C-%1,پخش \U0001F48A %1,,,,%2,وصولشده,").arg(i).arg(1000 + i));

    QBuffer whole;
    whole.open(QIODevice::WriteOnly);
    EXPECT_TRUE(write_report_csv(reports, whole));
    EXPECT_EQ(whole.data(), csv);
    // The limits fall before the first byte, inside the byte order mark, in the opening lines,
    // halfway, and one byte short of the end. Even the loss of the final byte alone has to be
    // reported.
    for (const qint64 room : {qint64(0), qint64(2), qint64(100), csv.size() / 2, csv.size() - 1}) {
        NarrowDevice narrow(room);
        EXPECT_FALSE(write_report_csv(reports, narrow)) << room;
        // What did get through is an unbroken beginning of the file, with nothing skipped or
        // repeated.
        EXPECT_EQ(narrow.taken, csv.left(narrow.taken.size())) << room;
    }
    // Room for exactly the whole file is enough.
    NarrowDevice roomy(csv.size());
    EXPECT_TRUE(write_report_csv(reports, roomy));
    EXPECT_EQ(roomy.taken, csv);
}

TEST(ReportCsv, NumberForms)
{
    struct Case {
        double value;
        const char* shortest;
        const char* one_decimal;
    };
    // Whole values keep ".0", and very small or large ones are written out without an exponent.
    // With one decimal, exact ties go to the even digit: 0.25 becomes 0.2 while 12.75 becomes
    // 12.8.
    const Case cases[] = {
        {200.0 / 3.0, "66.66666666666667", "66.7"}, {50.0, "50.0", "50.0"},  {-25.0, "-25.0", "-25.0"},
        {100.0 / 3.0, "33.333333333333336", "33.3"}, {0.25, "0.25", "0.2"},   {12.75, "12.75", "12.8"},
        {0.0, "0.0", "0.0"},
        {100000.0, "100000.0", "100000.0"}, {2000000.0, "2000000.0", "2000000.0"}, {-200000.0, "-200000.0", "-200000.0"},
        {1.5e-7, "0.00000015", "0.0"}, {1e21, "1000000000000000000000.0", "1000000000000000000000.0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shortest_real_text(c.value), QString::fromLatin1(c.shortest)) << c.value;
        EXPECT_EQ(one_decimal_text(c.value), QString::fromLatin1(c.one_decimal)) << c.value;
    }
}

class ReportsWithSuppliers : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = shared_store(QStringLiteral("csv-suppliers"));
        Connection c = db->connect();
        // An amount of 0 means no invoice in that period. The earlier date lies before the
        // report's range and serves the comparison; the later one lies inside it. The id in the
        // invoice number keeps the numbers apart.
        const auto supplier = [&](const char* name, qint64 previous, qint64 current) {
            const qint64 id = insert_company(c, QString::fromUtf8(name));
            if (previous) insert_invoice(c, id, QStringLiteral("P-%1").arg(id), QStringLiteral("۱۴۰۳/۱۲/۱۵"), previous);
            if (current) insert_invoice(c, id, QStringLiteral("C-%1").arg(id), QStringLiteral("۱۴۰۴/۰۱/۱۰"), current);
        };
        // No invoice is paid here, so the debt is the sum of all amounts: 3000 + 200 + 150 + 1000
        // + 900 + 800 + 700 = 6750. The second supplier falls from 200 to 150, a change of -25
        // percent.
        supplier("a,b", 0, 3'000);
        supplier("x\"y", 200, 150);
        supplier("=SUM(A1)", 0, 1'000);
        supplier("-2+3", 0, 900);
        supplier("@cmd", 0, 800);
        supplier("<b>&'", 0, 700);
    }
    std::shared_ptr<Database> db;
};

TEST_F(ReportsWithSuppliers, QuotingFormulaCellsAndTheChangeColumn)
{
    const QStringList rows = text_of(report_csv(reports_of(db))).split(QStringLiteral("\r\n"));
    // Drops the rank before the first comma and matches the start of the rest, so a quoted name is
    // looked up with its opening quote. No match gives an empty text, which fails the checks
    // below.
    const auto row_of = [&](const QString& start) {
        for (const QString& r : rows)
            if (r.section(QLatin1Char(','), 1).startsWith(start)) return r;
        return QString();
    };
    const QString comma = row_of(QStringLiteral("\"a,b\""));
    ASSERT_FALSE(comma.isEmpty());
    EXPECT_TRUE(comma.endsWith(QLatin1Char(','))) << comma.toStdString();  // no purchases before
    // A negative amount is a number, written as it is.
    EXPECT_TRUE(rows.contains(QStringLiteral("خالص وضعیت مالی,-6750")));
    EXPECT_TRUE(row_of(QStringLiteral("\"x\"\"y\"")).endsWith(QStringLiteral(",-25.0"))) << row_of(QStringLiteral("\"x")).toStdString();
    // A leading apostrophe keeps a spreadsheet from running a name that starts with =, - or @ as a
    // formula.
    EXPECT_FALSE(row_of(QStringLiteral("'=SUM(A1)")).isEmpty());
    EXPECT_FALSE(row_of(QStringLiteral("'-2+3")).isEmpty());
    EXPECT_FALSE(row_of(QStringLiteral("'@cmd")).isEmpty());
    // HTML characters have no meaning in CSV and stay as they are.
    EXPECT_FALSE(row_of(QStringLiteral("<b>&'")).isEmpty());

    // Without the comparison every supplier's last field is empty.
    const QStringList plain = text_of(report_csv(reports_of(db, false))).split(QStringLiteral("\r\n"));
    int suppliers = 0;
    for (const QString& r : plain)
        if (r.contains(QStringLiteral("x\"\"y"))) {
            ++suppliers;
            EXPECT_TRUE(r.endsWith(QLatin1Char(','))) << r.toStdString();
        }
    // Without this count, a supplier missing from the file would pass the loop unchecked.
    EXPECT_EQ(suppliers, 1);
}

TEST_F(ReportsWithSuppliers, TheSummaryPageEscapesNamesAndPutsTheFirstColumnAtTheRight)
{
    const QString html = build_report_html(reports_of(db));
    EXPECT_TRUE(html.startsWith(QStringLiteral("<html dir=\"rtl\">")));
    EXPECT_TRUE(html.contains(QStringLiteral("&lt;b&gt;&amp;&#x27;")));
    EXPECT_FALSE(html.contains(QStringLiteral("<b>&'")));
    // The cells are written in reverse, with the company, the first column, last in the row.
    EXPECT_TRUE(html.contains(QStringLiteral("<tr><th>مانده</th><th>جمع خرید</th><th>تعداد فاکتور</th><th>شرکت</th></tr>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<td>x&quot;y</td></tr>")));
    EXPECT_FALSE(html.contains(QStringLiteral("دادهای موجود نیست")));
}

TEST(ReportHtml, EmptyPeriodsLossesAndRates)
{
    ReportSet reports;
    reports.overview.date_from = FROM;
    reports.overview.date_to = TO;
    // The same loss shows in two forms: without a sign under the deficit label, and with its minus
    // under the result label.
    reports.overview.managerial_result = -1'250'000;
    // Two thirds of 100 is rounded to one decimal and shown in Persian digits as 66.7 percent.
    reports.insurance_report.collection_rate = 200.0 / 3.0;
    reports.profit_loss_report.managerial_result_before_cogs = -1'250'000;
    const QString html = build_report_html(reports);
    // The placeholder spans the four columns of an empty table.
    EXPECT_TRUE(html.contains(QStringLiteral("<td colspan=\"4\">دادهای موجود نیست</td>")));
    EXPECT_TRUE(html.contains(QStringLiteral("بیشترین برداشت به تفکیک شخص: <b>ثبت نشده</b>")));
    EXPECT_TRUE(html.contains(QStringLiteral("کسری مدیریتی قبل از بهای کالا: <b>۱٬۲۵۰٬۰۰۰ ریال</b>")));
    EXPECT_TRUE(html.contains(QStringLiteral("نتیجه مدیریتی قبل از بهای کالا: <b>-۱٬۲۵۰٬۰۰۰ ریال</b>")));
    EXPECT_TRUE(html.contains(QStringLiteral("نرخ وصول دوره: <b>۶۶.۷٪</b>")));
}

TEST(ReportExportNames, DefaultNamesAndSuffixes)
{
    ReportSet reports;
    reports.overview.date_from = FROM;
    reports.overview.date_to = TO;
    // The slashes of the dates become hyphens, since a slash in a file name would be read as a
    // folder.
    EXPECT_EQ(report_export_file_name(reports, QStringLiteral("csv")), QStringLiteral("گزارش-۱۴۰۴-۰۱-۰۱-۱۴۰۴-۰۱-۳۱.csv"));
    // Only the last suffix is replaced. A dot in a folder name does not count as one, nor does the
    // leading dot of a hidden file, so both of those names get .csv added.
    const std::pair<const char*, const char*> cases[] = {
        {"a.txt", "a.csv"}, {"a.b.c", "a.b.csv"}, {"a", "a.csv"}, {"گزارش.txt", "گزارش.csv"},
        {"/tmp/x.y/report", "/tmp/x.y/report.csv"}, {"/tmp/.hidden", "/tmp/.hidden.csv"},
    };
    for (const auto& [chosen, written] : cases)
        EXPECT_EQ(with_export_suffix(QString::fromUtf8(chosen), QStringLiteral("csv")), QString::fromUtf8(written));
}

}  // namespace
