/*
 * Builds the one long text by which a purchase invoice is searched. Each part passes through
 * normalise_invoice_search, except the amounts, which are already plain digits. A typed query has
 * to pass through the same function, or its commas, capitals and Persian digits would not match.
 * The due date and status parts have functions of their own, so that a caller can reuse them
 * across invoices.
 */
#include "app/domain/invoice_search.h"

#include "app/core/formatting.h"
#include "app/domain/stored_words.h"

namespace {
QString due_phrase(const PurchaseInvoice& row)
{
    if (!row.days_until_due) return QStringLiteral("بدون مهلت");
    const qint64 days = *row.days_until_due;
    if (days == 0) return QStringLiteral("امروز");
    // The sign is dropped because the words carry it: -3 reads as three days past.
    if (days < 0) return QStringLiteral("%1 روز گذشته").arg(-days);
    return QStringLiteral("%1 روز مانده").arg(days);
}

// The search's own words, which differ from the labels the page shows.
QString search_status_word(const QString& status)
{
    if (status == purchase_status::UNPAID) return QStringLiteral("تسویهنشده");
    // Partly paid and consignment invoices share one word, so a search for it finds both.
    if (status == purchase_status::PARTIAL || status == purchase_status::CONSIGNMENT)
        return QStringLiteral("پرداخت مرحلهای");
    if (status == purchase_status::CHECK) return QStringLiteral("چکی");
    if (status == purchase_status::SETTLED) return QStringLiteral("تسویهشده");
    return status;
}
}  // namespace

namespace {
QString normalised_in_full(const QString& text)
{
    // This must agree with the quick pass in normalise_invoice_search, since a query and an
    // invoice may take different routes.
    QString out = to_english_digits(text.toCaseFolded());
    out.remove(QLatin1Char(','));
    out.remove(QChar(0x066C));
    QString compact;
    compact.reserve(out.size());
    for (QChar ch : out)
        if (!ch.isSpace()) compact += ch;
    return compact;
}
}  // namespace

// A search reads every invoice of a book, so text that is ASCII and Arabic
// script only, which folds to itself but for A-Z, takes one pass; any other
// character sends the text through the full rule.
QString normalise_invoice_search(const QString& text)
{
    // Each character yields at most one, so the input's size is enough; the buffer starts
    // unfilled, and the truncate at the end cuts what was not written. "INV 1,250" becomes
    // "inv1250".
    QString out(text.size(), Qt::Uninitialized);
    QChar* to = out.data();
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u < 0x80) {
            if (u == u' ' || (u >= 0x09 && u <= 0x0D) || u == u',') continue;
            *to++ = (u >= u'A' && u <= u'Z') ? QChar(char16_t(u + 32)) : ch;
        } else if (u >= 0x0600 && u <= 0x06FF) {
            if (u == 0x066C) continue;
            if (u >= 0x06F0 && u <= 0x06F9) *to++ = QChar(char16_t(u'0' + (u - 0x06F0)));
            else if (u >= 0x0660 && u <= 0x0669) *to++ = QChar(char16_t(u'0' + (u - 0x0660)));
            else *to++ = ch;
        } else {
            // Starts again from the original text, dropping what was written so far. A zero-width
            // non-joiner, common in Persian, is enough to lead here.
            return normalised_in_full(text);
        }
    }
    out.truncate(qsizetype(to - out.constData()));
    return out;
}

QString invoice_due_search_part(const QString& invoice_date, const QString& due_date,
                                const std::optional<qint64>& days_until_due)
{
    // due_phrase reads nothing but days_until_due, so the rest of the row can stay at its
    // defaults.
    PurchaseInvoice row;
    row.days_until_due = days_until_due;
    return normalise_invoice_search(invoice_date + due_date + due_phrase(row));
}

QString invoice_status_search_part(const QString& status) { return normalise_invoice_search(search_status_word(status)); }

QString invoice_search_text(const PurchaseInvoice& row)
{
    return normalise_invoice_search(row.invoice_number) + normalise_invoice_search(row.company_name) +
           invoice_due_search_part(row.invoice_date, row.due_date, row.days_until_due) +
           normalise_invoice_search(row.notes) + QString::number(row.total_amount) +
           QString::number(row.paid_amount) + QString::number(row.remaining_amount) +
           invoice_status_search_part(row.status);
}
