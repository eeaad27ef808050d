#pragma once
// Money never wraps. One document carries at most MAX_DOCUMENT_AMOUNT rials
// (a thousand trillion), far above any pharmacy's figure, so the sums of a
// whole file stay within 64 bits; sums taken in code are checked all the same.

#include <QString>
#include <QtGlobal>

#include <initializer_list>

inline constexpr qint64 MAX_DOCUMENT_AMOUNT = 1'000'000'000'000'000;

// "مبلغ وارد شده بیش از حد مجاز است."
extern const QString AMOUNT_TOO_LARGE_MESSAGE;
// "جمع مبالغ از حد قابل محاسبه بیشتر است."
extern const QString TOTAL_TOO_LARGE_MESSAGE;

inline bool amount_fits(qint64 amount) { return amount >= -MAX_DOCUMENT_AMOUNT && amount <= MAX_DOCUMENT_AMOUNT; }

// Raises UserError(message) unless every amount fits.
void require_amounts_fit(std::initializer_list<qint64> amounts, const QString& message = AMOUNT_TOO_LARGE_MESSAGE);

// a + b, or UserError(TOTAL_TOO_LARGE_MESSAGE) when the sum does not fit in 64 bits.
qint64 checked_sum(qint64 a, qint64 b);
