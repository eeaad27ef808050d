/*
 * Lists owner withdrawals with search, status and period filters, and enters, edits or voids them.
 * Every filter change ends in refresh(), which asks the service for the matching rows, narrows
 * them by date, shows one page of them and sums the whole filtered list. Adding and editing share
 * one dialog: it checks the input, then calls the save callback the page gave it, and closes when
 * that callback reports success. The page reloads after a successful change, so the table follows
 * what the service holds.
 */
#include "ui/money/withdrawals_page.h"

#include "app/application/services/account_service.h"
#include "app/domain/stored_words.h"
#include "app/application/services/withdrawal_service.h"
#include "app/core/clock.h"
#include "app/core/errors.h"
#include "app/core/formatting.h"
#include "ui/widgets/dialog_parts.h"
#include "ui/widgets/form_widgets.h"
#include "ui/widgets/list_tools.h"
#include "ui/money/money_view.h"
#include "ui/widgets/date_validity.h"
#include "ui/widgets/money_inputs.h"
#include "ui/widgets/ui_seams.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Shared by both failures in values(): an amount that cannot be parsed, and a missing owner,
// account or positive amount.
const QString INCOMPLETE = QStringLiteral("نام، حساب و مبلغ برداشت را تکمیل کنید.");

QString account_text(const Account& a) { return a.name + QStringLiteral(" — مانده ") + rials(a.balance); }

}  // namespace

// A given withdrawal turns the form into an edit form; nullopt leaves it blank with today's date.
// The form does not store anything itself, that is left to the save callback.
WithdrawalDialog::WithdrawalDialog(const std::vector<Account>& accounts, std::optional<OwnerWithdrawal> withdrawal,
                                   const QStringList& owner_names, Save save, QWidget* parent)
    : QDialog(parent), m_save(std::move(save))
{
    const bool editing = withdrawal.has_value();
    setWindowTitle(editing ? QStringLiteral("ویرایش برداشت") : QStringLiteral("ثبت برداشت"));
    setMinimumWidth(660);
    setLayoutDirection(Qt::RightToLeft);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(13);
    layout->addWidget(make_label(editing ? QStringLiteral("ویرایش برداشت مالک/شریک") : QStringLiteral("ثبت برداشت مالک یا شریک"),
                                 "dialogTitle", this));
    layout->addWidget(make_label(QStringLiteral("مبلغ از حساب کسر میشود، اما در گزارش سود و زیان هزینه محسوب نمیشود."),
                                 "dialogHint", this, true));
    m_owner = new QLineEdit(this);
    m_owner->setPlaceholderText(QStringLiteral("نام مالک یا شریک"));
    enable_name_autocomplete(m_owner, owner_names);
    m_account = new ModernComboBox(this);
    for (const Account& a : accounts) {
        // New withdrawals can be taken from active cash or bank accounts.
        const bool offered =
            a.is_active && (a.account_type == account_kind::CASH || a.account_type == account_kind::BANK);
        // The account of the withdrawal being edited stays in the list even if it is now inactive
        // or of another kind. Without it select_by_id would fall back to the first item, and
        // saving would silently move the withdrawal to a different account.
        if (offered || (withdrawal && a.id == withdrawal->account_id))
            m_account->addItem(account_text(a), QVariant::fromValue<qint64>(a.id));
    }
    m_amount = new QLineEdit(this);
    m_amount->setPlaceholderText(QStringLiteral("مبلغ ریال"));
    enable_money_input(m_amount);
    m_date = date_field(local_today(), this);
    m_notes = new QLineEdit(this);
    m_notes->setPlaceholderText(QStringLiteral("دلیل یا توضیحات برداشت"));

    auto* first = new QHBoxLayout;
    first->setSpacing(14);
    first->addLayout(labeled(QStringLiteral("مالک / شریک"), m_owner), 1);
    first->addLayout(labeled(QStringLiteral("حساب برداشت"), m_account), 1);
    layout->addLayout(first);
    auto* second = new QHBoxLayout;
    second->setSpacing(14);
    second->addLayout(labeled(QStringLiteral("مبلغ برداشت (ریال)"), m_amount), 1);
    second->addLayout(labeled(QStringLiteral("تاریخ"), m_date), 1);
    layout->addLayout(second);
    layout->addLayout(labeled(QStringLiteral("توضیحات"), m_notes));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton* cancel = make_button(QStringLiteral("انصراف"), "secondaryButton", this);
    QPushButton* ok = make_button(QStringLiteral("ذخیره برداشت"), "primaryButton", this);
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // accept() is virtual, so this click reaches the override below with its checks and save.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    // Filled in after the accounts are in the box, because select_by_id can find just what has
    // been added. A stored date that cannot be read leaves today in the field.
    if (withdrawal) {
        m_owner->setText(withdrawal->owner_name);
        select_by_id(m_account, withdrawal->account_id);
        m_amount->setText(money(withdrawal->amount));
        m_notes->setText(withdrawal->notes);
        set_date_text(m_date, withdrawal->withdrawal_date);
    }
}

// Reads the form without changing it. Owner and notes are trimmed, so an owner made of spaces
// counts as missing.
WithdrawalValues WithdrawalDialog::values() const
{
    qint64 amount = 0;
    try {
        amount = parse_number(m_amount->text());
    } catch (const std::invalid_argument&) {
        // Turned into a UserError because that is the one type accept() catches.
        throw UserError(INCOMPLETE);
    }
    const std::optional<qint64> account = selected_id(m_account);
    // An amount of 0 or below is refused just like an empty owner; 1 is the smallest that passes.
    if (m_owner->text().trimmed().isEmpty() || !account || amount <= 0) throw UserError(INCOMPLETE);
    return WithdrawalValues{
        .owner_name = m_owner->text().trimmed(),
        .account_id = *account,
        .amount = amount,
        .withdrawal_date = local_date_text(m_date->date()),
        .notes = m_notes->text().trimmed(),
    };
}

// The order matters: required fields first, then the typed date, then the save. A failure at any
// of these steps returns before QDialog::accept(), so the form stays open with the user's input
// intact.
void WithdrawalDialog::accept()
{
    try {
        m_values = values();
    } catch (const UserError& e) {
        warn(this, QStringLiteral("اطلاعات ناقص"), e.message());
        return;
    }
    if (!warn_unless_valid_dates(this, {m_date})) return;
    // A callback returning false keeps the dialog open for another try. With no callback set, the
    // form closes with the values held in m_values for the caller to read.
    if (m_save && !m_save(m_values)) return;
    QDialog::accept();
}

// Both services must be set: m_service is used right here for the permission and the first load,
// and m_accounts when a form opens.
WithdrawalsPage::WithdrawalsPage(std::shared_ptr<WithdrawalService> service, std::shared_ptr<AccountService> accounts,
                                 QWidget* parent)
    : ShellPage(parent), m_service(std::move(service)), m_accounts(std::move(accounts))
{
    setObjectName(QStringLiteral("withdrawalsPage"));
    setLayoutDirection(Qt::RightToLeft);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 24, 28, 24);
    layout->setSpacing(14);

    auto* head = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->addWidget(make_label(QStringLiteral("برداشت مالک و شرکا"), "pageHeading", this));
    titles->addWidget(make_label(QStringLiteral("خروج وجه غیرهزینهای و اثر آن بر سرمایه"), "pageSubtitle", this));
    head->addLayout(titles);
    head->addStretch(1);
    m_add = make_button(QStringLiteral("＋ ثبت برداشت"), "primaryButton", this);
    // Decided once, when the page is built, whereas refresh() asks again for the row buttons.
    m_add->setVisible(m_service->can_manage());
    head->addWidget(m_add);
    layout->addLayout(head);

    auto* filters = new QHBoxLayout;
    filters->setSpacing(10);
    m_search = new QLineEdit(this);
    m_search->setPlaceholderText(QStringLiteral("جستوجوی نام، حساب، تاریخ یا توضیحات..."));
    m_search->setClearButtonEnabled(true);
    m_status = new ModernComboBox(this);
    // The item data, not the shown text, is what refresh() passes to the service, so the captions
    // can change without affecting the filter.
    m_status->addItem(QStringLiteral("فعالها"), QString(record_status::ACTIVE));
    m_status->addItem(QStringLiteral("ابطالشدهها"), QString(record_status::VOIDED));
    m_status->addItem(QStringLiteral("همه"), QStringLiteral("all"));
    m_period = new ModernComboBox(this);
    m_period->addItem(QStringLiteral("همه تاریخها"), QStringLiteral("all"));
    m_period->addItem(QStringLiteral("امروز"), QStringLiteral("today"));
    m_period->addItem(QStringLiteral("این ماه"), QStringLiteral("month"));
    m_period->addItem(QStringLiteral("بازه دلخواه"), QStringLiteral("custom"));
    const QDate today = local_today();
    const QCalendar::YearMonthDay now = JALALI().partsFromDate(today);
    // The custom range starts on the first day of the current Jalali month: on 17 Mordad 1403 it
    // runs from 1 Mordad to 17 Mordad.
    m_from = date_field(JALALI().dateFromParts(now.year, now.month, 1), this);
    m_to = date_field(today, this);
    m_from_label = make_label(QStringLiteral("از تاریخ"), "fieldLabel", this);
    m_to_label = make_label(QStringLiteral("تا تاریخ"), "fieldLabel", this);
    filters->addWidget(m_search, 2);
    filters->addWidget(m_status);
    filters->addWidget(m_period);
    filters->addWidget(m_from_label);
    filters->addWidget(m_from);
    filters->addWidget(m_to_label);
    filters->addWidget(m_to);
    layout->addLayout(filters);

    m_table = money_table({QStringLiteral("عملیات"), QStringLiteral("وضعیت"), QStringLiteral("تاریخ"),
                           QStringLiteral("مالک / شریک"), QStringLiteral("حساب"), QStringLiteral("مبلغ"),
                           QStringLiteral("توضیحات")},
                          QStringLiteral("reportsTable"), this);
    layout->addWidget(m_table, 1);
    m_pager = new PaginationBar(20);
    layout->addWidget(m_pager);
    m_totals = make_label(QString(), "checkSummaryBar", this, true);
    layout->addWidget(m_totals);

    // Signals are connected after the boxes are filled. Adding the first item to a combo box
    // changes its current index, which would otherwise call refresh() before the table, pager and
    // totals exist.
    connect(m_add, &QPushButton::clicked, this, &WithdrawalsPage::add);
    connect(m_search, &QLineEdit::textChanged, this, &WithdrawalsPage::refresh);
    connect(m_status, &QComboBox::currentIndexChanged, this, &WithdrawalsPage::refresh);
    // The period box goes through update_date_filter(), which refreshes by itself, so a second
    // connection to refresh() would load the list twice.
    connect(m_period, &QComboBox::currentIndexChanged, this, &WithdrawalsPage::update_date_filter);
    // Queued: a key typed into a date is judged before the list follows it.
    connect(m_from, &QDateEdit::dateChanged, this, &WithdrawalsPage::refresh, Qt::QueuedConnection);
    connect(m_to, &QDateEdit::dateChanged, this, &WithdrawalsPage::refresh, Qt::QueuedConnection);
    connect(m_pager, &PaginationBar::pageChanged, this, &WithdrawalsPage::refresh);
    // Hides the date fields, since the first period is the one for all dates, and does the first
    // load.
    update_date_filter();
}

// The two date fields and their captions are visible for the custom period alone. Hidden fields
// keep their dates, so returning to that period brings back the earlier range.
void WithdrawalsPage::update_date_filter()
{
    const bool custom = m_period->currentData().toString() == QStringLiteral("custom");
    for (QWidget* w : std::initializer_list<QWidget*>{m_from_label, m_from, m_to_label, m_to}) w->setVisible(custom);
    refresh();
}

// The two date fields are passed along whatever the period is; its key tells
// withdrawal_date_range() how to build the range.
std::optional<LocalDateRange> WithdrawalsPage::date_range() const
{
    return withdrawal_date_range(m_period->currentData().toString(), local_today(), m_from->date(), m_to->date());
}

// Asks with an empty search and the "all" status, so the suggested names do not depend on the
// filters set on the page.
QStringList WithdrawalsPage::owner_names() const
{
    return distinct_owner_names(m_service->list(QString(), QStringLiteral("all")));
}

// Rebuilds the table and the summary from the service. It also runs for a page change, so the list
// is fetched again each time rather than kept between calls.
void WithdrawalsPage::refresh()
{
    // A date typed wrongly filters nothing: the rows stay as they were.
    if (m_period->currentData().toString() == QStringLiteral("custom") &&
        (!date_input_is_valid(m_from) || !date_input_is_valid(m_to)))
        return;
    // Kept apart from the page's rows because the totals below cover the whole filtered list: with
    // 45 matches the sum is over 45, however few are on screen.
    const std::vector<OwnerWithdrawal> all =
        filter_by_date(m_service->list(m_search->text(), m_status->currentData().toString()), date_range());
    const std::vector<OwnerWithdrawal> rows = m_pager->paginate(all);
    const bool manage = m_service->can_manage();
    // Dropping to zero rows first removes the old button cells. Buttons are set for active rows
    // alone, so a reused row could otherwise show a voided withdrawal with the buttons of the one
    // before it.
    m_table->setRowCount(0);
    m_table->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        const OwnerWithdrawal& w = rows[std::size_t(r)];
        const bool active = w.status == record_status::ACTIVE;
        if (active && manage) {
            QPushButton* edit_button = make_row_button(QStringLiteral("✎"), "accountEditButton", QString(), m_table);
            QPushButton* void_button = make_row_button(QStringLiteral("⌫"), "accountDeleteButton", QStringLiteral("ابطال"), m_table);
            // The withdrawal is captured by value, since the rows vector is gone once refresh()
            // returns and the click comes later.
            connect(edit_button, &QPushButton::clicked, this, [this, w] { edit(w); });
            connect(void_button, &QPushButton::clicked, this, [this, w] { void_row(w); });
            m_table->setCellWidget(r, 0, buttons_cell({edit_button, void_button}, m_table));
        }
        m_table->setItem(r, 1, cell(active ? QStringLiteral("فعال") : QStringLiteral("ابطالشده")));
        m_table->setItem(r, 2, cell(w.withdrawal_date));
        m_table->setItem(r, 3, cell(w.owner_name));
        m_table->setItem(r, 4, cell(w.account_name));
        m_table->setItem(r, 5, cell(rials(w.amount)));
        m_table->setItem(r, 6, cell(w.notes.trimmed().isEmpty() ? QStringLiteral("—") : w.notes));
    }
    fit_button_column(m_table, 0);
    const WithdrawalTotals totals = withdrawal_totals(all);
    QString text = QStringLiteral("جمع برداشتهای فعال: ") + rials(totals.total);
    // The second line lists the sum per owner and is left out when nothing was counted, leaving
    // just the overall total.
    if (totals.counted > 0) {
        QStringList parts;
        for (const auto& [name, amount] : totals.per_owner) parts << name + QStringLiteral(": ") + rials(amount);
        text += QStringLiteral("\nتفکیک اشخاص: ") + parts.join(QStringLiteral("   •   "));
    }
    m_totals->setText(text);
}

// The service call runs inside the dialog's accept(), and the result of run_guarded decides
// whether the form closes. The lambda captures the page, which outlives the dialog on this stack
// frame.
void WithdrawalsPage::add()
{
    WithdrawalDialog dialog(m_accounts->list(), std::nullopt, owner_names(), [this](const WithdrawalValues& v) {
        return run_guarded(this, QStringLiteral("ثبت برداشت"), [&] { m_service->create(v); });
    }, this);
    if (run_dialog(&dialog) == QDialog::Accepted) refresh();
}

// Works like add(), with the row's values filled in and update() in place of create(). The id is
// copied so that the callback carries its own value and does not depend on the row reference.
void WithdrawalsPage::edit(const OwnerWithdrawal& row)
{
    const qint64 id = row.id;
    WithdrawalDialog dialog(m_accounts->list(), row, owner_names(), [this, id](const WithdrawalValues& v) {
        return run_guarded(this, QStringLiteral("ویرایش برداشت"), [&] { m_service->update(id, v); });
    }, this);
    if (run_dialog(&dialog) == QDialog::Accepted) refresh();
}

void WithdrawalsPage::void_row(const OwnerWithdrawal& row)
{
    const std::optional<QString> reason = ask_text(this, QStringLiteral("ابطال برداشت"), QStringLiteral("دلیل ابطال:"));
    // A cancelled prompt and a blank reason both stop here, before the service is called. The
    // trimming is for this test; the reason is passed on as typed.
    if (!reason || reason->trimmed().isEmpty()) return;
    if (run_guarded(this, QStringLiteral("ابطال برداشت"), [&] { m_service->void_withdrawal(row.id, *reason); }))
        refresh();
}
