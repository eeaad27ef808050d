/*
 * Collects one daily sale, either for the whole day or for one shift, and turns it into a
 * DailySaleValues. The constructor loads accounts and past names, builds the widgets from them and
 * then either loads an existing sale or opens blank lines. Card and insurance sales can have
 * several lines each; their widgets are kept in m_pos_entries and m_insurance_entries, which the
 * totals and the final values are read from. values() gathers and checks the input, and
 * checked_values() turns a failed check into a warning with the focus on the field concerned.
 */
#include "ui/sales/sales_dialog.h"

#include "app/application/services/account_service.h"
#include "app/domain/stored_words.h"
#include "app/application/services/sales_service.h"
#include "app/core/errors.h"
#include "app/core/formatting.h"
#include "app/domain/daily_sales_listing.h"
#include "ui/widgets/dialog_parts.h"
#include "ui/widgets/money_inputs.h"
#include "ui/sales/sales_form_parts.h"
#include "ui/widgets/date_validity.h"
#include "ui/widgets/ui_seams.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QVBoxLayout>

const QString SALES_SAVE_TITLE = QStringLiteral("ثبت فروش");

namespace {
const QString CASH_BOX_MESSAGE = QStringLiteral("برای فروش نقدی، صندوق مقصد را انتخاب کنید.");
const QString TERMINAL_MESSAGE = QStringLiteral("برای هر مبلغ کارتخوان، دستگاه مربوط را انتخاب کنید.");
const QString DESTINATION_MESSAGE = QStringLiteral("برای هر مبلغ کارتخوان، حساب بانکی مقصد را انتخاب کنید.");
const QString RETURN_ACCOUNT_MESSAGE = QStringLiteral("حساب پرداختکننده برگشت وجه را انتخاب کنید.");
const QString SHIFT_NAME_MESSAGE = QStringLiteral("نام شیفت را وارد کنید.");
const QString OLD_POS_NOTE = QStringLiteral("ثبت قدیمی؛ حساب را مشخص کنید");
const QString OLD_INSURANCE_NOTE = QStringLiteral("ثبت قدیمی؛ سررسید را بررسی کنید");

// Reads the number from the text on each call, so totals and stored values come from what the
// field shows at that moment.
qint64 entered_amount(const QLineEdit* editor) { return parse_number(editor->text()); }

void set_amount(QLineEdit* editor, qint64 amount) { editor->setText(QString::number(amount)); }

// A value error that also names the field to focus.
struct FormError : UserError {
    FormError(const QString& message, QWidget* field) : UserError(message), field(field) {}
    QWidget* field;
};
}  // namespace

// The order matters. Accounts and past names are read before build_layout(), which fills the
// combos from them, and lines can be added only after the layouts that hold them exist. The views
// that depend on the loaded data are refreshed last.
SalesDialog::SalesDialog(std::shared_ptr<SalesService> service, std::shared_ptr<AccountService> account_service,
                         std::optional<DailySale> sale, QWidget* parent)
    : QDialog(parent), m_service(std::move(service)), m_account_service(std::move(account_service)),
      m_sale(std::move(sale))
{
    setObjectName(QStringLiteral("salesDialog"));
    setLayoutDirection(Qt::RightToLeft);
    setMinimumSize(1180, 720);
    resize(1320, 800);
    // The account combos are filled from this list, so an inactive account cannot be picked for a
    // sale.
    for (const Account& a : m_account_service->list())
        if (a.is_active) m_active.push_back(a);
    // The three usual shift names come first, then the names used in earlier sales. A name used by
    // several sales is pushed once per sale, as duplicates are not dropped at this point.
    m_shift_names = {QStringLiteral("صبح"), QStringLiteral("عصر"), QStringLiteral("شب")};
    for (const DailySale& s : m_service->list()) {
        m_shift_names.push_back(s.shift_name);
        m_operators.push_back(s.operator_name);
    }
    build_layout();
    if (m_sale) {
        load_sale(*m_sale);
    } else {
        // A new sale starts with one blank line of each kind. Lines left blank are skipped by
        // pos_values() and insurance_values(), so they need not be removed before saving.
        add_pos_entry();
        add_insurance_entry();
    }
    refresh_shift_table();
    update_mode_view();
    update_totals();
}

// Picks from the active accounts by type. An empty type means no restriction, which the return
// account combo uses to offer all of them.
std::vector<Account> SalesDialog::accounts_of(const QString& type) const
{
    std::vector<Account> out;
    for (const Account& a : m_active)
        if (type.isEmpty() || a.account_type == type) out.push_back(a);
    return out;
}

// Looks up the bank account tied to a card terminal. The result is empty in three cases: no
// terminal was chosen, the terminal is not among the active accounts, or it has no linked bank.
std::optional<qint64> SalesDialog::linked_bank(std::optional<qint64> terminal) const
{
    if (!terminal) return std::nullopt;
    for (const Account& a : m_active)
        if (a.id == *terminal) return a.linked_bank_account_id;
    return std::nullopt;
}

// Puts the mode box and the entry box in a scroll area and leaves the shift bar and the buttons
// below it, outside the scrolling part.
void SalesDialog::build_layout()
{
    const QString title = m_sale ? QStringLiteral("ویرایش فروش روزانه") : QStringLiteral("ثبت فروش روزانه");
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(12);
    m_heading = make_label(title, "dialogTitle", this);
    layout->addWidget(m_heading);
    QLabel* hint = make_label(QStringLiteral("مبالغ نقدی و کارتخوان، دریافتی واقعی هستند؛ تخفیف فقط اطلاعاتی است و "
                                              "فروش بیمه در مطالبات ثبت میشود."),
                               "dialogHint", this);
    hint->setWordWrap(true);
    layout->addWidget(hint);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("salesDialogScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lets the content take the width of the viewport. The horizontal scroll bar is off, so
    // content that kept its own width could be cut off with no way to reach the rest.
    scroll->setWidgetResizable(true);
    auto* content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("salesDialogContent"));
    auto* content_layout = new QVBoxLayout(content);
    content_layout->setContentsMargins(0, 0, 0, 0);
    content_layout->setSpacing(14);
    content_layout->addWidget(build_mode_box());
    content_layout->addWidget(build_quick_box());
    content_layout->addStretch(1);
    scroll->setWidget(content);
    layout->addWidget(scroll, 1);
    layout->addWidget(build_shift_bar());

    auto* buttons = new QHBoxLayout;
    m_save = make_button(QString(), "primaryButton", this);
    auto* cancel = make_button(QStringLiteral("انصراف"), "secondaryButton", this);
    buttons->addWidget(m_save);
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    // Both buttons lead to this class's own accept and reject.
    connect(m_save, &QPushButton::clicked, this, &SalesDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &SalesDialog::reject);
}

// Offers the two ways of entering a sale. Both buttons call select_entry_mode(), with false for
// the whole day and true for separate shifts.
QWidget* SalesDialog::build_mode_box()
{
    auto* box = new QFrame(this);
    box->setObjectName(QStringLiteral("salesShiftBox"));
    auto* layout = new QVBoxLayout(box);
    layout->addWidget(make_label(QStringLiteral("روش ثبت فروش را انتخاب کنید"), "salesSectionTitle", box));
    auto* row = new QHBoxLayout;
    m_whole_day_button = make_button(QStringLiteral("فروش کل روز"), "primaryButton", box);
    m_shift_button = make_button(QStringLiteral("فروش به تفکیک شیفت"), "secondaryButton", box);
    row->addWidget(m_whole_day_button);
    row->addWidget(m_shift_button);
    row->addStretch(1);
    layout->addLayout(row);
    m_mode_hint = make_label(QString(), "salesSectionHint", box);
    m_mode_hint->setWordWrap(true);
    layout->addWidget(m_mode_hint);
    connect(m_whole_day_button, &QPushButton::clicked, this, [this] { select_entry_mode(false); });
    connect(m_shift_button, &QPushButton::clicked, this, [this] { select_entry_mode(true); });
    return box;
}

// Builds one titled column of the entry box and hands back, through entries, the layout for its
// widgets. Pass null for add_button when the column holds a fixed set of fields; otherwise it
// receives the plus button, which the caller has to connect.
QFrame* SalesDialog::line_column(const QString& step, QVBoxLayout*& entries, QPushButton** add_button)
{
    auto* column = new QFrame(this);
    column->setObjectName(QStringLiteral("salesQuickColumn"));
    auto* layout = new QVBoxLayout(column);
    // The columns stand side by side and are as tall as the tallest of them. Aligning to the top
    // keeps the fields of the shorter ones directly under their titles.
    layout->setAlignment(Qt::AlignTop);
    auto* header = new QHBoxLayout;
    header->addWidget(make_label(step, "salesQuickStep", column));
    header->addStretch(1);
    if (add_button) {
        *add_button = make_button(QStringLiteral("＋"), "salesQuickAdd", column);
        (*add_button)->setFixedSize(26, 26);
        header->addWidget(*add_button);
    }
    layout->addLayout(header);
    // The lines get a nested layout of their own, so a widget added later to the column's outer
    // layout stays below them however many lines are added. The totals of the card and insurance
    // columns rely on this.
    entries = new QVBoxLayout;
    entries->setSpacing(8);
    layout->addLayout(entries);
    return column;
}

// Builds the entry form: five columns for name, operator, cash, card and insurance, then discounts
// and returns, notes and the list of shifts.
QWidget* SalesDialog::build_quick_box()
{
    auto* box = new QFrame(this);
    box->setObjectName(QStringLiteral("salesQuickShiftBox"));
    auto* layout = new QVBoxLayout(box);
    layout->setSpacing(12);

    auto* header = new QHBoxLayout;
    m_quick_title = make_label(QString(), "salesQuickTitle", box);
    header->addWidget(m_quick_title);
    header->addStretch(1);
    header->addWidget(make_label(QStringLiteral("تاریخ فروش"), "fieldLabel", box));
    // The sale date lives in this hidden editor, which load_sale() sets and values() reads. The
    // user sees and changes m_quick_date, and the two connections below keep them equal.
    m_date = date_editor(0, box);
    m_date->hide();
    m_quick_date = date_editor(0, box);
    m_quick_date->setMinimumWidth(150);
    header->addWidget(m_quick_date);
    layout->addLayout(header);
    // Each editor copies its date to the other, and the comparison ends the round trip. If the
    // user picks a new day, m_quick_date sets m_date, whose own signal then finds m_quick_date
    // already on that day and does nothing.
    connect(m_date, &QDateEdit::dateChanged, m_quick_date, [this](QDate d) {
        if (m_quick_date->date() != d) m_quick_date->setDate(d);
    });
    connect(m_quick_date, &QDateEdit::dateChanged, m_date, [this](QDate d) {
        if (m_date->date() != d) m_date->setDate(d);
    });

    auto* columns = new QHBoxLayout;
    columns->setSpacing(10);
    // Reused for the three fixed columns. Each line_column() call points it at a new layout, so a
    // column's fields have to be added before the next call.
    QVBoxLayout* body = nullptr;

    QFrame* name_column = line_column(QStringLiteral("۱  نام شیفت"), body, nullptr);
    m_shift_name = history_combo(m_shift_names, QStringLiteral("نام شیفت"), name_column);
    body->addWidget(m_shift_name);
    m_shift_name_column = name_column;

    QFrame* operator_column = line_column(QStringLiteral("۲  مسئول شیفت"), body, nullptr);
    m_operator = history_combo(m_operators, QStringLiteral("مسئول شیفت"), operator_column);
    body->addWidget(m_operator);
    m_operator_column = operator_column;

    QFrame* cash_column = line_column(QStringLiteral("۳  فروش نقدی"), body, nullptr);
    m_cash = new QLineEdit(cash_column);
    enable_money_input(m_cash);
    m_cash_box = account_combo(QStringLiteral("صندوق نقدی"), accounts_of(account_kind::CASH), cash_column);
    body->addWidget(m_cash);
    body->addWidget(m_cash_box);

    // Here the layout goes into a member instead of body, because add_pos_entry() keeps adding
    // lines to it after the form has been built. The insurance column does the same.
    QFrame* pos_column = line_column(QStringLiteral("۴  کارتخوان"), m_pos_layout, &m_add_pos);
    m_pos_total = make_label(QString(), "salesSectionHint", pos_column);
    pos_column->layout()->addWidget(m_pos_total);

    QFrame* insurance_column = line_column(QStringLiteral("۵  بیمه"), m_insurance_layout, &m_add_insurance);
    m_insurance_total = make_label(QString(), "salesSectionHint", insurance_column);
    insurance_column->layout()->addWidget(m_insurance_total);

    for (QFrame* column : {name_column, operator_column, cash_column, pos_column, insurance_column})
        columns->addWidget(column, 1);
    layout->addLayout(columns);
    // The lambda drops the checked flag that clicked carries, so the method runs with its default
    // argument and adds a blank line.
    connect(m_add_pos, &QPushButton::clicked, this, [this] { add_pos_entry(); });
    connect(m_add_insurance, &QPushButton::clicked, this, [this] { add_insurance_entry(); });

    // Discounts and returns are stored and reported, so the form offers them beside the rest.
    auto* extra = new QHBoxLayout;
    m_discounts = new QLineEdit(box);
    m_returns = new QLineEdit(box);
    enable_money_input({m_discounts, m_returns});
    // Any active account can pay money back, so this combo is not limited to one type as the cash,
    // terminal and destination combos are.
    m_return_account = account_combo(QStringLiteral("حساب پرداختکننده برگشت وجه"), accounts_of(QString()), box);
    extra->addLayout(field(QStringLiteral("تخفیف"), m_discounts), 1);
    extra->addLayout(field(QStringLiteral("برگشت از فروش"), m_returns), 1);
    extra->addLayout(field(QStringLiteral("حساب برگشت وجه"), m_return_account), 1);
    layout->addLayout(extra);

    m_notes = new QLineEdit(box);
    m_notes->setObjectName(QStringLiteral("salesQuickDetailsInput"));
    m_notes->setPlaceholderText(QStringLiteral("جزئیات بیشتر یا توضیحات شیفت (اختیاری)"));
    layout->addWidget(m_notes);
    layout->addWidget(build_shift_list(box));
    return box;
}

// Builds the table of shifts with its heading and leaves it without rows; refresh_shift_table() is
// called for it at the end of the constructor. The seventh column is for actions and is fitted to
// its contents, while the others share the width.
QWidget* SalesDialog::build_shift_list(QWidget* parent)
{
    m_shift_list = new QWidget(parent);
    auto* layout = new QVBoxLayout(m_shift_list);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(make_label(QStringLiteral("شیفتهای ثبتشده امروز"), "salesQuickTitle", m_shift_list));
    m_shift_table = new QTableWidget(0, 7, m_shift_list);
    m_shift_table->setObjectName(QStringLiteral("salesShiftTable"));
    m_shift_table->setHorizontalHeaderLabels({QStringLiteral("شیفت"), QStringLiteral("مسئول"), QStringLiteral("نقدی"),
                                              QStringLiteral("کارتخوان"), QStringLiteral("بیمه"), QStringLiteral("جمع"),
                                              QStringLiteral("عملیات")});
    m_shift_table->setMinimumHeight(155);
    m_shift_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_shift_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_shift_table->verticalHeader()->hide();
    m_shift_table->verticalHeader()->setDefaultSectionSize(42);
    m_shift_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_shift_table->horizontalHeader()->setSectionResizeMode(6, QHeaderView::ResizeToContents);
    layout->addWidget(m_shift_table);
    return m_shift_list;
}

QWidget* SalesDialog::build_shift_bar()
{
    // Below the scrolling form, so that adding a shift and what the day holds stay in sight.
    m_shift_bar = new QWidget(this);
    m_shift_bar->setObjectName(QStringLiteral("salesShiftBar"));
    auto* row = new QHBoxLayout(m_shift_bar);
    row->setContentsMargins(0, 0, 0, 0);
    m_add_shift = make_button(QStringLiteral("ذخیره شیفت و ثبت شیفت بعدی"), "primaryButton", m_shift_bar);
    m_shift_summary = make_label(QString(), "salesSectionHint", m_shift_bar);
    m_shift_summary->setWordWrap(true);
    m_new_shift = make_button(QStringLiteral("＋ ثبت شیفت جدید"), "secondaryButton", m_shift_bar);
    row->addWidget(m_add_shift);
    row->addWidget(m_shift_summary, 1);
    row->addWidget(m_new_shift);
    connect(m_add_shift, &QPushButton::clicked, this, &SalesDialog::add_current_shift);
    connect(m_new_shift, &QPushButton::clicked, this, &SalesDialog::start_new_shift);
    return m_shift_bar;
}

// Adds one card line, blank or filled from stored values. The widgets belong to the frame and the
// frame identifies the line, so removing a line means dropping its entry and deleting its frame.
void SalesDialog::add_pos_entry(const PosLineValues& line)
{
    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("salesQuickEntry"));
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(8, 8, 8, 8);
    PosEntry entry{.frame = frame};
    // The first line gets no remove button, so the user can delete extra lines but is left with at
    // least one. After clear_lines() the next line added is again the first.
    if (!m_pos_entries.empty()) {
        entry.remove = make_button(QStringLiteral("×"), "accountDeleteButton", frame);
        layout->addWidget(entry.remove, 0, Qt::AlignLeft);
        // The handler keeps the frame pointer and not the entry, because entries are stored by
        // value in a vector and move when it grows or when another line is removed.
        connect(entry.remove, &QPushButton::clicked, this, [this, frame] { remove_pos_entry(frame); });
    }
    entry.amount = new QLineEdit(frame);
    enable_money_input(entry.amount);
    // A zero amount leaves the field empty, ready for typing.
    if (line.amount != 0) set_amount(entry.amount, line.amount);
    entry.terminal = account_combo(QStringLiteral("انتخاب دستگاه"), accounts_of(account_kind::POS), frame);
    entry.destination = account_combo(QStringLiteral("انتخاب حساب مقصد"), accounts_of(account_kind::BANK), frame);
    if (line.account_id) choose_account(entry.terminal, line.account_id);
    // A stored destination wins over the terminal's linked bank, so a sale that was saved with
    // another bank keeps it when it is opened again. Without one, the linked bank is preset. This
    // runs before the terminal's signal is connected, so loading the terminal does not overwrite
    // the destination.
    if (line.destination_account_id)
        choose_account(entry.destination, line.destination_account_id);
    else
        terminal_chosen(entry);
    // Line notes have no field of their own in the form. They are carried in the entry so that
    // saving an edited sale does not lose them.
    entry.notes = line.notes;
    layout->addWidget(entry.amount);
    layout->addWidget(entry.terminal);
    layout->addWidget(entry.destination);
    m_pos_layout->addWidget(frame);
    connect(entry.amount, &QLineEdit::textChanged, this, &SalesDialog::update_totals);
    // Finds the entry by its frame when the terminal changes. A later choice replaces the
    // destination with the new terminal's linked bank, even if the user had picked another one by
    // hand.
    connect(entry.terminal, &QComboBox::currentIndexChanged, this, [this, frame] {
        for (const PosEntry& e : m_pos_entries)
            if (e.frame == frame) terminal_chosen(e);
    });
    m_pos_entries.push_back(entry);
    // Needed although the amount field is connected: the stored amount was set before that
    // connection was made, and the entry joins the list only now.
    update_totals();
}

// Suggests the terminal's linked bank as the destination. The user can still change it, and a
// terminal without a linked bank leaves the current choice alone.
void SalesDialog::terminal_chosen(const PosEntry& entry)
{
    const std::optional<qint64> bank = linked_bank(chosen_account(entry.terminal));
    if (!bank) return;
    const int index = entry.destination->findData(QVariant::fromValue<qint64>(*bank));
    // findData() returns -1 when the bank is not offered, for example because it is inactive. In
    // that case, and for row 0, the destination stays as it was.
    if (index > 0) entry.destination->setCurrentIndex(index);
}

// The insurance counterpart of add_pos_entry(). Without a line the fields stay blank and the due
// date keeps the value date_editor() gave it.
void SalesDialog::add_insurance_entry(const std::optional<InsuranceLineValues>& line)
{
    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("salesQuickEntry"));
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(8, 8, 8, 8);
    InsuranceEntry entry{.frame = frame};
    // As with card lines, the first one cannot be removed.
    if (!m_insurance_entries.empty()) {
        entry.remove = make_button(QStringLiteral("×"), "accountDeleteButton", frame);
        layout->addWidget(entry.remove, 0, Qt::AlignLeft);
        connect(entry.remove, &QPushButton::clicked, this, [this, frame] { remove_insurance_entry(frame); });
    }
    entry.amount = new QLineEdit(frame);
    enable_money_input(entry.amount);
    entry.insurer = new QLineEdit(frame);
    entry.insurer->setPlaceholderText(QStringLiteral("نام بیمه"));
    entry.due_date = date_editor(6, frame);
    if (line) {
        // The amount is set before its signal is connected, so the call to update_totals() at the
        // end is what brings a loaded line into the total.
        if (line->amount != 0) set_amount(entry.amount, line->amount);
        entry.insurer->setText(line->insurer_name);
        set_jalali_date(entry.due_date, line->due_date);
        entry.notes = line->notes;
    }
    layout->addWidget(entry.amount);
    layout->addWidget(entry.insurer);
    layout->addWidget(entry.due_date);
    m_insurance_layout->addWidget(frame);
    connect(entry.amount, &QLineEdit::textChanged, this, &SalesDialog::update_totals);
    m_insurance_entries.push_back(entry);
    update_totals();
}

// Drops the line from the list first, so the new total no longer counts it.
void SalesDialog::remove_pos_entry(QFrame* frame)
{
    std::erase_if(m_pos_entries, [frame](const PosEntry& e) { return e.frame == frame; });
    // The click comes from a button inside this frame, so deleting it at once would destroy the
    // sender while its signal is still running. deleteLater() waits for the event loop, and hide()
    // makes the line disappear in the meantime.
    frame->deleteLater();
    frame->hide();
    update_totals();
}

// Follows the same order as remove_pos_entry(): entry out of the list, deferred deletion, hide,
// new totals.
void SalesDialog::remove_insurance_entry(QFrame* frame)
{
    std::erase_if(m_insurance_entries, [frame](const InsuranceEntry& e) { return e.frame == frame; });
    frame->deleteLater();
    frame->hide();
    update_totals();
}

// Removes all lines of both kinds, including the first ones. The frames are deleted at once, so
// this must not be called from a signal of a widget inside a line. The totals are not updated
// here; a caller that adds no new line has to call update_totals() itself.
void SalesDialog::clear_lines()
{
    for (const PosEntry& e : m_pos_entries) delete e.frame;
    for (const InsuranceEntry& e : m_insurance_entries) delete e.frame;
    m_pos_entries.clear();
    m_insurance_entries.clear();
}

// Shows the running sums under the card and insurance columns. The temporary lines carry just an
// amount, and the sums come from the same functions values() uses, so the labels and the stored
// totals are worked out alike.
void SalesDialog::update_totals()
{
    std::vector<PosLineValues> pos;
    for (const PosEntry& e : m_pos_entries) pos.push_back({.amount = entered_amount(e.amount)});
    std::vector<InsuranceLineValues> insurance;
    for (const InsuranceEntry& e : m_insurance_entries) insurance.push_back({.amount = entered_amount(e.amount)});
    m_pos_total->setText(QStringLiteral("جمع کارتخوانها: ") + money(pos_lines_total(pos)) + QStringLiteral(" ریال"));
    m_insurance_total->setText(QStringLiteral("جمع بیمهها: ") + money(insurance_lines_total(insurance)) +
                               QStringLiteral(" ریال"));
}

// Fills the form from a stored sale. Lines are appended to what is there, so both line lists must
// be empty on entry, as they are when the constructor calls it.
void SalesDialog::load_sale(const DailySale& sale)
{
    // Sets the hidden editor; its signal passes the date on to the visible one.
    set_jalali_date(m_date, sale.sale_date);
    set_amount(m_cash, sale.cash_sales);
    set_amount(m_discounts, sale.discounts);
    set_amount(m_returns, sale.returns_amount);
    // Opening and closing cash, like the start and end times below, have no field in this form.
    // They wait in members and values() writes them back, so an edit does not wipe them.
    m_opening_cash = sale.opening_cash;
    m_closing_cash = sale.closing_cash;
    choose_account(m_cash_box, sale.cash_account_id);
    choose_account(m_return_account, sale.return_account_id);
    m_shift_mode = sale.is_shift;
    m_shift_name->setEditText(sale.shift_name);
    m_operator->setEditText(sale.operator_name);
    m_start_time = sale.start_time;
    m_end_time = sale.end_time;
    m_notes->setText(sale.notes);

    const std::vector<DailySalePosLine> lines = m_service->list_pos_lines(sale.id);
    for (const DailySalePosLine& l : lines)
        add_pos_entry({.account_id = l.account_id, .destination_account_id = l.destination_account_id,
                       .amount = l.amount, .notes = l.notes});
    // A sale can have a card total but no lines. It is shown as one line with the whole total, so
    // 500 without lines becomes one line of 500 with a note asking the user to set the account. No
    // destination is given, so add_pos_entry() presets the terminal's linked bank if there is one.
    if (lines.empty() && sale.pos_sales != 0)
        add_pos_entry({.account_id = sale.pos_account_id, .amount = sale.pos_sales, .notes = OLD_POS_NOTE});

    const std::vector<InsuranceReceivable> owed = m_service->list_insurance_lines(sale.id);
    for (const InsuranceReceivable& r : owed)
        add_insurance_entry(InsuranceLineValues{r.insurer_name, r.amount, r.due_date, r.notes});
    // The same fallback for insurance: the single name, amount and due date held by the sale
    // become one line, with a note asking the user to check the due date.
    if (owed.empty() && sale.insurance_sales != 0)
        add_insurance_entry(InsuranceLineValues{sale.insurance_name, sale.insurance_sales, sale.insurance_due_date,
                                                OLD_INSURANCE_NOTE});
}

// Reads the card lines for storing. A line with neither an amount nor a terminal counts as blank
// and is left out. One with an amount but no terminal is kept, and values() then reports it.
std::vector<PosLineValues> SalesDialog::pos_values() const
{
    std::vector<PosLineValues> out;
    for (const PosEntry& e : m_pos_entries) {
        const qint64 amount = entered_amount(e.amount);
        const std::optional<qint64> terminal = chosen_account(e.terminal);
        if (amount == 0 && !terminal) continue;
        out.push_back({.account_id = terminal, .destination_account_id = chosen_account(e.destination),
                       .amount = amount, .notes = e.notes.trimmed()});
    }
    return out;
}

// Reads the insurance lines for storing. A line is blank when it has no amount and no name; its
// due date does not matter, since that field holds a date in any case.
std::vector<InsuranceLineValues> SalesDialog::insurance_values() const
{
    std::vector<InsuranceLineValues> out;
    for (const InsuranceEntry& e : m_insurance_entries) {
        const qint64 amount = entered_amount(e.amount);
        QString name = e.insurer->text().trimmed();
        if (amount == 0 && name.isEmpty()) continue;
        // An amount without an insurer is accepted and gets a general name, so this is not treated
        // as an input error.
        if (name.isEmpty()) name = QStringLiteral("بیمه");
        out.push_back({.insurer_name = name, .amount = amount, .due_date = jalali_text(e.due_date),
                       .notes = e.notes.trimmed()});
    }
    return out;
}

// Gathers the whole form and then checks it, throwing a FormError at the first failure. The order
// is dates, cash box, terminals, destinations, return account, shift name. Callers that want a
// warning instead of an exception go through checked_values().
DailySaleValues SalesDialog::values() const
{
    DailySaleValues v;
    v.sale_date = jalali_text(m_date);
    v.is_shift = m_shift_mode;
    v.shift_name = m_shift_name->currentText().trimmed();
    v.operator_name = m_operator->currentText().trimmed();
    v.start_time = m_start_time.trimmed();
    v.end_time = m_end_time.trimmed();
    v.opening_cash = m_opening_cash;
    v.closing_cash = m_closing_cash;
    v.discounts = entered_amount(m_discounts);
    v.returns_amount = entered_amount(m_returns);
    v.cash_sales = entered_amount(m_cash);
    v.cash_account_id = chosen_account(m_cash_box);
    v.pos_lines = pos_values();
    // The totals are worked out from the collected lines and not read from the labels, so the
    // stored total matches the stored lines.
    v.pos_sales = pos_lines_total(v.pos_lines);
    v.insurance_lines = insurance_values();
    v.insurance_sales = insurance_lines_total(v.insurance_lines);
    v.return_account_id = chosen_account(m_return_account);
    v.notes = m_notes->text().trimmed();

    // The visible date editor is checked, not the hidden m_date, because a failed check gives the
    // focus to the field it names.
    QList<QDateEdit*> dates{m_quick_date};
    // Due dates of all insurance lines are checked, including lines that insurance_values() leaves
    // out as blank.
    for (const InsuranceEntry& e : m_insurance_entries) dates << e.due_date;
    if (QDateEdit* invalid = focus_invalid_date(dates)) throw FormError(INVALID_DATE_MESSAGE, invalid);
    // An account is required once there is money to book. With zero cash the box may stay
    // unchosen, and the same holds for the return account below.
    if (v.cash_sales != 0 && !v.cash_account_id) throw FormError(CASH_BOX_MESSAGE, m_cash_box);
    for (const PosEntry& e : m_pos_entries)
        if (entered_amount(e.amount) != 0 && !chosen_account(e.terminal)) throw FormError(TERMINAL_MESSAGE, e.terminal);
    for (const PosEntry& e : m_pos_entries)
        if (entered_amount(e.amount) != 0 && !chosen_account(e.destination))
            throw FormError(DESTINATION_MESSAGE, e.destination);
    if (v.returns_amount != 0 && !v.return_account_id) throw FormError(RETURN_ACCOUNT_MESSAGE, m_return_account);
    // A whole-day sale needs no shift name; whatever the name field holds is still passed along.
    if (v.is_shift && v.shift_name.isEmpty()) throw FormError(SHIFT_NAME_MESSAGE, m_shift_name);
    return v;
}

// Wraps values() for callers that show messages. On success it fills out and returns true. If a
// check fails, values() has thrown before the assignment, so out keeps its earlier content, the
// user is warned under the given title and false is returned.
bool SalesDialog::checked_values(const QString& title, DailySaleValues& out)
{
    try {
        out = values();
        return true;
    } catch (const FormError& e) {
        ui_seams().warning(this, title, e.message());
        // Done after the warning has closed, so the user lands in the field that has to be
        // corrected.
        e.field->setFocus();
        return false;
    }
}
