// The ledger's set-up, run at every opening of a pharmacy. It is one write
// transaction: either the whole ledger is in place and up to date, or the file
// is left as it was. Definitions already current are left alone, so a second
// run rewrites no schema object.

#include "app/infrastructure/ledger/ledger_store.h"

#include "app/core/clock.h"
#include "app/core/local_dates.h"
#include "app/infrastructure/ledger/ledger_chart.h"
#include "app/infrastructure/ledger/ledger_entries.h"
#include "app/infrastructure/ledger/ledger_triggers.h"
#include "app/infrastructure/sqlite_database.h"

#include <QHash>

#include <stdexcept>

namespace {

enum class Install { WhenMissing, Replace };

void install(Connection& c, const QString& type, const QString& name, const QString& definition, Install mode)
{
    const std::optional<QString> stored =
        c.scalar_text(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = ? AND name = ?"), type, name);
    if (stored && (mode == Install::WhenMissing || *stored == definition)) return;
    if (stored) c.raw().exec(QStringLiteral("DROP %1 %2").arg(type.toUpper(), sql::quote_identifier(name)).toStdString());
    c.raw().exec(definition.toStdString());
}

void install_triggers(Connection& c, const std::vector<ledger::TriggerDefinition>& triggers, Install mode)
{
    for (const ledger::TriggerDefinition& t : triggers) install(c, QStringLiteral("trigger"), t.name, t.sql, mode);
}

QHash<QString, qint64> chart_ids(Connection& c)
{
    QHash<QString, qint64> ids;
    SQLite::Statement st = c.query(QStringLiteral("SELECT id, code FROM ledger_accounts WHERE operational_account_id IS NULL"));
    while (st.executeStep()) ids.insert(sql::text(st, "code"), sql::int64(st, "id"));
    return ids;
}

qint64 chart_id(const QHash<QString, qint64>& ids, const QString& code)
{
    const auto it = ids.constFind(code);
    if (it == ids.constEnd()) throw std::runtime_error("کدینگ حساب برای انتقال گردش قبلی کامل نیست.");
    return it.value();
}

// Older rows dated inside a closed period, or not dated at all, stay unposted
// (the integrity check counts them) rather than keep the pharmacy from opening.
std::optional<QString> postable_date(Connection& c, const QString& stored_date)
{
    try {
        const QString date = canonical_local_date(stored_date);
        if (ledger::closed_period_holds(c, date)) return std::nullopt;
        return date;
    } catch (const UserError&) {
        return std::nullopt;
    }
}

void post_backfilled(Connection& c, const QString& date, const QString& description, qint64 debit_account,
                     qint64 credit_account, qint64 amount, const QString& source_type, qint64 source_id,
                     const QString& number)
{
    ledger::insert_entry(c, {.entry_date = date,
                             .description = description,
                             .lines = {JournalLine(debit_account, amount, 0), JournalLine(credit_account, 0, amount)},
                             .source_type = source_type,
                             .source_id = source_id,
                             .journal_number = number,
                             .require_active_accounts = false});
}

// While the posting triggers are in place every row written is posted by them
// (or refused), so once a set-up has left no row unposted, a later one has
// nothing to find unless the schema changed since: a trigger dropped or
// replaced, a table altered, an older file upgraded. The schema's version as
// that set-up left it is kept here; a set-up that finds the schema still at it
// skips the search through every row.
const char* const SETTLED_MARKER = "ledger_backfill_settled_schema_version";

qint64 schema_version(Connection& c) { return c.scalar_int(QStringLiteral("PRAGMA schema_version")).value_or(-1); }

std::optional<qint64> settled_schema_version(Connection& c)
{
    const std::optional<QString> stored =
        c.scalar_text(QStringLiteral("SELECT setting_value FROM app_settings WHERE setting_key = ?"), SETTLED_MARKER);
    bool ok = false;
    const qint64 version = stored ? stored->toLongLong(&ok) : 0;
    return ok ? std::optional<qint64>(version) : std::nullopt;
}

// Worked out anew from the lines only when the table or one of its triggers
// was missing (a new or older file, a table rebuilt without them) or the newest
// line is not counted; a file in step costs two lookups and writes nothing.
void keep_account_totals(Connection& c)
{
    const bool complete = ledger::account_totals_objects(c) == ledger::ACCOUNT_TOTALS_OBJECTS;
    if (!complete) c.raw().exec(ledger::account_totals_script());
    if (!complete || !ledger::account_totals_hold_newest_line(c)) c.raw().exec(ledger::account_totals_refresh());
}

}  // namespace

void LedgerStore::initialize() const
{
    write([&](Connection& c) {
        const QString now = local_now_text();
        const std::optional<qint64> settled = settled_schema_version(c);
        // Checked before each search, after the installs before it, which change
        // the version when they change anything.
        const auto unchanged = [&] { return settled && *settled == schema_version(c); };
        create_schema(c);
        seed_chart(c, now);
        sync_operational_accounts(c, now);
        install_triggers(c, ledger::period_guard_triggers(), Install::WhenMissing);
        install_triggers(c, ledger::transaction_mirror_triggers(), Install::WhenMissing);
        qint64 left_unposted = unchanged() ? 0 : backfill_transactions(c);
        for (const ledger::AccrualSource& source : ledger::ACCRUAL_SOURCES())
            install_triggers(c, ledger::accrual_triggers(source), Install::Replace);
        left_unposted += unchanged() ? 0 : backfill_accruals(c);
        if (left_unposted == 0)
            c.execute(QStringLiteral("INSERT INTO app_settings(setting_key, setting_value, updated_at) VALUES (?1, ?2, ?3) "
                                     "ON CONFLICT(setting_key) DO UPDATE SET setting_value = excluded.setting_value, "
                                     "updated_at = excluded.updated_at WHERE setting_value IS NOT excluded.setting_value"),
                      SETTLED_MARKER, QString::number(schema_version(c)), now);
        else
            c.execute(QStringLiteral("DELETE FROM app_settings WHERE setting_key = ?"), SETTLED_MARKER);
    });
}

void LedgerStore::create_schema(Connection& c) const
{
    c.raw().exec(ledger::schema_script());
    install(c, QStringLiteral("index"), ledger::ACTIVE_SOURCE_INDEX, ledger::active_source_index_sql(), Install::Replace);
    keep_account_totals(c);
}

// A system account that is already as the chart has it is left untouched, so
// a second opening writes nothing (and draws no new id for an upsert).
void LedgerStore::seed_chart(Connection& c, const QString& now) const
{
    for (const ledger::ChartAccount& account : ledger::DEFAULT_CHART()) {
        const std::optional<qint64> parent =
            account.parent_code.isEmpty()
                ? std::nullopt
                : c.scalar_int(QStringLiteral("SELECT id FROM ledger_accounts WHERE code = ?"), account.parent_code);
        const int changed = c.execute(QStringLiteral("UPDATE ledger_accounts SET name = ?2, account_type = ?3, parent_id = ?4, "
                                                     "is_system = 1, updated_at = ?5 WHERE code = ?1 AND (name IS NOT ?2 "
                                                     "OR account_type IS NOT ?3 OR parent_id IS NOT ?4 OR is_system IS NOT 1)"),
                                      account.code, account.name, account.account_type, parent, now);
        if (changed > 0 || c.scalar_int(QStringLiteral("SELECT 1 FROM ledger_accounts WHERE code = ?"), account.code))
            continue;
        c.execute(QStringLiteral("INSERT INTO ledger_accounts (code, name, account_type, parent_id, is_system, is_active, "
                                 "created_at, updated_at) VALUES (?1, ?2, ?3, ?4, 1, 1, ?5, ?5)"),
                  account.code, account.name, account.account_type, parent, now);
    }
}

void LedgerStore::sync_operational_accounts(Connection& c, const QString& now) const
{
    const std::optional<qint64> parent =
        c.scalar_int(QStringLiteral("SELECT id FROM ledger_accounts WHERE code = ?"), ledger::CASH_PARENT_CODE);
    c.execute(QStringLiteral("UPDATE ledger_accounts SET name = a.name, is_active = a.is_active, updated_at = ?1 "
                             "FROM accounts a WHERE a.id = ledger_accounts.operational_account_id "
                             "AND (ledger_accounts.name IS NOT a.name OR ledger_accounts.is_active IS NOT a.is_active)"),
              now);
    c.execute(QStringLiteral("INSERT INTO ledger_accounts (code, name, account_type, parent_id, operational_account_id, "
                             "is_system, is_active, created_at, updated_at) "
                             "SELECT %1, a.name, 'asset', ?1, a.id, 1, a.is_active, ?2, ?2 FROM accounts a "
                             "WHERE NOT EXISTS (SELECT 1 FROM ledger_accounts l WHERE l.operational_account_id = a.id) "
                             "ORDER BY a.id")
                  .arg(ledger::operational_code_sql(QStringLiteral("a.id"))),
              parent, now);
}

qint64 LedgerStore::backfill_transactions(Connection& c) const
{
    qint64 skipped = 0;
    const QHash<QString, qint64> chart = chart_ids(c);
    SQLite::Statement st = c.query(QStringLiteral(
        "SELECT t.id, t.amount, t.entry_kind, t.description, t.transaction_date, "
        "(SELECT e.accounting_type FROM expenses e WHERE t.reference_type = 'expense' AND e.id = t.reference_id) "
        "AS expense_type, (SELECT l.id FROM ledger_accounts l WHERE l.operational_account_id = t.account_id) AS own "
        "FROM account_transactions t WHERE t.amount <> 0 AND NOT EXISTS (SELECT 1 FROM journal_entries j "
        "WHERE j.source_type = 'account_transaction' AND j.source_id = t.id AND j.status = 'posted') ORDER BY t.id"));
    while (st.executeStep()) {
        const qint64 id = sql::int64(st, "id");
        const qint64 amount = sql::int64(st, "amount");
        const std::optional<qint64> own = sql::opt_int64(st, "own");
        const qint64 counter = chart_id(chart, ledger::counter_account_code(sql::text(st, "entry_kind"),
                                                                           sql::opt_text(st, "expense_type")));
        if (!own) throw std::runtime_error("کدینگ حساب برای انتقال گردش قبلی کامل نیست.");
        const std::optional<QString> date = postable_date(c, sql::text(st, "transaction_date"));
        if (!date) {
            ++skipped;
            continue;
        }
        // Only an empty description falls back, as in the triggers; the insertion trims it.
        QString description = sql::text(st, "description");
        if (description.isEmpty()) description = QStringLiteral("گردش حساب");
        const bool money_in = amount > 0;
        post_backfilled(c, *date, description, money_in ? *own : counter, money_in ? counter : *own, money_in ? amount : -amount,
                        QStringLiteral("account_transaction"), id, QStringLiteral("AT-%1-M").arg(id));
    }
    return skipped;
}

qint64 LedgerStore::backfill_accruals(Connection& c) const
{
    qint64 skipped = 0;
    const QHash<QString, qint64> chart = chart_ids(c);
    for (const ledger::AccrualSource& s : ledger::ACCRUAL_SOURCES()) {
        const qint64 debit = chart_id(chart, s.debit_code);
        const qint64 credit = chart_id(chart, s.credit_code);
        const QString amount = QStringLiteral("s.") + sql::quote_identifier(s.amount_column);
        SQLite::Statement st = c.query(
            QStringLiteral("SELECT s.id, s.%1 AS source_date, %2 AS amount, %3 AS description FROM %4 s "
                           "WHERE %2 > 0 AND NOT EXISTS (SELECT 1 FROM journal_entries j WHERE j.source_type = ?1 "
                           "AND j.source_id = s.id AND j.status = 'posted') ORDER BY s.id")
                .arg(sql::quote_identifier(s.date_column), amount, s.description(QStringLiteral("s")),
                     sql::quote_identifier(s.table)),
            s.source_type);
        while (st.executeStep()) {
            const qint64 id = sql::int64(st, "id");
            const std::optional<QString> date = postable_date(c, sql::text(st, "source_date"));
            if (!date) {
                ++skipped;
                continue;
            }
            post_backfilled(c, *date, sql::text(st, "description"), debit, credit, sql::int64(st, "amount"), s.source_type,
                            id, QStringLiteral("BF-%1-%2").arg(s.source_type).arg(id));
        }
    }
    return skipped;
}
