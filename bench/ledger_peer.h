#pragma once
// The trial balance held against a plain-text double-entry tool on the same
// postings: the file's journal is exported in that tool's format, both are
// timed as whole processes, and every account's balance must agree.

#include <QString>

#include <map>

// Ledger account code -> balance (debit minus credit) as the program's trial balance gives it.
std::map<QString, qint64> program_balances(const QString& path);

// Writes every journal entry of the file as a plain-text journal: one account
// "A<code>" per ledger account, debits positive, credits negative, dates Gregorian.
// Returns the number of lines written.
long long export_plain_text_journal(const QString& path, const QString& journal_path);

// Prints "code<TAB>balance" for every account of the trial balance (the whole-process measurement).
int print_trial_balance(const QString& path);

// When the plain-text tool is installed: times it and the program, each as a
// whole process and the program also as a library call, checks the balances
// agree and prints the figures. Returns false when they disagree.
bool compare_with_plain_text_ledger(const QString& path, const QString& program, int runs);
