#pragma once
// Daily sales and insurance collection for the pages; changes need "sales.manage".

#include "app/application/services/access_guard.h"
#include "app/domain/daily_sales_listing.h"
#include "app/domain/records/sales_records.h"

#include <QString>
#include <QtGlobal>

#include <memory>
#include <vector>

class SalesRepository;

class SalesService {
public:
    SalesService(std::shared_ptr<SalesRepository> repository, AccessGuard guard);

    const std::shared_ptr<SalesRepository>& repository() const { return m_repository; }

    std::vector<DailySale> list(const QString& search = QString()) const;
    // One page of entries of the list under the filter, with the figures of all it keeps.
    DailySalePage page(const DailySaleListFilter& filter, qint64 offset, qint64 limit) const;
    std::vector<DailySalePosLine> list_pos_lines(qint64 sale_id) const;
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

    // Whether the signed-in user may record, change, delete and collect: pages hide those commands otherwise.
    bool can_manage() const;

private:
    std::shared_ptr<SalesRepository> m_repository;
    AccessGuard m_guard;
};
