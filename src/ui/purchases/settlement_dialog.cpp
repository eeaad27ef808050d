/*
 * Shows one purchase invoice with its amounts, payments and cheques, and lets the user add, change
 * or delete payments. The constructor builds the widgets and then calls refresh(), which reads the
 * invoice and fills the cards, guide text, buttons and both history tables. Actions that change
 * data follow one pattern: run a form or ask a question, make the service call inside
 * run_guarded(), and refresh() on success. Changes are stored at once, so closing the dialog
 * neither saves nor cancels them. If the invoice is gone, refresh() rejects the dialog.
 */
#include "ui/purchases/settlement_dialog.h"

#include "app/application/app_container.h"
#include "app/application/services/check_service.h"
#include "app/application/services/invoice_service.h"
#include "app/core/formatting.h"
#include "app/domain/purchase_labels.h"
#include "app/domain/records/check_records.h"
#include "app/domain/stored_words.h"
#include "ui/checks/check_screens.h"
#include "ui/widgets/dialog_parts.h"
#include "ui/purchases/payment_dialog.h"
#include "ui/purchases/purchase_invoice_commands.h"
#include "ui/widgets/ui_seams.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// Shown on the payment buttons when no free amount is left, to explain why they are disabled.
const QString kBlockedTooltip = QStringLiteral("تمام مانده فاکتور پرداخت شده یا به چکهای فعال اختصاص یافته است.");
// Same order as m_methods and the button captions in build(); the index links a button to its
// mode, so the three lists must change together.
const char* const kModes[3] = {settlement_mode::CASH.data(), settlement_mode::CHECK.data(),
                               settlement_mode::INSTALLMENT.data()};

// Makes a read-only table without row selection, used for payments and for cheques. The last
// header is taken to be the actions column, so callers must put that one at the end.
QTableWidget* history_table(const QStringList& headers, QWidget* parent)
{
    auto* table = new QTableWidget(0, int(headers.size()), parent);
    table->setObjectName(QStringLiteral("paymentsHistoryTable"));
    table->setHorizontalHeaderLabels(headers);
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // Has to follow the general Stretch call, which would otherwise overwrite it. The last column
    // then stays as narrow as its buttons while the others share the remaining width.
    table->horizontalHeader()->setSectionResizeMode(int(headers.size()) - 1, QHeaderView::ResizeToContents);
    table->verticalHeader()->setDefaultSectionSize(40);
    table->setMinimumHeight(150);
    return table;
}

// A row button takes its own look once renamed from the shared cell's default.
void restyle(QPushButton* button, const QString& name)
{
    button->setObjectName(name);
    button->style()->unpolish(button);
    button->style()->polish(button);
}

// Two words cover the stored methods: OTHER is shown as a staged payment, and whatever else is
// stored is shown as cash.
QString method_word(const QString& method)
{
    return method == invoice_payment_method::OTHER ? QStringLiteral("مرحلهای") : QStringLiteral("نقدی");
}
}  // namespace

// build() must come first because refresh() writes to the labels, buttons and tables it creates.
// When the invoice cannot be found, m_invoice stays empty, and the caller can see that before
// running the dialog.
SettlementDialog::SettlementDialog(AppContainer& container, qint64 invoice_id, QWidget* parent)
    : QDialog(parent), m_container(container), m_invoice_id(invoice_id),
      m_can_manage(container.invoice_service->can_manage())
{
    build();
    refresh();
}

void SettlementDialog::build()
{
    setObjectName(QStringLiteral("settlementDialog"));
    setWindowTitle(QStringLiteral("تسویه فاکتور خرید"));
    setLayoutDirection(Qt::RightToLeft);
    setMinimumSize(1050, 690);
    auto* layout = new QVBoxLayout(this);
    // Both history tables need their full height inside the dialog's minimum size.
    layout->setContentsMargins(24, 14, 24, 12);
    layout->setSpacing(8);

    auto* head = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->addWidget(make_label(QStringLiteral("تسویه فاکتور خرید"), "dialogTitle", this));
    m_subtitle = make_label(QString(), "dialogHint", this);
    titles->addWidget(m_subtitle);
    head->addLayout(titles, 1);
    QPushButton* close = make_button(QStringLiteral("×"), "actionsClose", this);
    // Closing here rejects while the footer button accepts; the difference does not touch data,
    // since payments are stored when their own form is accepted.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    head->addWidget(close, 0, Qt::AlignTop);
    layout->addLayout(head);

    const QString captions[5] = {QStringLiteral("مبلغ کل فاکتور"), QStringLiteral("پرداختشده قطعی"),
                                 QStringLiteral("تعهدشده با چک"), QStringLiteral("مانده آزاد"),
                                 QStringLiteral("وضعیت فعلی")};
    auto* cards = new QHBoxLayout;
    cards->setSpacing(10);
    // The index ties a caption to its card: 0 to 3 are the amounts that refresh() fills in the
    // same order, and 4 is the status, which has a different style name.
    for (int i = 0; i < 5; ++i) {
        auto* card = new QFrame(this);
        card->setObjectName(QStringLiteral("settlementSummary"));
        auto* card_layout = new QVBoxLayout(card);
        card_layout->setContentsMargins(14, 8, 14, 8);
        card_layout->addWidget(make_label(captions[i], "actionsFieldLabel", card));
        m_cards[i] = make_label(QStringLiteral("—"), i == 4 ? "summaryBlue" : "summaryNeutral", card);
        card_layout->addWidget(m_cards[i]);
        cards->addWidget(card, 1);
    }
    layout->addLayout(cards);

    const QString method_texts[3] = {QStringLiteral("▣   پرداخت نقدی"), QStringLiteral("▤   ثبت برنامه چکی"),
                                     QStringLiteral("◫   پرداخت مرحلهای")};
    auto* methods = new QHBoxLayout;
    for (int i = 0; i < 3; ++i) {
        m_methods[i] = make_button(method_texts[i], "settlementMethod", this);
        m_methods[i]->setMinimumHeight(50);
        // The mode is copied into a QString that the handler holds by value, so it stays valid
        // after the loop moves on.
        const QString mode = QString::fromLatin1(kModes[i]);
        connect(m_methods[i], &QPushButton::clicked, this, [this, mode] { open_method(mode); });
        methods->addWidget(m_methods[i], 1);
    }
    // Paying needs the purchase right; a cheque plan also the cheque right.
    for (QPushButton* button : m_methods) button->setVisible(m_can_manage);
    // Must come after the loop, which shows or hides the three buttons by the purchase right
    // alone. In the other order, a user without the cheque right would still see the cheque
    // button.
    m_methods[1]->setVisible(m_can_manage && m_container.check_service->can_manage());
    layout->addLayout(methods);

    auto* content = new QHBoxLayout;
    content->setSpacing(14);
    // The stretch factors 3 and 2 give the history three fifths of the width and the guide two
    // fifths.
    content->addWidget(build_history_card(), 3);
    content->addWidget(build_guide_card(), 2);
    layout->addLayout(content, 1);

    auto* footer = new QHBoxLayout;
    footer->addStretch(1);
    QPushButton* done = make_button(QStringLiteral("بستن پنجره"), "primaryButton", this);
    done->setMinimumSize(125, 40);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    footer->addWidget(done);
    layout->addLayout(footer);
}

// Builds the two history tables, one above the other with equal stretch. They start empty;
// reload_payments() and reload_checks() fill them by column number, so the header order here is
// binding for both.
QWidget* SettlementDialog::build_history_card()
{
    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("settlementContentCard"));
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(14, 8, 14, 8);
    layout->setSpacing(6);
    layout->addWidget(make_label(QStringLiteral("سوابق تسویه فاکتور"), "actionsTitle", card));
    m_payments = history_table({QStringLiteral("مبلغ"), QStringLiteral("تاریخ"), QStringLiteral("روش"),
                                QStringLiteral("عملیات")},
                               card);
    layout->addWidget(m_payments, 1);
    layout->addWidget(make_label(QStringLiteral("چکهای ثبتشده"), "settlementChecksTitle", card));
    m_checks = history_table({QStringLiteral("شماره چک"), QStringLiteral("سررسید"), QStringLiteral("وضعیت"),
                              QStringLiteral("مبلغ"), QStringLiteral("عملیات")},
                             card);
    layout->addWidget(m_checks, 1);
    return card;
}

// The title and text at the top are left empty here because refresh() words them according to the
// invoice's state. The three lines below are fixed help text. The edit button is hidden without
// the manage right.
QWidget* SettlementDialog::build_guide_card()
{
    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("settlementContentCard"));
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(10);
    m_guide_title = make_label(QString(), "actionsTitle", card);
    m_guide_text = make_label(QString(), "settlementGuide", card, true);
    layout->addWidget(m_guide_title);
    layout->addWidget(m_guide_text);
    auto* info = new QFrame(card);
    info->setObjectName(QStringLiteral("settlementInfo"));
    auto* info_layout = new QVBoxLayout(info);
    for (const QString& line : {QStringLiteral("پرداخت نقدی: انتخاب حساب، تخفیف و اطلاعات کارتبهکارت"),
                                QStringLiteral("پرداخت چکی: یک یا چند فاکتور و یک یا چند چک با سررسیدهای متفاوت"),
                                QStringLiteral("پرداخت مرحلهای: ثبت هر بخش از مبلغ در چند نوبت")})
        info_layout->addWidget(make_label(line, "settlementInfoLine", info, true));
    layout->addWidget(info);
    layout->addStretch(1);
    m_edit_invoice = make_button(QStringLiteral("ویرایش اطلاعات فاکتور"), "actionSecondary", card);
    m_edit_invoice->setVisible(m_can_manage);
    connect(m_edit_invoice, &QPushButton::clicked, this, &SettlementDialog::edit_invoice);
    layout->addWidget(m_edit_invoice);
    return card;
}

// Reads the invoice again and redraws everything that depends on it. It runs at construction and
// after each successful change, so the amounts come from the service and are not calculated here.
void SettlementDialog::refresh()
{
    m_invoice = m_container.invoice_service->get_invoice(m_invoice_id);
    if (!m_invoice) {
        // The invoice may have been deleted while the dialog was open. Returning at once matters,
        // since the code below dereferences m_invoice.
        reject();
        return;
    }
    const PurchaseInvoice& inv = *m_invoice;
    m_subtitle->setText(QStringLiteral("فاکتور %1  •  شرکت %2").arg(inv.invoice_number, inv.company_name));
    // In the order of the first four cards: total, paid, reserved by cheques, free.
    const qint64 amounts[4] = {inv.total_amount, inv.paid_amount, inv.reserved_check_amount,
                               inv.available_payment_amount};
    for (int i = 0; i < 4; ++i) m_cards[i]->setText(money(amounts[i]) + QStringLiteral(" ریال"));
    m_cards[4]->setText(label_of(STATUS_LABELS(), inv.status));
    m_cards[4]->setProperty("status", inv.status);
    // The status property can change while the dialog is open, for example after a payment, and Qt
    // applies a selector on it anew only when the widget is polished again.
    m_cards[4]->style()->unpolish(m_cards[4]);
    m_cards[4]->style()->polish(m_cards[4]);

    const qint64 free = inv.available_payment_amount;
    // Tested before the free amount because a settled invoice with nothing free would match both
    // conditions, and would then be described as tied up in cheques.
    if (inv.status == purchase_status::SETTLED) {
        m_guide_title->setText(QStringLiteral("این فاکتور تسویه شده است"));
        m_guide_text->setText(
            QStringLiteral("مانده فاکتور صفر است و امکان ثبت پرداخت نقدی، مرحلهای یا چک جدید وجود ندارد."));
    } else if (free == 0) {
        m_guide_title->setText(QStringLiteral("مانده فاکتور تعهد شده است"));
        m_guide_text->setText(QStringLiteral(
            "تمام مانده آزاد به چکهای فعال اختصاص یافته و تا تعیین وضعیت آنها پرداخت جدید غیرفعال است."));
    } else {
        m_guide_title->setText(QStringLiteral("ثبت تسویه جدید"));
        m_guide_text->setText(QStringLiteral(
            "یکی از سه روش پرداخت بالا را انتخاب کنید. فرم کامل همان روش باز میشود و پس از ثبت، موجودی حساب، "
            "مانده فاکتور و سوابق این صفحه خودکار بهروزرسانی خواهند شد."));
    }
    for (QPushButton* button : m_methods) {
        // Payment is possible only against a free amount above zero. With 0 left, the buttons stay
        // visible but disabled and the tooltip gives the reason; the tooltip is emptied again once
        // an amount becomes free.
        button->setEnabled(free > 0);
        button->setToolTip(free > 0 ? QString() : kBlockedTooltip);
    }
    reload_payments();
    reload_checks();
}

// Rebuilds the payment rows from the service. Action buttons are created anew for each row, which
// keeps a button's payment id in step with the row it stands in.
void SettlementDialog::reload_payments()
{
    const std::vector<InvoicePayment> payments = m_container.invoice_service->list_payments(m_invoice_id);
    m_payments->setRowCount(int(payments.size()));
    for (int row = 0; row < int(payments.size()); ++row) {
        const InvoicePayment& p = payments[std::size_t(row)];
        m_payments->setItem(row, 0, centred_item(money(p.amount)));
        m_payments->setItem(row, 1, centred_item(p.payment_date));
        m_payments->setItem(row, 2, centred_item(method_word(p.payment_method)));
        if (!m_can_manage) {
            // Without the manage right the actions cell stays empty, so history can be read but
            // not changed.
            m_payments->setCellWidget(row, 3, nullptr);
            continue;
        }
        // button_pair_cell() creates both buttons and returns them through these two pointers
        // along with the cell that holds them.
        QPushButton* edit = nullptr;
        QPushButton* remove = nullptr;
        QWidget* cell = button_pair_cell(edit, QStringLiteral("✎"), remove, QStringLiteral("⌫"), m_payments);
        restyle(edit, QStringLiteral("accountEditButton"));
        restyle(remove, QStringLiteral("accountDeleteButton"));
        // The handlers keep the id by value: the payments vector is local and is gone by the time
        // a button is clicked.
        const qint64 id = p.id;
        connect(edit, &QPushButton::clicked, this, [this, id] { edit_payment(id); });
        connect(remove, &QPushButton::clicked, this, [this, id] { delete_payment(id); });
        m_payments->setCellWidget(row, 3, cell);
    }
}

// Rebuilds the cheque rows. Cheques are not edited in this dialog; the row button leads to the
// cheque screen instead, and it is present whether or not the user may manage purchases.
void SettlementDialog::reload_checks()
{
    const std::vector<InvoiceCheckEntry> checks = m_container.check_service->invoice_checks(m_invoice_id);
    m_checks->setRowCount(int(checks.size()));
    for (int row = 0; row < int(checks.size()); ++row) {
        const InvoiceCheckEntry& c = checks[std::size_t(row)];
        m_checks->setItem(row, 0, centred_item(c.check_number));
        m_checks->setItem(row, 1, centred_item(c.due_date));
        m_checks->setItem(row, 2, centred_item(label_of(CHECK_STATUS_LABELS(), c.status)));
        m_checks->setItem(row, 3, centred_item(money(c.amount)));
        QPushButton* manage = make_button(QStringLiteral("⋯"), "accountEditButton", m_checks);
        manage->setFixedSize(30, 28);
        manage->setToolTip(QStringLiteral("مشاهده، ویرایش و پیگیری این چک در صفحه مدیریت چکها"));
        // The handler takes no cheque id. It asks for the cheques of the whole invoice, so the
        // button does the same in each row.
        connect(manage, &QPushButton::clicked, this, &SettlementDialog::open_check_management);
        m_checks->setCellWidget(row, 4, manage);
    }
}

// Starts a new payment in the given mode. The cheque mode goes to the wizard, which stores its
// plan itself; the other modes share PaymentDialog, whose values are registered here after it is
// accepted.
void SettlementDialog::open_method(const QString& mode)
{
    // Read again because the amounts may have changed since the buttons were enabled. This fresh
    // copy decides whether to go on, and it is also what the payment form receives.
    const std::optional<PurchaseInvoice> invoice = m_container.invoice_service->get_invoice(m_invoice_id);
    if (!invoice || invoice->available_payment_amount <= 0) return;
    if (mode == settlement_mode::CHECK) {
        // Starts as false, so a wizard that is cancelled or ends with an error leaves the dialog
        // as it was.
        bool saved = false;
        run_guarded(this, QStringLiteral("ثبت برنامه چکی"),
                    [&] { saved = open_check_plan_wizard(this, m_container, m_invoice_id); });
        if (saved) refresh();
        return;
    }
    // The empty optional marks a new payment; edit_payment() passes the existing one in its place.
    PaymentDialog form(m_container.account_service, *invoice, std::nullopt, mode, this);
    if (m_run(form) != QDialog::Accepted) return;
    if (run_guarded(this, QStringLiteral("ثبت تسویه"),
                    [&] { m_container.invoice_service->register_payment(form.values()); }))
        refresh();
}

void SettlementDialog::open_check_management()
{
    // The dialog closes before the signal goes out, so the receiver can switch to the cheque
    // screen without this window in front of it. The signal carries the invoice id, which the
    // purchase page passes on as its own signal.
    accept();
    Q_EMIT manageChecksRequested(m_invoice_id);
}

// Loads the payment by id instead of taking it from the table, which holds formatted text. A
// payment that no longer exists ends the action without a message.
void SettlementDialog::edit_payment(qint64 payment_id)
{
    const std::optional<InvoicePayment> payment = m_container.invoice_service->get_payment(payment_id);
    if (!payment) return;
    const std::optional<PurchaseInvoice> invoice = m_container.invoice_service->get_invoice(m_invoice_id);
    // A missing invoice is left to refresh(), which finds the same and closes the dialog.
    if (!invoice) return refresh();
    PaymentDialog form(m_container.account_service, *invoice, payment, settlement_mode::CASH, this);
    if (m_run(form) != QDialog::Accepted) return;
    if (run_guarded(this, QStringLiteral("ویرایش پرداخت"),
                    [&] { m_container.invoice_service->update_payment(payment_id, form.values()); }))
        refresh();
}

// Asks first, then deletes. Refreshing afterwards updates the paid and free amounts, which can
// enable the payment buttons again.
void SettlementDialog::delete_payment(qint64 payment_id)
{
    if (!ui_seams().question(this, QStringLiteral("حذف پرداخت"),
                             QStringLiteral("پرداخت حذف و مبلغ آن به حساب برگردانده شود؟")))
        return;
    if (run_guarded(this, QStringLiteral("حذف پرداخت"),
                    [&] { m_container.invoice_service->delete_payment(payment_id); }))
        refresh();
}

void SettlementDialog::edit_invoice()
{
    // Works on the copy from the last refresh(), which is empty when that refresh found no
    // invoice. A successful edit reloads it, so a second edit starts from the new data.
    if (!m_invoice) return;
    if (edit_invoice_through_form(this, m_container, *m_invoice, m_run)) refresh();
}
