/*
 * Walks the user through three pages that turn one supplier's invoices into a set of cheques, then
 * hands the plan to the check service. The first page keeps the invoices on show in m_listed and
 * the ticked ids in m_selected; selected_total() adds up their allocatable amounts and is the
 * target of the split. The second keeps one ChequeRow per cheque in m_rows, and redistribute()
 * refits the unlocked amounts when a lock or an amount changes. go_next() is the gate between
 * pages: it checks the current page and prepares the next before showing it. save() sends what
 * values() reads back.
 */
#include "ui/checks/check_plan_dialog.h"

#include "app/application/app_container.h"
#include "app/domain/stored_words.h"
#include "app/application/services/account_service.h"
#include "app/application/services/check_service.h"
#include "app/application/services/company_service.h"
#include "app/application/services/invoice_service.h"
#include "app/core/clock.h"
#include "app/core/formatting.h"
#include "app/core/local_dates.h"
#include "app/domain/check_rules.h"
#include "app/domain/purchase_labels.h"
#include "ui/checks/check_widgets.h"
#include "ui/widgets/date_inputs.h"
#include "ui/widgets/date_validity.h"
#include "ui/widgets/dialog_parts.h"
#include "ui/widgets/form_widgets.h"
#include "ui/widgets/list_tools.h"
#include "ui/widgets/money_inputs.h"
#include "ui/widgets/ui_seams.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <numeric>

namespace {
const QString kPlanTitle = QStringLiteral("ثبت برنامه پرداخت چکی");
const QString kSaveTitle = QStringLiteral("ثبت برنامه چکی");
const QString kPending = QStringLiteral("در انتظار تحویل");
const QString kUnlocked = QStringLiteral("باز");
const QString kLocked = QStringLiteral("قفل");

// Text that parse_number rejects with an exception counts as 0, so sums can be taken while a field
// is unfinished. The shortfall then shows up in the difference line and in the total check of
// split_is_valid().
qint64 read_amount(const QLineEdit* field)
{
    try {
        return parse_number(field->text());
    } catch (const std::exception&) {
        return 0;
    }
}
}  // namespace

CheckPlanDialog::CheckPlanDialog(AppContainer& container, std::optional<qint64> initial_invoice_id, QWidget* parent)
    : QDialog(parent),
      m_service(container.check_service),
      m_companies(container.company_service),
      m_accounts(container.account_service),
      m_invoice_service(container.invoice_service)
{
    setObjectName(QStringLiteral("checkPlanDialog"));
    setWindowTitle(kPlanTitle);
    setLayoutDirection(Qt::RightToLeft);
    setModal(true);
    setMinimumSize(1080, 700);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(22, 18, 22, 18);
    layout->setSpacing(12);
    auto* head = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->addWidget(make_label(kPlanTitle, "dialogTitle", this));
    titles->addWidget(make_label(
        QStringLiteral("یک یا چند فاکتور از یک شرکت را انتخاب کنید و مبلغ را بین چکها تقسیم کنید."), "dialogHint", this));
    head->addLayout(titles, 1);
    QPushButton* close = make_button(QStringLiteral("×"), "actionsClose", this);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    head->addWidget(close, 0, Qt::AlignTop);
    layout->addLayout(head);

    auto* bar = new QHBoxLayout;
    for (const char* text : {"۱  انتخاب فاکتورها", "۲  تقسیم بین چکها", "۳  بررسی و ثبت"}) {
        QLabel* label = make_label(QString::fromUtf8(text), "checkStep", this);
        label->setAlignment(Qt::AlignCenter);
        m_step_labels.push_back(label);
        bar->addWidget(label, 1);
    }
    layout->addLayout(bar);

    m_steps = new QStackedWidget(this);
    // The order of these calls fixes the page numbers that show_step() and go_next() use: 0 for
    // invoices, 1 for the split, 2 for the review. All three builders must run before
    // fill_combos() and load_invoices(), which use the widgets they create.
    m_steps->addWidget(build_invoice_step());
    m_steps->addWidget(build_split_step());
    m_steps->addWidget(build_review_step());
    layout->addWidget(m_steps, 1);

    auto* footer = new QHBoxLayout;
    QPushButton* cancel = make_button(QStringLiteral("انصراف"), "secondaryButton", this);
    m_back = make_button(QStringLiteral("مرحله قبل"), "secondaryButton", this);
    m_next = make_button(QStringLiteral("ادامه"), "primaryButton", this);
    m_save = make_button(kSaveTitle, "primaryButton", this);
    footer->addWidget(cancel);
    footer->addStretch(1);
    footer->addWidget(m_back);
    footer->addWidget(m_next);
    footer->addWidget(m_save);
    layout->addLayout(footer);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_back, &QPushButton::clicked, this, &CheckPlanDialog::go_back);
    connect(m_next, &QPushButton::clicked, this, &CheckPlanDialog::go_next);
    connect(m_save, &QPushButton::clicked, this, &CheckPlanDialog::save);

    fill_combos();
    if (initial_invoice_id) {
        if (const std::optional<PurchaseInvoice> invoice = m_invoice_service->get_invoice(*initial_invoice_id)) {
            const int index = m_supplier->findData(invoice->company_id);
            if (index >= 0) {
                // Changing the index would run load_invoices() at once, before the invoice is in
                // m_selected. Blocking the signal leaves the single load below to do the work.
                const QSignalBlocker hold(m_supplier);
                m_supplier->setCurrentIndex(index);
            }
            // The id goes in even if its supplier was not found in the combo; load_invoices()
            // drops it again unless it is among the listed invoices.
            m_selected.insert(*initial_invoice_id);
        }
    }
    // Needed explicitly because the supplier combo was filled and set with its signals blocked, so
    // nothing has loaded the table yet.
    load_invoices();
    show_step(0);
}

QWidget* CheckPlanDialog::build_invoice_step()
{
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* filters = new QHBoxLayout;
    m_supplier = new ModernComboBox(page);
    m_search = new QLineEdit(page);
    m_search->setPlaceholderText(QStringLiteral("جستوجو در شماره یا تاریخ فاکتور..."));
    filters->addLayout(labeled(QStringLiteral("شرکت پخش"), m_supplier), 1);
    filters->addLayout(labeled(QStringLiteral("جستوجوی فاکتور"), m_search), 2);
    layout->addLayout(filters);
    m_invoices = new QTableWidget(page);
    m_invoices->setObjectName(QStringLiteral("checkSelectTable"));
    setup_check_table(m_invoices, {QStringLiteral("انتخاب"), QStringLiteral("شماره فاکتور"), QStringLiteral("تاریخ"),
                                   QStringLiteral("مبلغ کل"), QStringLiteral("پرداختشده"), QStringLiteral("چکهای باز"),
                                   QStringLiteral("قابل تخصیص"), QStringLiteral("وضعیت")});
    layout->addWidget(m_invoices, 1);
    m_invoice_summary = make_label(QString(), "checkSummaryBar", page);
    layout->addWidget(m_invoice_summary);
    connect(m_supplier, &QComboBox::currentIndexChanged, this, &CheckPlanDialog::load_invoices);
    connect(m_search, &QLineEdit::textChanged, this, &CheckPlanDialog::load_invoices);
    return page;
}

QWidget* CheckPlanDialog::build_split_step()
{
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* fields = new QHBoxLayout;
    m_account = new ModernComboBox(page);
    m_bank = new QLineEdit(page);
    m_bank->setPlaceholderText(QStringLiteral("نام بانک صادرکننده"));
    m_count = new QSpinBox(page);
    m_count->setRange(1, 20);
    m_count->setValue(1);
    m_interval = new QSpinBox(page);
    m_interval->setRange(1, 365);
    m_interval->setValue(30);
    m_interval->setSuffix(QStringLiteral(" روز"));
    m_notes = new QLineEdit(page);
    m_notes->setPlaceholderText(QStringLiteral("توضیحات اختیاری برنامه چکی"));
    fields->addLayout(labeled(QStringLiteral("حساب پرداخت"), m_account), 3);
    fields->addLayout(labeled(QStringLiteral("بانک چک"), m_bank), 2);
    fields->addLayout(labeled(QStringLiteral("تعداد چک"), m_count), 1);
    fields->addLayout(labeled(QStringLiteral("فاصله سررسید"), m_interval), 1);
    fields->addLayout(labeled(QStringLiteral("توضیحات"), m_notes), 3);
    layout->addLayout(fields);
    auto* title_row = new QHBoxLayout;
    m_split_title = make_label(QString(), "actionsTitle", page);
    QPushButton* split = make_button(QStringLiteral("تقسیم مساوی مجدد"), "secondaryButton", page);
    title_row->addWidget(m_split_title, 1);
    title_row->addWidget(split);
    layout->addLayout(title_row);
    m_split = new QTableWidget(page);
    m_split->setObjectName(QStringLiteral("checkSplitTable"));
    setup_check_table(m_split, {QStringLiteral("ردیف"), QStringLiteral("شماره چک"), QStringLiteral("تاریخ سررسید"),
                                QStringLiteral("مبلغ"), QStringLiteral("قفل مبلغ"), QStringLiteral("وضعیت")});
    m_split->verticalHeader()->setDefaultSectionSize(44);
    layout->addWidget(m_split, 1);
    m_split_summary = make_label(QString(), "checkSummaryBar", page);
    layout->addWidget(m_split_summary);

    enable_name_autocomplete(m_bank, m_service->names(CheckNameField::bank));
    connect(split, &QPushButton::clicked, this, &CheckPlanDialog::equal_split);
    // Connected after the starting values are set, so building the page does not trigger these
    // slots. A new count discards all rows, including typed numbers and amounts, while a new
    // interval only rewrites the due dates.
    connect(m_count, &QSpinBox::valueChanged, this, &CheckPlanDialog::rebuild_rows);
    connect(m_interval, &QSpinBox::valueChanged, this, &CheckPlanDialog::reset_due_dates);
    return page;
}

QWidget* CheckPlanDialog::build_review_step()
{
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    m_review_line = make_label(QString(), "dialogHint", page);
    layout->addWidget(m_review_line);
    m_review = new QTableWidget(page);
    m_review->setObjectName(QStringLiteral("checkSplitTable"));
    setup_check_table(m_review, {QStringLiteral("شماره چک"), QStringLiteral("سررسید"), QStringLiteral("مبلغ"),
                                 QStringLiteral("وضعیت")});
    layout->addWidget(m_review, 1);
    layout->addWidget(make_label(QStringLiteral("پس از ثبت، هر چک در صفحه «چکها» قابل پیگیری است و سهم آن به "
                                                "فاکتورهای انتخابی متصل میماند."),
                                 "checkReviewNote", page, true));
    return page;
}

void CheckPlanDialog::fill_combos()
{
    // The first item added to an empty combo makes it current and emits currentIndexChanged, which
    // would run load_invoices() halfway through the filling.
    const QSignalBlocker hold(m_supplier);
    for (const Company& c : m_companies->names(QStringLiteral("active")))
        m_supplier->addItem(c.name, c.id);
    // The kind is tested again on each result, so whatever the list call returns, only active bank
    // accounts can be picked.
    for (const Account& a : m_accounts->list(QString(), account_kind::BANK))
        if (a.is_active && a.account_type == account_kind::BANK)
            m_account->addItem(QStringLiteral("%1 — مانده %2 ریال").arg(a.name, money(a.balance)), a.id);
}

// Rebuilds the table for the current supplier and search text, then cuts the selection down to
// what is listed. Changing the supplier or narrowing the search therefore also unticks the
// invoices that disappear. With no supplier chosen, the table and the selection both end up empty.
void CheckPlanDialog::load_invoices()
{
    m_listed.clear();
    m_invoices->setRowCount(0);
    if (m_supplier->currentIndex() >= 0) {
        const qint64 company = m_supplier->currentData().toLongLong();
        const std::vector<CheckEligibleInvoice> rows = m_service->eligible_invoices(company, m_search->text());
        for (const CheckEligibleInvoice& inv : rows) m_listed.emplace(inv.id, inv);
        m_invoices->setRowCount(int(rows.size()));
        for (int r = 0; r < int(rows.size()); ++r) {
            const CheckEligibleInvoice& inv = rows[std::size_t(r)];
            auto* cell = new QWidget(m_invoices);
            auto* cell_layout = new QHBoxLayout(cell);
            cell_layout->setContentsMargins(0, 0, 0, 0);
            auto* box = new QCheckBox(cell);
            // Set before the connect below, so restoring a tick does not call
            // set_invoice_selected() while the table is still being filled.
            box->setChecked(m_selected.contains(inv.id));
            cell_layout->addWidget(box, 0, Qt::AlignCenter);
            // The handler outlives the local rows vector that inv refers to, so it captures a copy
            // of the id.
            const qint64 id = inv.id;
            connect(box, &QCheckBox::toggled, this, [this, id](bool on) { set_invoice_selected(id, on); });
            m_invoices->setCellWidget(r, 0, cell);
            const QStringList texts{inv.invoice_number,      inv.invoice_date,          money(inv.total_amount),
                                    money(inv.paid_amount),  money(inv.reserved_amount), money(inv.allocatable_amount),
                                    label_of(STATUS_LABELS(), inv.status)};
            for (int col = 0; col < texts.size(); ++col) m_invoices->setItem(r, col + 1, check_cell(texts[col]));
            // The id sits on the number cell because column 0 holds a cell widget and has no item;
            // set_invoice_selected() finds the row by it.
            m_invoices->item(r, 1)->setData(Qt::UserRole, id);
        }
    }
    // Keeps the rule that every selected id is a key of m_listed, on which selected_total()
    // depends. With 4 and 7 selected and only 7 listed, 7 remains. This must come before the
    // summary is refreshed.
    QSet<qint64> kept;
    for (qint64 id : std::as_const(m_selected))
        if (m_listed.count(id)) kept.insert(id);
    m_selected = kept;
    refresh_invoice_summary();
}

// Serves both the checkbox handler and direct calls, so it updates the set and the box together.
// An id that is not listed is ignored, which keeps m_selected within m_listed.
void CheckPlanDialog::set_invoice_selected(qint64 invoice_id, bool selected)
{
    if (!m_listed.count(invoice_id)) return;
    if (selected)
        m_selected.insert(invoice_id);
    else
        m_selected.remove(invoice_id);
    for (int r = 0; r < m_invoices->rowCount(); ++r) {
        if (m_invoices->item(r, 1)->data(Qt::UserRole).toLongLong() != invoice_id) continue;
        // The cell widget is the wrapper that centres the box, so the box is looked up inside it.
        // Its signals are blocked because a direct call that changes the tick would otherwise come
        // back here through toggled.
        if (auto* box = m_invoices->cellWidget(r, 0)->findChild<QCheckBox*>()) {
            const QSignalBlocker hold(box);
            box->setChecked(selected);
        }
    }
    refresh_invoice_summary();
}

// Uses at(), which throws if a selected id is missing from m_listed. It must not be called between
// the clearing of m_listed and the pruning of m_selected in load_invoices().
qint64 CheckPlanDialog::selected_total() const
{
    std::vector<qint64> amounts;
    for (qint64 id : m_selected) amounts.push_back(m_listed.at(id).allocatable_amount);
    return sum_of_amounts(amounts);
}

void CheckPlanDialog::refresh_invoice_summary()
{
    m_invoice_summary->setText(QStringLiteral("%1 فاکتور انتخاب شده   •   مبلغ قابل برنامهریزی: %2 ریال")
                                   .arg(fa(qint64(m_selected.size())), money(selected_total())));
}

// Starts the split afresh for the current count: numbers are blank, due dates follow the interval
// and all locks are open. It runs on each move forward from the invoice page and on each change of
// the count.
void CheckPlanDialog::rebuild_rows()
{
    // The table owns the cell widgets and deletes them with their rows, so the raw pointers in
    // m_rows are dropped first.
    m_rows.clear();
    m_split->setRowCount(0);
    const int count = m_count->value();
    m_split->setRowCount(count);
    for (int r = 0; r < count; ++r) {
        ChequeRow row;
        m_split->setItem(r, 0, check_cell(fa(r + 1)));
        row.number = new QLineEdit(m_split);
        row.number->setPlaceholderText(QStringLiteral("شماره چک %1").arg(fa(r + 1)));
        m_split->setCellWidget(r, 1, row.number);
        row.due = configure_date_input(new QDateEdit(m_split));
        // Row r is due r + 1 intervals from today: with 30 days the first cheque falls on day 30,
        // the second on day 60.
        row.due->setDate(local_today().addDays(qint64(m_interval->value()) * (r + 1)));
        m_split->setCellWidget(r, 2, row.due);
        row.amount = new QLineEdit(m_split);
        enable_money_input(row.amount);
        m_split->setCellWidget(r, 3, row.amount);
        row.lock = make_button(kUnlocked, "checkLockButton", m_split);
        row.lock->setCheckable(true);
        m_split->setCellWidget(r, 4, row.lock);
        m_split->setItem(r, 5, check_cell(kPending));
        // textEdited fires for typing but not for setText(), so amounts written by redistribute()
        // do not mark a row as edited. The handlers capture the row index rather than a reference
        // because m_rows can move its elements as it grows.
        connect(row.amount, &QLineEdit::textEdited, this, [this, r] { m_rows[std::size_t(r)].edited = true; });
        // editingFinished also fires when the field is left unchanged; amount_edited() uses the
        // edited flag to tell the two apart.
        connect(row.amount, &QLineEdit::editingFinished, this, [this, r] { amount_edited(r); });
        connect(row.lock, &QPushButton::toggled, this, [this, r](bool on) {
            m_rows[std::size_t(r)].lock->setText(on ? kLocked : kUnlocked);
            // The caption must follow every toggle, but code that sets locks itself raises
            // m_redistributing and redistributes once at the end.
            if (!m_redistributing) redistribute();
        });
        m_rows.push_back(row);
    }
    m_split_title->setText(
        QStringLiteral("تقسیم %1 ریال بین %2 چک").arg(money(selected_total()), fa(qint64(count))));
    // The new amount fields are still empty; this gives them their first values and refreshes the
    // summary.
    equal_split();
}

// Overwrites every due date, including those picked by hand, and leaves numbers, amounts and locks
// alone.
void CheckPlanDialog::reset_due_dates()
{
    for (std::size_t r = 0; r < m_rows.size(); ++r)
        m_rows[r].due->setDate(local_today().addDays(qint64(m_interval->value()) * qint64(r + 1)));
}

// Opens all locks and then spreads the whole total again. The flag stops each lock that opens from
// starting its own redistribution while others are still closed.
void CheckPlanDialog::equal_split()
{
    m_redistributing = true;
    for (ChequeRow& row : m_rows) row.lock->setChecked(false);
    m_redistributing = false;
    redistribute();
}

std::vector<qint64> CheckPlanDialog::row_amounts() const
{
    std::vector<qint64> amounts;
    for (const ChequeRow& row : m_rows) amounts.push_back(read_amount(row.amount));
    return amounts;
}

// Passes the target total, the present amounts and the locks to spread_check_amounts() and writes
// back only the unlocked rows. With locks {true, false, false}, row 0 keeps its text while rows 1
// and 2 take after[1] and after[2]. The result is indexed by row, so it needs an entry for each
// one.
void CheckPlanDialog::redistribute()
{
    std::vector<bool> locked;
    for (const ChequeRow& row : m_rows) locked.push_back(row.lock->isChecked());
    const std::vector<qint64> before = row_amounts();
    const std::vector<qint64> after = spread_check_amounts(selected_total(), before, locked);
    m_redistributing = true;
    for (std::size_t r = 0; r < m_rows.size(); ++r)
        if (!locked[r]) m_rows[r].amount->setText(money(after[r]));
    m_redistributing = false;
    refresh_split_summary();
}

// The difference is invoices minus cheques, so a positive figure is money not yet covered: 1,000
// against 900 shows 100. It is called at the end of redistribute(), so the line does not move
// while an amount is being typed.
void CheckPlanDialog::refresh_split_summary()
{
    const qint64 invoices = selected_total();
    const qint64 cheques = sum_of_amounts(row_amounts());
    m_split_summary->setText(QStringLiteral("جمع فاکتورها: %1   •   جمع چکها: %2   •   اختلاف: %3 ریال")
                                 .arg(money(invoices), money(cheques), money(invoices - cheques)));
}

// An amount the user typed becomes fixed: its row is locked and the remaining unlocked rows are
// refitted around it. Clearing the flag first means a later focus loss without typing does
// nothing.
void CheckPlanDialog::amount_edited(int row)
{
    ChequeRow& r = m_rows[std::size_t(row)];
    if (m_redistributing || !r.edited) return;
    r.edited = false;
    m_redistributing = true;
    r.lock->setChecked(true);
    m_redistributing = false;
    // Called directly because the toggle handler was held back by the flag, and a row that was
    // already locked emits no toggle at all.
    redistribute();
}

// Has the effect of typing an amount and leaving the field. setText() does not emit textEdited, so
// the edited flag is set by hand; without it amount_edited() would return early. The row must
// exist, as the index is not checked.
void CheckPlanDialog::enter_amount(int row, qint64 amount)
{
    ChequeRow& r = m_rows[std::size_t(row)];
    r.amount->setText(QString::number(amount));
    r.edited = true;
    amount_edited(row);
}

// Stops at the first problem, warns about it and returns false. The tests run from missing account
// or bank, through empty and repeated numbers, to due dates and finally the total.
bool CheckPlanDialog::split_is_valid()
{
    const auto refuse = [this](const QString& title, const QString& text) {
        ui_seams().warning(this, title, text);
        return false;
    };
    if (m_account->currentIndex() < 0 || m_bank->text().trimmed().isEmpty())
        return refuse(QStringLiteral("اطلاعات ناقص"), QStringLiteral("حساب پرداخت و نام بانک چک را وارد کنید."));
    QSet<QString> numbers;
    for (const ChequeRow& row : m_rows)
        if (row.number->text().trimmed().isEmpty())
            return refuse(QStringLiteral("اطلاعات ناقص"), QStringLiteral("شماره همه چکها را وارد کنید."));
    for (const ChequeRow& row : m_rows) {
        const QString number = row.number->text().trimmed();
        // Numbers are compared after trimming, so "12" and " 12 " count as the same. The
        // comparison covers the rows of this plan only.
        if (numbers.contains(number))
            return refuse(QStringLiteral("شماره چک"), QStringLiteral("شماره چکها نباید تکراری باشد."));
        numbers.insert(number);
    }
    QList<QDateEdit*> dues;
    for (const ChequeRow& row : m_rows) dues << row.due;
    if (!warn_unless_valid_dates(this, dues)) return false;
    // The match must be exact. For a total of 1,000, rows of 600 and 300 are refused, and so are
    // 600 and a field that can't be read, which counts as 0.
    if (sum_of_amounts(row_amounts()) != selected_total())
        return refuse(QStringLiteral("اختلاف مبلغ"), QStringLiteral("جمع چکها باید دقیقاً برابر جمع مانده فاکتورها باشد."));
    return true;
}

void CheckPlanDialog::fill_review()
{
    m_review_line->setText(QStringLiteral("شرکت %1  •  %2 فاکتور  •  جمع %3 ریال")
                               .arg(m_supplier->currentText(), fa(qint64(m_selected.size())), money(selected_total())));
    // The page can be filled more than once when the user goes back and forward. Setting the row
    // count and replacing every item leaves no text from the earlier visit.
    m_review->setRowCount(int(m_rows.size()));
    for (int r = 0; r < int(m_rows.size()); ++r) {
        const ChequeRow& row = m_rows[std::size_t(r)];
        m_review->setItem(r, 0, check_cell(row.number->text()));
        m_review->setItem(r, 1, check_cell(local_date_text(row.due->date())));
        m_review->setItem(r, 2, check_cell(money(read_amount(row.amount))));
        m_review->setItem(r, 3, check_cell(kPending));
    }
}

// Only switches the page, the highlighted label and the buttons; the checks belong to go_next().
// Page 0 offers next, page 1 back and next, page 2 back and save.
void CheckPlanDialog::show_step(int step)
{
    m_steps->setCurrentIndex(step);
    for (int i = 0; i < int(m_step_labels.size()); ++i)
        set_style_property(m_step_labels[std::size_t(i)], "active", i == step);
    m_back->setVisible(step > 0);
    m_next->setVisible(step < 2);
    m_save->setVisible(step == 2);
}

int CheckPlanDialog::step() const { return m_steps->currentIndex(); }

void CheckPlanDialog::go_next()
{
    if (step() == 0) {
        if (m_selected.isEmpty()) {
            ui_seams().warning(this, QStringLiteral("انتخاب فاکتور"), QStringLiteral("حداقل یک فاکتور انتخاب کنید."));
            return;
        }
        // The selection may have changed since the last visit, so the rows are rebuilt for the new
        // total, and anything typed earlier on the split page is lost.
        rebuild_rows();
        show_step(1);
    } else if (step() == 1) {
        if (!split_is_valid()) return;
        fill_review();
        show_step(2);
    }
}

// Changes nothing but the page, so returning from the review to the split keeps the rows as they
// were.
void CheckPlanDialog::go_back()
{
    if (step() > 0) show_step(step() - 1);
}

// Relies on split_is_valid() having passed on the way to the last page, the only one that shows
// the save button. If run_guarded() returns false the dialog stays open with its input; success is
// announced and accepted only after create_plan() has run.
void CheckPlanDialog::save()
{
    const CheckPlanValues plan = values();
    if (!run_guarded(this, kSaveTitle, [&] { m_service->create_plan(plan); })) return;
    ui_seams().information(this, QStringLiteral("ثبت شد"), QStringLiteral("برنامه پرداخت چکی با موفقیت ثبت شد."));
    accept();
}

// Reads the widgets as they stand, without checking them. Before the split page has been reached
// m_rows is empty, and so is the cheque list.
CheckPlanValues CheckPlanDialog::values() const
{
    CheckPlanValues v{.company_id = m_supplier->currentData().toLongLong(),
                      .account_id = m_account->currentData().toLongLong(),
                      .bank_name = m_bank->text().trimmed(),
                      .notes = m_notes->text().trimmed()};
    v.invoice_ids.assign(m_selected.begin(), m_selected.end());
    // QSet iterates in no fixed order, so sorting gives the same selection the same list every
    // time.
    std::sort(v.invoice_ids.begin(), v.invoice_ids.end());
    for (const ChequeRow& row : m_rows)
        v.checks.push_back({.check_number = row.number->text().trimmed(),
                            .due_date = local_date_text(row.due->date()),
                            .amount = read_amount(row.amount)});
    return v;
}

// at() throws for a row that does not exist, including a negative one, which becomes a huge index
// after the cast. The widgets returned here last only until the next rebuild_rows().
QLineEdit* CheckPlanDialog::number_field(int row) const { return m_rows.at(std::size_t(row)).number; }
QLineEdit* CheckPlanDialog::amount_field(int row) const { return m_rows.at(std::size_t(row)).amount; }
QDateEdit* CheckPlanDialog::due_field(int row) const { return m_rows.at(std::size_t(row)).due; }
QPushButton* CheckPlanDialog::lock_button(int row) const { return m_rows.at(std::size_t(row)).lock; }
