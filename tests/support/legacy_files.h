#pragma once
// Pharmacy files as earlier releases left them, written straight with the
// engine before any start-up of this release has touched them: tables without
// the columns that the start-up adds, business dates in older forms, money in
// toman, and optionally a ledger with a closed period.

#include <QString>
#include <QStringList>
#include <QtGlobal>

class Database;

class LegacyFile {
public:
    // A new file in a folder of its own, holding the older tables (empty).
    explicit LegacyFile(const QString& name);

    const QString& path() const { return m_path; }

    // Runs raw statements on the file (no current_actor(): for the old file only).
    void exec(const QString& statements) const;
    // Runs one INSERT and returns the new row's id.
    qint64 insert(const QString& statement) const;

    qint64 add_account(const QString& name, const QString& account_type, const QString& bank_name = QString(),
                       bool is_active = true) const;
    qint64 add_supplier(const QString& name) const;
    qint64 add_purchase_invoice(qint64 company_id, const QString& invoice_number, const QString& notes,
                                const QString& status = QStringLiteral("unpaid")) const;
    qint64 add_expense(qint64 account_id, qint64 amount, const QString& expense_date) const;

    // The ledger's journal tables, a movement posted to them, and, named as the
    // ledger names them, a posting trigger and closed-period guards that refuse
    // every change of movements, expenses and purchase invoices.
    void add_ledger_with_closed_period(qint64 account_id) const;

    // Every row of a query on the file as it is, as query_rows() gives them.
    QStringList rows(const QString& query) const;

    // Triggers whose names match, as the engine keeps them ("name: sql"), by name.
    QStringList stored_triggers(const QString& like_pattern) const;

private:
    QString m_path;
};

// Every row of a query as its cells joined by "|" (NULL as "null").
QStringList query_rows(const Database& db, const QString& query);
// A value of app_settings, or "missing".
QString setting_value(const Database& db, const char* key);
