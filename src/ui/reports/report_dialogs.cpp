/*
 * Turns report records that are already calculated into detail dialogs for viewing. Each
 * constructor composes its title and subtitle, calls dialog_frame() for the window settings, head
 * row and outer layout, then appends tables, labels or a grid to that layout. Figures are
 * formatted as they arrive; nothing here adds or subtracts amounts. Records are read during
 * construction, except in ExpenseReportDialog, which keeps a copy because open_attachment() needs
 * the stored path when the button is clicked later.
 */
#include "ui/reports/report_dialogs.h"

#include "app/core/formatting.h"
#include "app/domain/purchase_labels.h"
#include "app/domain/stored_words.h"
#include "ui/reports/report_table.h"
#include "ui/reports/report_widgets.h"
#include "ui/widgets/dialog_parts.h"
#include "ui/widgets/ui_seams.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The labels of this dialog: "consignment" reads as a staged payment here.
QString invoice_status_label(const QString& status)
{
    // Built once, at the first call, and scanned from the top. PARTIAL and CONSIGNMENT share one
    // label, so the text shown cannot be mapped back to a single status.
    static const std::pair<QLatin1String, QString> labels[] = {
        {purchase_status::UNPAID, QStringLiteral("تسویهنشده")},
        {purchase_status::PARTIAL, QStringLiteral("پرداخت مرحلهای")},
        {purchase_status::CONSIGNMENT, QStringLiteral("پرداخت مرحلهای")},
        {purchase_status::CHECK, QStringLiteral("چک ثبتشده")},
        {purchase_status::SETTLED, QStringLiteral("تسویهشده")},
    };
    for (const auto& [key, label] : labels)
        if (status == key) return label;
    // A status without an entry in the table is shown as stored rather than left blank.
    return status;
}

// The frame both dialogs share: the head row of a title over a subtitle, a
// stretch and the close button; the table goes below it.
QVBoxLayout* dialog_frame(QDialog* dialog, const char* name, const QString& window_title, const QString& title,
                          QSize size, QLabel*& subtitle, const QString& subtitle_text, bool close_accepts = false)
{
    // The name is decoded as Latin-1, so callers pass plain ASCII identifiers here and keep the
    // Persian text in the QString parameters.
    dialog->setObjectName(QString::fromLatin1(name));
    dialog->setWindowTitle(window_title);
    dialog->resize(size);
    // Child widgets inherit this direction and horizontal layouts are mirrored by it: the titles,
    // added first to the head row, stand on the right and the close button on the left.
    dialog->setLayoutDirection(Qt::RightToLeft);
    // Constructing the layout with the dialog as parent installs it as the dialog's own layout.
    // Callers must therefore extend the returned layout instead of setting a second one.
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(20, 18, 20, 18);
    layout->setSpacing(12);
    auto* head = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->addWidget(make_label(title, "dialogTitle", dialog));
    // The parameter is a reference to the caller's pointer, so this assignment fills its
    // m_subtitle member. It is made from the constructor's body, after the member's nullptr
    // initialiser has run, and so is not overwritten.
    subtitle = make_label(subtitle_text, "dialogHint", dialog);
    titles->addWidget(subtitle);
    head->addLayout(titles);
    head->addStretch(1);
    auto* close = new QPushButton(QStringLiteral("بستن"), dialog);
    close->setObjectName(QStringLiteral("secondaryButton"));
    // The flag decides only the result this button gives: Accepted or Rejected from exec().
    // Closing with Escape still rejects in both cases.
    QObject::connect(close, &QPushButton::clicked, dialog, close_accepts ? &QDialog::accept : &QDialog::reject);
    head->addWidget(close);
    layout->addLayout(head);
    return layout;
}

}  // namespace

PurchaseCompanyDialog::PurchaseCompanyDialog(const SupplierSummary& supplier, const std::vector<OverviewInvoiceRow>& invoices,
                                             QWidget* parent)
    : QDialog(parent)
{
    // These figures come from the supplier record, not from the invoice list, so the caller must
    // pass two arguments that describe the same supplier and period for the subtitle to agree with
    // the table.
    const QString subtitle = fa(supplier.invoice_count) + QStringLiteral(" فاکتور • خرید ") +
                             rials(supplier.purchase_total) + QStringLiteral(" • مانده ") +
                             rials(supplier.remaining_total);
    QVBoxLayout* layout = dialog_frame(this, "purchaseReportDialog",
                                       QStringLiteral("جزئیات خرید از ") + supplier.company_name,
                                       supplier.company_name, {1050, 600}, m_subtitle, subtitle);
    // One due-date heading serves two columns: the third holds the date itself and the ninth holds
    // the state worked out in due_state.
    m_table = new ReportTable({QStringLiteral("شماره فاکتور"), QStringLiteral("تاریخ"), QStringLiteral("سررسید"),
                               QStringLiteral("مبلغ کل"), QStringLiteral("پرداختشده"), QStringLiteral("مانده"),
                               QStringLiteral("تخفیف"), QStringLiteral("وضعیت"), QStringLiteral("سررسید")},
                              0, this);
    std::vector<QStringList> rows;
    for (const OverviewInvoiceRow& inv : invoices) {
        // An empty date and a stored dash both count as no due date, so they look the same in the
        // table.
        const bool no_due = inv.due_date.isEmpty() || inv.due_date == QStringLiteral("—");
        // The overdue flag is tested first and wins over a missing date. A row with overdue set
        // and no date shows a dash in the third column and the overdue word in the ninth; with the
        // flag clear, both columns show a dash.
        const QString due_state = inv.overdue ? QStringLiteral("عقبافتاده")
                                  : no_due    ? QStringLiteral("—")
                                              : QStringLiteral("در مهلت");
        // The nine values follow the header order above by position alone. A column added, removed
        // or moved must be changed in both lists.
        rows.push_back({inv.invoice_number, inv.invoice_date, no_due ? QStringLiteral("—") : inv.due_date,
                        money(inv.total_amount), money(inv.paid_amount), money(inv.remaining_amount),
                        money(inv.discount_amount), invoice_status_label(inv.status), due_state});
    }
    m_table->set_plain_rows(rows);
    // The stretch factor gives the table the height left over by the head row, so it grows with
    // the window.
    layout->addWidget(m_table, 1);
}

SalesDayReportDialog::SalesDayReportDialog(const SalesDayRow& day, QWidget* parent) : QDialog(parent)
{
    const QString title = QStringLiteral("جزئیات فروش ") + day.date;
    // The day's totals are taken from the row as given; the records listed below are not summed to
    // check them.
    const QString subtitle = fa(day.shift_count) + QStringLiteral(" ثبت • فروش خالص ") + rials(day.net) +
                             QStringLiteral(" • اختلاف صندوق ") + rials(day.cash_difference);
    // The same text serves as window title and as heading.
    QVBoxLayout* layout = dialog_frame(this, "salesReportDialog", title, title, {1120, 620}, m_subtitle, subtitle);
    const QStringList headers = {QStringLiteral("نوع"),     QStringLiteral("شیفت"),         QStringLiteral("مسئول"),
                                 QStringLiteral("ساعت"),    QStringLiteral("نقدی"),         QStringLiteral("کارتخوان"),
                                 QStringLiteral("بیمه"),    QStringLiteral("خالص"),         QStringLiteral("صندوق مورد انتظار"),
                                 QStringLiteral("صندوق واقعی"), QStringLiteral("اختلاف")};
    // The row count is fixed here from the records, so the loop below can place items without
    // inserting rows. A day without records gives a table with headers and no rows.
    m_table = new QTableWidget(int(day.records.size()), int(headers.size()), this);
    m_table->setObjectName(QStringLiteral("reportsTable"));
    m_table->setHorizontalHeaderLabels(headers);
    m_table->verticalHeader()->setVisible(false);
    m_table->setAlternatingRowColors(true);
    // Switches off each way of starting an edit, since nothing typed into a cell would reach the
    // record.
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The columns share the full width equally, and the user cannot drag them to another size.
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    const auto or_dash = [](const QString& s) { return s.isEmpty() ? QStringLiteral("—") : s; };
    int row = 0;
    for (const SaleRecord& r : day.records) {
        const ReportSale& s = r.sale;
        // Eleven cells, matched to the headers by position. Entered values such as closing_cash
        // come from the inner sale, while net sales, expected cash and the difference come from
        // the surrounding record. Each end of the time range falls back separately: a start of
        // 08:00 with no end reads as 08:00, the word for "to", then a dash.
        const QStringList cells = {
            s.is_shift ? QStringLiteral("شیفتی") : QStringLiteral("روزانه"),
            or_dash(s.shift_name),
            or_dash(s.operator_name),
            or_dash(s.start_time) + QStringLiteral(" تا ") + or_dash(s.end_time),
            money(s.cash_sales),
            money(s.pos_sales),
            money(s.insurance_sales),
            money(r.net_sales),
            money(r.expected_cash),
            money(s.closing_cash),
            money(r.cash_difference)};
        for (int column = 0; column < cells.size(); ++column) {
            // The item is created without a parent; setItem() hands it to the table, which deletes
            // it.
            auto* item = new QTableWidgetItem(cells[column]);
            item->setTextAlignment(Qt::AlignCenter);
            m_table->setItem(row, column, item);
        }
        ++row;
    }
    layout->addWidget(m_table, 1);
}

InsuranceClaimDialog::InsuranceClaimDialog(const ClaimState& claim, QWidget* parent) : QDialog(parent)
{
    // A reference into the caller's record, valid for use here because the constructor copies the
    // text into labels and does not keep it.
    const QString& insurer = claim.claim.insurer_name;
    const QString due = claim.claim.due_date.isEmpty() ? QStringLiteral("—") : claim.claim.due_date;
    // The final true makes the close button accept, so exec() returns Accepted here, unlike in the
    // purchase and sales dialogs above.
    QVBoxLayout* layout = dialog_frame(this, "insuranceReportDialog", QStringLiteral("جزئیات مطالبه ") + insurer,
                                       QStringLiteral("مطالبه بیمه ") + insurer, {850, 520}, m_subtitle,
                                       QStringLiteral("فروش ") + claim.sale_date + QStringLiteral(" • سررسید ") + due +
                                           QStringLiteral(" • وضعیت ") + claim.status_label,
                                       true);
    // Received and remaining are the record's "as of" figures. They are not derived from the
    // receipts listed below, so a change to how receipts are filtered must be made where the
    // record is built.
    m_info = make_label(QStringLiteral("مبلغ مطالبه: ") + rials(claim.claim.amount) + QStringLiteral("   •   وصولشده: ") +
                              rials(claim.received_as_of) + QStringLiteral("   •   مانده: ") + rials(claim.remaining_as_of),
                          "insuranceClaimInfo", this);
    layout->addWidget(m_info);
    m_table = new ReportTable({QStringLiteral("تاریخ دریافت"), QStringLiteral("حساب مقصد"), QStringLiteral("مبلغ"),
                               QStringLiteral("توضیحات")},
                              0, this);
    // One row per receipt, in the order the record holds them. A claim with no receipts passes an
    // empty list, and the line of figures above still shows its amounts.
    std::vector<QStringList> rows;
    for (const InsuranceReceiptRow& r : claim.receipt_rows)
        rows.push_back({r.receipt.receipt_date, r.account_name, money(r.receipt.amount),
                        r.receipt.notes.isEmpty() ? QStringLiteral("—") : r.receipt.notes});
    m_table->set_plain_rows(rows);
    layout->addWidget(m_table, 1);
}

LoanReportDetailDialog::LoanReportDetailDialog(const LoanReportRow& row, QWidget* parent) : QDialog(parent)
{
    const Loan& loan = row.loan;
    // The subtitle begins with the contract number, so a loan without one gets a phrase saying so
    // instead of starting with a bare separator.
    const QString contract = loan.contract_number.isEmpty() ? QStringLiteral("بدون شماره قرارداد") : loan.contract_number;
    QVBoxLayout* layout = dialog_frame(this, "loanReportDialog", QStringLiteral("جزئیات وام ") + loan.lender, loan.lender,
                                       {1080, 650}, m_subtitle,
                                       contract + QStringLiteral(" • دریافت ") + loan.received_date +
                                           QStringLiteral(" • مانده ") + rials(row.remaining) + QStringLiteral(" • ") +
                                           row.status_label,
                                       true);
    // Principal and interest are the loan's agreed amounts, whereas the paid total and progress
    // belong to the report row and stand as of the end of the report.
    m_summary = make_label(QStringLiteral("اصل وام: ") + rials(loan.principal_amount) +
                                 QStringLiteral("   •   سود و کارمزد: ") + rials(loan.interest_amount) +
                                 QStringLiteral("   •   پرداخت تا پایان گزارش: ") + rials(row.paid_total_as_of) +
                                 QStringLiteral("   •   پیشرفت: ") + percent_text(row.progress),
                             "loanReportSummary", this);
    layout->addWidget(m_summary);
    const QStringList headers = {QStringLiteral("قسط"),       QStringLiteral("سررسید"),     QStringLiteral("اصل"),
                                 QStringLiteral("سود"),       QStringLiteral("پرداخت اصل"), QStringLiteral("پرداخت سود"),
                                 QStringLiteral("مانده"),     QStringLiteral("وضعیت"),      QStringLiteral("فوریت")};
    // Sized to the whole schedule before filling, so the row index below must advance once for
    // each instalment.
    m_table = new QTableWidget(int(row.installment_rows.size()), int(headers.size()), this);
    m_table->setObjectName(QStringLiteral("reportsTable"));
    m_table->setHorizontalHeaderLabels(headers);
    m_table->verticalHeader()->setVisible(false);
    m_table->setAlternatingRowColors(true);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A click selects the whole instalment, which helps in reading across nine columns; the sales
    // table keeps the default selection of single cells.
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    int r = 0;
    for (const InstallmentReportRow& i : row.installment_rows) {
        const LoanInstallment& inst = i.installment;
        // The amounts due come from the instalment itself, and the paid and remaining amounts from
        // the report row around it. The last column reads the overdue flag alone and is
        // independent of the status label beside it.
        const QStringList cells = {fa(inst.installment_number), inst.due_date,           money(inst.principal_due),
                                   money(inst.interest_due),    money(i.paid_principal_as_of), money(i.paid_interest_as_of),
                                   money(i.remaining),          i.status_label,
                                   i.overdue ? QStringLiteral("معوق") : QStringLiteral("—")};
        for (int column = 0; column < cells.size(); ++column) {
            auto* item = new QTableWidgetItem(cells[column]);
            item->setTextAlignment(Qt::AlignCenter);
            // Here r is the table row and i the instalment record; the table takes ownership of
            // the item.
            m_table->setItem(r, column, item);
        }
        ++r;
    }
    layout->addWidget(m_table, 1);
    // Added without a stretch factor, so the note stays below the table while the table takes the
    // spare height.
    layout->addWidget(make_label(
        QStringLiteral("بازپرداخت اصل وام هزینه محسوب نمیشود؛ فقط سود و کارمزد پرداختشده روی سود و زیان اثر دارد."),
        "loanAccountingNote", this, true));
}

OwnerWithdrawalDetailDialog::OwnerWithdrawalDetailDialog(const OwnerWithdrawal& w, QWidget* parent) : QDialog(parent)
{
    // The owner's name is the heading and appears again as the first value of the grid, so both
    // change together with the record.
    QVBoxLayout* layout = dialog_frame(this, "ownerReportDialog", QStringLiteral("جزئیات برداشت مالک یا شریک"), w.owner_name,
                                       {680, 390}, m_subtitle,
                                       w.withdrawal_date + QStringLiteral(" • ") + rials(w.amount) + QStringLiteral(" • از ") +
                                           w.account_name,
                                       true);
    // The pairs are laid out in this order, so moving one changes its place in the grid. The notes
    // come last and fall back to a dash when empty.
    const std::pair<QString, QString> values[] = {
        {QStringLiteral("نام مالک / شریک"), w.owner_name},
        {QStringLiteral("تاریخ برداشت"), w.withdrawal_date},
        {QStringLiteral("حساب یا صندوق"), w.account_name},
        {QStringLiteral("مبلغ برداشت"), rials(w.amount)},
        {QStringLiteral("توضیحات"), w.notes.isEmpty() ? QStringLiteral("—") : w.notes},
    };
    auto* grid = new QGridLayout;
    grid->setSpacing(8);
    int n = 0;
    for (const auto& [caption, value] : values) {
        // Fills two columns row by row: n = 0 to 4 gives (0,0), (0,1), (1,0), (1,1) and (2,0), so
        // the notes stand alone in the third row. With the mirrored layout, column 0 is on the
        // right.
        grid->addWidget(make_label(caption + QStringLiteral(":  ") + value, "ownerDetailValue", this, true), n / 2, n % 2);
        ++n;
    }
    layout->addLayout(grid);
    layout->addWidget(make_label(
        QStringLiteral("این برداشت، هزینه عملیاتی نیست و در محاسبه سود و زیان دوره منظور نمیشود."), "ownerAccountingNote",
        this, true));
    // Takes up the spare height, keeping the grid and the note together at the top.
    layout->addStretch(1);
}

namespace reports {

// The row is copied and the folder moved into members because open_attachment() runs on a later
// click, when the caller's arguments may be gone.
ExpenseReportDialog::ExpenseReportDialog(const ExpenseReportRow& expense, QString attachment_folder, QWidget* parent)
    : QDialog(parent), m_expense(expense), m_attachment_folder(std::move(attachment_folder))
{
    // Refers to the member copy, not to the parameter, so it is valid as long as the dialog.
    const ReportExpense& e = m_expense.expense;
    const auto or_dash = [](const QString& s) { return s.isEmpty() ? QStringLiteral("—") : s; };
    // The heading is the expense's description, or its category name when there is none; the
    // subtitle names the category in both cases.
    QVBoxLayout* layout = dialog_frame(
        this, "expenseReportDetailDialog", QStringLiteral("جزئیات هزینه"),
        e.description.isEmpty() ? e.category_name : e.description, {720, 480}, m_subtitle,
        e.expense_date + QStringLiteral(" • ") + e.category_name + QStringLiteral(" • ") + rials(e.amount), true);
    // Shows just the last part of the path: a stored "2024/scan.png" appears as "scan.png". The
    // full path stays in m_expense for opening.
    const QString attachment =
        e.attachment_path.isEmpty() ? QStringLiteral("ندارد") : QFileInfo(e.attachment_path).fileName();
    // The accounting label and the effect on profit are decided by the report row; here they are
    // only put into words.
    const std::pair<QString, QString> values[] = {
        {QStringLiteral("نوع گردش حسابداری"), m_expense.accounting_type_label},
        {QStringLiteral("مؤثر بر سود"), m_expense.affects_profit ? QStringLiteral("بله") : QStringLiteral("خیر")},
        {QStringLiteral("حساب پرداخت"), e.account_name},
        {QStringLiteral("اطلاعات تکمیلی"), or_dash(e.accounting_details)},
        {QStringLiteral("یادداشت"), or_dash(e.notes)},
        {QStringLiteral("پیوست"), attachment},
    };
    auto* grid = new QGridLayout;
    grid->setSpacing(8);
    int n = 0;
    for (const auto& [caption, value] : values) {
        // Six values fill three rows of two, from (0,0) to (2,1).
        grid->addWidget(make_label(caption + QStringLiteral(":  ") + value, "expenseReportDetailValue", this, true), n / 2,
                        n % 2);
        ++n;
    }
    layout->addLayout(grid);
    layout->addStretch(1);
    // The button exists only when a path is stored. Otherwise m_attachment_button stays null, so
    // users of attachment_button() must check it.
    if (!e.attachment_path.isEmpty()) {
        m_attachment_button = new QPushButton(QStringLiteral("مشاهده تصویر یا فایل پیوست"), this);
        m_attachment_button->setObjectName(QStringLiteral("reportPrimaryButton"));
        connect(m_attachment_button, &QPushButton::clicked, this, &ExpenseReportDialog::open_attachment);
        layout->addWidget(m_attachment_button, 0, Qt::AlignLeft);
    }
}

void ExpenseReportDialog::open_attachment()
{
    // A stored path is opened only as a document inside the attachments folder.
    const QString path = m_expense.expense.attachment_path;
    // The file is looked up at each click, so one removed while the dialog is open is noticed. A
    // missing file or a directory fails isFile() and skips the open call; a refusal by
    // open_local_document() ends in the same warning.
    if (!QFileInfo(path).isFile() || !open_local_document(path, m_attachment_folder))
        ui_seams().warning(this, QStringLiteral("پیوست"), QStringLiteral("فایل پیوست پیدا نشد."));
}

}  // namespace reports
