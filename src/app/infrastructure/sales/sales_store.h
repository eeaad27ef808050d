#pragma once
// Daily sales (whole days or shifts) with their postings, and the insurance
// receivables they leave with the receipts collected against them.
// Each operation is one transaction on the calling thread's connection.

#include "app/infrastructure/store/area_store.h"

#include <QString>
#include <QtGlobal>

#include <memory>
#include <mutex>
#include <vector>

struct DailySale;
struct DailySaleListFilter;
struct DailySalePage;
struct DailySalePosLine;
struct DailySaleValues;
struct InsuranceReceivable;
struct InsuranceReceipt;
struct InsuranceReceiptValues;

class SalesStore : public AreaStore {
public:
    using AreaStore::AreaStore;

    std::vector<DailySale> list_daily_sales(const QString& search = QString()) const;
    // One page of entries of that list under the kind and period filter, with
    // the figures of every record the filter keeps.
    DailySalePage read_daily_sale_page(const DailySaleListFilter& filter, qint64 offset, qint64 limit) const;
    std::vector<DailySalePosLine> list_daily_sale_pos_lines(qint64 sale_id) const;
    std::vector<InsuranceReceivable> list_daily_sale_insurance_lines(qint64 sale_id) const;
    qint64 create_daily_sale(const DailySaleValues& values) const;
    // All shifts of one date, in one transaction; their ids in list order.
    std::vector<qint64> create_daily_sales(const std::vector<DailySaleValues>& items) const;
    void update_daily_sale(qint64 sale_id, const DailySaleValues& values) const;
    void delete_daily_sale(qint64 sale_id) const;

    std::vector<InsuranceReceivable> list_insurance_receivables(const QString& search = QString(),
                                                                const QString& status = QString()) const;
    qint64 receive_insurance(qint64 receivable_id, const InsuranceReceiptValues& values) const;
    std::vector<InsuranceReceipt> list_insurance_receipts(qint64 receivable_id) const;
    void delete_insurance_receipt(qint64 receipt_id) const;

private:
    // A filter or a page turn keeps the search: the records it found, and the
    // entries of the last filter, are kept until the file or the search changes.
    struct ListedSales;
    mutable std::mutex m_listed_guard;
    mutable std::shared_ptr<const ListedSales> m_listed;
};
