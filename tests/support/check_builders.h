#pragma once
// Value records of cheque plans, so a test names only its invoices and cheques.

#include "app/domain/records/check_records.h"

#include <QString>
#include <QtGlobal>

#include <utility>
#include <vector>

// Cheques as (number, amount), all due on the same day.
inline CheckPlanValues plan_values(qint64 company_id, qint64 account_id, std::vector<qint64> invoice_ids,
                                   const std::vector<std::pair<QString, qint64>>& cheques,
                                   const QString& due_date = QStringLiteral("۱۴۰۳/۰۵/۰۱"))
{
    CheckPlanValues v{.company_id = company_id,
                      .account_id = account_id,
                      .bank_name = QStringLiteral("ملت"),
                      .notes = QStringLiteral("برنامه تیر"),
                      .invoice_ids = std::move(invoice_ids)};
    for (const auto& [number, amount] : cheques)
        v.checks.push_back({.check_number = number, .due_date = due_date, .amount = amount});
    return v;
}
