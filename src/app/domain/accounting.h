#pragma once
// What a journal line and a journal entry must be; the ledger builds every
// entry through these, so an unbalanced entry cannot be written.

#include <QSet>
#include <QString>
#include <QtGlobal>

#include <vector>

extern const QSet<QString> ACCOUNT_TYPES;  // asset, liability, equity, revenue, expense

class JournalLine {
public:
    // Throws UserError unless the account is positive and exactly one of the
    // amounts is positive while neither is negative.
    JournalLine(qint64 account_id, qint64 debit = 0, qint64 credit = 0, const QString& memo = QString());

    qint64 account_id() const { return m_account_id; }
    qint64 debit() const { return m_debit; }
    qint64 credit() const { return m_credit; }
    const QString& memo() const { return m_memo; }
    bool operator==(const JournalLine&) const = default;

private:
    qint64 m_account_id;
    qint64 m_debit;
    qint64 m_credit;
    QString m_memo;
};

struct ValidatedJournal {
    std::vector<JournalLine> lines;
    qint64 total = 0;
};

// At least two lines with equal positive debit and credit totals.
ValidatedJournal validate_journal(const std::vector<JournalLine>& lines);
// Debit and credit exchanged line by line; a non-empty memo replaces each line's own.
std::vector<JournalLine> reversed_lines(const std::vector<JournalLine>& lines, const QString& memo = QString());
