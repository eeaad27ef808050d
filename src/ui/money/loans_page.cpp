/*
 * Shows the loan book: summary cards, an alert about instalments, a search box and a paged table
 * whose rows can open a loan's instalments or delete the loan. refresh fills the changing parts:
 * it passes the search text to the service, pages the result and keeps the visible loans in
 * m_shown. Row buttons look up their loan in m_shown by row number at the moment of the click, so
 * m_shown and the table must be filled together. Saving a new loan, deleting one and closing the
 * instalments window all lead back to refresh.
 */
#include "ui/money/loans_page.h"

#include "app/application/services/account_service.h"
#include "app/application/services/loan_service.h"
#include "app/core/clock.h"
#include "app/core/formatting.h"
#include "app/domain/loan_figures.h"
#include "ui/widgets/contents_sizing_pause.h"
#include "ui/widgets/dialog_parts.h"
#include "ui/widgets/list_tools.h"
#include "ui/money/loan_dialogs.h"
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

#include <set>

namespace {

const QColor SETTLED_GREEN(0x0B, 0x6B, 0x3A);
const QColor ACTIVE_YELLOW(0x8A, 0x6D, 0x00);
const QColor ERROR_RED(0xB0, 0x1E, 0x2E);

// Adds a card to the row and returns its value label, so that refresh can change the figure later;
// the card itself is left to its Qt parent. The text in first stands there until then.
QLabel* summary_card(const QString& title, const char* value_name, const QString& first, QHBoxLayout* row,
                     QWidget* parent)
{
    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("loanSummaryCard"));
    card->setFixedHeight(88);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 10, 16, 10);
    layout->addWidget(make_label(title, "accountSummaryTitle", card));
    QLabel* value = make_label(first, value_name, card);
    layout->addWidget(value);
    row->addWidget(card, 1);
    return value;
}

}  // namespace

LoansPage::LoansPage(std::shared_ptr<LoanService> service, std::shared_ptr<AccountService> accounts, QWidget* parent)
    : ShellPage(parent), m_service(std::move(service)), m_accounts(std::move(accounts))
{
    setObjectName(QStringLiteral("loansPage"));
    setLayoutDirection(Qt::RightToLeft);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 24, 28, 24);
    layout->setSpacing(15);

    auto* head = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->addWidget(make_label(QStringLiteral("وامها و تسهیلات"), "pageHeading", this));
    titles->addWidget(make_label(QStringLiteral("مدیریت دریافت وام، مانده بدهی و برنامه اقساط"), "pageSubtitle", this));
    head->addLayout(titles);
    head->addStretch(1);
    m_new_loan = make_button(QStringLiteral("＋ ثبت دریافت وام"), "primaryButton", this);
    head->addWidget(m_new_loan);
    layout->addLayout(head);

    auto* cards = new QHBoxLayout;
    cards->setSpacing(12);
    m_principal = summary_card(QStringLiteral("جمع اصل وامها"), "loanSummaryBlue", QStringLiteral("۰ ریال"), cards, this);
    m_remaining = summary_card(QStringLiteral("مانده کل بدهی"), "loanSummaryOrange", QStringLiteral("۰ ریال"), cards, this);
    m_interest = summary_card(QStringLiteral("مانده سود و کارمزد"), "loanSummaryPurple", QStringLiteral("۰ ریال"), cards, this);
    m_active = summary_card(QStringLiteral("وامهای فعال"), "loanSummaryGreen", QStringLiteral("۰"), cards, this);
    layout->addLayout(cards);

    m_alert = new QFrame(this);
    m_alert->setObjectName(QStringLiteral("loanAlert"));
    m_alert->setFixedHeight(54);
    auto* alert_layout = new QHBoxLayout(m_alert);
    alert_layout->setContentsMargins(14, 6, 14, 6);
    m_alert_text = make_label(QString(), "loanAlertText", m_alert, true);
    m_alert_text->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    alert_layout->addWidget(m_alert_text);
    layout->addWidget(m_alert);

    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("loanSearch"));
    m_search->setPlaceholderText(QStringLiteral("جستوجوی وامدهنده یا شماره قرارداد..."));
    m_search->setClearButtonEnabled(true);
    layout->addWidget(m_search);

    m_table = money_table({QStringLiteral("حساب مقصد"), QStringLiteral("مانده کل"), QStringLiteral("مانده سود"),
                           QStringLiteral("اصل وام"), QStringLiteral("تاریخ دریافت"), QStringLiteral("شماره قرارداد"),
                           QStringLiteral("وامدهنده"), QStringLiteral("وضعیت"), QStringLiteral("عملیات")},
                          QStringLiteral("loansTable"), this);
    m_table->setAlternatingRowColors(true);
    m_table->verticalHeader()->setDefaultSectionSize(48);
    for (int c : {7, 8}) m_table->horizontalHeader()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    layout->addWidget(m_table, 1);
    // Made without a parent; adding it to the layout on the next line gives it to the page.
    m_pager = new PaginationBar(20);
    layout->addWidget(m_pager);

    m_empty = new QFrame(this);
    m_empty->setObjectName(QStringLiteral("loanEmptyState"));
    auto* empty_layout = new QVBoxLayout(m_empty);
    empty_layout->setAlignment(Qt::AlignCenter);
    for (QLabel* label : {make_label(QStringLiteral("▤"), "loanEmptyIcon", m_empty),
                          make_label(QStringLiteral("هنوز وامی ثبت نشده است"), "loanEmptyTitle", m_empty),
                          make_label(QStringLiteral("برای شروع، دریافت اولین وام یا تسهیلات را ثبت کنید."), "loanEmptyHint",
                                     m_empty)}) {
        label->setAlignment(Qt::AlignCenter);
        empty_layout->addWidget(label);
    }
    m_empty_new_loan = make_button(QStringLiteral("＋ ثبت دریافت وام"), "secondaryButton", m_empty);
    m_empty_new_loan->setFixedWidth(150);
    empty_layout->addWidget(m_empty_new_loan, 0, Qt::AlignCenter);
    layout->addWidget(m_empty, 1);

    // Settles the two add buttons once, as refresh does not touch them again. The delete buttons
    // in the table are set on each refresh instead.
    const bool manage = m_service->can_manage();
    m_new_loan->setVisible(manage);
    m_empty_new_loan->setVisible(manage);
    connect(m_new_loan, &QPushButton::clicked, this, &LoansPage::new_loan);
    connect(m_empty_new_loan, &QPushButton::clicked, this, &LoansPage::new_loan);
    // The new text that the signal carries is dropped, because refresh reads the search box
    // itself. The first refresh comes after the connections, when the widgets it fills all exist.
    connect(m_search, &QLineEdit::textChanged, this, &LoansPage::refresh);
    connect(m_pager, &PaginationBar::pageChanged, this, &LoansPage::refresh);
    refresh();
}

void LoansPage::refresh()
{
    const std::vector<LoanOverview> all = m_service->overview(m_search->text());
    const QDate today = local_today();
    const std::vector<LoanOverview> rows = m_pager->paginate(all);
    const bool manage = m_service->can_manage();
    m_shown.clear();
    // Keeps this page's loans in table order, so index r in m_shown is table row r. This has to
    // happen before the loop below, which reads the loans from here.
    for (const LoanOverview& row : rows) m_shown.push_back(row.loan);
    // Rows kept from the last refresh keep their action buttons: building and
    // styling them is most of what a refresh costs.
    const ContentsSizingPause pause(m_table);
    // Adds or removes just the difference, with no reset to zero. Going from 3 rows to 5 leaves
    // rows 0 to 2 with their buttons, and only rows 3 and 4 get new ones in the loop.
    m_table->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        const Loan& loan = m_shown[std::size_t(r)];
        const LoanFigures f = loan_figures(loan);
        // setItem deletes the item it replaces, so text cells can be made anew on a row that was
        // kept.
        m_table->setItem(r, 0, cell(loan.destination_account));
        m_table->setItem(r, 1, cell(rials(f.remaining)));
        m_table->setItem(r, 2, cell(rials(f.remaining_interest)));
        m_table->setItem(r, 3, cell(rials(loan.principal_amount)));
        m_table->setItem(r, 4, cell(loan.received_date));
        m_table->setItem(r, 5, cell(loan.contract_number.trimmed().isEmpty() ? QStringLiteral("—") : loan.contract_number));
        m_table->setItem(r, 6, cell(loan.lender));
        // A schedule error takes over the status cell, in red, whether or not the loan is settled.
        const QString& error = rows[std::size_t(r)].schedule_error;
        QTableWidgetItem* status = cell(!error.isEmpty() ? error
                                        : f.settled      ? QStringLiteral("تسویهشده")
                                                         : QStringLiteral("فعال"));
        status->setForeground(!error.isEmpty() ? ERROR_RED : f.settled ? SETTLED_GREEN : ACTIVE_YELLOW);
        m_table->setItem(r, 7, status);
        // Null for a newly added row. A kept row returns its old widget, which still acts on the
        // right loan because its handlers hold the row number and not a loan.
        QWidget* actions = m_table->cellWidget(r, 8);
        if (!actions) {
            actions = row_actions(r);
            m_table->setCellWidget(r, 8, actions);
        }
        // Finds the button by the name row_actions gives it; renaming it there alone would make
        // this lookup return null.
        actions->findChild<QPushButton*>(QStringLiteral("accountDeleteButton"))->setVisible(manage);
    }

    fit_button_column(m_table, 8);
    // Summed over all and not over rows, so the cards and the alert do not depend on the page
    // shown. With 45 loans returned, the totals cover the 45 although the table holds one page of
    // them.
    const LoanBookSummary summary = summarize_loans(all, today);
    m_principal->setText(rials(summary.principal_total));
    m_remaining->setText(rials(summary.remaining_total));
    m_interest->setText(rials(summary.remaining_interest_total));
    m_active->setText(fa(summary.active_count));
    // Same ranking as in InstallmentsDialog::refresh, but counted over the loans returned: one
    // overdue instalment is enough to hide the due-soon reminder.
    QString level = QStringLiteral("ok");
    if (summary.due.overdue > 0) {
        m_alert_text->setText(QStringLiteral("⚠ شما ") + fa(summary.due.overdue)
                              + QStringLiteral(" قسط عقبافتاده دارید. برای ثبت پرداخت، روی دکمه «اقساط» همان وام کلیک کنید."));
        level = QStringLiteral("danger");
    } else if (summary.due.due_soon > 0) {
        m_alert_text->setText(QStringLiteral("یادآوری سررسید: ") + fa(summary.due.due_soon)
                              + QStringLiteral(" قسط در ۷ روز آینده باید پرداخت شود."));
        level = QStringLiteral("warning");
    } else {
        m_alert_text->setText(QStringLiteral("قسط عقبافتاده یا نزدیک سررسید ندارید."));
    }
    // The frame and its text are separate widgets, so both need the level and both are restyled.
    for (QWidget* w : {static_cast<QWidget*>(m_alert), static_cast<QWidget*>(m_alert_text)}) {
        w->setProperty("level", level);
        repolish(w);
    }
    // Decided on the list before paging; the table and the empty panel take turns and are never
    // shown together.
    const bool empty = all.empty();
    m_empty->setVisible(empty);
    m_table->setVisible(!empty);
}

// Makes the buttons for a row position, not for one loan: refresh reuses them while the loan in
// that row changes. Capturing a loan here would leave a kept button acting on an old one.
QWidget* LoansPage::row_actions(int row)
{
    QPushButton* installments = make_button(QStringLiteral("اقساط"), "secondaryButton", m_table);
    installments->setFixedHeight(30);
    installments->setToolTip(QStringLiteral("مشاهده و پرداخت اقساط"));
    connect(installments, &QPushButton::clicked, this, [this, row] {
        // The bounds test covers a row number beyond the current page's loans. The loan is copied
        // because open_installments ends in refresh, which clears m_shown; a reference into it
        // would not outlast that.
        if (row < int(m_shown.size())) open_installments(Loan(m_shown[std::size_t(row)]));
    });
    QPushButton* drop = make_row_button(QStringLiteral("⌫"), "accountDeleteButton", QStringLiteral("حذف وام"), m_table);
    drop->setFixedSize(30, 30);
    connect(drop, &QPushButton::clicked, this, [this, row] {
        if (row < int(m_shown.size())) delete_loan(Loan(m_shown[std::size_t(row)]));
    });
    return buttons_cell({installments, drop}, m_table);
}

// Reads the whole loan list and not m_shown, so lenders from other pages are offered too. Trimming
// comes before the set, which sorts the names and drops repeats: "Bank" and "Bank " give one
// entry, and a blank name gives none.
QStringList LoansPage::lender_names() const
{
    std::set<QString> names;
    for (const Loan& loan : m_service->list())
        if (!loan.lender.trimmed().isEmpty()) names.insert(loan.lender.trimmed());
    return QStringList(names.begin(), names.end());
}

void LoansPage::new_loan()
{
    // create runs while the form is still open, and a false result from run_guarded keeps it open
    // with its input. The accounts are fetched anew each time, so a box added since the last loan
    // is offered.
    LoanDialog dialog(m_accounts->list(), lender_names(), [this](const LoanValues& v) {
        return run_guarded(this, QStringLiteral("ثبت وام"), [&] { m_service->create(v); });
    }, this);
    if (run_dialog(&dialog) == QDialog::Accepted) refresh();
}

void LoansPage::open_installments(const Loan& loan)
{
    InstallmentsDialog dialog(loan, m_service, m_accounts->list(), this);
    run_dialog(&dialog);
    // Not tied to the dialog's result, since payments made inside are already stored and change
    // the remaining sums shown here.
    refresh();
}

void LoansPage::delete_loan(const Loan& loan)
{
    const QString question = QStringLiteral("وام «") + loan.lender + QStringLiteral("» حذف شود؟\n")
                             + QStringLiteral("سند دریافت آن نیز از گردش حساب حذف میشود.");
    // Declining ends here with nothing changed. After a yes, the table is reread only if the
    // removal succeeded.
    if (!ask(this, QStringLiteral("حذف وام"), question)) return;
    if (run_guarded(this, QStringLiteral("حذف وام"), [&] { m_service->remove(loan.id); })) refresh();
}
