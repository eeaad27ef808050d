#pragma once
// The display words of invoice and cheque statuses on the purchase and cheque
// screens, and the natural order of texts that mix words and numbers.

#include <QString>

#include <compare>
#include <utility>
#include <vector>

using StatusLabel = std::pair<QString, QString>;  // status, text

// A purchase_status word -> label, and -> tooltip sentence.
const std::vector<StatusLabel>& STATUS_LABELS();
const std::vector<StatusLabel>& STATUS_TOOLTIPS();
// A check_status word -> label, in the order of check_status (stored_words.h).
const std::vector<StatusLabel>& CHECK_STATUS_LABELS();

// The label of a status in one of the tables above; the status itself when unknown.
QString label_of(const std::vector<StatusLabel>& table, const QString& status);

// One piece of a natural key: a run of digits (by value) or of other characters
// (case-folded). A number comes before text at the same place.
struct NaturalSortPart {
    bool is_text = false;
    QString value;  // the digits without leading zeros, or the folded text
    std::strong_ordering operator<=>(const NaturalSortPart& other) const;
    bool operator==(const NaturalSortPart& other) const = default;
};
using NaturalSortKey = std::vector<NaturalSortPart>;

NaturalSortKey natural_sort_key(const QString& value);
