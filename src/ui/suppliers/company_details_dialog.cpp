/*
 * Shows one supplier's profile in a modal dialog: figure cards, a grid of contact details, and
 * tabs for invoices and cheques. The constructor fills everything from the profile it is given and
 * calls no service, so the dialog is a snapshot that does not follow later changes. It keeps a
 * copy of the company record, while invoices and cheques remain just as table text. The close
 * button rejects the dialog; the purchases button emits the company's id and name and then accepts
 * it.
 */
#include "ui/suppliers/company_details_dialog.h"

#include "app/core/formatting.h"
#include "app/domain/stored_words.h"
#include "ui/widgets/dialog_parts.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <utility>

namespace {
const QString COMPANY_DETAILS_RIAL = QStringLiteral(" ریال");
const QString COMPANY_DETAILS_DASH = QStringLiteral("—");

// Compares the entries in order and returns the first exact match; a key that is not listed gets
// the label for unknown, so the cell is not left blank. The label is returned by value because the
// table is a temporary that ends with the caller's expression.
QString label_in(std::initializer_list<std::pair<QLatin1String, QString>> table, const QString& key)
{
    for (const auto& [k, label] : table)
        if (key == k) return label;
    return QStringLiteral("نامشخص");
}


// Returns nothing, unlike the card helper of the companies page, because the figures do not change
// while the dialog is open.
void card(QHBoxLayout* row, const QString& title, const QString& value, const char* tone, QWidget* parent)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("companySummaryCard"));
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->addWidget(make_label(title, "accountSummaryTitle", frame));
    QLabel* shown = make_label(value, "accountSummaryValue", frame);
    // A dynamic property that style sheet rules can select on. It is set before the label is first
    // shown; a later change would need the style to be applied again.
    shown->setProperty("tone", QString::fromLatin1(tone));
    layout->addWidget(shown);
    row->addWidget(frame, 1);
}

// Sorting stays off, so the rows keep the order of the profile's lists.
QTableWidget* details_table(const QStringList& headers, QWidget* parent)
{
    auto* table = new QTableWidget(0, int(headers.size()), parent);
    table->setObjectName(QStringLiteral("companyDetailsTable"));
    table->setHorizontalHeaderLabels(headers);
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    return table;
}

// The texts must follow the order of the table's headers. Callers set the row count beforehand,
// because setItem() does not add rows.
void put_row(QTableWidget* table, int row, const QStringList& texts)
{
    for (int column = 0; column < texts.size(); ++column) table->setItem(row, column, centred_item(texts[column]));
}
}  // namespace

QString company_check_status_label(const QString& status)
{
    return label_in({{check_status::WAITING, QStringLiteral("در انتظار تحویل")},
                     {check_status::DELIVERED, QStringLiteral("تحویلشده")},
                     {check_status::CLEARED, QStringLiteral("وصولشده")},
                     {check_status::RETURNED, QStringLiteral("برگشتی")}},
                    status);
}

// Partial and consignment purchases share one label, so the two cannot be told apart in the
// invoice table.
QString company_invoice_status_label(const QString& status)
{
    return label_in({{purchase_status::UNPAID, QStringLiteral("تسویهنشده")},
                     {purchase_status::PARTIAL, QStringLiteral("پرداخت مرحلهای")},
                     {purchase_status::CONSIGNMENT, QStringLiteral("پرداخت مرحلهای")},
                     {purchase_status::CHECK, QStringLiteral("چک ثبتشده")},
                     {purchase_status::SETTLED, QStringLiteral("تسویهشده")}},
                    status);
}

// The company is copied because open_purchases() needs its id and name after the constructor has
// returned, when the referenced profile may be gone.
CompanyDetailsDialog::CompanyDetailsDialog(const CompanyProfile& profile, QWidget* parent)
    : QDialog(parent), m_company(profile.company)
{
    setWindowTitle(QStringLiteral("پرونده ") + m_company.name);
    setLayoutDirection(Qt::RightToLeft);
    setModal(true);
    setMinimumSize(1080, 720);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(14);

    auto* head = new QHBoxLayout;
    auto* names = new QVBoxLayout;
    names->addWidget(make_label(m_company.name, "dialogTitle", this));
    names->addWidget(make_label(m_company.group_name.value_or(QStringLiteral("بدون گروه")), "dialogHint", this));
    head->addLayout(names);
    head->addStretch(1);
    QPushButton* close = make_button(QStringLiteral("بستن"), "secondaryButton", this);
    QPushButton* purchases = make_button(QStringLiteral("مشاهده فاکتورهای این شرکت"), "primaryButton", this);
    head->addWidget(close);
    head->addWidget(purchases);
    layout->addLayout(head);

    auto* cards = new QHBoxLayout;
    cards->setSpacing(12);
    card(cards, QStringLiteral("چک در جریان"), rials(m_company.pending_check_amount), "checks", this);
    card(cards, QStringLiteral("فاکتور باز"), fa(m_company.open_invoice_count), "open", this);
    card(cards, QStringLiteral("بدهی فعلی"), rials(m_company.debt_amount), "debt", this);
    card(cards, QStringLiteral("جمع خرید"), rials(m_company.total_purchase), "purchase", this);
    layout->addLayout(cards);

    auto* info = new QFrame(this);
    info->setObjectName(QStringLiteral("companyInfoCard"));
    auto* grid = new QGridLayout(info);
    grid->setContentsMargins(18, 14, 18, 14);
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(8);
    // A term of zero gets its own wording here, so it does not end up as the dash that blank
    // fields receive below.
    const QString term = m_company.default_due_days > 0 ? fa(m_company.default_due_days) + QStringLiteral(" روز")
                                                        : QStringLiteral("بدون مهلت");
    // The order of the pairs is the order in the grid. The loop below counts to a fixed 8, which
    // has to change whenever a pair is added or removed.
    const std::pair<QString, QString> pairs[] = {
        {QStringLiteral("نماینده / مسئول حساب"), m_company.contact_name},
        {QStringLiteral("تلفن ثابت"), m_company.phone},
        {QStringLiteral("تلفن همراه"), m_company.mobile},
        {QStringLiteral("شناسه ملی"), m_company.national_id},
        {QStringLiteral("مهلت پرداخت پیشفرض"), term},
        {QStringLiteral("آخرین خرید"), m_company.last_purchase_date},
        {QStringLiteral("نشانی"), m_company.address},
        {QStringLiteral("توضیحات"), m_company.description},
    };
    for (int i = 0; i < 8; ++i) {
        const auto& [caption, value] = pairs[i];
        // Each grid row takes two pairs, and each pair takes a caption column and a value column.
        // For i = 5, the last purchase, that gives row 2, with the caption in column 2 and the
        // value in column 3.
        const int row = i / 2;
        const int column = (i % 2) * 2;
        QLabel* shown = make_label(value.trimmed().isEmpty() ? COMPANY_DETAILS_DASH : value, "", info, true);
        grid->addWidget(make_label(caption + QStringLiteral(":"), "fieldLabel", info), row, column);
        grid->addWidget(shown, row, column + 1);
    }
    // The value columns, 1 and 3, share the spare width, while the captions keep their natural
    // size.
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    layout->addWidget(info);

    m_tabs = new QTabWidget(this);
    m_invoices = details_table({QStringLiteral("شماره فاکتور"), QStringLiteral("تاریخ"), QStringLiteral("مبلغ کل"),
                                QStringLiteral("پرداختشده"), QStringLiteral("مانده"), QStringLiteral("وضعیت")},
                               this);
    m_invoices->setRowCount(int(profile.invoices.size()));
    for (int r = 0; r < int(profile.invoices.size()); ++r) {
        const PurchaseInvoice& inv = profile.invoices[std::size_t(r)];
        put_row(m_invoices, r,
                {inv.invoice_number, inv.invoice_date, rials(inv.total_amount), rials(inv.paid_amount),
                 rials(inv.remaining_amount), company_invoice_status_label(inv.status)});
    }
    m_checks = details_table({QStringLiteral("شماره چک"), QStringLiteral("بانک"), QStringLiteral("تاریخ سررسید"),
                              QStringLiteral("مبلغ"), QStringLiteral("وضعیت")},
                             this);
    m_checks->setRowCount(int(profile.checks.size()));
    for (int r = 0; r < int(profile.checks.size()); ++r) {
        const CompanyCheck& check = profile.checks[std::size_t(r)];
        put_row(m_checks, r,
                {check.check_number, check.bank_name, check.due_date, rials(check.amount),
                 company_check_status_label(check.status)});
    }
    // The counts come from the same lists that set the row counts, so title and table agree.
    m_tabs->addTab(m_invoices, QStringLiteral("فاکتورها (") + fa(qint64(profile.invoices.size())) + QStringLiteral(")"));
    m_tabs->addTab(m_checks, QStringLiteral("چکها (") + fa(qint64(profile.checks.size())) + QStringLiteral(")"));
    layout->addWidget(m_tabs, 1);

    // Closing ends with Rejected and the purchases button with Accepted;
    // CompaniesPage::open_details() ignores the difference and relies on the signal.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(purchases, &QPushButton::clicked, this, &CompanyDetailsDialog::open_purchases);
}

// Emits before closing, so the receiver is called while the dialog is still open; with a direct
// connection, accept() runs after the receiver has returned.
void CompanyDetailsDialog::open_purchases()
{
    Q_EMIT openPurchasesRequested(m_company.id, m_company.name);
    accept();
}
