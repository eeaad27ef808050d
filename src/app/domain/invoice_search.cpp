#include "app/domain/invoice_search.h"

#include "app/core/formatting.h"

#include <QStringList>

namespace {
QString due_phrase(const PurchaseInvoice& row)
{
    if (!row.days_until_due) return QStringLiteral("بدون مهلت");
    const qint64 days = *row.days_until_due;
    if (days == 0) return QStringLiteral("امروز");
    if (days < 0) return QStringLiteral("%1 روز گذشته").arg(-days);
    return QStringLiteral("%1 روز مانده").arg(days);
}

// The search's own words, which differ from the labels the page shows.
QString search_status_word(const QString& status)
{
    if (status == QLatin1String("unpaid")) return QStringLiteral("تسویهنشده");
    if (status == QLatin1String("partial") || status == QLatin1String("consignment"))
        return QStringLiteral("پرداخت مرحلهای");
    if (status == QLatin1String("check")) return QStringLiteral("چکی");
    if (status == QLatin1String("settled")) return QStringLiteral("تسویهشده");
    return status;
}
}  // namespace

QString normalise_invoice_search(const QString& text)
{
    QString out = to_english_digits(text.toCaseFolded());
    out.remove(QLatin1Char(','));
    out.remove(QChar(0x066C));
    QString compact;
    compact.reserve(out.size());
    for (QChar ch : out)
        if (!ch.isSpace()) compact += ch;
    return compact;
}

QString invoice_search_text(const PurchaseInvoice& row)
{
    const QStringList parts = {row.invoice_number,
                               row.company_name,
                               row.invoice_date,
                               row.due_date,
                               due_phrase(row),
                               row.notes,
                               QString::number(row.total_amount),
                               QString::number(row.paid_amount),
                               QString::number(row.remaining_amount),
                               search_status_word(row.status)};
    return normalise_invoice_search(parts.join(QLatin1Char(' ')));
}
