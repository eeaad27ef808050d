/*
 * Shows real message boxes on screen and measures them against the pixel width of their title or
 * text. One test covers boxes whose short text would not make them wide enough for their title,
 * the other boxes whose text is the longer part. A box gets its final size only when it is shown
 * and its events have run, so both tests do that before reading any width.
 */
#include "ui/widgets/screen_fit.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>

#include <gtest/gtest.h>

TEST(ScreenFit, AMessageBoxWithAShortTextLeavesItsTitleBarRoomForTheWholeTitle)
{
    const struct {
        const char* title;
        const char* text;
    } cases[] = {
        {"اطلاعات ناقص", "نام شرکت را انتخاب یا وارد کنید."},
        {"بازنشانی انجام نشد", "خطا"},
        {"رمز عبور", "رمز موقت ثبت شد."},
        {"دوره مالی بسته است و این سند ثبت نمیشود", "بسته"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        QMessageBox box(QMessageBox::Warning, QString::fromUtf8(c.title), QString::fromUtf8(c.text), QMessageBox::Ok);
        box.show();
        QApplication::processEvents();
        QFont bold = box.font();
        // Measuring in bold gives the title the wider of the two weights, so the 120 pixels on top
        // are not eaten up by the lettering.
        bold.setBold(true);
        // The title itself, the window's icon and its three buttons.
        EXPECT_GE(box.width(), QFontMetrics(bold).horizontalAdvance(box.windowTitle()) + 120) << box.width();
        box.hide();
    }
}

TEST(ScreenFit, AMessageBoxWiderThanItsTitleKeepsItsWholeText)
{
    // Texts longer than their titles need, shorter than the width where a box wraps.
    const struct {
        const char* title;
        const char* text;
    } cases[] = {
        {"افزودن شیفت", "برای فروش نقدی، صندوق مقصد را انتخاب کنید."},
        {"خطا", "برای هر مبلغ کارتخوان، حساب بانکی مقصد را انتخاب کنید."},
        {"ثبت فروش", "حساب پرداختکننده برگشت وجه را انتخاب کنید."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        QMessageBox box(QMessageBox::Warning, QString::fromUtf8(c.title), QString::fromUtf8(c.text), QMessageBox::Ok);
        box.show();
        QApplication::processEvents();
        const auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        ASSERT_TRUE(label);
        // Measured as one unbroken line in the label's own font; a narrower label would have to
        // wrap or cut the text.
        const int text_width = label->fontMetrics().horizontalAdvance(label->text());
        EXPECT_GE(label->width(), text_width) << label->width();
        box.hide();
    }
}
