/*
 * Lays out a static help page: a heading, a subtitle and a grid of cards filled from a constant
 * table. The constructor does all the work once, and the page keeps no state of its own to
 * refresh.
 */
#include "ui/shell/help_page.h"

#include "ui/widgets/dialog_parts.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <array>
#include <utility>

namespace {
// Pairs of card title and body text, shown in this order. The size is part of the type, so adding
// a seventh topic means changing the 6 as well.
const std::array<std::pair<const char16_t*, const char16_t*>, 6> kTopics = {{
    {u"شروع کار", u"ابتدا حسابها و صندوقها، شرکتهای پخش و کاربران را تعریف کنید."},
    {u"فاکتور خرید", u"فاکتور پیشفرض تسویهنشده است؛ پرداخت نقدی، مرحلهای یا برنامه چکی را بعداً ثبت کنید."},
    {u"چکها", u"تحویل، وصول یا برگشت چک را فقط از مدیریت چکها ثبت کنید تا مانده فاکتور و حساب همزمان اصلاح شود."},
    {u"فروش روزانه", u"فروش نقدی، کارتخوان و بیمه را برای هر روز یا هر شیفت جداگانه وارد کنید."},
    {u"هزینه و برداشت", u"برداشت مالک و اصل وام را هزینه عملیاتی ثبت نکنید؛ هرکدام صفحه اختصاصی دارند."},
    {u"کنترل نهایی", u"گزارشها، دفتر کل و مغایرتگیری بانکی را در پایان هر دوره بررسی و سپس بکاپ تهیه کنید."},
}};

}  // namespace

HelpPage::HelpPage(QWidget* parent) : ShellPage(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 24, 28, 24);
    layout->setSpacing(16);
    layout->addWidget(make_label(QStringLiteral("راهنمای کالونتورا"), "pageHeading", this));
    layout->addWidget(make_label(QStringLiteral("مسیرهای اصلی کار با نرمافزار و نکات مهم ثبت اطلاعات"), "pageSubtitle", this));

    auto* grid = new QGridLayout;
    grid->setSpacing(12);
    // Two cards per row: i / 2 gives the row and i % 2 the column, so topic 3 lands in row 1,
    // column 1. The loop follows the table's size.
    for (int i = 0; i < int(kTopics.size()); ++i) {
        auto* card = new QFrame(this);
        card->setObjectName(QStringLiteral("accountSummaryCard"));
        auto* card_layout = new QVBoxLayout(card);
        card_layout->setContentsMargins(18, 16, 18, 16);
        card_layout->addWidget(make_label(QString::fromUtf16(kTopics[i].first), "actionsTitle", card));
        QLabel* body = make_label(QString::fromUtf16(kTopics[i].second), "pageSubtitle", card);
        body->setWordWrap(true);
        body->setAlignment(Qt::AlignRight | Qt::AlignTop);
        card_layout->addWidget(body);
        grid->addWidget(card, i / 2, i % 2);
    }
    layout->addLayout(grid);
    // Takes up the spare height, so the cards stay at the top of a tall window.
    layout->addStretch(1);
}
