// The financial summary of each pharmacy, read from that pharmacy's own file.
// A summary opens only a file that exists: it never creates a missing one.

#include "app/infrastructure/repositories/pharmacy_repository.h"

#include "app/core/errors.h"
#include "app/infrastructure/sqlite_database.h"

#include <QFileInfo>

#include <filesystem>

namespace {

const QString FILE_MISSING = QStringLiteral("فایل دیتابیس داروخانه پیدا نشد.");

// Active cash boxes and bank accounts: the sum of their movements.
const QString TOTAL_BALANCE = QStringLiteral(
    "SELECT COALESCE(SUM((SELECT COALESCE(SUM(t.amount), 0) FROM account_transactions t WHERE t.account_id = a.id)), 0) "
    "FROM accounts a WHERE a.is_active = 1 AND a.account_type IN ('cash', 'bank')");

const QString SALES = QStringLiteral(
    "SELECT COALESCE(SUM(COALESCE(cash_sales, 0) + COALESCE(pos_sales, 0) + COALESCE(insurance_sales, 0) "
    "- COALESCE(discounts, 0) - COALESCE(returns_amount, 0)), 0) FROM daily_sales");

const QString EXPENSES = QStringLiteral("SELECT COALESCE(SUM(amount), 0) FROM expenses WHERE status = 'active'");

const QString OPEN_CHECKS = QStringLiteral(
    "SELECT (SELECT COALESCE(SUM(amount), 0) FROM invoice_checks WHERE status IN ('waiting', 'delivered')) "
    "+ (SELECT COALESCE(SUM(amount), 0) FROM planned_checks WHERE status IN ('waiting', 'delivered'))");

// What remains of each invoice: its total less payments with their discounts and
// less cleared cheques and cleared plan allocations, never below 0.
const QString INVOICE_DEBT = QStringLiteral(
    "SELECT COALESCE(SUM(MAX(0, i.total_amount "
    "- (SELECT COALESCE(SUM(p.amount + COALESCE(p.discount_amount, 0)), 0) FROM invoice_payments p "
    "   WHERE p.invoice_id = i.id) "
    "- (SELECT COALESCE(SUM(k.amount), 0) FROM invoice_checks k WHERE k.invoice_id = i.id AND k.status = 'cleared') "
    "- (SELECT COALESCE(SUM(a.amount), 0) FROM planned_check_allocations a "
    "   JOIN planned_checks pc ON pc.id = a.check_id WHERE a.invoice_id = i.id AND pc.status = 'cleared'))), 0) "
    "FROM purchase_invoices i");

}  // namespace

PharmacySummary PharmacyRepository::summary(qint64 pharmacy_id) const
{
    PharmacySummary result{.pharmacy = require_pharmacy(pharmacy_id)};
    const QString path = resolve_database_path(result.pharmacy.database_filename);
    if (!QFileInfo(path).isFile()) throw UserError(FILE_MISSING);
    const Database store(path);
    store.read([&](Connection& c) {
        result.total_balance = c.scalar_int(TOTAL_BALANCE).value_or(0);
        result.sales = c.scalar_int(SALES).value_or(0);
        result.expenses = c.scalar_int(EXPENSES).value_or(0);
        result.invoice_debt = c.scalar_int(INVOICE_DEBT).value_or(0);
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
