/*
 * Checks the text that invoice search runs on. A slow, plain version of the normalising rule
 * serves as the reference for normalise_invoice_search. That function, applied to one joined
 * string, is in turn the reference for invoice_search_text, so the second test relies on the
 * first.
 */
#include "app/domain/invoice_search.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

// The rule in full: case folded, ASCII digits, no commas or Arabic thousands
// separators, no blanks of any kind.
QString normalised_by_the_rule(const QString& text)
{
    QString out = text.toCaseFolded();
    for (QChar& ch : out) {
        const char16_t u = ch.unicode();
        // Persian and Arabic-Indic digits occupy separate ranges, so each needs its own offset:
        // U+06F5 and U+0665 both become 5.
        if (u >= 0x06F0 && u <= 0x06F9) ch = QChar(char16_t(u'0' + (u - 0x06F0)));
        if (u >= 0x0660 && u <= 0x0669) ch = QChar(char16_t(u'0' + (u - 0x0660)));
    }
    out.remove(QLatin1Char(','));
    out.remove(QChar(0x066C));
    QString compact;
    for (QChar ch : out)
        if (!ch.isSpace()) compact += ch;
    return compact;
}

TEST(InvoiceSearchNormalising, GivesTheRulesTextForEveryKindOfCharacter)
{
    // The no-break space and U+0085 count as blanks and vanish, but the zero-width non-joiner
    // U+200C does not and stays. The emoji is a surrogate pair, which must come through the
    // unit-by-unit loop whole.
    const char16_t* cases[] = {
        u"INV-12/B", u"۱۴۰۳/۰۱/۱۰", u"١٬٢٣٤,٥", u" a\tb\nc\r ", u"پخش البرز", u"ÉCOLE Øre", u"ДАРУ",
        u"می\u200Cخواهم", u"a\u00A0b\u2003c", u"x\U0001F600Y", u"", u"\u0085z", u"ي ك ى",
    };
    for (const char16_t* c : cases) {
        const QString text = QString::fromUtf16(c);
        EXPECT_EQ(normalise_invoice_search(text), normalised_by_the_rule(text)) << text.toStdString();
    }
}

// The searchable text as one normalised join of every part, which the parts
// read one after the other must equal.
QString joined_then_normalised(const PurchaseInvoice& row, const QString& due_phrase, const QString& status_word)
{
    // Normalising removes the joining blanks too, so the parts touch: a company name runs straight
    // into the digits of the invoice date.
    return normalise_invoice_search(QStringList{row.invoice_number, row.company_name, row.invoice_date, row.due_date,
                                                due_phrase, row.notes, QString::number(row.total_amount),
                                                QString::number(row.paid_amount), QString::number(row.remaining_amount),
                                                status_word}
                                        .join(QLatin1Char(' ')));
}

TEST(InvoiceSearchText, IsTheNormalisedJoinOfItsParts)
{
    PurchaseInvoice row;
    row.invoice_number = QStringLiteral(" INV-۱۲ ب ");
    row.company_name = QStringLiteral("Daru ÉCO, پخش\tالبرز");
    row.invoice_date = QStringLiteral("۱۴۰۳/۰۱/۱۰");
    row.notes = QStringLiteral("١٢٬٥ تومان\nØre");
    row.total_amount = 1'250'000;
    row.paid_amount = 0;
    row.remaining_amount = 1'250'000;
    struct Case {
        QString status, word;
        QString due_date;
        std::optional<qint64> days;
        QString phrase;
    };
    // partial and consignment share one search word, and the words for partial, consignment and
    // check differ from the labels in STATUS_LABELS. A negative day count appears in the phrase
    // without its sign.
    const Case cases[] = {
        {"unpaid", "تسویهنشده", "", std::nullopt, "بدون مهلت"},
        {"partial", "پرداخت مرحلهای", "۱۴۰۳/۰۲/۱۰", 12, "12 روز مانده"},
        {"consignment", "پرداخت مرحلهای", "۱۴۰۳/۰۱/۱۰", 0, "امروز"},
        {"check", "چکی", "۱۴۰۲/۱۲/۰۱", -40, "40 روز گذشته"},
        {"settled", "تسویهشده", "", std::nullopt, "بدون مهلت"},
    };
    for (const Case& c : cases) {
        row.status = c.status;
        row.due_date = c.due_date;
        row.days_until_due = c.days;
        EXPECT_EQ(invoice_search_text(row), joined_then_normalised(row, c.phrase, c.word)) << c.status.toStdString();
    }
    // The query is normalised like the text, so its comma and letter case do not matter: it finds
    // the company name given as ÉCO, a comma, a blank and the next word.
    EXPECT_TRUE(invoice_search_text(row).contains(normalise_invoice_search(QStringLiteral("éco,پخش"))));
}

}  // namespace
