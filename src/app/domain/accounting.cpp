/*
 * Enforces the double-entry rules on journal data. A JournalLine checks itself when it is built,
 * so validate_journal() only has to look at the number of lines and the totals, and
 * reversed_lines() passes through the same constructor checks.
 */
#include "app/domain/accounting.h"

#include "app/core/errors.h"
#include "app/domain/stored_words_ledger.h"

#include <limits>

const QSet<QString> ACCOUNT_TYPES = {
    ledger_account_type::ASSET,   ledger_account_type::LIABILITY, ledger_account_type::EQUITY,
    ledger_account_type::REVENUE, ledger_account_type::EXPENSE,
};

JournalLine::JournalLine(qint64 account_id, qint64 debit, qint64 credit, const QString& memo)
    : m_account_id(account_id), m_debit(debit), m_credit(credit), m_memo(memo)
{
    if (account_id <= 0) throw UserError(QStringLiteral("حساب معین سند معتبر نیست."));
    if (debit < 0 || credit < 0) throw UserError(QStringLiteral("مبلغ بدهکار و بستانکار نمیتواند منفی باشد."));
    // Equal answers mean both amounts are zero or both are set: 0 and 0 fails, 5 and 7 fails, 5
    // and 0 passes.
    if ((debit == 0) == (credit == 0))
        throw UserError(QStringLiteral("هر آرتیکل باید فقط بدهکار یا فقط بستانکار باشد."));
}

ValidatedJournal validate_journal(const std::vector<JournalLine>& lines)
{
    if (lines.size() < 2) throw UserError(QStringLiteral("سند حسابداری باید حداقل دو آرتیکل داشته باشد."));
    // Wide sums: many large lines must not wrap into a false balance.
    __int128 debits = 0;
    __int128 credits = 0;
    for (const JournalLine& line : lines) {
        debits += line.debit();
        credits += line.credit();
    }
    // With the sums equal, testing one against the qint64 range covers both and makes the
    // narrowing below lossless.
    if (debits <= 0 || debits != credits || debits > std::numeric_limits<qint64>::max())
        throw UserError(QStringLiteral("جمع بدهکار و بستانکار سند برابر نیست."));
    return {lines, qint64(debits)};
}

std::vector<JournalLine> reversed_lines(const std::vector<JournalLine>& lines, const QString& memo)
{
    std::vector<JournalLine> result;
    result.reserve(lines.size());
    // Swapping the sides keeps exactly one amount positive, so valid lines stay valid and a
    // balanced entry stays balanced.
    for (const JournalLine& line : lines)
        result.emplace_back(line.account_id(), line.credit(), line.debit(), memo.isEmpty() ? line.memo() : memo);
    return result;
}
