/*
 * Forwards loans, their installments and the payments on them to the loan store of the shared
 * Database, one store call for each method, with no checks or state added on the way.
 */
#include "app/infrastructure/repositories/loan_repository.h"
#include "app/infrastructure/loans/loan_store.h"

LoanRepository::LoanRepository(std::shared_ptr<Database> database)
    : m_database(require_store(std::move(database)))
{
}

std::vector<Loan> LoanRepository::list(const QString& search) const { return m_database->loans().list_loans(search); }
qint64 LoanRepository::create(const LoanValues& values) const { return m_database->loans().create_loan(values); }
void LoanRepository::remove(qint64 loan_id) const { m_database->loans().delete_loan(loan_id); }
std::vector<LoanInstallment> LoanRepository::list_installments(qint64 loan_id) const
{
    return m_database->loans().list_loan_installments(loan_id);
}
// A new payment is addressed by its installment, while update_payment and delete_payment take the
// payment's own id. Both are qint64, so the compiler does not notice a mix-up.
qint64 LoanRepository::pay_installment(qint64 installment_id, const LoanPaymentValues& values) const
{
    return m_database->loans().pay_loan_installment(installment_id, values);
}
std::vector<LoanPayment> LoanRepository::list_payments(qint64 installment_id) const
{
    return m_database->loans().list_loan_payments(installment_id);
}
void LoanRepository::update_payment(qint64 payment_id, const LoanPaymentValues& values) const
{
    m_database->loans().update_loan_payment(payment_id, values);
}
void LoanRepository::delete_payment(qint64 payment_id) const { m_database->loans().delete_loan_payment(payment_id); }

std::vector<LoanOverview> LoanRepository::overview(const QString& search) const
{
    return m_database->loans().list_loan_overview(search);
}

// Neither the constructor nor create calls this here, so it runs only on request; the store's
// count is handed back.
int LoanRepository::build_missing_schedules() const { return m_database->loans().build_missing_schedules(); }
