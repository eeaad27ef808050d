/*
 * Fills paged tables from the account service and sends the user's row actions back to it. The
 * three dialogs work alike: the constructor builds the table and pager, connects the signals and
 * calls reload(), which asks the service for rows and rewrites the table. A changed filter resets
 * the pager before reloading, and a page turn reloads directly. Edits, voids and reconciliation
 * marks run through run_guarded, and the table is read again after one succeeds. Ids, flags and
 * receipt paths travel in item data or in button captures, so an action never has to parse
 * displayed text.
 */
#include "ui/money/account_lists.h"

#include "app/application/services/account_service.h"
#include "app/domain/stored_words.h"
#include "app/core/errors.h"
#include "app/core/formatting.h"
#include "ui/widgets/dialog_parts.h"
#include "ui/widgets/form_widgets.h"
#include "ui/widgets/list_tools.h"
#include "ui/money/account_dialogs.h"
#include "ui/money/money_view.h"
#include "ui/widgets/ui_seams.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <map>

namespace {

// Item data roles. kIdRole and kFlagRole are written by ReconciliationDialog::reload() and read by
// toggle_current(); kPathRole links a receipt cell to open_receipt(). They need distinct values
// because one cell carries both the id and the flag.
constexpr int kIdRole = Qt::UserRole;
constexpr int kFlagRole = Qt::UserRole + 1;
constexpr int kPathRole = Qt::UserRole + 2;

// Keys come from two sets, movement_kind and old_movement_kind, so rows stored with either word
// get a label. A kind added to the stored words needs an entry here, or it shows under the general
// label of movement_type_label().
const std::map<QString, QString>& movement_labels()
{
    // Built on the first call and kept for the life of the program, so the returned reference and
    // iterators into it stay valid.
    static const std::map<QString, QString> labels = {
        {QString(movement_kind::OPENING), QStringLiteral("موجودی اولیه")},
        {QString(movement_kind::EXPENSE), QStringLiteral("هزینه / پرداخت")},
        {QString(movement_kind::OWNER_WITHDRAWAL), QStringLiteral("برداشت مالک/شریک")},
        {QString(movement_kind::LOAN_RECEIVED), QStringLiteral("دریافت وام")},
        {QString(movement_kind::SALE), QStringLiteral("فروش")},
        {QString(movement_kind::INVOICE_PAYMENT), QStringLiteral("پرداخت فاکتور")},
        {QString(movement_kind::INSURANCE_RECEIPT), QStringLiteral("دریافت بیمه")},
        {QString(movement_kind::LOAN_INSTALLMENT), QStringLiteral("قسط وام")},
        {QString(movement_kind::INTERNAL_TRANSFER_OUT), QStringLiteral("انتقال وجه (خروج)")},
        {QString(movement_kind::INTERNAL_TRANSFER_IN), QStringLiteral("انتقال وجه (ورود)")},
        {QString(movement_kind::TRANSFER_FEE), QStringLiteral("کارمزد انتقال وجه")},
        {QString(movement_kind::CHECK_CLEARANCE), QStringLiteral("وصول چک")},
        {QString(movement_kind::SALE_RETURN), QStringLiteral("برگشت از فروش")},
        {QString(old_movement_kind::LOAN_PAYMENT), QStringLiteral("پرداخت وام")},
        {QString(old_movement_kind::DAILY_SALE), QStringLiteral("فروش روزانه")},
        {QString(old_movement_kind::INVOICE_CHECK), QStringLiteral("چک فاکتور")},
        {QString(old_movement_kind::PLANNED_CHECK), QStringLiteral("چک برنامهریزیشده")},
        {QString(old_movement_kind::CHECK_RETURN), QStringLiteral("برگشت چک")},
        {QString(old_movement_kind::INSURANCE_SALE), QStringLiteral("فروش بیمه")},
        {QString(old_movement_kind::SALES_INVOICE_RECEIPT), QStringLiteral("دریافت فاکتور فروش")},
    };
    return labels;
}

// Sets the right-to-left direction and puts the heading and hint at the top. The layout is
// installed on the dialog, which then owns it; callers add their widgets below the hint through
// the returned pointer.
QVBoxLayout* dialog_frame(QDialog* dialog, const QString& heading, const QString& hint)
{
    dialog->setLayoutDirection(Qt::RightToLeft);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(12);
    layout->addWidget(make_label(heading, "dialogTitle", dialog));
    layout->addWidget(make_label(hint, "dialogHint", dialog, true));
    return layout;
}

// Appends the bottom row, so it has to be called after the table and pager are in the layout. The
// stretch comes first and pushes the buttons to the row's end; a widget given as before stands
// ahead of the close button.
void add_close_button(QDialog* dialog, QVBoxLayout* layout, QWidget* before = nullptr)
{
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    if (before) row->addWidget(before);
    QPushButton* close = make_button(QStringLiteral("بستن"), "secondaryButton", dialog);
    row->addWidget(close);
    layout->addLayout(row);
    // Closing rejects the dialog. That loses nothing, since changes go to the service at the
    // moment they are made.
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
}

// Puts the sign in front and hands rials() the amount without it: -1500 becomes "−" followed by
// rials(1500). Zero counts as positive and gets a plus.
QString signed_money(qint64 amount)
{
    return (amount >= 0 ? QStringLiteral("+") : QStringLiteral("−")) + rials(amount >= 0 ? amount : -amount);
}

}  // namespace

QString movement_type_label(const QString& kind)
{
    // The match is exact, so a word that differs in case or spacing falls through to the general
    // label.
    const auto found = movement_labels().find(kind);
    return found == movement_labels().end() ? QStringLiteral("سایر گردشهای مالی") : found->second;
}

// Connects the signals after the widgets exist and loads the first page last, because reload()
// reads the search box, the pager and the table.
TransferHistoryDialog::TransferHistoryDialog(std::shared_ptr<AccountService> service, QWidget* parent)
    : QDialog(parent), m_service(std::move(service))
{
    setWindowTitle(QStringLiteral("سوابق انتقال وجه"));
    setMinimumSize(1080, 620);
    QVBoxLayout* layout = dialog_frame(
        this, QStringLiteral("سوابق انتقال بین حسابها"),
        QStringLiteral("هر انتقال یک سند دوطرفه است؛ ابطال آن اثر مبدأ، مقصد و کارمزد را همزمان برمیگرداند."));
    m_search = new QLineEdit(this);
    m_search->setPlaceholderText(QStringLiteral("جستوجوی مبدأ، مقصد، تاریخ، مبلغ یا شماره پیگیری..."));
    m_search->setClearButtonEnabled(true);
    layout->addWidget(m_search);
    m_table = money_table({QStringLiteral("تاریخ"), QStringLiteral("مبدأ"), QStringLiteral("مقصد"),
                           QStringLiteral("مبلغ"), QStringLiteral("کارمزد"), QStringLiteral("پیگیری"),
                           QStringLiteral("رسید"), QStringLiteral("وضعیت"), QStringLiteral("عملیات")},
                          QStringLiteral("transferHistoryTable"), this);
    // Nothing here works on a selected row: edit and void sit on the row's own buttons, and a
    // receipt opens by double click.
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    layout->addWidget(m_table, 1);
    // Created without a parent; adding it to the layout makes the dialog its owner.
    m_pager = new PaginationBar(20);
    layout->addWidget(m_pager);
    add_close_button(this, layout);
    // A new search starts from the first page, since the page reached under the old text may lie
    // beyond the new result.
    connect(m_search, &QLineEdit::textChanged, this, [this] {
        m_pager->reset();
        reload();
    });
    connect(m_pager, &PaginationBar::pageChanged, this, &TransferHistoryDialog::reload);
    connect(m_table, &QTableWidget::cellDoubleClicked, this, &TransferHistoryDialog::open_receipt);
    reload();
}

// Reads the page the pager stands on, then lets the pager correct the position against the total
// that came back. Column numbers here must match the header order given in the constructor.
void TransferHistoryDialog::reload()
{
    const int size = m_pager->page_size();
    const QString search = m_search->text();
    // Pages count from 1 and the service takes a row offset: page 3 with 20 rows a page asks from
    // row 40. The cast comes first, so the product is worked out in 64 bits.
    const qint64 asked = qint64(m_pager->current_page() - 1) * size;
    AccountTransferPage page = m_service->transfers_page(search, asked, size);
    const qsizetype first = m_pager->page_for_total(qsizetype(page.total));
    // The list can shrink between reads, for example through a narrower search. If row 40 was
    // asked for but the total leads the pager to start at 20, the rows are fetched again from 20,
    // so that table and pager agree.
    if (qint64(first) != asked) page = m_service->transfers_page(search, first, size);
    const std::vector<AccountTransfer>& rows = page.rows;
    const bool manage = m_service->can_manage();
    // Going through zero rows drops the old cells together with their button widgets before the
    // new page is laid out.
    m_table->setRowCount(0);
    m_table->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        const AccountTransfer& t = rows[std::size_t(r)];
        // A transfer in any other status keeps its buttons, but disabled, and is labelled as
        // voided.
        const bool active = t.status == QStringLiteral("active");
        m_table->setItem(r, 0, cell(fa(t.transfer_date)));
        m_table->setItem(r, 1, cell(t.source_account_name));
        m_table->setItem(r, 2, cell(t.destination_account_name));
        m_table->setItem(r, 3, cell(rials(t.amount)));
        m_table->setItem(r, 4, cell(rials(t.fee_amount)));
        m_table->setItem(r, 5, cell(or_dash(fa(t.tracking_number))));
        QTableWidgetItem* receipt = cell(t.attachment_path.isEmpty() ? QStringLiteral("—") : QStringLiteral("دارد"));
        if (!t.attachment_path.isEmpty()) {
            // The path is stored on the receipt cell alone, which is how open_receipt() tells it
            // from the other columns.
            receipt->setData(kPathRole, t.attachment_path);
            receipt->setToolTip(QStringLiteral("برای مشاهده رسید دوبار کلیک کنید"));
        }
        m_table->setItem(r, 6, receipt);
        m_table->setItem(r, 7, cell(active ? QStringLiteral("فعال") : QStringLiteral("باطلشده")));
        // Without the right to manage, the action column stays empty.
        if (!manage) continue;
        QPushButton* edit = make_row_button(QStringLiteral("✎"), "accountEditButton", QStringLiteral("ویرایش انتقال"), m_table);
        QPushButton* drop = make_row_button(QStringLiteral("⌫"), "accountDeleteButton", QStringLiteral("ابطال انتقال"), m_table);
        edit->setEnabled(active);
        drop->setEnabled(active);
        // Copied for the lambdas, because t refers into this call's page, which is gone by the
        // time a button is clicked.
        const qint64 id = t.id;
        connect(edit, &QPushButton::clicked, this, [this, id] { edit_transfer(id); });
        connect(drop, &QPushButton::clicked, this, [this, id] { void_transfer(id); });
        m_table->setCellWidget(r, 8, buttons_cell({edit, drop}, m_table));
    }
    fit_button_column(m_table, 8);
}

// Reads the transfer afresh by its id instead of using the table's copy, then opens the form on
// it. The table reloads after an accepted form and stays as it is after a cancelled one.
void TransferHistoryDialog::edit_transfer(qint64 transfer_id)
{
    // Filled inside the guarded call; if it is still empty afterwards, no form opens.
    std::optional<AccountTransfer> transfer;
    if (!run_guarded(this, QStringLiteral("ویرایش انتقال"), [&] { transfer = m_service->get_transfer(transfer_id); }))
        return;
    if (!transfer) return;
    // The save action returns run_guarded's result to the form: false keeps the form open with
    // what was typed, true lets it close.
    AccountTransferDialog dialog(m_service->list(), transfer, [this, transfer_id](const AccountTransferValues& v) {
        return run_guarded(this, QStringLiteral("ویرایش انتقال"), [&] { m_service->update_transfer(transfer_id, v); });
    }, this);
    if (run_dialog(&dialog) == QDialog::Accepted) reload();
}

// A void needs a reason. Without an answer from the prompt nothing is sent, and a failed call
// leaves the table untouched.
void TransferHistoryDialog::void_transfer(qint64 transfer_id)
{
    const std::optional<QString> reason =
        ask_text(this, QStringLiteral("ابطال انتقال"), QStringLiteral("دلیل ابطال یا حذف انتقال:"));
    if (!reason) return;
    if (run_guarded(this, QStringLiteral("ابطال انتقال"), [&] { m_service->void_transfer(transfer_id, *reason); }))
        reload();
}

// Connected to a double click on any cell. Cells without a stored path, and the action column,
// which holds a widget but no item, end quietly here.
void TransferHistoryDialog::open_receipt(int row, int column)
{
    const QTableWidgetItem* item = m_table->item(row, column);
    if (!item) return;
    const QString path = item->data(kPathRole).toString();
    if (path.isEmpty()) return;
    // A missing file gets its own message, apart from the one for a file that
    // open_local_document() declines to show.
    if (!QFileInfo::exists(path)) {
        warn(this, QStringLiteral("رسید انتقال"), QStringLiteral("فایل رسید پیدا نشد."));
        return;
    }
    if (!open_local_document(path, m_service->receipt_folder()))
        warn(this, QStringLiteral("رسید انتقال"), QStringLiteral("این فایل بهعنوان رسید قابل نمایش نیست."));
}

// Columns run from the running balance to the date, and reload() fills them by the same indexes,
// so a header moved here must move there too.
FinancialMovementsDialog::FinancialMovementsDialog(std::shared_ptr<AccountService> service, QWidget* parent)
    : QDialog(parent), m_service(std::move(service))
{
    setWindowTitle(QStringLiteral("گردش مالی"));
    setMinimumSize(980, 620);
    QVBoxLayout* layout = dialog_frame(
        this, QStringLiteral("گردش مالی همه حسابها"),
        QStringLiteral("دریافتها، پرداختها، هزینهها، وامها و برداشتها در این لیست یکپارچه نمایش داده میشوند."));
    m_search = new QLineEdit(this);
    m_search->setPlaceholderText(QStringLiteral("جستوجوی حساب، شرح، تاریخ یا نوع گردش..."));
    m_search->setClearButtonEnabled(true);
    layout->addWidget(m_search);
    m_table = money_table({QStringLiteral("مانده تجمعی ردیف"), QStringLiteral("مبلغ"), QStringLiteral("شرح"),
                           QStringLiteral("نوع گردش"), QStringLiteral("حساب"), QStringLiteral("تاریخ")},
                          QStringLiteral("reportsTable"), this);
    layout->addWidget(m_table, 1);
    m_pager = new PaginationBar(20);
    layout->addWidget(m_pager);
    add_close_button(this, layout);
    connect(m_search, &QLineEdit::textChanged, this, [this] {
        // The totals belong to the old search text. They must go before reload(), which would
        // otherwise pass them along with the new text.
        m_totals.reset();
        m_pager->reset();
        reload();
    });
    connect(m_pager, &PaginationBar::pageChanged, this, &FinancialMovementsDialog::reload);
    reload();
}

// Works like the transfer list, but also carries the totals from one read to the next, so that
// turning a page can hand them back to the service.
void FinancialMovementsDialog::reload()
{
    const int size = m_pager->page_size();
    const QString search = m_search->text();
    const qint64 asked = qint64(m_pager->current_page() - 1) * size;
    // A null pointer goes out when no totals are held, as on the first load or after a changed
    // search. What comes back is stored right away.
    FinancialMovementPage page = m_service->movements_page(search, asked, size, m_totals ? &*m_totals : nullptr);
    m_totals = page.totals;
    const qsizetype first = m_pager->page_for_total(qsizetype(page.total));
    // The totals were set just above, so the dereference is valid even on the first load.
    if (qint64(first) != asked) page = m_service->movements_page(search, first, size, &*m_totals);
    // No need to go through zero rows here: the table has no cell widgets, and the loop replaces
    // all six items of each row.
    m_table->setRowCount(int(page.rows.size()));
    for (int r = 0; r < int(page.rows.size()); ++r) {
        const FinancialMovementRow& row = page.rows[std::size_t(r)];
        const AccountTransaction& m = row.movement;
        m_table->setItem(r, 0, cell(rials(row.running_balance)));
        m_table->setItem(r, 1, cell(signed_money(m.amount)));
        m_table->setItem(r, 2, cell(or_dash(m.description)));
        m_table->setItem(r, 3, cell(movement_type_label(m.entry_kind)));
        m_table->setItem(r, 4, cell(m.account_name));
        m_table->setItem(r, 5, cell(fa(m.transaction_date)));
    }
}

// Offers the bank accounts in a box and lists the chosen one's movements, with the toggle button
// acting on the current row.
ReconciliationDialog::ReconciliationDialog(std::shared_ptr<AccountService> service, QWidget* parent)
    : QDialog(parent), m_service(std::move(service))
{
    setWindowTitle(QStringLiteral("مغایرتگیری بانک و کارتخوان"));
    setMinimumSize(1050, 650);
    QVBoxLayout* layout =
        dialog_frame(this, QStringLiteral("تطبیق گردشها با صورتحساب بانکی"),
                     QStringLiteral("گردش موجود در صورتحساب را انتخاب و وضعیت تطبیق آن را تغییر دهید."));
    auto* tools = new QHBoxLayout;
    m_account = new ModernComboBox(this);
    // Each item carries its account id as data, which reload() reads through selected_id().
    for (const Account& a : m_service->list())
        if (a.account_type == account_kind::BANK) m_account->addItem(a.name, QVariant::fromValue<qint64>(a.id));
    m_only_open = new QCheckBox(QStringLiteral("فقط تطبیقنشدهها"), this);
    tools->addWidget(m_account, 1);
    tools->addWidget(m_only_open);
    tools->addStretch(1);
    layout->addLayout(tools);
    m_table = money_table({QStringLiteral("شناسه"), QStringLiteral("تاریخ"), QStringLiteral("شرح"), QStringLiteral("مبلغ"),
                           QStringLiteral("نوع"), QStringLiteral("وضعیت"), QStringLiteral("یادداشت تطبیق")},
                          QStringLiteral("reportsTable"), this);
    layout->addWidget(m_table, 1);
    m_pager = new PaginationBar(20);
    layout->addWidget(m_pager);
    // Hidden from users who cannot manage accounts; the list itself stays readable for them.
    m_toggle = make_button(QStringLiteral("تغییر وضعیت تطبیق"), "primaryButton", this);
    m_toggle->setVisible(m_service->can_manage());
    add_close_button(this, layout, m_toggle);
    // Connected after the box is filled. Adding the first item changes the current index, and a
    // reload at that moment would find no table or pager yet.
    connect(m_account, &QComboBox::currentIndexChanged, this, [this] {
        m_pager->reset();
        reload();
    });
    connect(m_only_open, &QCheckBox::toggled, this, [this] {
        m_pager->reset();
        reload();
    });
    connect(m_pager, &PaginationBar::pageChanged, this, &ReconciliationDialog::reload);
    connect(m_toggle, &QPushButton::clicked, this, &ReconciliationDialog::toggle_current);
    reload();
}

// Here the service returns the account's whole list and the pager cuts the current page out of it
// in memory, so one read is enough.
void ReconciliationDialog::reload()
{
    std::vector<AccountTransaction> rows;
    if (const std::optional<qint64> account = selected_id(m_account))
        rows = m_pager->paginate(m_service->reconciliation_movements(*account, m_only_open->isChecked()));
    else
        m_pager->paginate(rows);
    m_table->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        const AccountTransaction& m = rows[std::size_t(r)];
        const QStringList texts = {fa(m.id),
                                   fa(m.transaction_date),
                                   or_dash(m.description),
                                   m.amount < 0 ? QStringLiteral("-") + money(-m.amount) : money(m.amount),
                                   movement_type_label(m.entry_kind),
                                   m.is_reconciled ? QStringLiteral("تطبیقشده") : QStringLiteral("تطبیقنشده"),
                                   or_dash(m.reconciliation_note)};
        for (int c = 0; c < texts.size(); ++c) {
            QTableWidgetItem* item = cell(texts[c]);
            // Every cell of the row gets the id and the present state; toggle_current() reads them
            // from column 0.
            item->setData(kIdRole, m.id);
            item->setData(kFlagRole, m.is_reconciled);
            m_table->setItem(r, c, item);
        }
    }
}

// Flips the state the row showed at the last reload: a reconciled movement is reopened, an open
// one is confirmed.
void ReconciliationDialog::toggle_current()
{
    // currentRow() is -1 while nothing is chosen, and then the user is asked to pick a row.
    const QTableWidgetItem* item = m_table->currentRow() >= 0 ? m_table->item(m_table->currentRow(), 0) : nullptr;
    if (!item) {
        warn(this, QStringLiteral("مغایرتگیری"), QStringLiteral("ابتدا یک گردش را انتخاب کنید."));
        return;
    }
    const qint64 id = item->data(kIdRole).toLongLong();
    const bool reconciled = item->data(kFlagRole).toBool();
    QString note;
    // A note is asked for when confirming. Undoing asks nothing and sends an empty note.
    if (!reconciled) {
        const std::optional<QString> typed =
            ask_text(this, QStringLiteral("تأیید تطبیق"), QStringLiteral("شماره ردیف یا توضیح صورتحساب:"));
        if (!typed) return;
        note = *typed;
    }
    if (run_guarded(this, QStringLiteral("مغایرتگیری"), [&] { m_service->set_reconciled(id, !reconciled, note); }))
        reload();
}
