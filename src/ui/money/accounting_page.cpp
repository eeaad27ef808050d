/*
 * Shows the ledger on one page: journal, trial balance, accounting periods and a badge for the
 * integrity check. refresh() drives it. It first settles the date bounds, which the check, the
 * journal and the trial balance share, then starts the check on a worker thread and loads the
 * journal and periods. The trial balance is marked stale and read when its tab is in view. The
 * widgets are touched on the GUI thread alone; the worker sends its result back through the event
 * loop. Closing or reopening a period ends in refresh(), so the parts are read again together.
 */
#include "ui/money/accounting_page.h"

#include "app/application/services/accounting_service.h"
#include "app/core/clock.h"
#include "app/core/formatting.h"
#include "app/core/local_dates.h"
#include "app/domain/stored_words_ledger.h"
#include "ui/widgets/dialog_parts.h"
#include "ui/widgets/list_tools.h"
#include "ui/money/money_view.h"
#include "ui/widgets/contents_sizing_pause.h"
#include "ui/widgets/date_validity.h"
#include "ui/widgets/ui_seams.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <QPointer>

#include <map>

namespace {

QTableWidget* configure_table(const QStringList& headers, QWidget* parent)
{
    QTableWidget* table = money_table(headers, QStringLiteral("reportsTable"), parent);
    table->setAlternatingRowColors(true);
    return table;
}

// Any status other than REVERSED reads as finally posted.
QString status_word(const JournalEntry& e)
{
    return e.status == journal_entry_status::REVERSED ? QStringLiteral("معکوسشده") : QStringLiteral("ثبت قطعی");
}

}  // namespace

// Tries an exact match first, then the ending, then a general word. "purchase_invoice_reversal"
// has its own label, while an unlisted word ending in "_reversal" is shown as an automatic
// correction.
QString source_type_label(const QString& source_type)
{
    static const std::map<QString, QString> labels = {
        {QStringLiteral("manual"), QStringLiteral("ثبت دستی")},
        {QStringLiteral("account_transaction"), QStringLiteral("گردش حساب")},
        {QStringLiteral("account_transaction_reversal"), QStringLiteral("اصلاح گردش حساب")},
        {QStringLiteral("journal_reversal"), QStringLiteral("سند معکوس")},
        {QStringLiteral("purchase_invoice"), QStringLiteral("فاکتور خرید")},
        {QStringLiteral("purchase_invoice_reversal"), QStringLiteral("اصلاح فاکتور خرید")},
        {QStringLiteral("daily_sale_insurance"), QStringLiteral("فروش بیمهای")},
        {QStringLiteral("daily_sale_insurance_reversal"), QStringLiteral("اصلاح فروش بیمهای")},
        {QStringLiteral("invoice_payment_discount"), QStringLiteral("تخفیف تسویه فاکتور")},
        {QStringLiteral("invoice_payment_discount_reversal"), QStringLiteral("اصلاح تخفیف تسویه")},
        {QStringLiteral("loan_interest_reclass"), QStringLiteral("سود و کارمزد وام")},
        {QStringLiteral("loan_interest_reclass_reversal"), QStringLiteral("اصلاح سود و کارمزد وام")},
    };
    const auto found = labels.find(source_type);
    if (found != labels.end()) return found->second;
    // Must stay after the lookup, or the listed reversals would lose their own labels.
    if (source_type.endsWith(QStringLiteral("_reversal"))) return QStringLiteral("سند اصلاحی خودکار");
    return QStringLiteral("عملیات حسابداری");
}

// An unknown type is shown as stored, so the row still says something about itself.
QString account_type_label(const QString& account_type)
{
    static const std::map<QString, QString> labels = {
        {QString(ledger_account_type::ASSET), QStringLiteral("دارایی")},
        {QString(ledger_account_type::LIABILITY), QStringLiteral("بدهی")},
        {QString(ledger_account_type::EQUITY), QStringLiteral("حقوق مالکانه")},
        {QString(ledger_account_type::REVENUE), QStringLiteral("درآمد")},
        {QString(ledger_account_type::EXPENSE), QStringLiteral("هزینه")},
    };
    const auto found = labels.find(account_type);
    return found == labels.end() ? account_type : found->second;
}

QString journal_display_number(const JournalEntry& entry)
{
    // Pads the id with zeros to eight places before fa() is applied: 42 becomes 00000042. A longer
    // id is not cut.
    return fa(QStringLiteral("%1").arg(entry.id, 8, 10, QLatin1Char('0')));
}

// A read-only view of one entry. The cells take what they need while the constructor runs, and the
// dialog keeps no reference to the entry afterwards.
JournalDetailsDialog::JournalDetailsDialog(const JournalEntry& entry, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("جزئیات سند حسابداری"));
    setLayoutDirection(Qt::RightToLeft);
    resize(820, 470);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(22, 18, 22, 18);
    layout->setSpacing(10);
    layout->addWidget(make_label(QStringLiteral("سند ") + journal_display_number(entry), "dialogTitle", this));
    layout->addWidget(make_label(QStringLiteral("تاریخ: ") + fa(entry.entry_date) + QStringLiteral("  •  وضعیت: ")
                                     + status_word(entry) + QStringLiteral("  •  ") + entry.description,
                                 "dialogHint", this, true));
    m_table = configure_table({QStringLiteral("شرح آرتیکل"), QStringLiteral("بستانکار"), QStringLiteral("بدهکار"),
                               QStringLiteral("نام حساب"), QStringLiteral("کد حساب")},
                              this);
    m_table->setRowCount(int(entry.lines.size()));
    for (int r = 0; r < int(entry.lines.size()); ++r) {
        const JournalEntryLine& l = entry.lines[std::size_t(r)];
        // A memo of nothing but spaces counts as empty and shows a dash; otherwise the text is
        // shown untrimmed.
        m_table->setItem(r, 0, cell(l.memo.trimmed().isEmpty() ? QStringLiteral("—") : l.memo));
        m_table->setItem(r, 1, cell(money(l.credit)));
        m_table->setItem(r, 2, cell(money(l.debit)));
        m_table->setItem(r, 3, cell(l.name));
        m_table->setItem(r, 4, cell(fa(l.code)));
    }
    layout->addWidget(m_table, 1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    QPushButton* close = make_button(QStringLiteral("بستن"), "primaryButton", this);
    row->addWidget(close);
    layout->addLayout(row);
    // Accepting and closing by other means are the same here, as show_entry() does not look at the
    // result.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

// Collects a title, a date range and a reason, and leaves the closing itself to the save action it
// is given.
ClosePeriodDialog::ClosePeriodDialog(Save save, QWidget* parent) : QDialog(parent), m_save(std::move(save))
{
    setWindowTitle(QStringLiteral("بستن دوره مالی"));
    setLayoutDirection(Qt::RightToLeft);
    setMinimumWidth(620);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(12);
    layout->addWidget(make_label(QStringLiteral("بستن و قفلکردن دوره مالی"), "dialogTitle", this));
    layout->addWidget(make_label(QStringLiteral("پس از بستن دوره، ثبت، ویرایش یا حذف گردشهای این بازه متوقف میشود."),
                                 "dialogHint", this, true));
    m_title = new QLineEdit(this);
    m_title->setPlaceholderText(QStringLiteral("مثلاً تیر ۱۴۰۵"));
    const QDate today = local_today();
    // The month is taken from the Jalali calendar, so the range starts on its first day and not on
    // the Gregorian one. If today is 1405/04/20, the form proposes 1405/04/01 to 1405/04/20.
    const QCalendar::YearMonthDay now = JALALI().partsFromDate(today);
    m_from = date_field(JALALI().dateFromParts(now.year, now.month, 1), this);
    m_to = date_field(today, this);
    m_reason = new QPlainTextEdit(this);
    m_reason->setPlaceholderText(QStringLiteral("دلیل و توضیح بستن دوره"));
    m_reason->setFixedHeight(76);
    layout->addLayout(field(QStringLiteral("عنوان دوره"), m_title));
    auto* dates = new QHBoxLayout;
    dates->setSpacing(14);
    dates->addLayout(field(QStringLiteral("از تاریخ"), m_from), 1);
    dates->addLayout(field(QStringLiteral("تا تاریخ"), m_to), 1);
    layout->addLayout(dates);
    layout->addLayout(field(QStringLiteral("توضیحات"), m_reason));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton* cancel = make_button(QStringLiteral("انصراف"), "secondaryButton", this);
    QPushButton* ok = make_button(QStringLiteral("بستن دوره"), "primaryButton", this);
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // accept() is virtual, so this connection reaches the checks in ClosePeriodDialog::accept().
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

// Title and reason are trimmed, so input made of spaces counts as empty in accept(). Both dates
// leave as text.
ClosePeriodValues ClosePeriodDialog::values() const
{
    return {m_title->text().trimmed(), local_date_text(m_from->date()), local_date_text(m_to->date()),
            m_reason->toPlainText().trimmed()};
}

// Runs the checks in order: required texts, valid dates, then the save. The first one that fails
// returns early, and the form stays open with its contents.
void ClosePeriodDialog::accept()
{
    const ClosePeriodValues v = values();
    // The focus goes to the title if that is empty, otherwise to the reason, so with both empty
    // the user starts at the upper field.
    if (v.title.isEmpty() || v.reason.isEmpty()) {
        warn(this, QStringLiteral("اطلاعات ناقص"), QStringLiteral("عنوان، بازه تاریخ و توضیح بستن دوره الزامی است."));
        (v.title.isEmpty() ? static_cast<QWidget*>(m_title) : m_reason)->setFocus();
        return;
    }
    if (!warn_unless_valid_dates(this, {m_from, m_to})) return;
    // A save that returns false keeps the form open. With no save action set, the form simply
    // closes as accepted.
    if (m_save && !m_save(v)) return;
    QDialog::accept();
}

// Builds the header, the filter row and the three tabs, then connects the signals and calls
// refresh() last, when all the widgets it fills exist.
AccountingPage::AccountingPage(std::shared_ptr<AccountingService> service, QWidget* parent)
    : ShellPage(parent), m_service(std::move(service))
{
    setObjectName(QStringLiteral("accountingPage"));
    setLayoutDirection(Qt::RightToLeft);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 22);
    layout->setSpacing(14);

    auto* head = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->addWidget(make_label(QStringLiteral("دفتر کل و کنترل حسابداری"), "pageHeading", this));
    titles->addWidget(make_label(QStringLiteral("سندهای دوبل، تراز آزمایشی، کنترل صحت و قفل دورههای مالی"),
                                 "pageSubtitle", this));
    head->addLayout(titles);
    head->addStretch(1);
    // Starts without text and gets its first wording when the first integrity check reports back.
    m_badge = make_label(QString(), "accountingIntegrityBadge", this);
    QPushButton* reload = make_button(QStringLiteral("بازخوانی"), "secondaryButton", this);
    head->addWidget(m_badge);
    head->addWidget(reload);
    layout->addLayout(head);

    auto* filters = new QHBoxLayout;
    filters->setSpacing(10);
    m_search = new QLineEdit(this);
    m_search->setPlaceholderText(QStringLiteral("جستوجوی شماره یا شرح سند"));
    m_all_dates = new QCheckBox(QStringLiteral("همه تاریخها"), this);
    // The page opens without a date limit. The two date fields are already filled, but they stay
    // disabled until this box is cleared.
    m_all_dates->setChecked(true);
    const QDate today = local_today();
    m_to = date_field(today, this);
    // First day of the current Jalali year: for a day in 1405 that is 1405/01/01.
    m_from = date_field(JALALI().dateFromParts(JALALI().partsFromDate(today).year, 1, 1), this);
    QPushButton* apply = make_button(QStringLiteral("اعمال فیلتر"), "secondaryButton", this);
    filters->addWidget(m_search, 2);
    filters->addWidget(m_all_dates, 1);
    filters->addWidget(m_to, 1);
    filters->addWidget(m_from, 1);
    filters->addWidget(apply, 1);
    layout->addLayout(filters);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("reportsTabs"));
    auto* journal_tab = new QWidget(m_tabs);
    auto* journal_layout = new QVBoxLayout(journal_tab);
    // show_entry() reads the id back from column 6, so that column must keep its place and its
    // plain number.
    m_journal = configure_table({QStringLiteral("مبلغ سند"), QStringLiteral("منبع"), QStringLiteral("وضعیت"),
                                 QStringLiteral("شرح"), QStringLiteral("تاریخ"), QStringLiteral("شماره سند"),
                                 QStringLiteral("شناسه")},
                                journal_tab);
    // The description takes the room the short columns leave, so a long
    // one (an insurance receipt's, say) is not cut to a few words.
    for (int column = 0; column < m_journal->columnCount(); ++column)
        m_journal->horizontalHeader()->setSectionResizeMode(
            column, column == 3 ? QHeaderView::Stretch : QHeaderView::ResizeToContents);
    m_journal_pager = new PaginationBar(20);
    journal_layout->addWidget(m_journal, 1);
    journal_layout->addWidget(m_journal_pager);
    m_tabs->addTab(journal_tab, QStringLiteral("دفتر روزنامه"));
    m_trial = configure_table({QStringLiteral("مانده"), QStringLiteral("بستانکار"), QStringLiteral("بدهکار"),
                               QStringLiteral("نوع"), QStringLiteral("نام حساب"), QStringLiteral("کد"),
                               QStringLiteral("شناسه")},
                              m_tabs);
    // The table itself is the tab's widget, which is what the comparisons of currentWidget() with
    // m_trial rely on. The other two tabs wrap their table in a page with more widgets.
    m_tabs->addTab(m_trial, QStringLiteral("تراز آزمایشی"));
    auto* periods_tab = new QWidget(m_tabs);
    auto* periods_layout = new QVBoxLayout(periods_tab);
    auto* periods_head = new QHBoxLayout;
    periods_head->addStretch(1);
    m_close = make_button(QStringLiteral("بستن دوره مالی جدید"), "primaryButton", periods_tab);
    // Users who may not change the ledger can still read the periods but are not offered the
    // closing form.
    m_close->setVisible(m_service->can_change());
    periods_head->addWidget(m_close);
    periods_layout->addLayout(periods_head);
    m_periods = configure_table({QStringLiteral("عملیات"), QStringLiteral("توضیح"), QStringLiteral("وضعیت"),
                                 QStringLiteral("تاریخ پایان"), QStringLiteral("تاریخ شروع"), QStringLiteral("عنوان"),
                                 QStringLiteral("شناسه"), QString()},
                                periods_tab);
    periods_layout->addWidget(m_periods, 1);
    m_tabs->addTab(periods_tab, QStringLiteral("دورههای مالی"));
    layout->addWidget(m_tabs, 1);

    const auto sync_dates = [this] {
        m_from->setEnabled(!m_all_dates->isChecked());
        m_to->setEnabled(!m_all_dates->isChecked());
    };
    // Called once by hand, because the box was checked before the signal was connected.
    sync_dates();
    connect(m_all_dates, &QCheckBox::toggled, this, sync_dates);
    connect(reload, &QPushButton::clicked, this, &AccountingPage::refresh);
    // Dates are checked when they are going to be used. The pager goes back to its start before
    // the refresh, as the old page may not exist under the new filter.
    connect(apply, &QPushButton::clicked, this, [this] {
        if (!m_all_dates->isChecked() && !warn_unless_valid_dates(this, {m_from, m_to})) return;
        m_journal_pager->reset();
        refresh();
    });
    connect(m_journal_pager, &PaginationBar::pageChanged, this, &AccountingPage::load_journal);
    connect(m_journal, &QTableWidget::cellDoubleClicked, this, &AccountingPage::show_entry);
    connect(m_close, &QPushButton::clicked, this, &AccountingPage::close_period);
    // Loads the trial balance on the first visit after a refresh; going back and forth between
    // tabs does not read it again.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this] {
        if (m_tabs->currentWidget() == m_trial && m_trial_stale) load_trial_balance();
    });
    refresh();
}

// Waits for a running check, so the page can take as long to go away as that check needs. The
// answer the check has queued finds the QPointer empty later and is dropped.
AccountingPage::~AccountingPage()
{
    if (m_check.valid()) m_check.wait();
}

// The bounds must be settled first, since the calls below read them. Later page turns and tab
// visits use these stored bounds and not the date fields, so a date being edited has no effect
// until the filter is applied.
void AccountingPage::refresh()
{
    // A date typed wrongly keeps the bounds last applied.
    if (m_all_dates->isChecked()) {
        // Empty strings stand for no limit on either side.
        m_bound_from.clear();
        m_bound_to.clear();
    } else if (date_input_is_valid(m_from) && date_input_is_valid(m_to)) {
        m_bound_from = local_date_text(m_from->date());
        m_bound_to = local_date_text(m_to->date());
    }
    start_integrity_check();
    load_journal();
    // Marked before the tab test: if the trial balance is in view it is read now, otherwise on the
    // next visit.
    m_trial_stale = true;
    if (m_tabs->currentWidget() == m_trial) load_trial_balance();
    load_periods();
}

// Keeps a single check going at a time. A request that arrives meanwhile just raises
// m_check_again, and show_integrity() starts the follow-up. Three refreshes during one check
// therefore lead to one more check, run with the newest bounds.
void AccountingPage::start_integrity_check()
{
    // The future stays valid until show_integrity() collects it. Assigning a new one over a
    // running task would block the GUI thread until that task ended.
    if (m_check.valid()) {
        m_check_again = true;
        return;
    }
    m_check_again = false;
    QPointer<AccountingPage> page(this);
    // The worker gets its own copies of the service pointer and the bounds, so it reads no page
    // member while the GUI thread may be changing them.
    m_check = std::async(std::launch::async, [page, service = m_service, from = m_bound_from, to = m_bound_to] {
        bool ok = false;
        try {
            // An exception counts as a failed check. Left alone, it would stay in the future with
            // no answer queued, and the badge would never be updated.
            ok = service->integrity(from, to).ok;
        } catch (...) {
            ok = false;
        }
        // Queued on the application object, which outlives the page, so the lambda runs on the GUI
        // thread. The page pointer is tested there, on the thread where the page is destroyed.
        QMetaObject::invokeMethod(qApp, [page, ok] {
            if (page) page->show_integrity(ok);
        }, Qt::QueuedConnection);
    });
}

// Runs on the GUI thread once the worker has queued its answer.
void AccountingPage::show_integrity(bool ok)
{
    // get() empties the future, which lets start_integrity_check() begin again. The worker is at
    // its very end by now, so any wait is short.
    if (m_check.valid()) m_check.get();
    m_badge->setText(ok ? QStringLiteral("● دفتر کل متوازن است") : QStringLiteral("● نیازمند بررسی"));
    m_badge->setProperty("state", ok ? QStringLiteral("ok") : QStringLiteral("error"));
    // The style depends on the property just set, and a changed property does not restyle a widget
    // by itself.
    repolish(m_badge);
    // Has to follow get(): with the future still valid, the call would raise the flag again and
    // start nothing.
    if (m_check_again) start_integrity_check();
}

// Reads one page of entries inside the applied bounds and rewrites the table, with the column
// order set in the constructor.
void AccountingPage::load_journal()
{
    const int size = m_journal_pager->page_size();
    const QString search = m_search->text();
    // Page 2 with 20 entries a page starts at offset 20.
    const qint64 asked = qint64(m_journal_pager->current_page() - 1) * size;
    JournalEntryPage page = m_service->entries_page(m_bound_from, m_bound_to, search, asked, size);
    const qsizetype first = m_journal_pager->page_for_total(qsizetype(page.total));
    // If the total moves the pager to another page, the rows first read belong to the wrong place
    // and are fetched again from the corrected offset.
    if (qint64(first) != asked) page = m_service->entries_page(m_bound_from, m_bound_to, search, first, size);
    // Lives to the end of the method and so covers the whole fill. Six of the seven columns size
    // themselves to their contents, which is costly to repeat for each cell.
    const ContentsSizingPause pause(m_journal);
    m_journal->setRowCount(int(page.entries.size()));
    for (int r = 0; r < int(page.entries.size()); ++r) {
        const JournalEntry& e = page.entries[std::size_t(r)];
        m_journal->setItem(r, 0, cell(money(e.total_debit)));
        m_journal->setItem(r, 1, cell(source_type_label(e.source_type)));
        m_journal->setItem(r, 2, cell(status_word(e)));
        m_journal->setItem(r, 3, cell(e.description));
        // The column takes the remaining width, and the tooltip gives the full text when that is
        // not enough.
        m_journal->item(r, 3)->setToolTip(e.description);
        m_journal->setItem(r, 4, cell(fa(e.entry_date)));
        m_journal->setItem(r, 5, cell(journal_display_number(e)));
        m_journal->setItem(r, 6, cell(fa(e.id)));
    }
}

// Clears the stale mark and fills the table for the applied bounds. Called from refresh() when the
// tab is in view, and from the tab change otherwise.
void AccountingPage::load_trial_balance()
{
    m_trial_stale = false;
    std::vector<TrialBalanceRow> rows;
    // Accounts without any movement in the range are left out. The test looks at both sides and
    // not at the balance, so an account with 500 debit and 500 credit stays, with a balance of 0.
    for (const TrialBalanceRow& row : m_service->trial_balance(m_bound_from, m_bound_to))
        if (row.debit != 0 || row.credit != 0) rows.push_back(row);
    const ContentsSizingPause pause(m_trial);
    m_trial->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        const TrialBalanceRow& row = rows[std::size_t(r)];
        m_trial->setItem(r, 0, cell(money(row.balance)));
        m_trial->setItem(r, 1, cell(money(row.credit)));
        m_trial->setItem(r, 2, cell(money(row.debit)));
        m_trial->setItem(r, 3, cell(account_type_label(row.account_type)));
        m_trial->setItem(r, 4, cell(row.name));
        m_trial->setItem(r, 5, cell(fa(row.code)));
        m_trial->setItem(r, 6, cell(fa(row.id)));
    }
}

// Lists the periods in the order the service gives them and puts a button in column 0 where one
// applies.
void AccountingPage::load_periods()
{
    const std::vector<AccountingPeriod> periods = m_service->periods();
    const bool change = m_service->can_change();
    // Removes the old buttons along with the rows. A closed period gets no button from the loop
    // when the user may not change the ledger, so one left from an earlier load would remain.
    m_periods->setRowCount(0);
    m_periods->setRowCount(int(periods.size()));
    for (int r = 0; r < int(periods.size()); ++r) {
        const AccountingPeriod& p = periods[std::size_t(r)];
        const bool closed = p.status == period_status::CLOSED;
        // An open period shows a disabled button that works as a label. A closed one gets a
        // working reopen button, provided the user may change the ledger.
        if (change || !closed) {
            QPushButton* button = make_button(closed ? QStringLiteral("بازگشایی") : QStringLiteral("باز است"),
                                              "secondaryButton", m_periods);
            button->setEnabled(closed);
            // Copied for the lambda, since p refers into a list that ends with this call.
            const qint64 id = p.id;
            connect(button, &QPushButton::clicked, this, [this, id] { reopen_period(id); });
            m_periods->setCellWidget(r, 0, buttons_cell({button}, m_periods));
        }
        // The closing reason comes first, then the reopening reason, then a dash; reasons made of
        // spaces are passed over.
        const QString note = !p.close_reason.trimmed().isEmpty()    ? p.close_reason
                             : !p.reopen_reason.trimmed().isEmpty() ? p.reopen_reason
                                                                    : QStringLiteral("—");
        m_periods->setItem(r, 1, cell(note));
        m_periods->setItem(r, 2, cell(closed ? QStringLiteral("بسته") : QStringLiteral("باز")));
        m_periods->setItem(r, 3, cell(fa(p.end_date)));
        m_periods->setItem(r, 4, cell(fa(p.start_date)));
        m_periods->setItem(r, 5, cell(p.title));
        m_periods->setItem(r, 6, cell(fa(p.id)));
        m_periods->setItem(r, 7, cell(QString()));
    }
    fit_button_column(m_periods, 0);
}

// Opens the entry of the double-clicked row. The column is ignored, so any cell of the row will
// do.
void AccountingPage::show_entry(int row, int)
{
    const QTableWidgetItem* item = m_journal->item(row, 6);
    if (!item) return;
    bool ok = false;
    // The cell holds the number in the digits fa() gives, so they are turned back before parsing:
    // ۴۲ is read as 42. Text that is not a number ends the call.
    const qint64 id = to_english_digits(item->text()).toLongLong(&ok);
    if (!ok) return;
    // Read again by id, because the details need the entry's lines. An entry that is no longer
    // found opens nothing.
    const std::optional<JournalEntry> entry = m_service->entry(id);
    if (!entry) return;
    JournalDetailsDialog dialog(*entry, this);
    run_dialog(&dialog);
}

// The save action runs while the form is open. If the service refuses, run_guarded returns false
// and the form stays, so the user can correct the range and try again.
void AccountingPage::close_period()
{
    ClosePeriodDialog dialog([this](const ClosePeriodValues& v) {
        return run_guarded(this, QStringLiteral("بستن دوره انجام نشد"),
                           [&] { m_service->close_period(v.title, v.start_date, v.end_date, v.reason); });
    }, this);
    // Accepted here means the service call has already gone through, which is why the message can
    // report the period as closed.
    if (run_dialog(&dialog) != QDialog::Accepted) return;
    ui_seams().information(this, QStringLiteral("دوره مالی"), QStringLiteral("دوره مالی بسته و گردشهای آن قفل شد."));
    refresh();
}

// Reached from the button of a closed period. Without a reason nothing is sent, and the page is
// refreshed only after the service call succeeds.
void AccountingPage::reopen_period(qint64 period_id)
{
    const std::optional<QString> reason =
        ask_text(this, QStringLiteral("بازگشایی دوره"), QStringLiteral("دلیل بازگشایی دوره را ثبت کنید:"), true);
    if (!reason) return;
    if (run_guarded(this, QStringLiteral("بازگشایی انجام نشد"), [&] { m_service->reopen_period(period_id, *reason); }))
        refresh();
}
