/*
 * Builds and runs the form of one recurring expense template, new or existing. The constructor
 * creates the widgets and fills the combos, then copies a given template into them. The save
 * button leads to accept(), which has values() check the input and turn it into a record, keeps
 * that record in m_values and passes it to the save action. Saving closes the form only when the
 * action returns true, so a refused save leaves the typed input on screen. The combos show Persian
 * text but carry ids or stored words as item data, and loading and saving both work on that data.
 */
#include "ui/expenses/recurring_expense_dialog.h"

#include "app/core/clock.h"
#include "app/domain/stored_words.h"
#include "app/core/errors.h"
#include "app/core/formatting.h"
#include "app/core/local_dates.h"
#include "ui/widgets/date_inputs.h"
#include "ui/widgets/date_validity.h"
#include "ui/widgets/dialog_parts.h"
#include "ui/expenses/expense_form_parts.h"
#include "ui/widgets/form_widgets.h"
#include "ui/widgets/money_inputs.h"
#include "ui/widgets/ui_seams.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <stdexcept>

namespace {
const QString RECURRING_EXPENSE_INCOMPLETE_TITLE = QStringLiteral("اطلاعات ناقص");
const QString FILL_THE_FORM = QStringLiteral("دستهبندی، حساب، مبلغ و شرح را تکمیل کنید.");
const QString RECURRING_EXPENSE_ENTER_DETAILS = QStringLiteral("اطلاعات تکمیلی نوع گردش را وارد کنید.");
const QString RECURRING_EXPENSE_INACTIVE_SUFFIX = QStringLiteral(" (غیرفعال)");

// findData() gives -1 when no item carries the value. The first item is then chosen, or no item
// (-1) if the combo is empty, which values() later reports as missing for category and account.
void select_or_first(QComboBox* combo, const QVariant& value)
{
    const int index = combo->findData(value);
    combo->setCurrentIndex(index >= 0 ? index : (combo->count() > 0 ? 0 : -1));
}
}  // namespace

RecurringExpenseDialog::RecurringExpenseDialog(const std::vector<Account>& accounts,
                                               const std::vector<ExpenseCategory>& categories,
                                               const std::optional<RecurringExpense>& expense, QWidget* parent)
    : QDialog(parent), m_expense(expense)
{
    setLayoutDirection(Qt::RightToLeft);
    setModal(true);
    build(accounts, categories);
    // Loading comes after build() because it writes into the widgets and looks up the stored ids
    // among the combo items.
    if (m_expense) load_expense(*m_expense);
}

void RecurringExpenseDialog::build(const std::vector<Account>& accounts, const std::vector<ExpenseCategory>& categories)
{
    setWindowTitle(m_expense ? QStringLiteral("ویرایش هزینه تکرارشونده") : QStringLiteral("هزینه تکرارشونده جدید"));
    setMinimumWidth(680);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(22, 20, 22, 20);
    layout->setSpacing(12);
    layout->addWidget(make_label(m_expense ? QStringLiteral("ویرایش هزینه تکرارشونده") : QStringLiteral("تعریف هزینه تکرارشونده"),
                                 "dialogTitle", this));
    layout->addWidget(make_label(QStringLiteral("در سررسید، هزینه فقط با تأیید شما ثبت و از حساب کسر میشود."),
                                 "dialogHint", this, true));

    m_category = new ModernComboBox(this);
    for (const ExpenseCategory& c : categories) {
        // An inactive category is skipped unless the edited template already uses it. Without that
        // exception select_or_first() would find no match and move the template to the first
        // category. With category 7 inactive, a template on 7 lists it with the suffix, while a
        // new template does not list it.
        const bool own = m_expense && c.id == m_expense->category_id;
        if (!c.is_active && !own) continue;
        m_category->addItem(c.is_active ? c.name : c.name + RECURRING_EXPENSE_INACTIVE_SUFFIX, c.id);
    }
    m_account = new ModernComboBox(this);
    for (const Account& a : accounts) {
        // The template's own account gets the same exception. The suffix depends on is_active
        // alone, so an own account that is active but fails pays_expenses() is listed under its
        // plain name.
        const bool own = m_expense && a.id == m_expense->account_id;
        if (!pays_expenses(a) && !own) continue;
        m_account->addItem(a.is_active ? a.name : a.name + RECURRING_EXPENSE_INACTIVE_SUFFIX, a.id);
    }
    m_amount = new QLineEdit(this);
    m_amount->setPlaceholderText(QStringLiteral("مبلغ ریال"));
    enable_money_input(m_amount);
    m_due = configure_date_input(new QDateEdit(this));
    m_due->setDate(local_today());
    m_type = new ModernComboBox(this);
    fill_accounting_types(m_type, m_expense ? m_expense->accounting_type : QString());
    m_details = new QLineEdit(this);
    m_frequency = new ModernComboBox(this);
    // The item data are the stored words that values() returns and load_expense() searches for;
    // the labels are for display.
    m_frequency->addItem(QStringLiteral("ماهانه"), QString(recurrence::MONTHLY));
    m_frequency->addItem(QStringLiteral("هفتگی"), QString(recurrence::WEEKLY));
    m_interval = new QSpinBox(this);
    m_interval->setObjectName(QStringLiteral("formSpinBox"));
    // load_expense() clamps to the same 1 to 24, so a change of the range has to be made in both
    // places.
    m_interval->setRange(1, 24);
    m_interval->setValue(1);
    m_interval->setSuffix(QStringLiteral(" دوره"));
    m_description = new QLineEdit(this);
    m_description->setPlaceholderText(QStringLiteral("مثلاً اجاره ماهانه"));
    m_notes = new QLineEdit(this);
    m_notes->setPlaceholderText(QStringLiteral("توضیحات"));

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(10);
    grid->addLayout(labeled(QStringLiteral("دستهبندی"), m_category), 0, 0);
    grid->addLayout(labeled(QStringLiteral("حساب پرداخت"), m_account), 0, 1);
    grid->addLayout(labeled(QStringLiteral("مبلغ (ریال)"), m_amount), 1, 0);
    grid->addLayout(labeled(QStringLiteral("نخستین سررسید"), m_due), 1, 1);
    grid->addLayout(labeled(QStringLiteral("نوع گردش حسابداری"), m_type), 2, 0);
    grid->addLayout(labeled(QStringLiteral("اطلاعات تکمیلی"), m_details), 2, 1);
    grid->addLayout(labeled(QStringLiteral("دوره تکرار"), m_frequency), 3, 0);
    grid->addLayout(labeled(QStringLiteral("فاصله"), m_interval), 3, 1);
    grid->addLayout(labeled(QStringLiteral("شرح"), m_description), 4, 0);
    grid->addLayout(labeled(QStringLiteral("توضیحات"), m_notes), 4, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);
    layout->addStretch(1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton* cancel = make_button(QStringLiteral("انصراف"), "secondaryButton", this);
    QPushButton* save = make_button(QStringLiteral("ذخیره"), "primaryButton", this);
    save->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    layout->addLayout(buttons);
    // m_type was filled before this connection, so filling it did not reach
    // update_accounting_details(); the call at the end of build() sets the first hint.
    connect(m_type, &QComboBox::currentIndexChanged, this, &RecurringExpenseDialog::update_accounting_details);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(save, &QPushButton::clicked, this, &RecurringExpenseDialog::accept);
    update_accounting_details();
}

void RecurringExpenseDialog::load_expense(const RecurringExpense& expense)
{
    select_or_first(m_category, expense.category_id);
    select_or_first(m_account, expense.account_id);
    m_amount->setText(money(expense.amount));
    m_description->setText(expense.description);
    m_notes->setText(expense.notes);
    select_or_first(m_type, expense.accounting_type);
    m_details->setText(expense.accounting_details);
    select_or_first(m_frequency, expense.frequency);
    // The clamp works on qint64 before narrowing to int, so a huge stored count cannot wrap. A
    // stored 0 becomes 1 and 30 becomes 24, and saving the form then returns the clamped count.
    m_interval->setValue(int(std::clamp<qint64>(expense.interval_count, 1, 24)));
    try {
        m_due->setDate(key_to_date(local_date_key(expense.next_due_date)));
    } catch (const UserError&) {
        // An unreadable stored date leaves today in the field.
    }
}

// Changes just the placeholder, so details already typed stay when the type changes.
void RecurringExpenseDialog::update_accounting_details()
{
    m_details->setPlaceholderText(accounting_details_hint(m_type->currentData().toString()));
}

RecurringExpenseValues RecurringExpenseDialog::values()
{
    // Text that parse_number() rejects leaves 0 here, so the amount <= 0 test below refuses it in
    // the same way as a typed zero.
    qint64 amount = 0;
    try {
        amount = parse_number(m_amount->text());
    } catch (const std::invalid_argument&) {
    }
    const QString description = m_description->text().trimmed();
    if (m_category->currentIndex() < 0 || m_account->currentIndex() < 0 || amount <= 0 || description.isEmpty()) {
        // One message covers all four fields, and the focus shows which one is meant. The first
        // gap in the order category, account, amount, description wins: with amount 0 and an empty
        // description, the amount gets the focus.
        QWidget* missing = m_category->currentIndex() < 0 ? static_cast<QWidget*>(m_category)
                           : m_account->currentIndex() < 0 ? static_cast<QWidget*>(m_account)
                           : amount <= 0                   ? static_cast<QWidget*>(m_amount)
                                                           : static_cast<QWidget*>(m_description);
        missing->setFocus();
        throw UserError(FILL_THE_FORM);
    }
    const QString type = m_type->currentData().toString();
    const QString details = m_details->text().trimmed();
    // Types other than OPERATING need details. For OPERATING they are optional, but still passed
    // on when typed.
    if (type != expense_type::OPERATING && details.isEmpty()) {
        m_details->setFocus();
        throw UserError(RECURRING_EXPENSE_ENTER_DETAILS);
    }
    require_valid_dates({m_due});
    // Both combos have a current item by now, so the ids come from item data and not from the 0
    // that an invalid QVariant converts to.
    return RecurringExpenseValues{.category_id = m_category->currentData().toLongLong(),
                                  .account_id = m_account->currentData().toLongLong(),
                                  .amount = amount,
                                  .description = description,
                                  .notes = m_notes->text().trimmed(),
                                  .accounting_type = type,
                                  .accounting_details = details,
                                  .frequency = m_frequency->currentData().toString(),
                                  .interval_count = m_interval->value(),
                                  .next_due_date = local_date_text(m_due->date())};
}

// values() throws on incomplete input; run_guarded() then returns false and the form stays open.
// m_values is set before the save action because the action receives it. With no save action set,
// valid input closes the form at once.
void RecurringExpenseDialog::accept()
{
    if (!run_guarded(this, RECURRING_EXPENSE_INCOMPLETE_TITLE, [this] { m_values = values(); })) return;
    if (m_save && !m_save(*m_values)) return;
    QDialog::accept();
}
