// The financial summary of each pharmacy, read from that pharmacy's own file.
// A summary never writes: it opens only a file that exists, read-only, and
// runs no start-up work on it, so a damaged or foreign file stays as it was.

#include "app/infrastructure/repositories/pharmacy_repository.h"

#include "app/core/errors.h"
#include "app/infrastructure/purchases/invoice_figures.h"
#include "app/infrastructure/store/damaged_files.h"
#include "app/infrastructure/sqlite_database_upgrade_steps.h"

#include <QFileInfo>

#include <filesystem>

namespace {

const QString FILE_MISSING = QStringLiteral("فایل دیتابیس داروخانه پیدا نشد.");
const QString NOT_UPGRADED = QStringLiteral("اطلاعات این داروخانه هنوز بهروز نشده است؛ یک بار آن را باز کنید.");

// The last of the start-up upgrades marks the file; before it the amounts are not yet in rials.
const char* const LAST_UPGRADE_MARKER = "monetary_unit_rial_v1";

const QStringList SUMMARY_TABLES = {
    QStringLiteral("accounts"),        QStringLiteral("account_transactions"), QStringLiteral("purchase_invoices"),
    QStringLiteral("invoice_payments"), QStringLiteral("invoice_checks"),      QStringLiteral("planned_checks"),
    QStringLiteral("daily_sales"),     QStringLiteral("expenses"),             QStringLiteral("app_settings"),
};

// An account's balance is the sum of its movements; the total counts active cash and bank accounts.
const QString TOTAL_BALANCE = QStringLiteral(
    "SELECT COALESCE(SUM(t.amount), 0) FROM account_transactions t JOIN accounts a ON a.id = t.account_id "
    "WHERE a.is_active = 1 AND a.account_type IN ('cash', 'bank')");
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
    Connection file(path, nullptr, OpenMode::ReadOnly);
    file.run(TxMode::Read, [&](Connection& c) {
        // The same refusals as a switch to the file: a later version, a damaged table.
        check_file_readable(c);
        const QSet<QString> tables = upgrade::table_names(c);
        if (!tables.contains(QStringLiteral("accounts"))) throw UserError(sql::FILE_DAMAGED_MESSAGE);
        for (const QString& table : SUMMARY_TABLES)
            if (!tables.contains(table)) throw UserError(NOT_UPGRADED);
        if (!upgrade::marker_present(c, LAST_UPGRADE_MARKER)) throw UserError(NOT_UPGRADED);
        result.total_balance = c.scalar_int(TOTAL_BALANCE).value_or(0);
        result.invoice_debt =
            c.scalar_int(QStringLiteral("SELECT COALESCE(SUM(inv.remaining_amount), 0) FROM ") +
                         store::invoice_figures_scan_table() + QStringLiteral(" inv"))
                .value_or(0);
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
