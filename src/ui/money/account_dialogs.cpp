/*
 * Implements two money forms, one that defines or edits an account and one that moves money
 * between accounts. Each constructor builds the widgets, fills them from an existing record if
 * given, and wires the save button to accept(). There the input is checked, values() turns it into
 * a record, and the Save callback receives it; the form closes only if the callback returns true
 * or none is set. In the account form the chosen kind decides which fields are enabled and which
 * are cleared. The transfer form keeps the accounts it offers, so it can show the source's balance
 * and insist on two of them.
 */
#include "ui/money/account_dialogs.h"

#include "app/core/clock.h"
#include "app/domain/stored_words.h"
#include "app/core/formatting.h"
#include "app/core/local_dates.h"
#include "ui/widgets/dialog_parts.h"
#include "ui/widgets/form_widgets.h"
#include "ui/widgets/list_tools.h"
#include "ui/money/money_view.h"
#include "ui/widgets/date_validity.h"
#include "ui/widgets/money_inputs.h"
#include "ui/widgets/ui_seams.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <stdexcept>

// The kind combo and account_kind_label() share these texts, so the form and other views use the
// same words.
const QString ACCOUNT_KIND_CASH_LABEL = QStringLiteral("صندوق نقدی");
const QString ACCOUNT_KIND_BANK_LABEL = QStringLiteral("حساب بانکی");
const QString ACCOUNT_KIND_POS_LABEL = QStringLiteral("کارتخوان");

// An unknown kind is returned unchanged, so it still shows as something readable instead of an
// empty cell.
QString account_kind_label(const QString& kind)
{
    if (kind == account_kind::CASH) return ACCOUNT_KIND_CASH_LABEL;
    if (kind == account_kind::BANK) return ACCOUNT_KIND_BANK_LABEL;
    if (kind == account_kind::POS) return ACCOUNT_KIND_POS_LABEL;
    return kind;
}

namespace {

// The returned row has no parent yet; the caller must add it to a layout, while the buttons
// already belong to the dialog.
QHBoxLayout* dialog_buttons(QDialog* dialog, const QString& save_text)
{
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    QPushButton* cancel = make_button(QStringLiteral("انصراف"), "secondaryButton", dialog);
    QPushButton* save = make_button(save_text, "primaryButton", dialog);
    save->setDefault(true);
    row->addWidget(cancel);
    row->addWidget(save);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    // accept() is virtual, so this connection runs the override of the concrete dialog with its
    // checks.
    QObject::connect(save, &QPushButton::clicked, dialog, &QDialog::accept);
    return row;
}

QString grouped(qint64 amount) { return money(amount); }

}  // namespace

AccountDialog::AccountDialog(std::optional<Account> account, const std::vector<Account>& suggestions, Save save,
                             QWidget* parent)
    : QDialog(parent), m_save(std::move(save))
{
    const bool editing = account.has_value();
    setWindowTitle(editing ? QStringLiteral("ویرایش حساب") : QStringLiteral("تعریف حساب جدید"));
    setLayoutDirection(Qt::RightToLeft);
    setMinimumWidth(680);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(13);
    layout->addWidget(make_label(editing ? QStringLiteral("ویرایش حساب مالی") : QStringLiteral("تعریف حساب یا صندوق"),
                                 "dialogTitle", this));
    layout->addWidget(make_label(QStringLiteral("حساب و صندوق دارای موجودی هستند؛ کارتخوان به یک حساب بانکی متصل میشود."),
                                 "dialogHint", this, true));

    m_name = make_text_field(QStringLiteral("مثلاً صندوق اصلی داروخانه"), this);
    m_kind = new ModernComboBox(this);
    m_kind->addItem(ACCOUNT_KIND_CASH_LABEL, QString(account_kind::CASH));
    m_kind->addItem(ACCOUNT_KIND_BANK_LABEL, QString(account_kind::BANK));
    m_kind->addItem(ACCOUNT_KIND_POS_LABEL, QString(account_kind::POS));
    m_bank_name = make_text_field(QStringLiteral("نام بانک"), this);
    m_account_number = make_text_field(QStringLiteral("شماره حساب یا شبا"), this);
    m_card_number = make_text_field(QStringLiteral("شماره کارت"), this);
    m_opening = make_text_field(QStringLiteral("۰ ریال"), this);
    enable_money_input(m_opening);
    m_terminal = make_text_field(QStringLiteral("شماره پایانه کارتخوان"), this);
    m_linked = new ModernComboBox(this);
    // The prompt carries no id and must stay at index 0: kind_changed() returns to that index, and
    // accept() treats it as no bank account chosen.
    m_linked->addItem(QStringLiteral("انتخاب حساب بانکی مقصد"));
    QStringList names;
    QStringList banks;
    // One pass over the suggestions feeds three lists: account names and bank names for
    // completion, and the accounts a card terminal can be linked to.
    for (const Account& a : suggestions) {
        names << a.name;
        // Bank names are compared after trimming, so " A" and "A" give a single suggestion, and
        // blank ones are left out.
        if (!a.bank_name.trimmed().isEmpty() && !banks.contains(a.bank_name.trimmed())) banks << a.bank_name.trimmed();
        // Just active bank accounts can be a terminal's target.
        if (a.is_active && a.account_type == account_kind::BANK)
            m_linked->addItem(a.name, QVariant::fromValue<qint64>(a.id));
    }
    enable_name_autocomplete(m_name, names);
    enable_name_autocomplete(m_bank_name, banks);
    m_description = new QPlainTextEdit(this);
    m_description->setPlaceholderText(QStringLiteral("توضیحات اختیاری"));
    m_description->setFixedHeight(72);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(10);
    grid->addLayout(field(QStringLiteral("نام حساب"), m_name), 0, 0);
    grid->addLayout(field(QStringLiteral("نوع حساب"), m_kind), 0, 1);
    grid->addLayout(field(QStringLiteral("نام بانک"), m_bank_name), 1, 0);
    grid->addLayout(field(QStringLiteral("شماره حساب / شبا"), m_account_number), 1, 1);
    grid->addLayout(field(QStringLiteral("شماره کارت"), m_card_number), 2, 0);
    grid->addLayout(field(QStringLiteral("موجودی اولیه (ریال)"), m_opening), 2, 1);
    grid->addLayout(field(QStringLiteral("شماره پایانه"), m_terminal), 3, 0);
    grid->addLayout(field(QStringLiteral("حساب بانکی متصل"), m_linked), 3, 1);
    grid->addLayout(field(QStringLiteral("توضیحات"), m_description), 4, 0, 1, 2);
    layout->addLayout(grid);
    m_active = new QCheckBox(QStringLiteral("حساب فعال باشد"), this);
    m_active->setChecked(true);
    layout->addWidget(m_active);
    layout->addLayout(dialog_buttons(this, QStringLiteral("ذخیره حساب")));

    if (account) {
        m_name->setText(account->name);
        const int kind = m_kind->findData(account->account_type);
        // A stored kind that is not among the items falls back to the first one, cash.
        m_kind->setCurrentIndex(kind >= 0 ? kind : 0);
        m_bank_name->setText(account->bank_name);
        m_account_number->setText(account->account_number);
        m_card_number->setText(account->card_number);
        m_terminal->setText(account->terminal_number);
        select_by_id(m_linked, account->linked_bank_account_id);
        m_opening->setText(grouped(account->opening_balance));
        m_description->setPlainText(account->description);
        m_active->setChecked(account->is_active);
    }
    // Connected after the fields are loaded. Earlier, setting the stored kind would already run
    // kind_changed() in the middle of loading.
    connect(m_kind, &QComboBox::currentIndexChanged, this, &AccountDialog::kind_changed);
    // The direct kind_changed() call below is needed to enable the right fields, but it also
    // clears fields, so the terminal's values are remembered first.
    const QString stored_terminal = m_terminal->text();
    const int stored_link = m_linked->currentIndex();
    kind_changed();
    // Opening the form keeps a terminal's stored values; only a change of kind clears them.
    if (account && account->account_type == account_kind::POS) {
        m_terminal->setText(stored_terminal);
        m_linked->setCurrentIndex(stored_link);
        // For a POS account kind_changed() has just written zero here. Without this line a stored
        // opening balance of 500,000 would be replaced by 0 on the next save, since values() reads
        // disabled fields too.
        m_opening->setText(grouped(account->opening_balance));
    }
}

// Enables the fields that belong to the kind and empties the others, because values() reads each
// field whether enabled or not. Cash keeps the opening balance; a bank account adds bank name,
// account number and card number; POS has bank name, terminal and linked account. Cleared text is
// not remembered: going from bank to POS and back leaves the account and card numbers empty and
// the opening balance at zero, while the bank name survives.
void AccountDialog::kind_changed()
{
    const QString kind = m_kind->currentData().toString();
    const bool bank = kind == account_kind::BANK;
    const bool pos = kind == account_kind::POS;
    m_bank_name->setEnabled(bank || pos);
    m_account_number->setEnabled(bank);
    m_card_number->setEnabled(bank);
    m_terminal->setEnabled(pos);
    m_linked->setEnabled(pos);
    m_opening->setEnabled(!pos);
    if (kind == account_kind::CASH) {
        m_bank_name->clear();
        m_account_number->clear();
        m_card_number->clear();
    }
    // Covers cash and bank alike, so neither can be saved with a terminal number or a link left
    // over from POS.
    if (!pos) {
        m_terminal->clear();
        m_linked->setCurrentIndex(0);
    } else {
        m_account_number->clear();
        m_card_number->clear();
        // The field is disabled for POS, so the user could not remove a balance typed under
        // another kind.
        m_opening->setText(QStringLiteral("۰"));
    }
}

// Reads the form without judging it, apart from the opening balance: parse_number() throws
// std::invalid_argument on text that is no number, and accept() turns that into a warning. Texts
// are trimmed, and the linked account stays empty when none is chosen.
AccountValues AccountDialog::values() const
{
    return AccountValues{
        .name = m_name->text().trimmed(),
        .account_type = m_kind->currentData().toString(),
        .bank_name = m_bank_name->text().trimmed(),
        .account_number = m_account_number->text().trimmed(),
        .card_number = m_card_number->text().trimmed(),
        .terminal_number = m_terminal->text().trimmed(),
        .linked_bank_account_id = selected_id(m_linked),
        .opening_balance = parse_number(m_opening->text()),
        .description = m_description->toPlainText().trimmed(),
        .is_active = m_active->isChecked(),
    };
}

// Each failed check warns, puts the focus on the field concerned and returns, so the form stays
// open and one problem is shown at a time.
void AccountDialog::accept()
{
    if (m_name->text().trimmed().isEmpty()) {
        warn(this, QStringLiteral("اطلاعات ناقص"), QStringLiteral("نام حساب را وارد کنید."));
        m_name->setFocus();
        return;
    }
    // Only POS needs a link; for the other kinds kind_changed() has already set the combo back to
    // its prompt.
    if (m_kind->currentData().toString() == account_kind::POS && !selected_id(m_linked)) {
        warn(this, QStringLiteral("حساب بانکی کارتخوان"), QStringLiteral("برای کارتخوان یک حساب بانکی مقصد انتخاب کنید."));
        m_linked->setFocus();
        return;
    }
    // Declared outside the try block so that the record is still there for the save callback.
    AccountValues v;
    try {
        v = values();
    } catch (const std::invalid_argument&) {
        warn(this, QStringLiteral("مبلغ نامعتبر"), QStringLiteral("موجودی اولیه را فقط بهصورت عدد وارد کنید."));
        m_opening->setFocus();
        return;
    }
    // The callback runs while the form is open, so a refused save loses no input.
    if (m_save && !m_save(v)) return;
    QDialog::accept();
}

AccountTransferDialog::AccountTransferDialog(const std::vector<Account>& accounts,
                                             std::optional<AccountTransfer> transfer, Save save, QWidget* parent)
    : QDialog(parent), m_save(std::move(save))
{
    const bool editing = transfer.has_value();
    setWindowTitle(editing ? QStringLiteral("ویرایش انتقال وجه") : QStringLiteral("انتقال وجه"));
    setLayoutDirection(Qt::RightToLeft);
    setMinimumWidth(720);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(13);
    layout->addWidget(make_label(editing ? QStringLiteral("ویرایش انتقال داخلی")
                                         : QStringLiteral("انتقال وجه بین حسابها و صندوقها"),
                                 "dialogTitle", this));
    layout->addWidget(make_label(
        QStringLiteral("این عملیات درآمد یا هزینه نیست؛ مبدأ کاهش و مقصد به همان مبلغ افزایش پیدا میکند."),
        "dialogHint", this, true));

    m_source = new ModernComboBox(this);
    m_destination = new ModernComboBox(this);
    for (const Account& a : accounts) {
        // Only active cash and bank accounts can take part. Both combos get the same entries in
        // the same order, and m_offered keeps the accounts behind them for the balance hint and
        // the count in accept().
        if (!a.is_active || (a.account_type != account_kind::CASH && a.account_type != account_kind::BANK))
            continue;
        m_offered.push_back(a);
        const QString text = a.name + QStringLiteral(" — ") + money(a.balance);
        m_source->addItem(text, QVariant::fromValue<qint64>(a.id));
        m_destination->addItem(text, QVariant::fromValue<qint64>(a.id));
    }
    // The source starts at index 0, so starting the destination at 1 gives two different accounts.
    // With a single account both stay on it, and accept() refuses.
    if (m_destination->count() >= 2) m_destination->setCurrentIndex(1);
    m_amount = make_text_field(QStringLiteral("مبلغی که به حساب مقصد میرسد"), this);
    m_fee = make_text_field(QStringLiteral("کارمزد بانکی؛ اختیاری"), this);
    enable_money_input({m_amount, m_fee});
    // The fee starts as a number, so leaving the field alone means no fee.
    m_fee->setText(QStringLiteral("۰"));
    m_date = date_field(local_today(), this);
    m_tracking = make_text_field(QStringLiteral("شماره پیگیری یا شماره فیش"), this);
    m_notes = make_text_field(QStringLiteral("توضیحات اختیاری"), this);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(10);
    grid->addLayout(field(QStringLiteral("حساب یا صندوق مبدأ"), m_source), 0, 0);
    grid->addLayout(field(QStringLiteral("حساب یا صندوق مقصد"), m_destination), 0, 1);
    grid->addLayout(field(QStringLiteral("مبلغ انتقال (ریال)"), m_amount), 1, 0);
    grid->addLayout(field(QStringLiteral("کارمزد (ریال)"), m_fee), 1, 1);
    grid->addLayout(field(QStringLiteral("تاریخ انتقال"), m_date), 2, 0);
    grid->addLayout(field(QStringLiteral("شماره پیگیری / فیش"), m_tracking), 2, 1);
    grid->addLayout(field(QStringLiteral("توضیحات"), m_notes), 3, 0, 1, 2);
    layout->addLayout(grid);
    m_source_hint = make_label(QString(), "dialogHint", this, true);
    layout->addWidget(m_source_hint);

    auto* receipt_row = new QHBoxLayout;
    QPushButton* pick = make_button(QStringLiteral("▣  انتخاب تصویر رسید"), "secondaryButton", this);
    QPushButton* drop = make_button(QStringLiteral("حذف رسید"), "secondaryButton", this);
    m_receipt_label = make_label(QString(), "attachmentLabel", this);
    receipt_row->addWidget(pick);
    receipt_row->addWidget(drop);
    receipt_row->addWidget(m_receipt_label, 1);
    layout->addLayout(receipt_row);
    layout->addLayout(dialog_buttons(this, QStringLiteral("ذخیره انتقال")));
    connect(pick, &QPushButton::clicked, this, &AccountTransferDialog::choose_receipt);
    connect(drop, &QPushButton::clicked, this, &AccountTransferDialog::forget_receipt);
    connect(m_source, &QComboBox::currentIndexChanged, this, &AccountTransferDialog::source_changed);

    if (transfer) {
        // Both selections are looked up by id, so they have to follow the loop that fills the
        // combos.
        select_by_id(m_source, transfer->source_account_id);
        select_by_id(m_destination, transfer->destination_account_id);
        m_amount->setText(money(transfer->amount));
        m_fee->setText(money(transfer->fee_amount));
        m_tracking->setText(transfer->tracking_number);
        m_notes->setText(transfer->notes);
        set_date_text(m_date, transfer->transfer_date);
        // The stored path is kept as it is, so saving without touching the receipt returns the
        // same path.
        m_receipt = transfer->attachment_path;
    }
    // The combo was filled before its signal was connected, so a new transfer would show no
    // balance without this call.
    source_changed();
    show_receipt();
}

// Looks up the chosen source in m_offered, so the balance shown is the one handed to the
// constructor, not a fresh reading. If nothing is chosen, the loop finds no match and the hint
// asks for a source.
void AccountTransferDialog::source_changed()
{
    const std::optional<qint64> id = selected_id(m_source);
    for (const Account& a : m_offered) {
        if (id && a.id == *id) {
            m_source_hint->setText(QStringLiteral("موجودی قابل انتقال از مبدأ: ") + money(a.balance));
            return;
        }
    }
    m_source_hint->setText(QStringLiteral("حساب مبدأ را انتخاب کنید."));
}

void AccountTransferDialog::show_receipt()
{
    // Only the file name is shown: "/scans/slip.pdf" appears as "slip.pdf", while m_receipt keeps
    // the full path.
    m_receipt_label->setText(m_receipt.isEmpty() ? QStringLiteral("بدون رسید پیوست")
                                                 : QStringLiteral("رسید: ") + QFileInfo(m_receipt).fileName());
}

void AccountTransferDialog::choose_receipt()
{
    const QString path = ui_seams().open_file(this, QStringLiteral("انتخاب رسید انتقال"), QString(),
                                              QStringLiteral("تصاویر و اسناد (*.png *.jpg *.jpeg *.webp *.pdf)"));
    // An empty path means no file was picked; the receipt chosen earlier stays.
    if (path.isEmpty()) return;
    m_receipt = path;
    show_receipt();
}

// Clears just the path held by the form; the file itself is not touched here, and cancelling the
// form afterwards passes nothing on.
void AccountTransferDialog::forget_receipt()
{
    m_receipt.clear();
    show_receipt();
}

AccountTransferValues AccountTransferDialog::values() const
{
    // A side without a selection becomes id 0. Both amounts go through parse_number(), which
    // throws on text that is no number, so accept() calls this inside a try block.
    return AccountTransferValues{
        .source_account_id = selected_id(m_source).value_or(0),
        .destination_account_id = selected_id(m_destination).value_or(0),
        .amount = parse_number(m_amount->text()),
        .fee_amount = parse_number(m_fee->text()),
        .transfer_date = local_date_text(m_date->date()),
        .tracking_number = m_tracking->text().trimmed(),
        .notes = m_notes->text().trimmed(),
        .attachment_path = m_receipt,
    };
}

void AccountTransferDialog::accept()
{
    // Tested first because no choice in the form could make a valid transfer with fewer than two
    // accounts.
    if (m_offered.size() < 2) {
        warn(this, QStringLiteral("حسابها"), QStringLiteral("برای انتقال وجه حداقل دو حساب فعال لازم است."));
        return;
    }
    AccountTransferValues v;
    try {
        v = values();
    } catch (const std::exception&) {
        warn(this, QStringLiteral("مبلغ نامعتبر"), QStringLiteral("مبلغ انتقال و کارمزد را فقط بهصورت عدد وارد کنید."));
        m_amount->setFocus();
        return;
    }
    // The combos offer the same accounts, so the same one can be picked on both sides; such a
    // transfer would move nothing.
    if (v.source_account_id == v.destination_account_id) {
        warn(this, QStringLiteral("حساب تکراری"), QStringLiteral("حساب مبدأ و مقصد باید متفاوت باشند."));
        m_destination->setFocus();
        return;
    }
    // The amount must be at least 1, while a fee of 0 is accepted: 1 with fee 0 passes and 0 with
    // fee 0 is refused.
    if (v.amount <= 0 || v.fee_amount < 0) {
        warn(this, QStringLiteral("مبلغ نامعتبر"), QStringLiteral("مبلغ انتقال باید بیشتر از صفر باشد."));
        m_amount->setFocus();
        return;
    }
    // The helper shows its own warning and returns false for a bad date, so there is no message
    // here.
    if (!warn_unless_valid_dates(this, {m_date})) return;
    if (m_save && !m_save(v)) return;
    QDialog::accept();
}
