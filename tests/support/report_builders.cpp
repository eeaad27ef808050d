/*
 * Inserts rows for report fixtures over a connection that the caller already holds, and opens no
 * transaction of its own. The ids returned link the rows: a company leads to invoices, then to
 * payments and cheques; a sale leads to card lines and claims, a claim to receipts, and a loan to
 * installments and payments. Amounts, statuses and paid totals are stored as handed in, and no
 * function here updates a related row. A test that needs a total to agree with its detail rows has
 * to pass matching numbers.
 */
#include "support/report_builders.h"

#include "app/core/local_dates.h"

namespace {
// One fixed time for the created_at and updated_at values written here, so fixtures do not depend
// on the clock.
const QString REPORT_BUILDERS_STAMP = QStringLiteral("2024-03-20T10:00:00");
}

// Packs the three numbers in year, month, day order and leaves the text form to local_key_text(),
// so fixture dates are written the way the application writes them.
QString jdate(int year, int month, int day) { return local_key_text({year, month, day}); }

// Nothing is calculated from the parts: opening_cash 100 with cash 50 and closing_cash left alone
// stores a closing cash of 0, not 150. The bound values must stay in the order of the column list,
// since the placeholders have no names.
qint64 insert_sale(Connection& c, const SaleRow& r)
{
    c.execute(QStringLiteral("INSERT INTO daily_sales(sale_date, is_shift, shift_name, operator_name, opening_cash,"
                             " cash_sales, pos_sales, insurance_sales, discounts, returns_amount, closing_cash,"
                             " pos_account_id, created_at, updated_at) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
              r.date, r.is_shift, r.shift_name, r.operator_name, r.opening_cash, r.cash, r.pos, r.insurance,
              r.discounts, r.returns, r.closing_cash, r.pos_account_id, REPORT_BUILDERS_STAMP, REPORT_BUILDERS_STAMP);
    return c.last_insert_id();
}

// Does not add the amount to pos_sales of the sale. For a sale whose lines are 300 and 200 to
// agree with its total, the test sets SaleRow::pos to 500 itself.
qint64 insert_pos_line(Connection& c, qint64 sale_id, qint64 terminal_id, std::optional<qint64> destination_id,
                       qint64 amount)
{
    c.execute(QStringLiteral("INSERT INTO daily_sale_pos_lines(daily_sale_id, account_id, destination_account_id,"
                             " amount) VALUES (?,?,?,?)"),
              sale_id, terminal_id, destination_id, amount);
    return c.last_insert_id();
}

// stored_received goes straight into received_amount without a receipt row behind it, so a test
// can make the stored figure and the receipts agree or differ.
qint64 insert_claim(Connection& c, qint64 sale_id, const QString& insurer, qint64 amount, const QString& due_date,
                    qint64 stored_received)
{
    c.execute(QStringLiteral("INSERT INTO insurance_receivables(daily_sale_id, insurer_name, amount, due_date,"
                             " received_amount, created_at, updated_at) VALUES (?,?,?,?,?,?,?)"),
              sale_id, insurer, amount, due_date, stored_received, REPORT_BUILDERS_STAMP, REPORT_BUILDERS_STAMP);
    return c.last_insert_id();
}

// Leaves received_amount of the claim as it was and writes no account movement. After a receipt of
// 400, a claim inserted with the default still needs stored_received 400 if the two are meant to
// match.
qint64 insert_claim_receipt(Connection& c, qint64 claim_id, qint64 amount, const QString& date, qint64 account_id)
{
    c.execute(QStringLiteral("INSERT INTO insurance_receipts(receivable_id, amount, receipt_date, account_id,"
                             " created_at) VALUES (?,?,?,?,?)"),
              claim_id, amount, date, account_id, REPORT_BUILDERS_STAMP);
    return c.last_insert_id();
}

// The amount keeps its sign, so a negative one lowers a balance that is summed from movements. The
// other inserts here write no movement, which makes this the call for giving an account a balance.
qint64 insert_movement(Connection& c, qint64 account_id, qint64 amount, const QString& date, const QString& entry_kind)
{
    c.execute(QStringLiteral("INSERT INTO account_transactions(account_id, amount, entry_kind, transaction_date,"
                             " created_at) VALUES (?,?,?,?,?)"),
              account_id, amount, entry_kind, date, REPORT_BUILDERS_STAMP);
    return c.last_insert_id();
}

qint64 insert_company(Connection& c, const QString& name)
{
    c.execute(QStringLiteral("INSERT INTO companies(name, created_at, updated_at) VALUES (?,?,?)"), name, REPORT_BUILDERS_STAMP, REPORT_BUILDERS_STAMP);
    return c.last_insert_id();
}

qint64 insert_invoice(Connection& c, qint64 company_id, const QString& number, const QString& date, qint64 total,
                      qint64 due_days)
{
    c.execute(QStringLiteral("INSERT INTO purchase_invoices(company_id, invoice_number, invoice_date, total_amount,"
                             " due_days, created_at, updated_at) VALUES (?,?,?,?,?,?,?)"),
              company_id, number, date, total, due_days, REPORT_BUILDERS_STAMP, REPORT_BUILDERS_STAMP);
    return c.last_insert_id();
}

// The method is fixed to cash and no account is named. The discount is stored beside the amount,
// not taken off it: 900 with a discount of 100 is written as 900 and 100.
void insert_invoice_payment(Connection& c, qint64 invoice_id, qint64 amount, qint64 discount, const QString& date)
{
    c.execute(QStringLiteral("INSERT INTO invoice_payments(invoice_id, payment_method, amount, discount_amount,"
                             " payment_date, created_at, updated_at) VALUES (?, 'cash', ?, ?, ?, ?, ?)"),
              invoice_id, amount, discount, date, REPORT_BUILDERS_STAMP, REPORT_BUILDERS_STAMP);
}

// Unlike add_legacy_check() of the purchase builders, this does not refresh the invoice's status.
// The clearance and return dates are stored whatever the status is, so the caller has to choose a
// combination that makes sense.
qint64 insert_legacy_check(Connection& c, qint64 invoice_id, qint64 account_id, const CheckRow& r)
{
    c.execute(QStringLiteral("INSERT INTO invoice_checks(invoice_id, account_id, check_number, bank_name, amount,"
                             " due_date, status, clearance_date, return_date, created_at, updated_at)"
                             " VALUES (?, ?, ?, 'ملت', ?, ?, ?, ?, ?, ?, ?)"),
              invoice_id, account_id, r.number, r.amount, r.due_date, r.status, r.clearance_date, r.return_date, REPORT_BUILDERS_STAMP,
              REPORT_BUILDERS_STAMP);
    return c.last_insert_id();
}

// Writes the plan first, then its cheque, then one row for each allocation, as each step needs the
// id from the one before. The sum of the allocations is not compared with the cheque: 1000 split
// as 600 and 400 is up to the caller. An empty list leaves a cheque with no invoice attached.
qint64 insert_planned_check(Connection& c, qint64 company_id, qint64 account_id, const CheckRow& r,
                            const std::vector<std::pair<qint64, qint64>>& allocations)
{
    c.execute(QStringLiteral("INSERT INTO check_plans(company_id, account_id, bank_name, created_at, updated_at)"
                             " VALUES (?, ?, 'ملت', ?, ?)"),
              company_id, account_id, REPORT_BUILDERS_STAMP, REPORT_BUILDERS_STAMP);
    // Has to be taken before the cheque is inserted, because the next insert replaces the last id.
    const qint64 plan_id = c.last_insert_id();
    c.execute(QStringLiteral("INSERT INTO planned_checks(plan_id, check_number, amount, due_date, status,"
                             " clearance_date, return_date, created_at, updated_at) VALUES (?,?,?,?,?,?,?,?,?)"),
              plan_id, r.number, r.amount, r.due_date, r.status, r.clearance_date, r.return_date, REPORT_BUILDERS_STAMP, REPORT_BUILDERS_STAMP);
    const qint64 check_id = c.last_insert_id();
    for (const auto& [invoice_id, amount] : allocations)
        c.execute(QStringLiteral("INSERT INTO planned_check_allocations(check_id, invoice_id, amount) VALUES (?,?,?)"),
                  check_id, invoice_id, amount);
    // The cheque's id is returned, not the plan's.
    return check_id;
}

// Writes the loan row alone. Installments need insert_installment(), and the principal reaches the
// destination account only if the test adds a movement for it.
qint64 insert_loan(Connection& c, const QString& lender, const QString& received_date, qint64 principal,
                   qint64 interest, qint64 account_id)
{
    c.execute(QStringLiteral("INSERT INTO loans(lender, received_date, principal_amount, interest_amount,"
                             " destination_account_id, created_at, updated_at) VALUES (?,?,?,?,?,?,?)"),
              lender, received_date, principal, interest, account_id, REPORT_BUILDERS_STAMP, REPORT_BUILDERS_STAMP);
    return c.last_insert_id();
}

// The paid parts are stored figures, not sums of payments. For an installment of 300 and 30 that a
// payment has settled, pass 300 and 30 here as well as inserting the payment.
qint64 insert_installment(Connection& c, qint64 loan_id, int number, const QString& due_date, qint64 principal_due,
                          qint64 interest_due, qint64 paid_principal, qint64 paid_interest)
{
    c.execute(QStringLiteral("INSERT INTO loan_installments(loan_id, installment_number, due_date, principal_due,"
                             " interest_due, paid_principal, paid_interest) VALUES (?,?,?,?,?,?,?)"),
              loan_id, number, due_date, principal_due, interest_due, paid_principal, paid_interest);
    return c.last_insert_id();
}

// Does not raise the paid parts of the installment. Without an installment_id the payment belongs
// to the loan as a whole.
qint64 insert_loan_payment(Connection& c, qint64 loan_id, std::optional<qint64> installment_id, const QString& date,
                           qint64 principal, qint64 interest, qint64 account_id)
{
    c.execute(QStringLiteral("INSERT INTO loan_payments(loan_id, installment_id, payment_date, principal_amount,"
                             " interest_amount, account_id, created_at) VALUES (?,?,?,?,?,?,?)"),
              loan_id, installment_id, date, principal, interest, account_id, REPORT_BUILDERS_STAMP);
    return c.last_insert_id();
}

namespace {
// Finds a category by its exact name or creates it, so two expenses with the same category text
// share one row and an expense and a recurring expense can share it too.
qint64 category_id(Connection& c, const QString& name)
{
    // The condition tests whether a row was found, not whether the id is other than zero.
    if (std::optional<qint64> id = c.scalar_int(QStringLiteral("SELECT id FROM expense_categories WHERE name = ?"), name))
        return *id;
    c.execute(QStringLiteral("INSERT INTO expense_categories(name, created_at, updated_at) VALUES (?,?,?)"), name,
              REPORT_BUILDERS_STAMP, REPORT_BUILDERS_STAMP);
    return c.last_insert_id();
}
}  // namespace

qint64 insert_expense(Connection& c, qint64 account_id, const ExpenseRow& r)
{
    // category_id() runs while the arguments are being prepared, so a new category is already in
    // place when the expense is inserted. The last id read below is then the expense's, not the
    // category's.
    c.execute(QStringLiteral("INSERT INTO expenses(category_id, account_id, amount, expense_date, attachment_path,"
                             " accounting_type, status, created_at, updated_at) VALUES (?,?,?,?,?,?,?,?,?)"),
              category_id(c, r.category), account_id, r.amount, r.date, r.attachment_path, r.type, r.status, REPORT_BUILDERS_STAMP,
              REPORT_BUILDERS_STAMP);
    return c.last_insert_id();
}

// The amount is always 1000000, as only the fee, date and status vary. No movements are written
// for either account.
qint64 insert_transfer(Connection& c, qint64 source_id, qint64 destination_id, qint64 fee, const QString& date,
                       const QString& status)
{
    c.execute(QStringLiteral("INSERT INTO account_transfers(source_account_id, destination_account_id, amount,"
                             " fee_amount, transfer_date, status, created_at, updated_at) VALUES (?,?,1000000,?,?,?,?,?)"),
              source_id, destination_id, fee, date, status, REPORT_BUILDERS_STAMP, REPORT_BUILDERS_STAMP);
    return c.last_insert_id();
}

// The frequency is fixed to monthly. The due date is stored as given, and no expense row is
// created from it.
qint64 insert_recurring(Connection& c, qint64 account_id, const QString& category, qint64 amount,
                        const QString& next_due_date, bool active)
{
    c.execute(QStringLiteral("INSERT INTO recurring_expenses(category_id, account_id, amount, frequency, next_due_date,"
                             " is_active, created_at, updated_at) VALUES (?, ?, ?, 'monthly', ?, ?, ?, ?)"),
              category_id(c, category), account_id, amount, next_due_date, active, REPORT_BUILDERS_STAMP, REPORT_BUILDERS_STAMP);
    return c.last_insert_id();
}

// Records the withdrawal alone; the account's movements stay unchanged, so a test that also reads
// the balance has to insert the movement.
qint64 insert_withdrawal(Connection& c, qint64 account_id, const QString& owner, qint64 amount, const QString& date,
                         const QString& status)
{
    c.execute(QStringLiteral("INSERT INTO owner_withdrawals(owner_name, account_id, amount, withdrawal_date, status,"
                             " created_at, updated_at) VALUES (?,?,?,?,?,?,?)"),
              owner, account_id, amount, date, status, REPORT_BUILDERS_STAMP, REPORT_BUILDERS_STAMP);
    return c.last_insert_id();
}
