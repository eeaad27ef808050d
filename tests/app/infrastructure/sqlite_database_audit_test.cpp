/*
 * Runs operations through the store and reads operation_audit_log back to see what was recorded.
 * Each test opens a fresh store, sets an actor where it matters, changes rows inside db.write and
 * inspects the log in a later db.read. The log is filled as a side effect of the row changes, so
 * no test writes an audit row itself. The actor is state of the Database, and a row carries
 * whichever actor is set when its change runs.
 */
#include "app/infrastructure/sqlite_database.h"

#include "support/store_rows.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstdlib>

TEST(OperationAudit, InsertUpdateDeleteEachLeaveOneRowWithActorAndUtcStamp)
{
    Database db = fresh_store(QStringLiteral("audit"));
    // A non-Latin name also shows that the actor's text survives the trip through the store
    // unchanged.
    db.set_current_actor(QStringLiteral("مریم"));
    const qint64 id = db.write([](Connection& c) { return insert_sales_invoice_row(c, QStringLiteral("F-1")); });
    // An update that changes nothing is still logged.
    db.write([&](Connection& c) { c.execute(QStringLiteral("UPDATE sales_invoices SET notes = notes WHERE id = ?"), id); });
    db.write([&](Connection& c) { c.execute(QStringLiteral("DELETE FROM sales_invoices WHERE id = ?"), id); });

    const QString n = QString::number(id);
    db.read([&](Connection& c) {
        // Compared unsorted, so the rows must come back in the order of the operations as well as
        // with the right content.
        EXPECT_EQ(audit_rows(c), (QStringList{"sales_invoices:" + n + ":created:مریم",
                                              "sales_invoices:" + n + ":updated:مریم",
                                              "sales_invoices:" + n + ":deleted:مریم"}));
        SQLite::Statement st = c.query(QStringLiteral("SELECT created_at FROM operation_audit_log"));
        while (st.executeStep()) {
            const QString stamp = sql::text(st, "created_at");
            // The shape is checked separately because secsTo returns 0 for a time that did not
            // parse, which would pass the age check below.
            EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}$")).match(stamp).hasMatch()) << stamp.toStdString();
            QDateTime when = QDateTime::fromString(stamp, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            // fromString yields local time; this relabels the same clock reading as UTC without
            // converting it. A stamp wrongly written in a local zone of +03:30 would then be 12600
            // seconds off and fail the limit of 120.
            when.setTimeSpec(Qt::UTC);
            EXPECT_LE(std::abs(when.secsTo(QDateTime::currentDateTimeUtc())), 120);
        }
    });
}

TEST(OperationAudit, EmptyActorIsSystemAndAChangeReachesAnOpenConnection)
{
    Database db = fresh_store(QStringLiteral("actor"));
    db.set_current_actor(QString());
    db.write([&](Connection& c) {
        insert_sales_invoice_row(c, QStringLiteral("F-1"));
        // Changed in the middle of an open write: F-1 is already logged as system, and F-2 must
        // pick up the new name on the same connection.
        db.set_current_actor(QStringLiteral("reza"));
        insert_sales_invoice_row(c, QStringLiteral("F-2"));
    });
    db.read([](Connection& c) {
        const QStringList rows = audit_rows(c);
        // Guards the indexing below; on failure ASSERT leaves only this lambda.
        ASSERT_EQ(rows.size(), 2);
        EXPECT_TRUE(rows[0].endsWith(QStringLiteral(":created:system")));
        EXPECT_TRUE(rows[1].endsWith(QStringLiteral(":created:reza")));
    });
}

TEST(OperationAudit, CascadeDeleteLogsTheChildrenToo)
{
    Database db = fresh_store(QStringLiteral("cascade"));
    qint64 loan = 0, p1 = 0, p2 = 0;
    db.write([&](Connection& c) {
        const qint64 account = insert_account_row(c, QStringLiteral("صندوق"), QStringLiteral("cash"));
        loan = insert_loan_row(c, account);
        p1 = insert_loan_payment_row(c, loan, account);
        p2 = insert_loan_payment_row(c, loan, account);
        // Drops the entries made by the set-up inserts, leaving only the deletions to compare.
        c.execute(QStringLiteral("DELETE FROM operation_audit_log"));
    });
    db.write([&](Connection& c) { c.execute(QStringLiteral("DELETE FROM loans WHERE id = ?"), loan); });
    db.read([&](Connection& c) {
        QStringList rows = audit_rows(c);
        // The order in which a cascade logs parent and children is not part of the rule. Sorted as
        // text, "loan_payments" precedes "loans" because '_' sorts before 's', and p1 precedes p2
        // while both ids have equally many digits.
        rows.sort();
        EXPECT_EQ(rows, (QStringList{QStringLiteral("loan_payments:%1:deleted:system").arg(p1),
                                     QStringLiteral("loan_payments:%1:deleted:system").arg(p2),
                                     QStringLiteral("loans:%1:deleted:system").arg(loan)}));
        EXPECT_EQ(*c.scalar_int(QStringLiteral("SELECT COUNT(*) FROM loan_payments")), 0);
    });
}

TEST(OperationAudit, FailedOperationLeavesNoRowNoAuditRowAndNoLock)
{
    Database db = fresh_store(QStringLiteral("rollback"));
    EXPECT_THROW(db.write([](Connection& c) {
        // The same number is inserted again at the end of the test, which works only if this row
        // was really rolled back, as invoice numbers are unique.
        insert_sales_invoice_row(c, QStringLiteral("F-1"));
        throw UserError(QStringLiteral("خطا"));
    }),
                 UserError);
    db.read([](Connection& c) {
        EXPECT_EQ(*c.scalar_int(QStringLiteral("SELECT COUNT(*) FROM sales_invoices")), 0);
        EXPECT_EQ(*c.scalar_int(QStringLiteral("SELECT COUNT(*) FROM operation_audit_log")), 0);
    });
    // The next operation writes at once: no transaction or lock was left behind.
    db.write([](Connection& c) { insert_sales_invoice_row(c, QStringLiteral("F-1")); });
    db.read([](Connection& c) { EXPECT_EQ(*c.scalar_int(QStringLiteral("SELECT COUNT(*) FROM operation_audit_log")), 1); });
}
