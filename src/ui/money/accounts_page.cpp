/*
 * Shows the accounts list with its summary cards and opens the dialogs that change it. The
 * constructor builds the widgets and wires them; after that reload is the single path from the
 * service to the screen, run by the search box, the kind filter, the pager and most of the
 * actions. Adding, editing, transferring and deleting refresh the page only after they succeed, so
 * a cancelled or failed action leaves the table alone. Writes go through run_guarded, and account
 * saves pass through save_account first, which picks out a duplicate name for its own message.
 */
#include "ui/money/accounts_page.h"

#include "app/application/services/account_service.h"
#include "app/domain/stored_words.h"
#include "app/core/errors.h"
#include "app/core/formatting.h"
#include "ui/widgets/dialog_parts.h"
#include "ui/widgets/form_widgets.h"
#include "ui/widgets/list_tools.h"
#include "ui/money/account_dialogs.h"
#include "ui/money/account_lists.h"
#include "ui/money/money_view.h"
#include "ui/widgets/ui_seams.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// SQLITE_CONSTRAINT_UNIQUE: only a second account of the same name; a trigger's refusal keeps its own text.
constexpr int kUniqueViolation = 2067;
const QString DUPLICATE_TITLE = QStringLiteral("نام تکراری");
const QString DUPLICATE_TEXT = QStringLiteral("حسابی با این نام قبلاً ثبت شده است.");

// Adds one card to the row and returns its value label, which the caller must keep because reload
// writes the figure into it. The label starts at a Persian zero. The stretch of 1 gives cards in
// the same row equal shares of the width.
QLabel* summary_card(const QString& title, const QString& colour, QWidget* parent, QHBoxLayout* row)
{
    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("accountSummaryCard"));
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(18, 14, 18, 14);
    layout->addWidget(make_label(title, "accountSummaryTitle", card));
    QLabel* value = make_label(QStringLiteral("۰"), "accountSummaryValue", card);
    value->setStyleSheet(QStringLiteral("color: %1;").arg(colour));
    layout->addWidget(value);
    row->addWidget(card, 1);
    return value;
}

// A POS account shows its terminal number. Other kinds prefer the card number and fall back to the
// account number when the card is blank: a card of two spaces and account 1234 shows 1234 in
// Persian digits. If the chosen text is blank too, a dash stands in.
QString number_text(const Account& a)
{
    QString text;
    if (a.account_type == account_kind::POS)
        text = a.terminal_number;
    else
        text = a.card_number.trimmed().isEmpty() ? a.account_number : a.card_number;
    return text.trimmed().isEmpty() ? QStringLiteral("—") : fa(text);
}

// For a POS account the linked bank account follows the bank name after an arrow, or a phrase
// saying none is linked; other kinds show the bank alone. A blank bank becomes a dash in both
// cases.
QString bank_text(const Account& a)
{
    const QString bank = a.bank_name.trimmed().isEmpty() ? QStringLiteral("—") : a.bank_name;
    if (a.account_type != account_kind::POS) return bank;
    return bank + QStringLiteral(" ← ")
           + (a.linked_bank_account_name.isEmpty() ? QStringLiteral("بدون حساب متصل") : a.linked_bank_account_name);
}

}  // namespace

AccountsPage::AccountsPage(std::shared_ptr<AccountService> service, QWidget* parent)
    : ShellPage(parent), m_service(std::move(service))
{
    setObjectName(QStringLiteral("accountsPage"));
    setLayoutDirection(Qt::RightToLeft);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 20);
    layout->setSpacing(13);

    auto* head = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->addWidget(make_label(QStringLiteral("حسابها و صندوقها"), "pageHeading", this));
    titles->addWidget(make_label(QStringLiteral("مدیریت صندوق نقدی، حسابهای بانکی و کارتخوانها"), "pageSubtitle", this));
    head->addLayout(titles);
    head->addStretch(1);
    QPushButton* movements = make_button(QStringLiteral("▤  گردش مالی"), "secondaryButton", this);
    m_reconcile = make_button(QStringLiteral("✓  مغایرتگیری"), "secondaryButton", this);
    QPushButton* transfers = make_button(QStringLiteral("⇄  سوابق انتقال"), "secondaryButton", this);
    m_transfer = make_button(QStringLiteral("⇆  انتقال وجه"), "secondaryButton", this);
    m_new_account = make_button(QStringLiteral("＋  تعریف حساب جدید"), "primaryButton", this);
    for (QPushButton* b : {movements, m_reconcile, transfers, m_transfer, m_new_account}) head->addWidget(b);
    layout->addLayout(head);

    auto* cards = new QHBoxLayout;
    cards->setSpacing(10);
    m_total = summary_card(QStringLiteral("موجودی کل حسابها"), QStringLiteral("#0054AE"), this, cards);
    m_cash = summary_card(QStringLiteral("صندوقهای فعال"), QStringLiteral("#00A56F"), this, cards);
    m_bank = summary_card(QStringLiteral("حسابهای بانکی"), QStringLiteral("#003087"), this, cards);
    layout->addLayout(cards);

    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("accountTableCard"));
    auto* card_layout = new QVBoxLayout(card);
    card_layout->setContentsMargins(16, 14, 16, 14);
    card_layout->setSpacing(10);
    auto* filters = new QHBoxLayout;
    m_search = new QLineEdit(card);
    m_search->setObjectName(QStringLiteral("accountSearch"));
    m_search->setPlaceholderText(QStringLiteral("جستوجوی نام حساب، بانک یا شماره حساب..."));
    m_search->setClearButtonEnabled(true);
    m_kind = new ModernComboBox(card);
    m_kind->setObjectName(QStringLiteral("accountTypeFilter"));
    // Each entry carries its kind as item data, and reload passes that data, not the visible
    // label, to the service. The first entry carries an empty kind.
    m_kind->addItem(QStringLiteral("همه حسابها"), QString());
    m_kind->addItem(ACCOUNT_KIND_CASH_LABEL, QString(account_kind::CASH));
    m_kind->addItem(ACCOUNT_KIND_BANK_LABEL, QString(account_kind::BANK));
    m_kind->addItem(ACCOUNT_KIND_POS_LABEL, QString(account_kind::POS));
    filters->addWidget(m_search, 1);
    filters->addWidget(m_kind);
    card_layout->addLayout(filters);
    m_table = money_table({QStringLiteral("عملیات"), QStringLiteral("وضعیت"), QStringLiteral("موجودی"),
                           QStringLiteral("شماره حساب / کارت"), QStringLiteral("بانک"), QStringLiteral("نوع"),
                           QStringLiteral("نام حساب")},
                          QStringLiteral("accountsTable"), card);
    m_table->setShowGrid(false);
    m_table->verticalHeader()->setDefaultSectionSize(48);
    for (int c : {0, 1, 6}) m_table->horizontalHeader()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    card_layout->addWidget(m_table, 1);
    // Created without a parent; adding it to the card's layout on the next line makes the card its
    // owner.
    m_pager = new PaginationBar(20);
    card_layout->addWidget(m_pager);
    m_empty = make_label(QStringLiteral("هنوز هیچ حساب یا صندوقی تعریف نشده است"), "accountEmpty", card);
    m_empty->setAlignment(Qt::AlignCenter);
    card_layout->addWidget(m_empty);
    layout->addWidget(card, 1);

    // Without the manage right, creating and transferring are hidden while the other three buttons
    // stay. The reload method applies the same right to the edit and delete buttons in the rows.
    const bool manage = m_service->can_manage();
    m_new_account->setVisible(manage);
    m_transfer->setVisible(manage);

    connect(movements, &QPushButton::clicked, this, &AccountsPage::show_movements);
    connect(m_reconcile, &QPushButton::clicked, this, &AccountsPage::show_reconciliation);
    connect(transfers, &QPushButton::clicked, this, &AccountsPage::show_transfers);
    connect(m_transfer, &QPushButton::clicked, this, &AccountsPage::add_transfer);
    connect(m_new_account, &QPushButton::clicked, this, &AccountsPage::add_account);
    // Wired after the filter entries are added, so filling the combo box does not start a reload
    // before the page is complete. The first load is the explicit call at the end.
    connect(m_search, &QLineEdit::textChanged, this, &AccountsPage::reload);
    connect(m_kind, &QComboBox::currentIndexChanged, this, &AccountsPage::reload);
    connect(m_pager, &PaginationBar::pageChanged, this, &AccountsPage::reload);
    reload();
}

// Fetches the accounts matching the current search and kind, lets the pager cut out the page to
// show, then rebuilds the rows, the empty label and the summary cards.
void AccountsPage::reload()
{
    const std::vector<Account> rows =
        m_pager->paginate(m_service->list(m_search->text(), m_kind->currentData().toString()));
    const bool manage = m_service->can_manage();
    // Emptying the table first drops the old items and button cells. Setting only the new count
    // would keep cells of rows that still exist, including buttons bound to accounts shown
    // earlier.
    m_table->setRowCount(0);
    m_table->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        const Account& a = rows[std::size_t(r)];
        if (manage) {
            QPushButton* edit = make_row_button(QStringLiteral("✎"), "accountEditButton", QStringLiteral("ویرایش"), m_table);
            QPushButton* drop = make_row_button(QStringLiteral("⌫"), "accountDeleteButton", QStringLiteral("حذف"), m_table);
            // Copied by value for the lambdas: the reference a points into rows, which is gone
            // when reload returns, long before a click.
            const qint64 id = a.id;
            connect(edit, &QPushButton::clicked, this, [this, id] { edit_account(id); });
            connect(drop, &QPushButton::clicked, this, [this, id] { delete_account(id); });
            m_table->setCellWidget(r, 0, buttons_cell({edit, drop}, m_table));
        }
        m_table->setItem(r, 1, cell(a.is_active ? QStringLiteral("فعال") : QStringLiteral("غیرفعال")));
        m_table->setItem(r, 2, cell(a.account_type == account_kind::POS ? QStringLiteral("—") : rials(a.balance)));
        m_table->setItem(r, 3, cell(number_text(a)));
        m_table->setItem(r, 4, cell(bank_text(a)));
        m_table->setItem(r, 5, cell(account_kind_label(a.account_type)));
        m_table->setItem(r, 6, cell(a.name));
    }
    fit_button_column(m_table, 0);
    m_empty->setVisible(m_pager->total_items() == 0);
    // Asked for without the search text or kind, so the cards do not follow the filters.
    const AccountSummary summary = m_service->summary();
    m_total->setText(rials(summary.total_balance));
    m_cash->setText(fa(summary.cash_count));
    m_bank->setText(fa(summary.bank_count));
}

// Runs a create or update and returns whether the dialog may treat it as saved. A unique violation
// gets the duplicate name warning and false; other errors go on to run_guarded.
bool AccountsPage::save_account(const QString& title, const std::function<void()>& action)
{
    // The catch below swallows a duplicate, so the guarded lambda ends normally and its result
    // alone would not reveal the failure. This flag does.
    bool duplicate = false;
    const bool done = run_guarded(this, title, [&] {
        try {
            action();
        } catch (const ConstraintError& e) {
            // SQLite builds this code as 19 + 8 × 256 = 2067, while a trigger's refusal is 19 + 7
            // × 256 = 1811. Comparing the extended code is what keeps the two apart, and the bare
            // throw passes the original exception on.
            if (e.extended_code() != kUniqueViolation) throw;
            duplicate = true;
        }
    });
    if (duplicate) {
        warn(this, DUPLICATE_TITLE, DUPLICATE_TEXT);
        return false;
    }
    return done;
}

void AccountsPage::add_account()
{
    AccountDialog dialog(std::nullopt, m_service->list(), [this](const AccountValues& v) {
        return save_account(QStringLiteral("تعریف حساب"), [&] { m_service->create(v); });
    }, this);
    if (run_dialog(&dialog) == QDialog::Accepted) reload();
}

void AccountsPage::edit_account(qint64 account_id)
{
    // Read afresh by id, since the account may have gone since the table was filled; in that case
    // nothing opens.
    const std::optional<Account> account = m_service->get(account_id);
    if (!account) return;
    AccountDialog dialog(account, m_service->list(), [this, account_id](const AccountValues& v) {
        return save_account(QStringLiteral("ویرایش حساب"), [&] { m_service->update(account_id, v); });
    }, this);
    if (run_dialog(&dialog) == QDialog::Accepted) reload();
}

void AccountsPage::delete_account(qint64 account_id)
{
    if (!ask(this, QStringLiteral("حذف حساب"), QStringLiteral("این حساب و موجودی اولیه آن حذف شود؟"))) return;
    if (run_guarded(this, QStringLiteral("حذف حساب"), [&] { m_service->remove(account_id); })) reload();
}

// A transfer needs two ends, so active cash and bank accounts are counted before the dialog opens.
// One active cash box, one inactive bank account and one POS count as 1, which brings the warning
// instead.
void AccountsPage::add_transfer()
{
    const std::vector<Account> accounts = m_service->list();
    int offered = 0;
    for (const Account& a : accounts)
        if (a.is_active && (a.account_type == account_kind::CASH || a.account_type == account_kind::BANK))
            ++offered;
    if (offered < 2) {
        warn(this, QStringLiteral("انتقال وجه"), QStringLiteral("برای انتقال وجه حداقل دو حساب یا صندوق فعال تعریف کنید."));
        return;
    }
    // Receives the whole list, inactive and POS accounts included; the count above only decides
    // whether to open it.
    AccountTransferDialog dialog(accounts, std::nullopt, [this](const AccountTransferValues& v) {
        return run_guarded(this, QStringLiteral("انتقال وجه"), [&] { m_service->create_transfer(v); });
    }, this);
    if (run_dialog(&dialog) == QDialog::Accepted) reload();
}

// The dialog works on the same service, so the page reloads however it is closed, without looking
// at the result.
void AccountsPage::show_transfers()
{
    TransferHistoryDialog dialog(m_service, this);
    run_dialog(&dialog);
    reload();
}

void AccountsPage::show_movements()
{
    FinancialMovementsDialog dialog(m_service, this);
    run_dialog(&dialog);
    reload();
}

void AccountsPage::show_reconciliation()
{
    ReconciliationDialog dialog(m_service, this);
    run_dialog(&dialog);
}
