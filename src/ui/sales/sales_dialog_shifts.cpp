// The shift workflow of the sales dialog: the day's shifts are collected in a
// list, moved back into the form or dropped, and handed back together.

#include "ui/sales/sales_dialog.h"

#include "app/core/formatting.h"
#include "app/domain/daily_sale_rules.h"
#include "app/domain/daily_sales_listing.h"
#include "ui/widgets/dialog_parts.h"
#include "ui/sales/sales_form_parts.h"
#include "ui/widgets/date_validity.h"
#include "ui/widgets/ui_seams.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

namespace {
const QString ADD_SHIFT_TITLE = QStringLiteral("افزودن شیفت");

// Compares folded names, so two spellings that folded_shift_name() turns into the same text count
// as one shift. An empty list gives false.
bool listed(const std::vector<DailySaleValues>& list, const QString& name)
{
    const QString folded = folded_shift_name(name);
    for (const DailySaleValues& s : list)
        if (folded_shift_name(s.shift_name) == folded) return true;
    return false;
}
}  // namespace

void SalesDialog::select_entry_mode(bool shift_mode)
{
    if (editing()) return;
    // Leaving shift mode with shifts listed would lose them: accept() would build one record from
    // the form and ignore the list.
    if (!shift_mode && m_mode_locked) return;
    m_shift_mode = shift_mode;
    update_mode_view();
}

// Derives the whole mode-dependent look from m_shift_mode, m_mode_locked and editing(). Callers
// change those first and then call this, or the buttons show the old state.
void SalesDialog::update_mode_view()
{
    set_look(m_whole_day_button, m_shift_mode ? "secondaryButton" : "primaryButton");
    set_look(m_shift_button, m_shift_mode ? "primaryButton" : "secondaryButton");
    m_whole_day_button->setEnabled(!editing() && !m_mode_locked);
    m_shift_button->setEnabled(!editing());
    m_mode_hint->setText(m_shift_mode
                             ? QStringLiteral("هر شیفت را جدا ذخیره کنید؛ در پایان همهٔ شیفتها یکجا ثبت میشوند.")
                             : QStringLiteral("یک فرم برای جمع فروش کل روز ثبت میشود."));
    m_quick_title->setText(m_shift_mode ? QStringLiteral("ثبت سریع شیفت") : QStringLiteral("ثبت سریع فروش کل روز"));
    m_shift_name_column->setVisible(m_shift_mode);
    m_operator_column->setVisible(m_shift_mode);
    // Editing a single shift still shows its name and operator, but not the list or its bar,
    // because accept() then handles just the one record.
    m_shift_list->setVisible(m_shift_mode && !editing());
    m_shift_bar->setVisible(m_shift_mode && !editing());
    if (editing())
        m_save->setText(QStringLiteral("ذخیره تغییرات"));
    else
        m_save->setText(m_shift_mode ? QStringLiteral("ثبت نهایی همه شیفتها") : QStringLiteral("ثبت فروش کل روز"));
}

// Moves the form's shift into the list. Both refusals return before anything changes, so what was
// typed stays in the form to be corrected.
void SalesDialog::add_current_shift()
{
    DailySaleValues shift;
    // The failing check has already been shown by checked_values(), so there is nothing more to
    // report here.
    if (!checked_values(ADD_SHIFT_TITLE, shift)) return;
    if (listed(m_pending, shift.shift_name)) {
        ui_seams().warning(this, QStringLiteral("شیفت تکراری"),
                           QStringLiteral("شیفتی با این نام قبلاً در لیست روز وجود دارد."));
        return;
    }
    m_pending.push_back(shift);
    // Set before update_mode_view(), which reads it to disable the whole-day button.
    m_mode_locked = true;
    update_mode_view();
    refresh_shift_table();
    reset_shift_form();
    m_shift_name->setFocus();
}

void SalesDialog::start_new_shift()
{
    // The question is asked only when there is something to lose; a blank form is reset at once.
    if (current_shift_has_data() &&
        !ui_seams().question(this, QStringLiteral("ثبت شیفت جدید"),
                             QStringLiteral("اطلاعات واردشده در فرم پاک شود و شیفت جدید شروع شود؟")))
        return;
    reset_shift_form();
    m_shift_name->setFocus();
}

// Moves a shift rather than copying it: it leaves the list, so adding it again does not clash with
// its own name. It then returns at the end of the list, not in its old place. The mode lock stays
// set meanwhile.
void SalesDialog::edit_pending_shift(int index)
{
    if (index < 0 || index >= int(m_pending.size())) return;
    // Loading would overwrite the fields, so a half-entered shift has to be listed or cleared
    // first.
    if (current_shift_has_data()) {
        ui_seams().information(this, QStringLiteral("فرم در حال ویرایش"),
                               QStringLiteral("ابتدا اطلاعات واردشده را به لیست اضافه کنید یا فیلدهای فرم را پاک کنید."));
        return;
    }
    // Taken by value because the erase below would invalidate a reference into the vector.
    const DailySaleValues shift = m_pending[std::size_t(index)];
    m_pending.erase(m_pending.begin() + index);
    refresh_shift_table();
    load_shift_values(shift);
}

void SalesDialog::delete_pending_shift(int index)
{
    if (index < 0 || index >= int(m_pending.size())) return;
    m_pending.erase(m_pending.begin() + index);
    // Whole-day mode reopens only when no shift is left anywhere. With the last listed shift
    // deleted but another half typed in the form, the lock stays.
    if (m_pending.empty() && !current_shift_has_data()) m_mode_locked = false;
    refresh_shift_table();
    update_mode_view();
}

bool SalesDialog::current_shift_has_data() const
{
    // Amounts are compared as numbers, so a field showing "0", as load_shift_values() writes for a
    // zero, counts as empty.
    const auto amount = [](const QLineEdit* e) { return parse_number(e->text()); };
    if (!m_shift_name->currentText().trimmed().isEmpty() || !m_operator->currentText().trimmed().isEmpty()) return true;
    if (!m_start_time.trimmed().isEmpty() || !m_end_time.trimmed().isEmpty()) return true;
    if (m_opening_cash != 0 || m_closing_cash != 0) return true;
    if (amount(m_cash) != 0 || amount(m_discounts) != 0 || amount(m_returns) != 0) return true;
    if (!m_notes->text().trimmed().isEmpty()) return true;
    // The blank row that a reset leaves does not count, nor does a terminal or destination chosen
    // without an amount.
    for (const PosEntry& e : m_pos_entries)
        if (amount(e.amount) != 0 || !e.notes.trimmed().isEmpty()) return true;
    for (const InsuranceEntry& e : m_insurance_entries)
        if (!e.insurer->text().trimmed().isEmpty() || amount(e.amount) != 0 || !e.notes.trimmed().isEmpty())
            return true;
    return false;
}

// Clears everything that current_shift_has_data() looks at, hidden values included, so that it
// returns false afterwards. The date, cash box and return account are left alone and carry over to
// the next shift.
void SalesDialog::reset_shift_form()
{
    for (QComboBox* combo : {m_shift_name, m_operator}) {
        combo->setCurrentIndex(-1);
        // Needed besides the index: if the index was already -1, setting it again changes nothing
        // and typed text would remain.
        combo->setEditText(QString());
    }
    m_start_time.clear();
    m_end_time.clear();
    m_opening_cash = 0;
    m_closing_cash = 0;
    for (QLineEdit* e : {m_cash, m_discounts, m_returns}) e->clear();
    m_notes->clear();
    clear_lines();
    add_pos_entry();
    add_insurance_entry();
    update_totals();
}

// Fills the form from a record, replacing what is there. The sale date is not loaded; in shift
// mode accept() stamps the date on the shifts at the end.
void SalesDialog::load_shift_values(const DailySaleValues& v)
{
    m_cash->setText(QString::number(v.cash_sales));
    m_discounts->setText(QString::number(v.discounts));
    m_returns->setText(QString::number(v.returns_amount));
    choose_account(m_cash_box, v.cash_account_id);
    choose_account(m_return_account, v.return_account_id);
    m_shift_name->setEditText(v.shift_name);
    m_operator->setEditText(v.operator_name);
    m_start_time = v.start_time;
    m_end_time = v.end_time;
    m_opening_cash = v.opening_cash;
    m_closing_cash = v.closing_cash;
    m_notes->setText(v.notes);
    // The old rows go first, or the loaded lines would be added after them.
    clear_lines();
    for (const PosLineValues& line : v.pos_lines) add_pos_entry(line);
    for (const InsuranceLineValues& line : v.insurance_lines) add_insurance_entry(line);
    // A record without lines of a kind still gets one blank row to type into.
    if (m_pos_entries.empty()) add_pos_entry();
    if (m_insurance_entries.empty()) add_insurance_entry();
    update_totals();
}

void SalesDialog::refresh_shift_table()
{
    // Dropping to zero rows first discards the old button cells, whose handlers hold outdated row
    // numbers.
    m_shift_table->setRowCount(0);
    m_shift_table->setRowCount(int(m_pending.size()));
    for (int row = 0; row < int(m_pending.size()); ++row) {
        const DailySaleValues& s = m_pending[std::size_t(row)];
        const QString op = s.operator_name.trimmed().isEmpty() ? QStringLiteral("—") : s.operator_name;
        const QString cells[] = {s.shift_name, op, money(s.cash_sales), money(s.pos_sales), money(s.insurance_sales),
                                 money(daily_sale_net(s))};
        // Columns 0 to 5 hold text and column 6 the buttons, so the table needs seven columns.
        for (int c = 0; c < 6; ++c) m_shift_table->setItem(row, c, centred_item(cells[c]));
        auto* cell = new QWidget(m_shift_table);
        auto* layout = new QHBoxLayout(cell);
        layout->setContentsMargins(2, 2, 2, 2);
        auto* edit = make_button(QStringLiteral("✎"), "accountEditButton", cell);
        edit->setToolTip(QStringLiteral("برگرداندن به فرم برای ویرایش"));
        auto* drop = make_button(QStringLiteral("⌫"), "accountDeleteButton", cell);
        drop->setToolTip(QStringLiteral("حذف شیفت"));
        for (QPushButton* b : {edit, drop}) layout->addWidget(b);  // sized by the sheet
        // The row is captured by value and matches the index in m_pending only until the list
        // changes. After row 1 of three is deleted, the old row 2 becomes row 1, so each change to
        // the list must be followed by a refresh.
        connect(edit, &QPushButton::clicked, this, [this, row] { edit_pending_shift(row); });
        connect(drop, &QPushButton::clicked, this, [this, row] { delete_pending_shift(row); });
        cell->ensurePolished();  // the sheet sizes the buttons; the column is fitted to them
        m_shift_table->setCellWidget(row, 6, cell);
    }
    fit_button_column(m_shift_table, 6);
    if (m_pending.empty()) {
        m_shift_summary->setText(QStringLiteral("هنوز شیفتی به لیست روز اضافه نشده است."));
        m_new_shift->hide();
        return;
    }
    // Sums the listed shifts only; a shift still in the form is not included until it is added.
    const ShiftListFigures f = shift_list_totals(m_pending);
    const QString sep = QStringLiteral("  •  ");
    m_shift_summary->setText(fa(qint64(f.count)) + QStringLiteral(" شیفت") + sep + QStringLiteral("نقدی ") +
                             money(f.cash) + sep + QStringLiteral("کارتخوان ") + money(f.pos) + sep +
                             QStringLiteral("بیمه ") + money(f.insurance) + sep + QStringLiteral("جمع خالص ") +
                             money(f.net) + QStringLiteral(" ریال"));
    m_new_shift->show();
}

void SalesDialog::accept()
{
    // An edited record takes this path even when it is a shift, and yields a single result.
    // Clearing m_shift_values keeps an earlier result from being read as a day of shifts.
    if (!m_shift_mode || editing()) {
        DailySaleValues v;
        if (!checked_values(SALES_SAVE_TITLE, v)) return;
        m_values = v;
        m_shift_values.clear();
        QDialog::accept();
        return;
    }
    // A filled form counts as the last shift, so the user need not add it first. With two listed
    // and one typed, the list grows to three and the form is cleared; if the date check below then
    // fails, a second try skips this block and still hands back three.
    if (current_shift_has_data()) {
        DailySaleValues shift;
        if (!checked_values(SALES_SAVE_TITLE, shift)) return;
        if (listed(m_pending, shift.shift_name)) {
            ui_seams().warning(this, SALES_SAVE_TITLE,
                               QStringLiteral("نام شیفت واردشده با یکی از شیفتهای لیست تکراری است."));
            return;
        }
        // The form's shift joins the list, so a dialog reopened after a refused save holds it once.
        m_pending.push_back(shift);
        m_mode_locked = true;
        reset_shift_form();
        refresh_shift_table();
        update_mode_view();
    }
    if (m_pending.empty()) {
        ui_seams().warning(this, SALES_SAVE_TITLE, QStringLiteral("حداقل یک شیفت را ثبت کنید."));
        return;
    }
    // With a blank form checked_values() did not run in this call, so the date is checked here
    // before it is used.
    if (!warn_unless_valid_dates(this, {m_quick_date}, SALES_SAVE_TITLE)) return;
    m_shift_values = m_pending;
    for (DailySaleValues& s : m_shift_values) {
        // Each shift takes the date shown now, whatever it was when that shift was listed, so one
        // day's shifts cannot end up on different dates.
        s.sale_date = jalali_text(m_date);
        s.is_shift = true;
    }
    // The list is known to be non-empty here, so front() is valid and result_values() is set in
    // this mode too.
    m_values = m_shift_values.front();
    QDialog::accept();
}
