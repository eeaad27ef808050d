/*
 * Collects one expense in a form, new or existing, and turns it into ExpenseValues. build makes
 * the fields and load_expense then fills them from the given expense, so the two must run in that
 * order. On saving, accept calls values, which checks the fields one after another and throws
 * UserError at the first problem. The checked result is kept in m_values and offered to m_save,
 * which can hold the dialog open by returning false. Choosing or removing an attachment sets one
 * of m_attachment_source and m_remove_requested and clears the other.
 */
#include "ui/expenses/expense_dialog.h"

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
#include <QVBoxLayout>

#include <stdexcept>

namespace {
const QString EXPENSE_INCOMPLETE_TITLE = QStringLiteral("اطلاعات ناقص");
const QString PICK_CATEGORY_AND_ACCOUNT = QStringLiteral("دستهبندی و حساب پرداخت را انتخاب کنید.");
const QString ENTER_AMOUNT = QStringLiteral("مبلغ هزینه را وارد کنید.");
const QString EXPENSE_ENTER_DETAILS = QStringLiteral("اطلاعات تکمیلی نوع گردش را وارد کنید.");
const QString EXPENSE_INACTIVE_SUFFIX = QStringLiteral(" (غیرفعال)");
const QString NO_ATTACHMENT = QStringLiteral("بدون پیوست");

// Takes what follows the last slash: "docs/2/bill.pdf" gives "bill.pdf". Without a slash
// lastIndexOf returns -1, the cut starts at 0 and the whole text is returned.
QString file_name_of(const QString& path) { return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1); }

qint64 amount_or_zero(const QLineEdit* field)
{
    try {
        return parse_number(field->text());
    } catch (const std::invalid_argument&) {
        // Text that is no number counts as zero, so values rejects it with the same message as a
        // missing amount.
        return 0;
    }
}

void select_data(QComboBox* combo, const QVariant& value)
{
    const int index = combo->findData(value);
    // findData gives -1 for a value not in the list; the current choice is then left as it is.
    if (index >= 0) combo->setCurrentIndex(index);
}
}  // namespace

ExpenseDialog::ExpenseDialog(const std::vector<Account>& accounts, const std::vector<ExpenseCategory>& categories,
                             const std::optional<Expense>& expense, QWidget* parent)
    : QDialog(parent), m_expense(expense)
{
    setLayoutDirection(Qt::RightToLeft);
    setModal(true);
    // m_expense must already be set: the title and the choice of list entries depend on it.
    build(accounts, categories);
    if (m_expense) load_expense(*m_expense);
}

void ExpenseDialog::build(const std::vector<Account>& accounts, const std::vector<ExpenseCategory>& categories)
{
    const QString title = m_expense ? QStringLiteral("ویرایش هزینه") : QStringLiteral("ثبت هزینه جدید");
    setWindowTitle(title);
    setMinimumWidth(650);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(22, 20, 22, 20);
    layout->setSpacing(12);
    layout->addWidget(make_label(title, "dialogTitle", this));
    layout->addWidget(make_label(
        QStringLiteral("مبلغ هزینه از موجودی حساب انتخابشده کسر میشود و در گردش حساب ثبت خواهد شد."), "dialogHint",
        this, true));

    m_category = new ModernComboBox(this);
    for (const ExpenseCategory& c : categories) {
        // An inactive category is offered only to the expense that already uses it, marked with
        // the suffix. Without this exception, opening an old expense would show some other
        // category, and saving would move it there.
        const bool own = m_expense && c.id == m_expense->category_id;
        if (!c.is_active && !own) continue;
        // The id travels as item data; select_data finds the entry by it and values reads it back,
        // so the visible text is free to change.
        m_category->addItem(c.is_active ? c.name : c.name + EXPENSE_INACTIVE_SUFFIX, c.id);
    }
    m_account = new ModernComboBox(this);
    for (const Account& a : accounts) {
        // The same exception for the account: one that may no longer pay expenses stays in the
        // list for its own expense.
        const bool own = m_expense && a.id == m_expense->account_id;
        if (!pays_expenses(a) && !own) continue;
        m_account->addItem(a.name + (a.is_active ? QString() : EXPENSE_INACTIVE_SUFFIX) + QStringLiteral(" — مانده ") +
                               money(a.balance) + QStringLiteral(" ریال"),
                           a.id);
    }
    m_amount = new QLineEdit(this);
    m_amount->setPlaceholderText(QStringLiteral("مثلاً ۲٬۵۰۰٬۰۰۰ ریال"));
    enable_money_input(m_amount);
    m_date = configure_date_input(new QDateEdit(this));
    // The starting date for a new expense; load_expense replaces it with the stored one where that
    // can be read.
    m_date->setDate(local_today());
    m_type = new ModernComboBox(this);
    fill_accounting_types(m_type, m_expense ? m_expense->accounting_type : QString());
    m_details = new QLineEdit(this);
    m_description = new QLineEdit(this);
    m_description->setPlaceholderText(QStringLiteral("مثلاً خرید لوازم اداری"));
    m_notes = new QLineEdit(this);
    m_notes->setPlaceholderText(QStringLiteral("توضیحات تکمیلی یا شماره رسید"));

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(10);
    grid->addLayout(labeled(QStringLiteral("دستهبندی هزینه"), m_category), 0, 0);
    grid->addLayout(labeled(QStringLiteral("حساب پرداخت"), m_account), 0, 1);
    grid->addLayout(labeled(QStringLiteral("مبلغ (ریال)"), m_amount), 1, 0);
    grid->addLayout(labeled(QStringLiteral("تاریخ هزینه"), m_date), 1, 1);
    grid->addLayout(labeled(QStringLiteral("نوع گردش حسابداری"), m_type), 2, 0);
    grid->addLayout(labeled(QStringLiteral("اطلاعات تکمیلی"), m_details), 2, 1);
    grid->addLayout(labeled(QStringLiteral("شرح هزینه"), m_description), 3, 0);
    grid->addLayout(labeled(QStringLiteral("توضیحات"), m_notes), 3, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);

    auto* attachment_row = new QHBoxLayout;
    QPushButton* choose = make_button(QStringLiteral("▣  افزودن تصویر فاکتور یا رسید"), "secondaryButton", this);
    m_remove = make_button(QStringLiteral("حذف پیوست"), "secondaryButton", this);
    // There is nothing to remove until a file is chosen or an expense with an attachment is
    // loaded.
    m_remove->setEnabled(false);
    m_attachment_label = make_label(NO_ATTACHMENT, "attachmentLabel", this);
    attachment_row->addWidget(choose);
    attachment_row->addWidget(m_remove);
    attachment_row->addWidget(m_attachment_label, 1);
    layout->addLayout(attachment_row);
    layout->addStretch(1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton* cancel = make_button(QStringLiteral("انصراف"), "secondaryButton", this);
    QPushButton* save = make_button(QStringLiteral("ذخیره هزینه"), "primaryButton", this);
    // Enter in a field then saves rather than cancels.
    save->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    layout->addLayout(buttons);

    connect(choose, &QPushButton::clicked, this, &ExpenseDialog::choose_attachment);
    connect(m_remove, &QPushButton::clicked, this, &ExpenseDialog::remove_attachment);
    connect(m_type, &QComboBox::currentIndexChanged, this, &ExpenseDialog::update_accounting_details);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(save, &QPushButton::clicked, this, &ExpenseDialog::accept);
    // The type list was filled before the signal was connected, so the hint for the first
    // selection has to be set by hand.
    update_accounting_details();
}

void ExpenseDialog::load_expense(const Expense& expense)
{
    select_data(m_category, expense.category_id);
    select_data(m_account, expense.account_id);
    m_amount->setText(money(expense.amount));
    const int type = m_type->findData(expense.accounting_type);
    // A stored type that the list does not contain falls back to the first entry.
    m_type->setCurrentIndex(type >= 0 ? type : 0);
    m_details->setText(expense.accounting_details);
    m_description->setText(expense.description);
    m_notes->setText(expense.notes);
    try {
        m_date->setDate(key_to_date(local_date_key(expense.expense_date)));
    } catch (const UserError&) {
        // An unreadable stored date leaves today in the field.
    }
    // Only the label and the remove button reflect a stored attachment. m_attachment_source stays
    // empty, so saving without touching the attachment does not submit it as a new file.
    const bool attached = !expense.attachment_path.isEmpty();
    m_attachment_label->setText(attached ? QStringLiteral("پیوست ثبتشده: ") + file_name_of(expense.attachment_path)
                                         : NO_ATTACHMENT);
    m_remove->setEnabled(attached);
}

void ExpenseDialog::choose_attachment()
{
    const QString path = ui_seams().open_file(this, QStringLiteral("انتخاب تصویر فاکتور یا رسید"), QString(),
                                              QStringLiteral("تصاویر و اسناد (*.png *.jpg *.jpeg *.webp *.pdf)"));
    // A cancelled file choice keeps whatever was chosen or requested before.
    if (path.isEmpty()) return;
    m_attachment_source = path;
    // A newly chosen file overrides an earlier request to remove the attachment.
    m_remove_requested = false;
    m_remove->setEnabled(true);
    m_attachment_label->setText(QStringLiteral("فایل انتخابشده: ") + file_name_of(path));
}

void ExpenseDialog::remove_attachment()
{
    // Also drops a file picked in this session but not yet saved, so it cannot be sent along with
    // the removal.
    m_attachment_source.clear();
    m_remove_requested = true;
    m_remove->setEnabled(false);
    m_attachment_label->setText(m_expense ? QStringLiteral("پیوست حذف میشود") : NO_ATTACHMENT);
}

void ExpenseDialog::update_accounting_details()
{
    // Only the placeholder changes with the type; details already typed are kept.
    m_details->setPlaceholderText(accounting_details_hint(m_type->currentData().toString()));
}

// Puts the focus on the field at fault before throwing in the checks made here, so the user can
// correct it at once. The order is category and account, amount, details, then date, and only the
// first problem is reported.
ExpenseValues ExpenseDialog::values()
{
    // The index is -1 when nothing is selected, as in an empty list. If both are missing, the
    // category gets the focus.
    if (m_category->currentIndex() < 0 || m_account->currentIndex() < 0) {
        (m_category->currentIndex() < 0 ? m_category : m_account)->setFocus();
        throw UserError(PICK_CATEGORY_AND_ACCOUNT);
    }
    const qint64 amount = amount_or_zero(m_amount);
    // Catches an empty field, unreadable text, zero and negative amounts alike.
    if (amount <= 0) {
        m_amount->setFocus();
        throw UserError(ENTER_AMOUNT);
    }
    const QString type = m_type->currentData().toString();
    const QString details = m_details->text().trimmed();
    // Only the operating type may go without details. They are trimmed first, so spaces alone do
    // not pass.
    if (type != expense_type::OPERATING && details.isEmpty()) {
        m_details->setFocus();
        throw UserError(EXPENSE_ENTER_DETAILS);
    }
    require_valid_dates({m_date});
    ExpenseValues values{.category_id = m_category->currentData().toLongLong(),
                         .account_id = m_account->currentData().toLongLong(),
                         .amount = amount,
                         .expense_date = local_date_text(m_date->date()),
                         .description = m_description->text().trimmed(),
                         .notes = m_notes->text().trimmed(),
                         .accounting_type = type,
                         .accounting_details = details};
    // With no file chosen and no removal requested, both attachment fields keep their defaults.
    if (!m_attachment_source.isEmpty()) values.attachment_source = m_attachment_source;
    if (m_remove_requested) values.remove_attachment = true;
    return values;
}

const ExpenseValues& ExpenseDialog::values_or_raise() const
{
    // Asking before the form has passed its checks is a mistake in the calling code, not in the
    // user's input, hence logic_error and not UserError.
    if (!m_values) throw std::logic_error("the expense form was not accepted");
    return *m_values;
}

void ExpenseDialog::accept()
{
    // When a check fails the assignment does not happen and the dialog stays open with everything
    // typed still in place.
    if (!run_guarded(this, EXPENSE_INCOMPLETE_TITLE, [this] { m_values = values(); })) return;
    // m_save is optional. Without it the checked values are enough to close; with it, a false
    // result leaves the form open for another try.
    if (m_save && !m_save(*m_values)) return;
    QDialog::accept();
}
