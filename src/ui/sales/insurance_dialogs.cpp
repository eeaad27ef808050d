/*
 * Shows insurance claims from daily sales, takes receipts against them and lists or deletes the
 * receipts of a claim. The receivables list is the hub: its row buttons open the receipt form or
 * the history, and it reloads after either closes. The receipt form does not write anything
 * itself; it checks the input and leaves a set of values that the list passes to SalesService. The
 * history dialog talks to the same service directly. Service calls that load or change data go
 * through run_guarded(), and dialogs and questions go through ui_seams(), so both can be handled
 * in one place.
 */
#include "ui/sales/insurance_dialogs.h"

#include "app/application/services/account_service.h"
#include "app/domain/stored_words.h"
#include "app/application/services/sales_service.h"
#include "app/core/formatting.h"
#include "app/domain/daily_sales_listing.h"
#include "ui/widgets/dialog_parts.h"
#include "ui/widgets/form_widgets.h"
#include "ui/widgets/money_inputs.h"
#include "ui/sales/sales_form_parts.h"
#include "ui/widgets/date_validity.h"
#include "ui/widgets/ui_seams.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <stdexcept>

namespace {
const QString RECEIVE_TITLE = QStringLiteral("وصول بیمه");

// Builds an empty table whose cells cannot be edited. The columns share the width equally except
// the last, which shrinks to its contents because both callers put buttons there. The list of
// headers must not be empty, since its last index is used.
QTableWidget* list_table(const char* name, const QStringList& headers, QWidget* parent)
{
    auto* table = new QTableWidget(0, int(headers.size()), parent);
    table->setObjectName(QString::fromLatin1(name));
    table->setHorizontalHeaderLabels(headers);
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table->horizontalHeader()->setSectionResizeMode(int(headers.size()) - 1, QHeaderView::ResizeToContents);
    return table;
}

// Wraps buttons in one widget, since a table cell holds a single widget. The buttons arrive
// without a parent and are owned by the cell from here on, so they go away together with it.
QWidget* button_cell(QWidget* parent, std::initializer_list<QPushButton*> buttons)
{
    auto* cell = new QWidget(parent);
    auto* layout = new QHBoxLayout(cell);
    layout->setContentsMargins(2, 2, 2, 2);
    for (QPushButton* b : buttons) {
        b->setParent(cell);
        layout->addWidget(b);
    }
    cell->ensurePolished();  // the sheet sizes the buttons; the column is fitted to them
    return cell;
}
}  // namespace

// Builds the widgets first and loads the rows last, because refresh() reads the search box and the
// state filter and writes to the table and the summary.
InsuranceReceivablesDialog::InsuranceReceivablesDialog(std::shared_ptr<SalesService> service,
                                                       std::shared_ptr<AccountService> accounts, QWidget* parent)
    : QDialog(parent), m_service(std::move(service)), m_accounts(std::move(accounts))
{
    setObjectName(QStringLiteral("insuranceReceivablesDialog"));
    setWindowTitle(QStringLiteral("مطالبات بیمه"));
    setLayoutDirection(Qt::RightToLeft);
    setMinimumSize(950, 600);
    resize(1080, 680);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(12);

    auto* header = new QHBoxLayout;
    header->addWidget(make_label(QStringLiteral("مطالبات و وصول بیمهها"), "dialogTitle", this));
    header->addStretch(1);
    QPushButton* close = make_button(QStringLiteral("بستن"), "secondaryButton", this);
    close->setDefault(true);
    header->addWidget(close);
    layout->addLayout(header);

    auto* filters = new QHBoxLayout;
    m_search = new QLineEdit(this);
    m_search->setPlaceholderText(QStringLiteral("جستوجوی بیمه یا تاریخ فروش..."));
    m_state = new ModernComboBox(this);
    // The label is for the user; the data stored with each item is what refresh() hands to
    // list_receivables(). Changing a label is therefore free, while the data must stay a status
    // the service knows.
    m_state->addItem(QStringLiteral("همه مطالبات"), QString());
    m_state->addItem(QStringLiteral("وصولنشده"), QString(insurance_status::OPEN));
    m_state->addItem(QStringLiteral("وصولشده"), QString(insurance_status::RECEIVED));
    filters->addWidget(m_search, 1);
    filters->addWidget(m_state);
    layout->addLayout(filters);

    m_table = list_table("insuranceReceivablesTable",
                         {QStringLiteral("بیمه"), QStringLiteral("تاریخ فروش"), QStringLiteral("سررسید"),
                          QStringLiteral("مبلغ"), QStringLiteral("وصولشده"), QStringLiteral("مانده"),
                          QStringLiteral("وضعیت"), QStringLiteral("عملیات")},
                         this);
    m_table->verticalHeader()->setDefaultSectionSize(46);
    m_table->setAlternatingRowColors(true);
    // Column 6 holds the state text and is fitted to it, like the button column after it; the
    // first six columns share what remains.
    m_table->horizontalHeader()->setSectionResizeMode(6, QHeaderView::ResizeToContents);
    layout->addWidget(m_table, 1);
    m_summary = make_label(QString(), "checkSummaryBar", this);
    layout->addWidget(m_summary);

    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // Connected after the filter has been filled. Adding the first item moves the combo from index
    // -1 to 0 and emits currentIndexChanged, which would otherwise run refresh() before the table
    // and the summary exist.
    connect(m_search, &QLineEdit::textChanged, this, &InsuranceReceivablesDialog::refresh);
    connect(m_state, &QComboBox::currentIndexChanged, this, &InsuranceReceivablesDialog::refresh);
    refresh();
}

// Reloads the list from the service using the current search text and state. It runs on each
// change of either filter and after the receipt form or the history closes.
void InsuranceReceivablesDialog::refresh()
{
    run_guarded(this, QStringLiteral("مطالبات بیمه"), [this] {
        // If the service throws, the lambda ends here, so m_rows and the table both keep the
        // previous list and still match each other.
        m_rows = m_service->list_receivables(m_search->text(), m_state->currentData().toString());
        const LocalDateKey today = today_jalali_key();
        // Dropping to zero rows first discards the old items and button cells, so no button of an
        // earlier list survives in a row that now shows another claim.
        m_table->setRowCount(0);
        m_table->setRowCount(int(m_rows.size()));
        for (int row = 0; row < int(m_rows.size()); ++row) {
            const InsuranceReceivable& r = m_rows[std::size_t(row)];
            const QString cells[] = {r.insurer_name,          r.sale_date,           r.due_date,
                                     money_cell(r.amount),    money_cell(r.received_amount),
                                     money_cell(r.remaining_amount), receivable_state_text(r, today)};
            // Columns 0 to 6 take the seven texts; column 7 is left for the buttons.
            for (int c = 0; c < 7; ++c) m_table->setItem(row, c, centred_item(cells[c]));
            m_table->setCellWidget(row, 7, action_cell(r));
        }
        // Runs after the loop because the width depends on the button cells that were just
        // inserted.
        fit_button_column(m_table, 7);
        // Count and remaining amount cover the rows that passed the filters, not all claims.
        m_summary->setText(QStringLiteral("تعداد مطالبات: ") + fa(qint64(m_rows.size())) +
                           QStringLiteral("   •   مانده قابل وصول: ") + money(receivables_remaining(m_rows)) +
                           QStringLiteral(" ریال"));
    });
}

// Chooses the buttons for one row. The history button is there in each case. A settled claim adds
// a disabled button that serves as a label, an open claim adds the receive button, and a user who
// may not manage sales gets the history alone on an open claim.
QWidget* InsuranceReceivablesDialog::action_cell(const InsuranceReceivable& receivable)
{
    QPushButton* records = make_button(QStringLiteral("سوابق"), "secondaryButton", nullptr);
    // The claim is captured by value. The parameter refers to an element of m_rows, and the next
    // refresh() replaces that vector while the button still needs its data.
    connect(records, &QPushButton::clicked, this, [this, receivable] { history(receivable); });
    // Tested before the permission, so the settled mark is visible to users without management
    // rights as well.
    if (receivable.remaining_amount == 0) {
        QPushButton* settled = make_button(QStringLiteral("تسویه شد"), "secondaryButton", nullptr);
        settled->setEnabled(false);
        return button_cell(m_table, {records, settled});
    }
    if (!m_service->can_manage()) return button_cell(m_table, {records});
    QPushButton* take = make_button(QStringLiteral("ثبت وصول"), "primaryButton", nullptr);
    connect(take, &QPushButton::clicked, this, [this, receivable] { receive(receivable); });
    return button_cell(m_table, {records, take});
}

// Runs the receipt form until a receipt is stored or the user cancels. The form is created once,
// outside the loop, and that is what keeps the typed text between attempts.
void InsuranceReceivablesDialog::receive(const InsuranceReceivable& receivable)
{
    InsuranceReceiptDialog form(receivable, m_accounts, this);
    // A refused receipt opens the same form again with what was typed.
    while (ui_seams().run_dialog(&form) == QDialog::Accepted) {
        // A true result from run_guarded() ends the loop. Otherwise control returns to the loop
        // condition, which shows the same form again.
        if (run_guarded(this, RECEIVE_TITLE, [&] { m_service->receive_insurance(receivable.id, form.values()); })) break;
    }
    // Reached after a cancel too, which costs one extra reload but also picks up changes made
    // elsewhere in the meantime.
    refresh();
}

// Reloads after the dialog closes because receipts can be deleted inside it, and that changes the
// received and remaining amounts shown in the list.
void InsuranceReceivablesDialog::history(const InsuranceReceivable& receivable)
{
    InsuranceReceiptHistoryDialog dialog(receivable, m_service, this);
    ui_seams().run_dialog(&dialog);
    refresh();
}

// Prepares the form for one claim. The claim is read during construction and not kept, so the
// dialog knows neither its id nor its remaining amount afterwards; receive() supplies the id when
// it stores the values.
InsuranceReceiptDialog::InsuranceReceiptDialog(const InsuranceReceivable& receivable,
                                               std::shared_ptr<AccountService> accounts, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("insuranceReceiptDialog"));
    setWindowTitle(QStringLiteral("ثبت وصول بیمه"));
    setLayoutDirection(Qt::RightToLeft);
    setMinimumWidth(560);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(13);
    layout->addWidget(make_label(QStringLiteral("وصول بیمه ") + receivable.insurer_name, "dialogTitle", this));
    layout->addWidget(make_label(QStringLiteral("مانده قابل وصول: ") + money_cell(receivable.remaining_amount),
                                  "insuranceReceiptInfo", this));

    m_amount = new QLineEdit(this);
    enable_money_input(m_amount);
    // Starts with the whole remaining amount, so settling a claim in full needs no typing. For a
    // partial receipt the user overwrites it.
    m_amount->setText(QString::number(receivable.remaining_amount));
    m_date = date_editor(0, this);
    m_date->setMinimumWidth(150);
    // Money can be received into active bank and cash accounts. Other account types, such as card
    // terminals, are left out here.
    std::vector<Account> targets;
    for (const Account& a : accounts->list())
        if (a.is_active && (a.account_type == account_kind::BANK || a.account_type == account_kind::CASH))
            targets.push_back(a);
    m_account = account_combo(QStringLiteral("حساب مقصد وصول را انتخاب کنید"), targets, this);
    m_notes = new QPlainTextEdit(this);
    m_notes->setFixedHeight(72);
    m_notes->setPlaceholderText(QStringLiteral("شماره واریز، شناسه پرداخت یا توضیحات"));
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(10);
    grid->addLayout(field(QStringLiteral("مبلغ وصول (ریال)"), m_amount), 0, 0);
    grid->addLayout(field(QStringLiteral("تاریخ وصول"), m_date), 0, 1);
    grid->addLayout(field(QStringLiteral("حساب مقصد"), m_account), 1, 0, 1, 2);
    grid->addLayout(field(QStringLiteral("توضیحات"), m_notes), 2, 0, 1, 2);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);

    auto* buttons = new QHBoxLayout;
    QPushButton* save = make_button(QStringLiteral("ثبت وصول"), "primaryButton", this);
    save->setDefault(true);
    QPushButton* cancel = make_button(QStringLiteral("انصراف"), "secondaryButton", this);
    buttons->addWidget(save);
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(save, &QPushButton::clicked, this, &InsuranceReceiptDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Turns the input into m_values and closes the dialog, or warns and stays open. The checks run in
// the order account, amount, date, and the first one that fails returns before QDialog::accept()
// is reached.
void InsuranceReceiptDialog::accept()
{
    const std::optional<qint64> account = chosen_account(m_account);
    if (!account) {
        ui_seams().warning(this, RECEIVE_TITLE, QStringLiteral("حساب مقصد وصول را انتخاب کنید."));
        m_account->setFocus();
        return;
    }
    qint64 amount = 0;
    try {
        // parse_number() throws when the text is not a number. Only the form of the text is
        // checked here; if the service later refuses the amount, receive() opens this form again.
        amount = parse_number(m_amount->text());
    } catch (const std::invalid_argument&) {
        ui_seams().warning(this, RECEIVE_TITLE, QStringLiteral("مبلغ وصول معتبر نیست."));
        m_amount->setFocus();
        return;
    }
    if (!warn_unless_valid_dates(this, {m_date}, RECEIVE_TITLE)) return;
    // Written after all checks have passed, so values() is meaningful once the dialog has returned
    // Accepted.
    m_values = {.amount = amount, .receipt_date = jalali_text(m_date), .account_id = account,
                .notes = m_notes->toPlainText().trimmed()};
    QDialog::accept();
}

// Keeps its own copy of the claim, so the dialog does not depend on the list it was opened from.
// Its id selects the receipts on each reload.
InsuranceReceiptHistoryDialog::InsuranceReceiptHistoryDialog(const InsuranceReceivable& receivable,
                                                             std::shared_ptr<SalesService> service, QWidget* parent)
    : QDialog(parent), m_receivable(receivable), m_service(std::move(service))
{
    setObjectName(QStringLiteral("insuranceReceiptHistoryDialog"));
    setWindowTitle(QStringLiteral("سوابق وصول بیمه"));
    setLayoutDirection(Qt::RightToLeft);
    setMinimumSize(760, 460);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(22, 18, 22, 18);
    layout->addWidget(make_label(QStringLiteral("سوابق وصول بیمه ") + receivable.insurer_name, "dialogTitle", this));
    m_table = list_table("insuranceReceiptsHistoryTable",
                         {QStringLiteral("تاریخ"), QStringLiteral("مبلغ"), QStringLiteral("حساب مقصد"),
                          QStringLiteral("توضیحات"), QStringLiteral("عملیات")},
                         this);
    m_table->verticalHeader()->setDefaultSectionSize(44);
    layout->addWidget(m_table, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    QPushButton* close = make_button(QStringLiteral("بستن"), "secondaryButton", this);
    close->setDefault(true);
    bottom->addWidget(close);
    layout->addLayout(bottom);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    refresh();
}

// Reloads the receipts of this claim, in the same way as the receivables list: rows are fetched
// first, so an error leaves the old view in place.
void InsuranceReceiptHistoryDialog::refresh()
{
    run_guarded(this, QStringLiteral("سوابق وصول بیمه"), [this] {
        m_rows = m_service->list_insurance_receipts(m_receivable.id);
        m_table->setRowCount(0);
        m_table->setRowCount(int(m_rows.size()));
        // Asked once per reload, so all rows follow the same answer. Without the right to manage,
        // the action column stays empty.
        const bool can_delete = m_service->can_manage();
        for (int row = 0; row < int(m_rows.size()); ++row) {
            const InsuranceReceipt& r = m_rows[std::size_t(row)];
            const QString cells[] = {r.receipt_date, money_cell(r.amount), r.account_name,
                                     r.notes.isEmpty() ? QStringLiteral("—") : r.notes};
            for (int c = 0; c < 4; ++c) m_table->setItem(row, c, centred_item(cells[c]));
            if (!can_delete) continue;
            QPushButton* drop = make_button(QStringLiteral("⌫"), "accountDeleteButton", nullptr);
            drop->setToolTip(QStringLiteral("حذف وصول اشتباه"));
            // The receipt is copied into the handler, since delete_receipt() ends in a reload that
            // replaces m_rows, the vector r refers to.
            connect(drop, &QPushButton::clicked, this, [this, r] { delete_receipt(r); });
            m_table->setCellWidget(row, 4, button_cell(m_table, {drop}));
        }
        fit_button_column(m_table, 4);
    });
}

// Asks first, because deleting a receipt also takes its amount off the target account, as the
// question tells the user. The table is reloaded whether or not the deletion succeeds, so it shows
// what is stored. The receivables list catches up when this dialog closes.
void InsuranceReceiptHistoryDialog::delete_receipt(const InsuranceReceipt& receipt)
{
    const QString title = QStringLiteral("حذف وصول");
    if (!ui_seams().question(this, title, QStringLiteral("این وصول حذف شود؟ مبلغ از حساب مقصد نیز کسر خواهد شد.")))
        return;
    run_guarded(this, title, [&] { m_service->delete_insurance_receipt(receipt.id); });
    refresh();
}
