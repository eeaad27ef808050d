/*
 * Groups the calls for loans, installments and payments in one class whose copies share a single
 * Database.
 */
#pragma once

#include "app/domain/records/loan_records.h"

#include <memory>
#include <vector>

// Passes every loan call on to the store unchanged.
class Database;

class LoanRepository {
public:
    explicit LoanRepository(std::shared_ptr<Database> database);

    // The reference ends with the repository; copy the pointer to hold the database longer.
    const std::shared_ptr<Database>& database() const { return m_database; }

    std::vector<Loan> list(const QString& search = QString()) const;
    std::vector<LoanOverview> overview(const QString& search = QString()) const;
    int build_missing_schedules() const;
    qint64 create(const LoanValues& values) const;
    void remove(qint64 loan_id) const;
    std::vector<LoanInstallment> list_installments(qint64 loan_id) const;
    qint64 pay_installment(qint64 installment_id, const LoanPaymentValues& values) const;
    std::vector<LoanPayment> list_payments(qint64 installment_id) const;
    void update_payment(qint64 payment_id, const LoanPaymentValues& values) const;
    void delete_payment(qint64 payment_id) const;

private:
    std::shared_ptr<Database> m_database;
};
