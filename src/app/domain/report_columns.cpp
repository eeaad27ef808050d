/*
 * Holds the report tables' column lists and turns one of them into the header row of a page, CSV
 * or PDF table. Each list is built on its first use and handed out by const reference, so the
 * outputs work from one order of columns. A writer asks report_column_titles for its output's
 * titles and must then fill its cells in the same order, leaving out the columns whose title is
 * empty there. Nothing here ties a title to a cell, so a list and its writers have to change
 * together.
 */
#include "app/domain/report_columns.h"

// Walks the list once and takes one of the three titles per column. The order is kept but the
// positions close up over skipped columns, so a column's index can differ between outputs. Asking
// for the PDF titles of a list that sets none gives an empty list, as the pdf member defaults to
// "".
QStringList report_column_titles(const ReportColumnList& columns, ReportOutput output)
{
    QStringList titles;
    for (const ReportColumnTitles& column : columns) {
        const char* title = output == ReportOutput::page ? column.page
                            : output == ReportOutput::csv ? column.csv
                                                          : column.pdf;
        // Looks at the first byte only, so a title must point to a string, even an empty one, and
        // never be null.
        if (*title) titles << QString::fromUtf8(title);
    }
    return titles;
}

namespace report_columns {

const ReportColumnList& UPCOMING()
{
    // The titles that differ here are the first ones: the page names the column, while the CSV
    // puts the name of the whole table there.
    static const ReportColumnList columns = {
        {"نوع تعهد", "تعهدات آینده"},
        {"طرف حساب", "طرف حساب"},
        {"مرجع", "مرجع"},
        {"سررسید", "سررسید"},
        {"مبلغ", "مبلغ"},
    };
    return columns;
}

const ReportColumnList& CHECKS()
{
    // Nine columns on the page and eight in the CSV: the eighth has no CSV title, so the CSV cells
    // go straight from the status to the invoices.
    static const ReportColumnList columns = {
        {"شماره چک", "شماره چک"},
        {"شرکت", "شرکت"},
        {"حساب", "حساب"},
        {"بانک", "بانک"},
        {"سررسید", "سررسید"},
        {"مبلغ", "مبلغ"},
        {"وضعیت", "وضعیت"},
        {"فوریت", ""},
        {"فاکتورها", "فاکتورها"},
    };
    return columns;
}

const ReportColumnList& SALES_DAYS()
{
    static const ReportColumnList columns = {
        {"تاریخ", "تاریخ"},
        {"ثبت/شیفت", "تعداد ثبت"},
        {"نقدی", "نقدی"},
        {"کارتخوان", "کارتخوان"},
        {"بیمه", "بیمه"},
        {"تخفیف", "تخفیف"},
        {"مرجوعی", "مرجوعی"},
        {"فروش خالص", "فروش خالص"},
        {"اختلاف صندوق", "اختلاف صندوق"},
    };
    return columns;
}

const ReportColumnList& SALES_TERMINALS()
{
    // The first CSV title again carries the table's heading, and the last column is named
    // differently in the two outputs though it holds the same place.
    static const ReportColumnList columns = {
        {"کارتخوان / حساب مقصد", "جمع فروش به تفکیک کارتخوان / حساب مقصد"},
        {"تعداد ثبت", "تعداد ثبت"},
        {"جمع فروش", "مبلغ"},
    };
    return columns;
}

const ReportColumnList& TERMINAL_DAYS()
{
    static const ReportColumnList columns = {
        {"تاریخ", "ریز روزانه کارتخوان"},
        {"کارتخوان", "کارتخوان"},
        {"حساب بانکی مقصد", "حساب مقصد"},
        {"شیفت", "شیفت"},
        {"مسئول", "مسئول"},
        {"تعداد ثبت", "تعداد ثبت"},
        {"فروش روز", "مبلغ"},
    };
    return columns;
}

const ReportColumnList& INSURERS()
{
    static const ReportColumnList columns = {
        {"بیمه", "بیمه"},
        {"تعداد مطالبه", "تعداد مطالبه"},
        {"فروش", "فروش"},
        {"وصول تا پایان بازه", "وصول"},
        {"مانده", "مانده"},
        {"معوق", "معوق"},
        {"نرخ وصول", "نرخ وصول"},
        {"میانگین وصول", "میانگین روز وصول"},
    };
    return columns;
}

const ReportColumnList& EXPENSES()
{
    static const ReportColumnList columns = {
        {"تاریخ", "تاریخ"},
        {"دستهبندی", "دستهبندی"},
        {"شرح", "شرح"},
        {"نوع گردش", "نوع گردش"},
        {"حساب", "حساب"},
        {"مبلغ", "مبلغ"},
        {"اثر بر سود", "مؤثر بر سود"},
        {"پیوست", "پیوست"},
    };
    return columns;
}

const ReportColumnList& LOANS()
{
    // The page shows 11 of these 14 columns and the CSV all 14. The page gives one remaining
    // amount where the CSV also splits it into principal and profit, and it leaves out the overdue
    // amount. Counted from 0, the total remaining is therefore column 6 on the page and column 8
    // in the CSV.
    static const ReportColumnList columns = {
        {"وامدهنده", "وامدهنده"},
        {"قرارداد", "قرارداد"},
        {"حساب مقصد", "حساب مقصد"},
        {"اصل", "اصل"},
        {"سود", "سود"},
        {"پرداختشده", "پرداختشده"},
        {"", "مانده اصل"},
        {"", "مانده سود"},
        {"مانده", "مانده کل"},
        {"پیشرفت", "درصد پیشرفت"},
        {"قسط بعدی", "قسط بعدی"},
        {"معوق", "تعداد معوق"},
        {"", "مبلغ معوق"},
        {"وضعیت", "وضعیت"},
    };
    return columns;
}

const ReportColumnList& LOAN_PAYMENTS()
{
    static const ReportColumnList columns = {
        {"تاریخ", "تاریخ پرداخت"},
        {"وامدهنده", "وامدهنده"},
        {"قرارداد", "قرارداد"},
        {"قسط", "قسط"},
        {"حساب پرداخت", "حساب"},
        {"اصل", "اصل"},
        {"سود", "سود"},
        {"جمع", "جمع"},
        {"توضیحات", "توضیحات"},
    };
    return columns;
}

const ReportColumnList& OWNERS()
{
    static const ReportColumnList columns = {
        {"مالک / شریک", "مالک / شریک"},
        {"تعداد", "تعداد"},
        {"جمع برداشت", "جمع برداشت"},
        {"میانگین", "میانگین"},
        {"سهم", "سهم درصد"},
    };
    return columns;
}

const ReportColumnList& WITHDRAWALS()
{
    static const ReportColumnList columns = {
        {"تاریخ", "تاریخ"},
        {"مالک / شریک", "مالک / شریک"},
        {"حساب / صندوق", "حساب / صندوق"},
        {"مبلغ", "مبلغ"},
        {"توضیحات", "توضیحات"},
    };
    return columns;
}

const ReportColumnList& EXPENSE_TYPES()
{
    // The last column, the share of the expenses, is on the page only, so a CSV row has three
    // cells.
    static const ReportColumnList columns = {
        {"نوع هزینه", "نوع هزینه مؤثر"},
        {"تعداد", "تعداد"},
        {"مبلغ", "مبلغ"},
        {"سهم از هزینه", ""},
    };
    return columns;
}

const ReportColumnList& PROFIT_MONTHS()
{
    static const ReportColumnList columns = {
        {"ماه", "ماه"},
        {"فروش ناخالص", "فروش ناخالص"},
        {"مرجوعی", "مرجوعی"},
        {"فروش خالص", "فروش خالص"},
        {"هزینه مؤثر", "هزینه مؤثر"},
        {"سود وام", "سود وام"},
        {"نتیجه قبل از بهای کالا", "نتیجه قبل از بهای کالا"},
    };
    return columns;
}

const ReportColumnList& SUPPLIERS()
{
    // The one list with PDF titles, set on four columns: supplier, invoice count, purchases and
    // debt. The page shows ten of the eleven, without the overdue amount, and the CSV shows them
    // all. Entries with two titles stay out of the PDF through the empty default, so adding a
    // third title to one also means adding its cell to the PDF writer.
    static const ReportColumnList columns = {
        {"رتبه", "رتبه"},
        {"شرکت پخش", "شرکت پخش", "شرکت"},
        {"فاکتور", "تعداد فاکتور", "تعداد فاکتور"},
        {"جمع خرید", "جمع خرید", "جمع خرید"},
        {"پرداخت", "پرداخت"},
        {"بدهی", "بدهی", "مانده"},
        {"تخفیف", "تخفیف"},
        {"میانگین تسویه", "میانگین روز تسویه"},
        {"معوق", "تعداد معوق"},
        {"", "مبلغ معوق"},
        {"تغییر خرید", "تغییر نسبت به دوره قبل"},
    };
    return columns;
}

}  // namespace report_columns
