/*
 * Checks the invoice form and the due filter dialog: what they show when opened, what they refuse
 * and which values they hand back. The form tests fill the fields, call accept or press Return,
 * and then compare the recorded warnings with the dialog's result. A typed supplier name is turned
 * into an id when the values are read, so several tests count the suppliers afterwards to catch
 * duplicates. WarningLog has to be alive during a save, because it takes the place of the message
 * box.
 */
#include "ui/purchases/invoice_dialog.h"
#include "ui/purchases/invoice_due_filter_dialog.h"

#include "app/application/services/company_service.h"
#include "app/core/errors.h"
#include "app/core/local_dates.h"
#include "support/account_builders.h"
#include "support/purchase_builders.h"
#include "support/qstring_printing.h"
#include "ui/widgets/form_widgets.h"
#include "ui/purchases/purchase_books.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

namespace {
// Adds a supplier and returns its id. The default term of 0 days stands for no term, which the
// form shows as an empty field.
qint64 supplier(PurchaseBooks& books, const QString& name, qint64 due_days = 0)
{
    return books.container->company_service->create({.name = name, .default_due_days = due_days});
}
}  // namespace

TEST(InvoiceDialog, ChecksTheFieldsInOrderAndStaysOpen)
{
    PurchaseBooks books;
    supplier(books, QStringLiteral("پخش البرز"));
    // Several rows break two rules at once to fix the order. With number " " and total "abc" the
    // number is reported, and with an empty total and a term of -1 the total is. An empty total
    // counts as zero, while "5x" is not a number at all.
    const struct {
        const char* company;
        const char* number;
        const char* total;
        const char* due;
        const char* warning;
    } cases[] = {
        {"", "", "", "", "اطلاعات ناقص|نام شرکت را انتخاب یا وارد کنید."},
        {"پخش البرز", " ", "abc", "", "اطلاعات ناقص|شماره فاکتور را وارد کنید."},
        {"پخش البرز", "12", "1000", "5x", "عدد نامعتبر|مبلغ و مهلت فاکتور را فقط بهصورت عدد وارد کنید."},
        {"پخش البرز", "12", "1000", "ده", "عدد نامعتبر|مبلغ و مهلت فاکتور را فقط بهصورت عدد وارد کنید."},
        {"پخش البرز", "12", "", "-1", "مبلغ نامعتبر|مبلغ فاکتور باید بیشتر از صفر باشد."},
        {"پخش البرز", "12", "0", "", "مبلغ نامعتبر|مبلغ فاکتور باید بیشتر از صفر باشد."},
        {"پخش البرز", "12", "1000", "-1", "مهلت نامعتبر|مهلت فاکتور نمیتواند منفی باشد."},
    };
    for (const auto& c : cases) {
        // A new log for each case, so the comparison below also proves that one save gives exactly
        // one warning.
        WarningLog log;
        InvoiceDialog form(books.container->company_service);
        form.company_box()->setEditText(QString::fromUtf8(c.company));
        form.number_field()->setText(QString::fromUtf8(c.number));
        form.total_field()->setText(QString::fromUtf8(c.total));
        form.due_days_field()->setText(QString::fromUtf8(c.due));
        form.accept();
        EXPECT_EQ(log.shown, QStringList{QString::fromUtf8(c.warning)});
        EXPECT_NE(form.result(), QDialog::Accepted) << c.warning;
    }
    // Still the one supplier from the start: refused saves created none.
    EXPECT_EQ(books.container->company_service->list(QString(), std::nullopt, QStringLiteral("all")).size(), 1u);
}

TEST(InvoiceDialog, EnterSavesAndADateTypedWronglyIsRefused)
{
    PurchaseBooks books;
    supplier(books, QStringLiteral("پخش البرز"));
    // The second month of the Jalali year has 31 days, so 1403/02/31 is a real date. Month 13 with
    // day 40 is refused with and without the slashes.
    const struct {
        const char* typed_date;
        const char* warning;  // empty: saved
    } cases[] = {
        {"1403/02/31", ""},
        {"1403/13/40", "تاریخ نامعتبر|تاریخ معتبر نیست."},
        {"14031340", "تاریخ نامعتبر|تاریخ معتبر نیست."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed_date);
        WarningLog log;
        InvoiceDialog form(books.container->company_service);
        form.show();
        form.activateWindow();
        // Key presses and focus changes need an active window, so the case stops here when the
        // window never gets there.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        // Return reaches the save button from a line edit because it is the dialog's default.
        EXPECT_TRUE(form.save_button()->isDefault());
        form.number_field()->setText(QStringLiteral("12"));
        form.total_field()->setText(QStringLiteral("1000"));
        form.date_field()->setFocus();
        // Typing starts at the year, as the text is written year first.
        form.date_field()->setSelectedSection(QDateTimeEdit::YearSection);
        QTest::keyClicks(form.date_field(), QString::fromUtf8(c.typed_date));
        // Tab leaves the date for the amount instead of rewriting the date's parts.
        QTest::keyClick(form.date_field(), Qt::Key_Tab);
        // Also proves that Tab left the whole date field, not just one of its sections.
        EXPECT_FALSE(form.date_field()->hasFocus());
        QTest::keyClick(form.number_field(), Qt::Key_Return);
        const QString warning = QString::fromUtf8(c.warning);
        EXPECT_EQ(log.shown, warning.isEmpty() ? QStringList{} : QStringList{warning});
        // An empty warning in the case means the save must go through; any other text means the
        // form stays open.
        EXPECT_EQ(form.result() == QDialog::Accepted, warning.isEmpty());
        if (warning.isEmpty()) EXPECT_EQ(form.values().invoice_date, QStringLiteral("۱۴۰۳/۰۲/۳۱"));
    }
}

TEST(InvoiceDialog, ReadsTypedNumbersAndCreatesATypedSupplierOnce)
{
    PurchaseBooks books;
    supplier(books, QStringLiteral("Alborz"));
    InvoiceDialog form(books.container->company_service);
    // The blanks around the name are there to be trimmed; the stored name is checked without them
    // at the end.
    form.company_box()->setEditText(QStringLiteral("  داروگستر نو "));
    form.number_field()->setText(QStringLiteral(" INV-7 "));
    // Persian digits, thousands separators and the currency word all have to be read away: this
    // text gives 2,500,000. The term below gives 30 in the same manner from Latin digits and a
    // unit.
    form.total_field()->setText(QStringLiteral("۲٬۵۰۰٬۰۰۰ ریال"));
    form.due_days_field()->setText(QStringLiteral("30 روز"));
    WarningLog log;
    form.accept();
    EXPECT_TRUE(log.shown.isEmpty());
    EXPECT_EQ(form.result(), QDialog::Accepted);
    const PurchaseInvoiceValues first = form.values();
    // Reading the values resolves the typed name, and the first read may create the supplier. The
    // second has to find that one and return the same id.
    const PurchaseInvoiceValues second = form.values();
    EXPECT_EQ(first.company_id, second.company_id);
    EXPECT_EQ(first.invoice_number, QStringLiteral("INV-7"));
    EXPECT_EQ(first.total_amount, 2'500'000);
    EXPECT_EQ(first.due_days, 30);
    const auto companies = books.container->company_service->list(QString(), std::nullopt, QStringLiteral("all"));
    // Alborz from the start and the typed one; a third would mean that a read created it twice.
    ASSERT_EQ(companies.size(), 2u);
    EXPECT_EQ(books.container->company_service->get(first.company_id)->name, QStringLiteral("داروگستر نو"));
}

TEST(InvoiceDialog, KnownNamesInOtherCaseOrInactiveAreUsedNotCreated)
{
    PurchaseBooks books;
    const qint64 alborz = supplier(books, QStringLiteral("Alborz"));
    const qint64 closed = supplier(books, QStringLiteral("Hejrat"));
    books.container->company_service->set_active(closed, false);
    // The first name differs in case and has a blank at its end, the second belongs to an inactive
    // supplier. Both must lead to the existing id.
    for (const auto& [typed, expected] : {std::pair{QStringLiteral("aLBORZ "), alborz}, std::pair{QStringLiteral("hejrat"), closed}}) {
        InvoiceDialog form(books.container->company_service);
        EXPECT_EQ(form.company_box()->findText(QStringLiteral("Hejrat")), -1);  // inactive: not offered
        form.company_box()->setEditText(typed);
        EXPECT_EQ(form.resolve_company_id(), expected);
    }
    // Both names matched, so there are still two suppliers, the inactive one included.
    EXPECT_EQ(books.container->company_service->list(QString(), std::nullopt, QStringLiteral("all")).size(), 2u);
}

TEST(InvoiceDialog, ATypedSupplierNeedsTheSupplierRight)
{
    PurchaseBooks books(QStringLiteral("viewer"));
    InvoiceDialog form(books.container->company_service);
    // No supplier has this name, so reading the values would have to create one, which the viewer
    // role may not do.
    form.company_box()->setEditText(QStringLiteral("تازه"));
    // The refusal comes out of values() as an exception, so a caller has to be ready for it.
    EXPECT_THROW(form.values(), PermissionError);
}

TEST(InvoiceDialog, DefaultTermFollowsTheSupplierUntilTheUserTypesOne)
{
    PurchaseBooks books;
    const qint64 long_term = supplier(books, QStringLiteral("الف"), 45);
    supplier(books, QStringLiteral("ب"), 0);
    supplier(books, QStringLiteral("پ"), 20);
    // Opened for a given supplier, the form takes that supplier's term of 45 days at once.
    InvoiceDialog form(books.container->company_service, long_term);
    EXPECT_EQ(form.due_days_field()->text(), QStringLiteral("۴۵"));
    form.company_box()->setCurrentIndex(form.company_box()->findText(QStringLiteral("ب")));
    // A default term of 0 clears the field instead of showing a zero.
    EXPECT_EQ(form.due_days_field()->text(), QString());
    // Sent as key presses because setText does not emit textEdited, the signal that tells a user's
    // typing from a change made by code.
    QTest::keyClicks(form.due_days_field(), QStringLiteral("10"));
    form.company_box()->setCurrentIndex(form.company_box()->findText(QStringLiteral("پ")));
    // The supplier's own term is 20, but the typed 10 stays.
    EXPECT_EQ(form.due_days_field()->text(), QStringLiteral("10"));

    InvoiceDialog from_all(books.container->company_service);
    // Without a given supplier the form starts on the first in the list, here the one with 45
    // days, and fills in its term too.
    EXPECT_EQ(from_all.company_box()->currentIndex(), 0);
    EXPECT_EQ(from_all.due_days_field()->text(), QStringLiteral("۴۵"));
}

TEST(InvoiceDialog, EditingKeepsTheInvoiceTermAndShowsZero)
{
    PurchaseBooks books;
    const qint64 company = supplier(books, QStringLiteral("الف"), 45);
    // The invoice has a term of 0 while its supplier's default is 45, so the two sources can be
    // told apart.
    const qint64 id = add_invoice(*books.db, company, QStringLiteral("9"), 1000, QStringLiteral("۱۴۰۳/۰۲/۱۵"), 0);
    const PurchaseInvoice invoice = *books.container->invoice_service->get_invoice(id);
    InvoiceDialog form(books.container->company_service, std::nullopt, QString(), invoice);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("ویرایش فاکتور"));
    // A stored term of 0 is shown as a zero here, unlike the empty field a new invoice gets from a
    // supplier without a term.
    EXPECT_EQ(form.due_days_field()->text(), QStringLiteral("۰"));
    EXPECT_EQ(form.total_field()->text(), QStringLiteral("۱٬۰۰۰ ریال"));
    EXPECT_EQ(local_date_text(form.date_field()->date()), QStringLiteral("۱۴۰۳/۰۲/۱۵"));
}

TEST(InvoiceDueFilterDialog, OpensOnTwentyAndRestoresTheLastFilter)
{
    InvoiceDueFilterDialog fresh;
    EXPECT_TRUE(fresh.count_choice()->isChecked());
    EXPECT_EQ(fresh.count_field()->value(), 20);
    EXPECT_FALSE(fresh.date_field()->isEnabled());
    // The date is already filled in, 30 days from today, although its field is off until the date
    // choice is made.
    EXPECT_EQ(local_date_text(fresh.date_field()->date()), add_days_local(today_local_key_text(), 30));

    // The two choices exclude each other, and each one switches on its own field and switches off
    // the other.
    fresh.date_choice()->setChecked(true);
    EXPECT_TRUE(fresh.date_field()->isEnabled());
    EXPECT_FALSE(fresh.count_field()->isEnabled());

    InvoiceDueFilterDialog by_date(InvoiceDueFilterValues{.mode = QStringLiteral("date"), .date = QStringLiteral("۱۴۰۳/۰۶/۰۱")});
    EXPECT_TRUE(by_date.date_choice()->isChecked());
    EXPECT_EQ(by_date.values().date, QStringLiteral("۱۴۰۳/۰۶/۰۱"));
    // A filter by date leaves the count at its starting value of 20.
    EXPECT_EQ(by_date.count_field()->value(), 20);
    InvoiceDueFilterDialog by_count(InvoiceDueFilterValues{.mode = QStringLiteral("count"), .count = 7});
    EXPECT_EQ(by_count.values().count, 7);
    EXPECT_EQ(by_count.values().mode, QStringLiteral("count"));
}
