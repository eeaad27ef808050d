/*
 * Offers the daily sales, their POS and insurance lines, and the receipts booked against insurance
 * receivables through one small object. Copies share the Database they were built with, and its
 * lifetime is extended by each of them. Sale, receivable and receipt ids are all plain qint64, so
 * the compiler does not notice when one is passed for another.
 */
#pragma once
// Daily sales and insurance receivables of one pharmacy store; every call goes
// to its sales area unchanged.

#include "app/domain/daily_sales_listing.h"
#include "app/domain/records/sales_records.h"

#include <QString>
#include <QtGlobal>

#include <memory>
#include <vector>

class Database;

class SalesRepository {
public:
    explicit SalesRepository(std::shared_ptr<Database> database);

    const std::shared_ptr<Database>& database() const { return m_database; }

    std::vector<DailySale> list(const QString& search = QString()) const;
    DailySalePage page(const DailySaleListFilter& filter, qint64 offset, qint64 limit) const;
    std::vector<DailySalePosLine> list_pos_lines(qint64 sale_id) const;
    // Selects by sale, while list_receivables selects by search text and status; both return the
    // same record type.
    std::vector<InsuranceReceivable> list_insurance_lines(qint64 sale_id) const;
    std::vector<InsuranceReceivable> list_receivables(const QString& search = QString(),
                                                      const QString& status = QString()) const;
    qint64 receive_insurance(qint64 receivable_id, const InsuranceReceiptValues& values) const;
    std::vector<InsuranceReceipt> list_insurance_receipts(qint64 receivable_id) const;
    void delete_insurance_receipt(qint64 receipt_id) const;
    qint64 create(const DailySaleValues& values) const;
    std::vector<qint64> create_many(const std::vector<DailySaleValues>& items) const;
    void update(qint64 sale_id, const DailySaleValues& values) const;
    void delete_sale(qint64 sale_id) const;

private:
    // Shared ownership: the Database lives at least as long as this object.
    std::shared_ptr<Database> m_database;
};
