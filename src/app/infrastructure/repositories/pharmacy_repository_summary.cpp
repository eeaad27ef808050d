// The financial summary of each pharmacy, read from that pharmacy's own file.
// A summary opens only a file that exists: it never creates a missing one.

#include "app/infrastructure/repositories/pharmacy_repository.h"
#include "app/infrastructure/purchases/purchase_store.h"
#include "app/infrastructure/accounts/account_store.h"

#include "app/core/errors.h"
#include "app/domain/records/account_records.h"
#include "app/domain/records/purchase_records.h"
#include "app/infrastructure/sqlite_database.h"

#include <QFileInfo>

#include <filesystem>

namespace {

const QString FILE_MISSING = QStringLiteral("فایل دیتابیس داروخانه پیدا نشد.");

const QString SALES = QStringLiteral(
    "SELECT COALESCE(SUM(COALESCE(cash_sales, 0) + COALESCE(pos_sales, 0) + COALESCE(insurance_sales, 0) "
    "- COALESCE(discounts, 0) - COALESCE(returns_amount, 0)), 0) FROM daily_sales");

const QString EXPENSES = QStringLiteral("SELECT COALESCE(SUM(amount), 0) FROM expenses WHERE status = 'active'");

const QString OPEN_CHECKS = QStringLiteral(
    "SELECT (SELECT COALESCE(SUM(amount), 0) FROM invoice_checks WHERE status IN ('waiting', 'delivered')) "
    "+ (SELECT COALESCE(SUM(amount), 0) FROM planned_checks WHERE status IN ('waiting', 'delivered'))");

}  // namespace

PharmacySummary PharmacyRepository::summary(qint64 pharmacy_id) const
{
    PharmacySummary result{.pharmacy = require_pharmacy(pharmacy_id)};
    const QString path = resolve_database_path(result.pharmacy.database_filename);
    if (!QFileInfo(path).isFile()) throw UserError(FILE_MISSING);
    const Database store(path);
    result.total_balance = store.accounts().account_summary().total_balance;
    for (const PurchaseInvoice& invoice : store.purchases().list_purchase_invoices()) result.invoice_debt += invoice.remaining_amount;
    store.read([&](Connection& c) {
        result.sales = c.scalar_int(SALES).value_or(0);
        result.expenses = c.scalar_int(EXPENSES).value_or(0);
        result.open_checks = c.scalar_int(OPEN_CHECKS).value_or(0);
    });
    return result;
}

std::vector<PharmacySummary> PharmacyRepository::portfolio_summary() const
{
    std::vector<PharmacySummary> rows;
    for (const Pharmacy& p : list(false)) {
        const auto failed = [&](const QString& error) {
            rows.push_back(PharmacySummary{.pharmacy = p, .summary_error = error});
        };
        try {
            rows.push_back(summary(p.id));
        } catch (const UserError& e) {
            failed(e.message());
        } catch (const DatabaseError& e) {
            failed(e.message());
        } catch (const SQLite::Exception& e) {
            failed(QString::fromUtf8(e.what()));
        } catch (const std::filesystem::filesystem_error& e) {
            failed(QString::fromUtf8(e.what()));
        }
    }
    return rows;
}
