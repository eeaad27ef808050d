/*
 * Collects one payment on an invoice, either new or edited, and hands it out as values for the
 * caller to store. The constructor settles the mode first, because the titles and the single
 * payment method follow from it, then offers the sum still open and lets fill() overwrite the
 * defaults for an existing payment. The amount field holds the settled share including discount
 * throughout: fill() adds the two together and values() marks the sum as a settlement total.
 * accept() checks the input that values() later parses again.
 */
#include "ui/purchases/payment_dialog.h"

#include "app/application/services/account_service.h"
#include "app/core/errors.h"
#include "app/core/formatting.h"
#include "app/core/local_dates.h"
#include "app/domain/records/account_records.h"
#include "app/domain/stored_words.h"
#include "ui/widgets/date_inputs.h"
#include "ui/widgets/date_validity.h"
#include "ui/widgets/dialog_parts.h"
#include "ui/widgets/form_widgets.h"
#include "ui/widgets/money_inputs.h"
#include "ui/widgets/ui_seams.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <cmath>
#include <stdexcept>

std::optional<double> parse_discount_percent(const QString& text)
{
    QString s = to_english_digits(text).trimmed();
    s.replace(QChar(0x066B), QLatin1Char('.'));
    if (s.isEmpty()) return 0.0;
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)$"));
    if (!number.match(s).hasMatch()) return std::nullopt;
    const double value = s.toDouble();
    // A very long run of digits matches the pattern but overflows to infinity.
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

PaymentDialog::PaymentDialog(std::shared_ptr<AccountService> accounts, const PurchaseInvoice& invoice,
                             const std::optional<InvoicePayment>& payment, const QString& mode, QWidget* parent)
    : QDialog(parent), m_invoice(invoice)
{
    // An instalment is stored as OTHER; every other payment is edited as cash.
    m_mode = payment ? QString(payment->payment_method == invoice_payment_method::OTHER ? settlement_mode::INSTALLMENT
                                                                                        : settlement_mode::CASH)
                     : mode;
    // Any mode other than INSTALLMENT gets the cash wording and method.
    const bool installment = m_mode == settlement_mode::INSTALLMENT;
    const QString name = installment ? QStringLiteral("پرداخت مرحلهای") : QStringLiteral("پرداخت نقدی");
    setWindowTitle(payment ? QStringLiteral("ویرایش پرداخت") : QStringLiteral("ثبت پرداخت"));
    setLayoutDirection(Qt::RightToLeft);
    setMinimumWidth(620);

    qint64 offered = invoice.available_payment_amount;
    // An edited payment already takes up its own share of the invoice, so that share is offered
    // again. With 700 still available and a payment of 200 plus 100 discount, the form offers
    // 1000.
    if (payment) offered += payment->amount + payment->discount_amount;

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 22, 24, 20);
    layout->setSpacing(12);
    layout->addWidget(make_label((payment ? QStringLiteral("ویرایش ") : QStringLiteral("ثبت ")) + name, "dialogTitle", this));
    layout->addWidget(make_label(QStringLiteral("فاکتور %1 — مانده قابل تسویه: %2 ریال")
                                     .arg(invoice.invoice_number, money(offered)),
                                 "dialogHint", this, true));

    m_account = new ModernComboBox(this);
    for (const Account& account : accounts->list()) {
        // Only active bank and cash accounts can be chosen; if there are none the box stays empty
        // and accept() refuses.
        if (!account.is_active) continue;
        if (account.account_type != account_kind::BANK && account.account_type != account_kind::CASH) continue;
        m_account->addItem(QStringLiteral("%1 — %2 ریال").arg(account.name, money(account.balance)), account.id);
    }
    m_method = new ModernComboBox(this);
    // The box gets exactly one entry, so the mode fixes the method, and values() reads the stored
    // word from the item's data rather than its label.
    if (installment)
        m_method->addItem(QStringLiteral("پرداخت مرحلهای"), QString(invoice_payment_method::OTHER));
    else
        m_method->addItem(QStringLiteral("پرداخت نقدی (نقد، کارتبهکارت یا انتقال)"),
                          QString(invoice_payment_method::CASH));
    m_amount = new QLineEdit(this);
    enable_money_input(m_amount);
    // A new payment starts at the full open sum; fill() replaces it when editing.
    m_amount->setText(money(offered));
    m_percent = new QLineEdit(QStringLiteral("۰"), this);
    m_percent->setPlaceholderText(QStringLiteral("درصد تخفیف نقدی"));
    m_date = configure_date_input(new QDateEdit(this));
    m_date->setDate(key_to_date(today_local_key()));
    m_notes = new QLineEdit(this);
    m_notes->setPlaceholderText(QStringLiteral("مثلاً کارتبهکارت؛ شماره پیگیری و اطلاعات واریز"));

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(10);
    grid->addLayout(labeled(QStringLiteral("پرداخت از حساب"), m_account), 0, 0);
    grid->addLayout(labeled(QStringLiteral("روش پرداخت"), m_method), 0, 1);
    grid->addLayout(labeled(QStringLiteral("مبلغ مورد تسویه (ریال)"), m_amount), 1, 0);
    grid->addLayout(labeled(QStringLiteral("درصد تخفیف"), m_percent), 1, 1);
    grid->addLayout(labeled(QStringLiteral("تاریخ پرداخت"), m_date), 2, 0);
    grid->addLayout(labeled(QStringLiteral("توضیحات و اطلاعات واریز"), m_notes), 2, 1);
    layout->addLayout(grid);
    layout->addStretch(1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton* cancel = make_button(QStringLiteral("انصراف"), "secondaryButton", this);
    m_save = make_button(QStringLiteral("ذخیره پرداخت"), "primaryButton", this);
    m_save->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(m_save);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, &PaymentDialog::accept);

    // Comes last because it overwrites defaults in widgets created above.
    if (payment) fill(*payment);
}

void PaymentDialog::fill(const InvoicePayment& payment)
{
    if (payment.account_id) {
        const int index = m_account->findData(*payment.account_id);
        if (index >= 0) m_account->setCurrentIndex(index);
    }
    // Shows the settled share, not the money paid: 950 paid with 50 discount appears as 1000.
    // Showing 950 would shrink the payment on each save, since values() sends this field as the
    // settlement total.
    m_amount->setText(money(payment.amount + payment.discount_amount));
    m_percent->setText(fa(payment.discount_percent));
    m_notes->setText(payment.notes);
    try {
        const LocalDateKey key = local_date_key(payment.payment_date);
        // A year of 1900 or later is not taken over and the field keeps today.
        if (key.year < 1900) m_date->setDate(key_to_date(key));
    } catch (const UserError&) {
        // An unreadable stored date leaves today.
    }
}

// parse_number() throws on unreadable text, while an unreadable percent would silently become 0,
// so accept() has to pass first.
InvoicePaymentValues PaymentDialog::values() const
{
    return {.invoice_id = m_invoice.id,
            .account_id = m_account->currentData().toLongLong(),
            .payment_method = m_method->currentData().toString(),
            .amount = parse_number(m_amount->text()),
            .discount_percent = parse_discount_percent(m_percent->text()).value_or(0.0),
            .payment_date = local_date_text(m_date->date()),
            .notes = m_notes->text().trimmed(),
            .amount_is_settlement_total = true};
}

void PaymentDialog::accept()
{
    // With no account in the box, currentData() would be empty and values() would send account id
    // 0.
    if (m_account->count() == 0) {
        ui_seams().warning(this, QStringLiteral("حساب پرداخت"), QStringLiteral("ابتدا یک حساب یا صندوق فعال تعریف کنید."));
        return;
    }
    qint64 amount = 0;
    bool amount_read = true;
    try {
        amount = parse_number(m_amount->text());
    } catch (const std::invalid_argument&) {
        amount_read = false;
    }
    // Parsed even when the amount failed, as the focus depends on it: an unreadable percent gets
    // the focus, otherwise the amount does.
    const std::optional<double> percent = parse_discount_percent(m_percent->text());
    if (!amount_read || !percent) {
        ui_seams().warning(this, QStringLiteral("عدد نامعتبر"), QStringLiteral("مبلغ و درصد تخفیف را بهصورت عدد وارد کنید."));
        (percent ? m_amount : m_percent)->setFocus();
        return;
    }
    // Both ends of the percent range are allowed, 0 and 100. If amount and percent are both out of
    // range, the amount gets the focus.
    if (amount <= 0 || *percent < 0 || *percent > 100) {
        ui_seams().warning(this, QStringLiteral("مقدار نامعتبر"),
                           QStringLiteral("مبلغ باید بیشتر از صفر و تخفیف بین صفر تا صد باشد."));
        (amount <= 0 ? m_amount : m_percent)->setFocus();
        return;
    }
    if (!warn_unless_valid_dates(this, {m_date})) return;
    QDialog::accept();
}
