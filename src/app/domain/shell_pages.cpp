/*
 * Looks up a page's sidebar title in one fixed array, refusing an index outside 0 to kPageCount -
 * 1 with std::out_of_range.
 */
#include "app/domain/shell_pages.h"

#include <array>
#include <stdexcept>

namespace shell_pages {

const QString& page_title(int index)
{
    // The order is that of the header's index constants. A title left out still compiles and
    // leaves an empty string at the end, so constant, kPageCount and title change together.
    static const std::array<QString, kPageCount> titles{
        QStringLiteral("داشبورد"),
        QStringLiteral("فاکتورهای خرید"),
        QStringLiteral("حسابها و صندوقها"),
        QStringLiteral("چکها"),
        QStringLiteral("هزینهها و پرداختها"),
        QStringLiteral("فروش روزانه"),
        QStringLiteral("وامها و تسهیلات"),
        QStringLiteral("برداشت مالک/شرکا"),
        QStringLiteral("گزارشها"),
        QStringLiteral("دفتر کل حسابداری"),
        QStringLiteral("شرکتهای پخش"),
        QStringLiteral("پشتیبانی"),
        QStringLiteral("تنظیمات"),
        QStringLiteral("بهروزرسانی"),
        QStringLiteral("پشتیبانگیری ابری"),
        QStringLiteral("راهنما"),
        QStringLiteral("فاکتورهای فروش"),
    };
    if (index < 0 || index >= kPageCount) throw std::out_of_range("no page at this stack index");
    return titles[std::size_t(index)];
}

}  // namespace shell_pages
