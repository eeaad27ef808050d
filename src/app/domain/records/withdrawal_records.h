#pragma once
// Rows of owner withdrawals and the values the form gives.

#include <QString>
#include <QtGlobal>

struct OwnerWithdrawal {
    qint64 id = 0;
    QString owner_name;
    qint64 account_id = 0;
    qint64 amount = 0;
    QString withdrawal_date;
    QString notes;
    QString status = QStringLiteral("active");  // "active", "voided"
    QString void_reason;
    QString created_at;
    QString updated_at;
    QString account_name;
};

struct WithdrawalValues {
    QString owner_name;
    qint64 account_id = 0;
    qint64 amount = 0;
    QString withdrawal_date;
    QString notes;
};
