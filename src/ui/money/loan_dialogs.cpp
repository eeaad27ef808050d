/*
 * Builds and runs the windows that record a loan, list its instalments, take or edit a payment and
 * list the payments made. The two forms check their input and hand a value struct to a Save
 * callback, closing only when it returns true; they never call the loan service themselves. The
 * two list windows hold the service: they pass such callbacks into the payment form, wrap their
 * writes in run_guarded, and then call refresh to reread the rows, since a payment changes what is
 * left on an instalment. Their tables are rebuilt from the service on refresh, not patched in
 * place.
 */
#include "ui/money/loan_dialogs.h"

#include "app/application/services/loan_service.h"
#include "app/core/clock.h"
#include "app/core/errors.h"
#include "app/core/formatting.h"
#include "app/core/local_dates.h"
#include "app/domain/loan_figures.h"
#include "app/domain/stored_words.h"
#include "ui/widgets/dialog_parts.h"
#include "ui/widgets/form_widgets.h"
#include "ui/widgets/list_tools.h"
#include "ui/money/money_view.h"
#include "ui/widgets/date_validity.h"
#include "ui/widgets/money_inputs.h"
#include "ui/widgets/ui_seams.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <stdexcept>

namespace {

const QString LOAN_TITLE = QStringLiteral("ثبت وام");
// Used by InstallmentPaymentDialog::accept for input errors and by InstallmentsDialog::pay for the
// service call, so a new payment fails under one heading whichever step refuses it. An edit's
// service call has its own title.
const QString PAY_TITLE = QStringLiteral("پرداخت قسط");

QVBoxLayout* loan_field(const QString& title, QWidget* editor) { return field(title, editor, 6); }

// Shared by both forms. The row has no parent until the caller adds it to the dialog's layout, so
// the buttons are made with the dialog itself.
QHBoxLayout* form_buttons(QDialog* dialog, const QString& save_text)
{
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    QPushButton* cancel = make_button(QStringLiteral("انصراف"), "secondaryButton", dialog);
    QPushButton* save = make_button(save_text, "primaryButton", dialog);
    // Enter in a line edit triggers the default button, so it saves and does not cancel.
    save->setDefault(true);
    row->addWidget(cancel);
    row->addWidget(save);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    // QDialog::accept is virtual, so the click runs the form's own override with its checks and
    // save. The base version alone would close the window with nothing stored.
    QObject::connect(save, &QPushButton::clicked, dialog, &QDialog::accept);
    return row;
}

// Turns parse_number's std::invalid_argument into a UserError. LoanDialog::accept catches just
// UserError, so a raw parse exception would pass through it and leave the click handler.
qint64 number_or_fail(const QString& text)
{
    try {
        return parse_number(text);
    } catch (const std::invalid_argument&) {
        throw UserError(QStringLiteral("مبلغ یا تعداد واردشده عدد معتبر نیست."));
    }
}

// The order of the tests decides which word wins. The due state comes first, so a part-paid
// instalment that is reported Overdue reads as overdue, not as partly paid. The remaining amount
// is tested before the stored status, so a zero balance reads as paid even if the status still
// says PARTIAL.
QString installment_status(const LoanInstallment& i, const QDate& today)
{
    const DueState due = installment_due_state(i, today);
    if (due == DueState::Overdue) return QStringLiteral("عقبافتاده");
    if (due == DueState::DueSoon) return QStringLiteral("نزدیک سررسید");
    if (installment_remaining(i) == 0) return QStringLiteral("پرداختشده");
    if (i.status == loan_installment_status::PARTIAL) return QStringLiteral("پرداخت جزئی");
    return QStringLiteral("در انتظار");
}

}  // namespace

void fill_loan_accounts(QComboBox* box, const std::vector<Account>& accounts, const QString& placeholder)
{
    // The placeholder is added without id data; the forms refuse to save while selected_id finds
    // no id.
    box->addItem(placeholder);
    for (const Account& a : accounts)
        if (a.is_active && (a.account_type == account_kind::BANK || a.account_type == account_kind::CASH))
            box->addItem(a.name, QVariant::fromValue<qint64>(a.id));
}

// Only builds the form: nothing is checked or stored until accept runs. The accounts are read here
// to fill the box and are not kept as a member.
LoanDialog::LoanDialog(const std::vector<Account>& accounts, const QStringList& lender_names, Save save,
                       QWidget* parent)
    : QDialog(parent), m_save(std::move(save))
{
    setObjectName(QStringLiteral("loanDialog"));
    setWindowTitle(QStringLiteral("ثبت دریافت وام"));
    setLayoutDirection(Qt::RightToLeft);
    setMinimumSize(720, 590);
    resize(760, 620);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(12);
    layout->addWidget(make_label(QStringLiteral("ثبت وام یا تسهیلات جدید"), "dialogTitle", this));
    layout->addWidget(make_label(QStringLiteral("اصل وام به موجودی حساب مقصد اضافه میشود؛ سود و کارمزد درآمد محسوب نمیشود."),
                                 "dialogHint", this, true));
    m_lender = make_text_field(QStringLiteral("مثلاً بانک ملت یا نام شخص"), this);
    enable_name_autocomplete(m_lender, lender_names);
    m_contract = make_text_field(QStringLiteral("شماره قرارداد یا پرونده"), this);
    // Both date fields start at today, so untouched dates already meet the rule in values that the
    // first instalment is not before the receipt date.
    m_received = date_field(local_today(), this);
    m_account = new ModernComboBox(this);
    fill_loan_accounts(m_account, accounts, QStringLiteral("حساب مقصد را انتخاب کنید"));
    m_principal = make_text_field(QStringLiteral("مبلغ اصل وام به ریال"), this);
    m_interest = make_text_field(QStringLiteral("مجموع سود و کارمزد"), this);
    // The count field is left out because it holds a number of instalments, not an amount; values
    // still parses it with number_or_fail like the other two.
    enable_money_input({m_principal, m_interest});
    m_count = make_text_field(QStringLiteral("مثلاً ۲۴"), this);
    m_first_due = date_field(local_today(), this);
    m_collateral = make_text_field(QStringLiteral("وثیقه، ضامن یا چک ضمانت"), this);
    m_notes = new QPlainTextEdit(this);
    m_notes->setPlaceholderText(QStringLiteral("توضیحات تکمیلی و شرایط وام"));
    m_notes->setFixedHeight(82);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(10);
    // Two columns, mirrored by the right-to-left direction, so column 0 is on the right.
    // Collateral and notes span both columns.
    grid->addLayout(loan_field(QStringLiteral("وامدهنده *"), m_lender), 0, 0);
    grid->addLayout(loan_field(QStringLiteral("شماره قرارداد"), m_contract), 0, 1);
    grid->addLayout(loan_field(QStringLiteral("تاریخ دریافت *"), m_received), 1, 0);
    grid->addLayout(loan_field(QStringLiteral("حساب واریز *"), m_account), 1, 1);
    grid->addLayout(loan_field(QStringLiteral("مبلغ اصل وام (ریال) *"), m_principal), 2, 0);
    grid->addLayout(loan_field(QStringLiteral("کل سود و کارمزد (ریال)"), m_interest), 2, 1);
    grid->addLayout(loan_field(QStringLiteral("تعداد اقساط"), m_count), 3, 0);
    grid->addLayout(loan_field(QStringLiteral("تاریخ اولین قسط"), m_first_due), 3, 1);
    grid->addLayout(loan_field(QStringLiteral("وثیقه یا ضامن"), m_collateral), 4, 0, 1, 2);
    grid->addLayout(loan_field(QStringLiteral("توضیحات"), m_notes), 5, 0, 1, 2);
    layout->addLayout(grid);
    layout->addStretch(1);
    layout->addLayout(form_buttons(this, QStringLiteral("ثبت دریافت وام")));
}

// Reads the widgets afresh on each call and changes nothing. The struct is built only after the
// checks have passed, so a caller can rely on it: principal and count are above zero, interest is
// zero or more, and lender and account are filled in.
LoanValues LoanDialog::values() const
{
    if (m_lender->text().trimmed().isEmpty()) throw UserError(QStringLiteral("نام وامدهنده را وارد کنید."));
    // Empty while no account is chosen. The dereference in the returned struct depends on the
    // check that follows.
    const std::optional<qint64> account = selected_id(m_account);
    if (!account) throw UserError(QStringLiteral("حساب مقصد واریز وام را انتخاب کنید."));
    const qint64 principal = number_or_fail(m_principal->text());
    if (principal <= 0) throw UserError(QStringLiteral("مبلغ اصل وام باید بیشتر از صفر باشد."));
    const qint64 interest = number_or_fail(m_interest->text());
    if (interest < 0) throw UserError(QStringLiteral("سود و کارمزد نمیتواند منفی باشد."));
    const qint64 count = number_or_fail(m_count->text());
    if (count <= 0) throw UserError(QStringLiteral("تعداد اقساط باید حداقل یک باشد."));
    // Must come before the comparison and the conversion to text below, which take the dates as
    // the widgets hold them.
    require_valid_dates({m_received, m_first_due});
    // The same day is allowed: for a loan received on the 10th, a first instalment on the 10th
    // passes and one on the 9th is refused.
    if (m_first_due->date() < m_received->date())
        throw UserError(QStringLiteral("تاریخ اولین قسط نمیتواند قبل از تاریخ دریافت وام باشد."));
    return LoanValues{
        .lender = m_lender->text().trimmed(),
        .contract_number = m_contract->text().trimmed(),
        .received_date = local_date_text(m_received->date()),
        .principal_amount = principal,
        .interest_amount = interest,
        .installment_count = count,
        .first_due_date = local_date_text(m_first_due->date()),
        .destination_account_id = *account,
        .collateral = m_collateral->text().trimmed(),
        .notes = m_notes->toPlainText().trimmed(),
    };
}

void LoanDialog::accept()
{
    // Declared outside the try so that the values outlive it. The catch covers the checks alone,
    // not the save callback further down.
    LoanValues v;
    try {
        v = values();
    } catch (const UserError& e) {
        warn(this, LOAN_TITLE, e.message());
        return;
    }
    // An empty callback counts as success. When the callback returns false the method ends without
    // closing, so the typed values stay for another try.
    if (m_save && !m_save(v)) return;
    QDialog::accept();
}

// One form for two uses: without a payment it records a new one, with a payment it edits that one.
// The difference lies in the titles, the button text and the starting values. accept is the same
// for both, and the caller's Save callback decides which service call is made.
InstallmentPaymentDialog::InstallmentPaymentDialog(const LoanInstallment& installment,
                                                   const std::vector<Account>& accounts,
                                                   std::optional<LoanPayment> payment, Save save, QWidget* parent)
    : QDialog(parent), m_save(std::move(save))
{
    const bool editing = payment.has_value();
    setObjectName(QStringLiteral("loanPaymentDialog"));
    setWindowTitle(editing ? QStringLiteral("ویرایش پرداخت قسط") : QStringLiteral("ثبت پرداخت قسط"));
    setLayoutDirection(Qt::RightToLeft);
    setMinimumWidth(560);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(12);
    layout->addWidget(make_label((editing ? QStringLiteral("ویرایش پرداخت") : QStringLiteral("پرداخت"))
                                     + QStringLiteral(" قسط شماره ") + fa(installment.installment_number),
                                 "dialogTitle", this));
    // The edited payment goes in as well, so the sums left are not worked out from the instalment
    // alone. For a new payment the optional is empty.
    const InstallmentRemainders left = installment_remainders(installment, payment);
    m_info = make_label(QStringLiteral("سررسید: ") + installment.due_date + QStringLiteral("   •   مانده اصل: ")
                            + money(left.principal) + QStringLiteral(" ریال   •   مانده سود: ") + money(left.interest)
                            + QStringLiteral(" ریال"),
                        "loanPaymentInfo", this, true);
    layout->addWidget(m_info);
    m_date = date_field(local_today(), this);
    m_account = new ModernComboBox(this);
    fill_loan_accounts(m_account, accounts, QStringLiteral("حساب پرداختکننده را انتخاب کنید"));
    m_principal = new QLineEdit(this);
    m_interest = new QLineEdit(this);
    enable_money_input({m_principal, m_interest});
    // Offers the whole remainder, so saving unchanged pays all that is left. With 5,000,000
    // principal and 200,000 interest left, those two figures are already filled in, and typing a
    // smaller one over them makes a part payment.
    m_principal->setText(money(left.principal));
    m_interest->setText(money(left.interest));
    m_notes = new QPlainTextEdit(this);
    m_notes->setPlaceholderText(QStringLiteral("شماره رسید، توضیح پرداخت یا اطلاعات انتقال"));
    m_notes->setFixedHeight(76);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(10);
    grid->addLayout(loan_field(QStringLiteral("تاریخ پرداخت"), m_date), 0, 0);
    grid->addLayout(loan_field(QStringLiteral("حساب پرداختکننده *"), m_account), 0, 1);
    grid->addLayout(loan_field(QStringLiteral("مبلغ اصل قسط (ریال)"), m_principal), 1, 0);
    grid->addLayout(loan_field(QStringLiteral("مبلغ سود و کارمزد (ریال)"), m_interest), 1, 1);
    grid->addLayout(loan_field(QStringLiteral("توضیحات پرداخت"), m_notes), 2, 0, 1, 2);
    layout->addLayout(grid);
    layout->addLayout(form_buttons(this, editing ? QStringLiteral("ذخیره ویرایش") : QStringLiteral("ثبت پرداخت قسط")));
    // Runs last, so the payment's own figures replace the defaults set above. A payment of
    // 3,000,000 principal shows 3,000,000 in the field whatever the remainder is, while the info
    // line goes on showing the remainders.
    if (payment) {
        set_date_text(m_date, payment->payment_date);
        select_by_id(m_account, payment->account_id);
        m_principal->setText(money(payment->principal_amount));
        m_interest->setText(money(payment->interest_amount));
        m_notes->setPlainText(payment->notes);
    }
}

// Account, date and amounts are tested in that order, and the first failure gives its own warning
// and returns, leaving the form open with its input.
void InstallmentPaymentDialog::accept()
{
    const std::optional<qint64> account = selected_id(m_account);
    if (!account) {
        warn(this, PAY_TITLE, QStringLiteral("حساب پرداختکننده را انتخاب کنید."));
        return;
    }
    if (!warn_unless_valid_dates(this, {m_date}, PAY_TITLE)) return;
    LoanPaymentValues v;
    // parse_number is called directly, not through number_or_fail, because the catch here gives
    // the payment form's own message. Either amount failing to parse abandons the whole struct.
    try {
        v = LoanPaymentValues{
            .payment_date = local_date_text(m_date->date()),
            .principal_amount = parse_number(m_principal->text()),
            .interest_amount = parse_number(m_interest->text()),
            .account_id = account,
            .notes = m_notes->toPlainText().trimmed(),
        };
    } catch (const std::invalid_argument&) {
        warn(this, PAY_TITLE, QStringLiteral("مبلغ پرداخت معتبر نیست."));
        return;
    }
    // Same contract as in LoanDialog::accept: false from the callback keeps the form open.
    if (m_save && !m_save(v)) return;
    QDialog::accept();
}

// The loan and the account list are kept as this window's own copies, while the service is shared.
// Instalments are not kept at all: refresh fetches them by loan id.
InstallmentsDialog::InstallmentsDialog(const Loan& loan, std::shared_ptr<LoanService> service,
                                       std::vector<Account> accounts, QWidget* parent)
    : QDialog(parent), m_loan(loan), m_service(std::move(service)), m_accounts(std::move(accounts))
{
    setObjectName(QStringLiteral("installmentsDialog"));
    setWindowTitle(QStringLiteral("اقساط وام"));
    setLayoutDirection(Qt::RightToLeft);
    setMinimumSize(940, 590);
    resize(1050, 650);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(22, 18, 22, 18);
    layout->setSpacing(12);
    auto* head = new QHBoxLayout;
    head->addWidget(make_label(QStringLiteral("اقساط وام ") + loan.lender, "dialogTitle", this));
    head->addStretch(1);
    QPushButton* close = make_button(QStringLiteral("بستن"), "secondaryButton", this);
    head->addWidget(close);
    layout->addLayout(head);
    m_alert = make_label(QString(), "loanAlert", this, true);
    layout->addWidget(m_alert);
    m_table = money_table({QStringLiteral("شماره"), QStringLiteral("سررسید"), QStringLiteral("اصل قسط"),
                           QStringLiteral("سود"), QStringLiteral("جمع قسط"), QStringLiteral("پرداختشده"),
                           QStringLiteral("وضعیت"), QStringLiteral("عملیات")},
                          QStringLiteral("installmentsTable"), this);
    m_table->setAlternatingRowColors(true);
    m_table->verticalHeader()->setDefaultSectionSize(46);
    // Number, status and action columns take the width of their content; the other columns keep
    // the sizing money_table gave them.
    for (int c : {0, 6, 7}) m_table->horizontalHeader()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    layout->addWidget(m_table, 1);
    // The dialog result carries no meaning here, because payments are stored as they are made and
    // not when the window closes.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // Comes last because it writes to m_table and m_alert, which must exist by then.
    refresh();
}

void InstallmentsDialog::refresh()
{
    std::vector<LoanInstallment> rows;
    run_guarded(this, QStringLiteral("اقساط وام"), [&] { rows = m_service->list_installments(m_loan.id); });
    // Taken once and used for both the status words and the alert count, so a refresh that runs
    // over midnight does not mix two days.
    const QDate today = local_today();
    const bool manage = m_service->can_manage();
    // Emptying the table first drops the old cells and buttons, whose handlers hold copies of the
    // instalments from before the reload.
    m_table->setRowCount(0);
    m_table->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        const LoanInstallment& i = rows[std::size_t(r)];
        m_table->setItem(r, 0, cell(fa(i.installment_number)));
        m_table->setItem(r, 1, cell(i.due_date));
        m_table->setItem(r, 2, cell(rials(i.principal_due)));
        m_table->setItem(r, 3, cell(rials(i.interest_due)));
        m_table->setItem(r, 4, cell(rials(installment_total(i))));
        m_table->setItem(r, 5, cell(rials(installment_paid(i))));
        m_table->setItem(r, 6, cell(installment_status(i, today)));
        QPushButton* pay_button = nullptr;
        // Anything left to pay gives a working pay button, hidden from users who may not manage
        // loans. With nothing left a disabled button takes its place, so a settled row cannot open
        // the payment form. The history button is there in both cases.
        if (installment_remaining(i) != 0) {
            pay_button = make_button(QStringLiteral("ثبت پرداخت"), "primaryButton", m_table);
            pay_button->setVisible(manage);
            // i refers into rows, which ends with this call, so the handler captures a copy of the
            // instalment.
            connect(pay_button, &QPushButton::clicked, this, [this, i] { pay(i); });
        } else {
            pay_button = make_button(QStringLiteral("تسویه شد"), "secondaryButton", m_table);
            pay_button->setEnabled(false);
        }
        QPushButton* history_button = make_button(QStringLiteral("سوابق"), "secondaryButton", m_table);
        connect(history_button, &QPushButton::clicked, this, [this, i] { history(i); });
        m_table->setCellWidget(r, 7, buttons_cell({pay_button, history_button}, m_table));
    }
    // Called after the loop, once the buttons that decide the width are in place.
    fit_button_column(m_table, 7);
    const DueCounts due = count_due(rows, today);
    QString level = QStringLiteral("ok");
    // Overdue outranks due soon, and one message is shown: with 2 overdue and 3 due soon the text
    // counts the 2 and the level is danger.
    if (due.overdue > 0) {
        m_alert->setText(QStringLiteral("⚠ ") + fa(due.overdue)
                         + QStringLiteral(" قسط عقبافتاده دارید. لطفاً وضعیت پرداخت را بررسی کنید."));
        level = QStringLiteral("danger");
    } else if (due.due_soon > 0) {
        m_alert->setText(QStringLiteral("یادآوری: ") + fa(due.due_soon) + QStringLiteral(" قسط تا ۷ روز آینده سررسید میشود."));
        level = QStringLiteral("warning");
    } else {
        m_alert->setText(QStringLiteral("در حال حاضر قسط عقبافتاده یا نزدیک سررسید ندارید."));
    }
    // Qt does not restyle a widget by itself when a dynamic property named in a style sheet
    // changes, hence the repolish after it.
    m_alert->setProperty("level", level);
    repolish(m_alert);
}

void InstallmentsDialog::pay(const LoanInstallment& installment)
{
    // No payment is passed, so the form opens for a new one. The callback runs while the form is
    // still open, and a false result from run_guarded keeps it open. Capturing by reference works
    // because the dialog is local and ends before the instalment does.
    InstallmentPaymentDialog dialog(installment, m_accounts, std::nullopt, [&](const LoanPaymentValues& v) {
        return run_guarded(this, PAY_TITLE, [&] { m_service->pay_installment(installment.id, v); });
    }, this);
    if (run_dialog(&dialog) == QDialog::Accepted) refresh();
}

void InstallmentsDialog::history(const LoanInstallment& installment)
{
    LoanPaymentHistoryDialog dialog(installment, m_service, m_accounts, this);
    run_dialog(&dialog);
    // Runs whatever the result was: payments may have been edited or deleted in that window, and
    // the way it was closed says nothing about that.
    refresh();
}

// Keeps a copy of the instalment, which supplies the id for loading payments and the fallback in
// edit_payment.
LoanPaymentHistoryDialog::LoanPaymentHistoryDialog(const LoanInstallment& installment,
                                                   std::shared_ptr<LoanService> service, std::vector<Account> accounts,
                                                   QWidget* parent)
    : QDialog(parent), m_installment(installment), m_service(std::move(service)), m_accounts(std::move(accounts))
{
    setWindowTitle(QStringLiteral("سوابق پرداخت قسط"));
    setLayoutDirection(Qt::RightToLeft);
    setMinimumSize(900, 480);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(22, 18, 22, 18);
    layout->setSpacing(12);
    layout->addWidget(make_label(QStringLiteral("سوابق پرداخت قسط شماره ") + fa(installment.installment_number),
                                 "dialogTitle", this));
    layout->addWidget(make_label(QStringLiteral("ویرایش یا حذف پرداخت، مانده قسط و موجودی حساب را خودکار اصلاح میکند."),
                                 "dialogHint", this, true));
    m_table = money_table({QStringLiteral("تاریخ"), QStringLiteral("حساب"), QStringLiteral("اصل"), QStringLiteral("سود"),
                           QStringLiteral("جمع"), QStringLiteral("توضیحات"), QStringLiteral("عملیات")},
                          QStringLiteral("loanPaymentsHistoryTable"), this);
    m_table->horizontalHeader()->setSectionResizeMode(6, QHeaderView::ResizeToContents);
    layout->addWidget(m_table, 1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    QPushButton* close = make_button(QStringLiteral("بستن"), "secondaryButton", this);
    row->addWidget(close);
    layout->addLayout(row);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    refresh();
}

void LoanPaymentHistoryDialog::refresh()
{
    const std::vector<LoanPayment> payments = m_service->list_payments(m_installment.id);
    const bool manage = m_service->can_manage();
    m_table->setRowCount(0);
    m_table->setRowCount(int(payments.size()));
    for (int r = 0; r < int(payments.size()); ++r) {
        const LoanPayment& p = payments[std::size_t(r)];
        m_table->setItem(r, 0, cell(p.payment_date));
        m_table->setItem(r, 1, cell(p.account_name));
        m_table->setItem(r, 2, cell(money(p.principal_amount)));
        m_table->setItem(r, 3, cell(money(p.interest_amount)));
        m_table->setItem(r, 4, cell(money(payment_total(p))));
        m_table->setItem(r, 5, cell(p.notes.trimmed().isEmpty() ? QStringLiteral("—") : p.notes));
        // Without the right to manage loans the rows are read-only and column 6 stays empty.
        if (!manage) continue;
        QPushButton* edit = make_row_button(QStringLiteral("✎"), "accountEditButton", QStringLiteral("ویرایش پرداخت"), m_table);
        QPushButton* drop = make_row_button(QStringLiteral("⌫"), "accountDeleteButton", QStringLiteral("حذف پرداخت"), m_table);
        edit->setFixedSize(30, 30);
        drop->setFixedSize(30, 30);
        // Both handlers capture the payment by value, because the vector it comes from is local to
        // this call.
        connect(edit, &QPushButton::clicked, this, [this, p] { edit_payment(p); });
        connect(drop, &QPushButton::clicked, this, [this, p] { delete_payment(p); });
        m_table->setCellWidget(r, 6, buttons_cell({edit, drop}, m_table));
    }
    fit_button_column(m_table, 6);
}

// Rereads the instalment before opening the form, because m_installment may predate payments
// changed in this window and would give outdated remainders. The loan's whole list is fetched and
// the match picked by id; if none matches, the held copy is used.
void LoanPaymentHistoryDialog::edit_payment(const LoanPayment& payment)
{
    LoanInstallment current = m_installment;
    for (const LoanInstallment& i : m_service->list_installments(payment.loan_id))
        if (i.id == m_installment.id) current = i;
    // Passing the payment switches the form to editing, and the callback updates by payment id, so
    // the existing record is changed and no second one is added.
    InstallmentPaymentDialog dialog(current, m_accounts, payment, [&](const LoanPaymentValues& v) {
        return run_guarded(this, QStringLiteral("ویرایش پرداخت"), [&] { m_service->update_payment(payment.id, v); });
    }, this);
    // Cancelling leaves both the table and the held instalment as they were.
    if (run_dialog(&dialog) != QDialog::Accepted) return;
    m_installment = current;
    refresh();
}

// Asks before anything is touched. The table is reread only when the delete went through, so a
// declined or failed one leaves the rows as shown.
void LoanPaymentHistoryDialog::delete_payment(const LoanPayment& payment)
{
    if (!ask(this, QStringLiteral("حذف پرداخت"), QStringLiteral("این پرداخت حذف و مبلغ آن به حساب برگردانده شود؟"))) return;
    if (run_guarded(this, QStringLiteral("حذف پرداخت"), [&] { m_service->delete_payment(payment.id); })) refresh();
}
