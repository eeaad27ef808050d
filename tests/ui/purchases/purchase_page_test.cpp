/*
 * Drives the purchase page through its public widgets and checks what a user would read in the
 * table, totals, filters and warnings. Tests put their invoices into the PurchaseBooks database
 * first and only then let the page load them, because rows written straight to the store appear on
 * the page at its next load. Dates are counted back from today, so a distance such as "10 days
 * late" holds on whatever day the tests run. Dialogs are answered by a runner set on the page and
 * questions by ui_seams, so no modal window waits for input. The table helpers see the current
 * page of the table, not the whole list.
 */
#include "ui/purchases/purchase_page.h"

#include "app/core/local_dates.h"
#include "app/infrastructure/purchases/purchase_store.h"
#include "support/purchase_builders.h"
#include "support/qstring_printing.h"
#include "ui/widgets/form_widgets.h"
#include "ui/purchases/invoice_dialog.h"
#include "ui/widgets/list_tools.h"
#include "ui/purchases/purchase_books.h"
#include "ui/widgets/ui_seams.h"

#include <QAction>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {
// Reads the cells from the top row down, so the result also pins the order on screen. It covers
// the page now shown: with 45 invoices it would return 20 texts, not 45.
QStringList column_texts(const PurchasePage& page, int column)
{
    QStringList texts;
    for (int row = 0; row < page.table()->rowCount(); ++row) texts << page.table()->item(row, column)->text();
    return texts;
}

// Gives nullptr both when the cell holds no widget and when the widget has no child of that name.
// The result stays a plain QWidget so that a caller can cast it and learn whether the child is a
// button or a label.
QWidget* cell_child(const PurchasePage& page, int row, int column, const char* name)
{
    QWidget* cell = page.table()->cellWidget(row, column);
    return cell ? cell->findChild<QWidget*>(QString::fromLatin1(name)) : nullptr;
}

// The row number holds until the next sort, filter or reload, so callers ask again after each of
// these. An invoice that is filtered out or on another page gives -1, which some tests use to
// prove absence.
int row_of(const PurchasePage& page, const QString& number)
{
    for (int row = 0; row < page.table()->rowCount(); ++row)
        if (page.table()->item(row, PurchasePage::Number)->text() == number) return row;
    return -1;
}

// Gives the date as the text key the store works with. A day count of 0 is today, and the minus
// sign turns a positive count into the past.
QString days_ago(qint64 days) { return add_days_local(today_local_key_text(), -days); }
}  // namespace

// Pins the two orderings that plain text comparison would get wrong, and that a reload does not
// fall back to the order of loading.
TEST(PurchasePage, SortsNumbersNaturallyAndUndatedInvoicesLastAndKeepsTheSortOnReload)
{
    PurchaseBooks books;
    const qint64 company = add_company(*books.db, QStringLiteral("پخش البرز"));
    // The last argument is the number of days until payment is due. Counted from today, INV-10
    // falls due in 5 days and INV-1 in 40, while 0 gives INV-2 no due date at all.
    add_invoice(*books.db, company, QStringLiteral("INV-10"), 1000, days_ago(0), 5);
    add_invoice(*books.db, company, QStringLiteral("INV-2"), 1000, days_ago(0), 0);
    add_invoice(*books.db, company, QStringLiteral("INV-1"), 1000, days_ago(0), 40);
    PurchasePage page(*books.container);
    page.refresh();

    // Compared as text, INV-10 would come before INV-2; the expected order needs the digits
    // compared as a number.
    page.table()->sortItems(PurchasePage::Number, Qt::AscendingOrder);
    EXPECT_EQ(column_texts(page, PurchasePage::Number), (QStringList{"INV-1", "INV-2", "INV-10"}));
    // The due order is 5 days, 40 days, none. An undated invoice must not sort as the earliest
    // date, so INV-2 comes last.
    page.table()->sortItems(PurchasePage::Due, Qt::AscendingOrder);
    EXPECT_EQ(column_texts(page, PurchasePage::Number), (QStringList{"INV-10", "INV-1", "INV-2"}));
    // The reload fills the rows again from the store. Both the header's indicator and the row
    // order are checked, since either could be lost without the other.
    page.reload_invoices();
    EXPECT_EQ(page.table()->horizontalHeader()->sortIndicatorSection(), int(PurchasePage::Due));
    EXPECT_EQ(column_texts(page, PurchasePage::Number), (QStringList{"INV-10", "INV-1", "INV-2"}));
    EXPECT_EQ(page.table()->item(row_of(page, "INV-2"), PurchasePage::Due)->text(), QStringLiteral("—"));
}

// Pins that the totals are sums over the whole filtered list, not over the 20 rows on screen, and
// that the page number is pulled back when a filter shortens the list.
TEST(PurchasePage, TotalsCoverEveryFilteredInvoiceAndASearchFromTheLastPageLandsOnTheNewLastPage)
{
    PurchaseBooks books;
    const qint64 company = add_company(*books.db, QStringLiteral("پخش البرز"));
    // Numbers 1 to 25 get the prefix A and 26 to 45 the prefix B, and each total is 1000 plus its
    // number, so a sum shows exactly which invoices went into it.
    for (int i = 1; i <= 45; ++i)
        add_invoice(*books.db, company, QStringLiteral("%1-%2").arg(i <= 25 ? "A" : "B").arg(i), 1000 + i);
    PurchasePage page(*books.container);
    page.refresh();
    EXPECT_EQ(page.table()->rowCount(), 20);
    EXPECT_EQ(page.total_value()->text(), QStringLiteral("۴۶٬۰۳۵ ریال"));  // 45 × 1000 + 1 + … + 45
    EXPECT_EQ(page.remaining_value()->text(), QStringLiteral("۴۶٬۰۳۵ ریال"));
    EXPECT_EQ(page.paid_value()->text(), QStringLiteral("۰ ریال"));

    // 45 invoices at 20 a page make pages of 20, 20 and 5, so two clicks reach the third and last
    // one.
    page.pager()->next()->click();
    page.pager()->next()->click();
    ASSERT_EQ(page.pager()->current_page(), 3);
    EXPECT_EQ(page.table()->rowCount(), 5);

    // Lower-case "a-" must match the 25 invoices numbered A-. They fill 20 + 5 rows, so page 3 no
    // longer exists and the pager has to land on page 2.
    page.search_field()->setText(QStringLiteral("a-"));
    EXPECT_EQ(page.pager()->current_page(), 2);
    EXPECT_EQ(page.pager()->page_count(), 2);
    ASSERT_EQ(page.visible_invoices().size(), 5u);
    // The invoice added first stands last, so the final row of the last page is A-1.
    EXPECT_EQ(page.visible_invoices().back().invoice_number, QStringLiteral("A-1"));
    EXPECT_EQ(page.total_value()->text(), QStringLiteral("۲۵٬۳۲۵ ریال"));  // 25 × 1000 + 1 + … + 25

    page.search_field()->setText(QStringLiteral("هیچ"));
    // The page is never shown in this test, so isVisible() would be false whatever the label's
    // state. isHidden() tells whether the label itself was hidden.
    EXPECT_FALSE(page.empty_label()->isHidden());
    EXPECT_EQ(page.total_value()->text(), QStringLiteral("۰ ریال"));
}

// Sets up one invoice for each urgency and compares the badge, font, colour and tooltip of its due
// cell. The days in the tooltips follow from the dates below.
TEST(PurchasePage, DueCellsShowUrgencyInColourAndBadge)
{
    PurchaseBooks books;
    const qint64 company = add_company(*books.db, QStringLiteral("پخش البرز"));
    // Issued 40 days ago with 30 days to pay, this one is 10 days late. The next has 30 - 20 = 10
    // days left and the third 30 - 14 = 16, which puts them on either side of the limit for
    // "soon".
    add_invoice(*books.db, company, QStringLiteral("late"), 1000, days_ago(40), 30);
    add_invoice(*books.db, company, QStringLiteral("soon"), 1000, days_ago(20), 30);
    add_invoice(*books.db, company, QStringLiteral("far"), 1000, days_ago(14), 30);
    // This has the same dates as "late", so only the payment below can make it read as settled.
    const qint64 settled = add_invoice(*books.db, company, QStringLiteral("done"), 1000, days_ago(40), 30);
    // The payment goes in by plain SQL for the full 1000, with no account attached. Nothing in
    // that statement touches the invoice row, hence the refresh_status call that follows and must
    // come before the page loads.
    books.db->write([&](Connection& c) {
        c.execute(QStringLiteral("INSERT INTO invoice_payments(invoice_id, account_id, payment_method, amount,"
                                 " payment_date, created_at, updated_at) VALUES (?, NULL, 'cash', 1000, ?,"
                                 " '2024-01-01T00:00:00', '2024-01-01T00:00:00')"),
                  settled, days_ago(1));
    });
    books.refresh_status(settled);
    PurchasePage page(*books.container);
    page.refresh();
    const struct {
        const char* number;
        const char* urgency;
        const char* colour;
        bool bold;
        const char* tooltip;
    } cases[] = {{"late", "overdue", "#cb001c", true, "۱۰ روز از سررسید این فاکتور گذشته است."},
                 {"soon", "soon", "#e98a25", true, "۱۰ روز تا سررسید این فاکتور مانده است."},
                 {"far", "neutral", "", false, "۱۶ روز تا سررسید این فاکتور مانده است."},
                 {"done", "settled", "", false, "این فاکتور تسویه شده است."}};
    for (const auto& c : cases) {
        const int row = row_of(page, QString::fromLatin1(c.number));
        // A missing row would be -1, for which the table returns no item, and the lines below
        // would then use a null pointer. ASSERT ends the test before that.
        ASSERT_GE(row, 0) << c.number;
        QTableWidgetItem* due = page.table()->item(row, PurchasePage::Due);
        QWidget* badge = cell_child(page, row, PurchasePage::Due, "checkDueBadge");
        ASSERT_NE(badge, nullptr);
        EXPECT_EQ(badge->property("urgency").toString(), QString::fromLatin1(c.urgency)) << c.number;
        EXPECT_EQ(due->font().bold(), c.bold) << c.number;
        // An empty colour means that the text colour is not checked for this case; the bold flag
        // and the badge still are.
        if (*c.colour) {
            EXPECT_EQ(due->foreground().color().name(), QString::fromLatin1(c.colour)) << c.number;
        }
        EXPECT_EQ(due->toolTip(), QString::fromUtf8(c.tooltip)) << c.number;
    }
}

// Walks through the status filter, the due filter and the company star in one sitting. Each part
// starts from the state that the one before left, so the order of the steps matters.
TEST(PurchasePage, StatusAndDueFiltersAndTheStar)
{
    PurchaseBooks books;
    const qint64 alborz = add_company(*books.db, QStringLiteral("البرز"));
    const qint64 hejrat = add_company(*books.db, QStringLiteral("هجرت"));
    // Due 3 days after an issue 5 days ago, P is 2 days late. C has 5 days left and U has no due
    // date.
    const qint64 partial = add_invoice(*books.db, alborz, QStringLiteral("P"), 1000, days_ago(5), 3);
    const qint64 consigned = add_invoice(*books.db, alborz, QStringLiteral("C"), 1000, days_ago(5), 10);
    add_invoice(*books.db, hejrat, QStringLiteral("U"), 1000, days_ago(5), 0);
    // 100 of 1000 is paid, which makes P partly paid once its status is derived again.
    books.db->write([&](Connection& c) {
        c.execute(QStringLiteral("INSERT INTO invoice_payments(invoice_id, account_id, payment_method, amount,"
                                 " payment_date, created_at, updated_at) VALUES (?, NULL, 'cash', 100, ?,"
                                 " '2024-01-01T00:00:00', '2024-01-01T00:00:00')"),
                  partial, days_ago(1));
    });
    books.refresh_status(partial);
    books.db->purchases().set_invoice_consignment(consigned, true);
    PurchasePage page(*books.container);
    page.refresh();

    // Two rows without U leave P and C, so the consigned invoice is listed under the partial
    // choice as well.
    page.status_filter()->setCurrentIndex(page.status_filter()->findData(QStringLiteral("partial")));
    EXPECT_EQ(column_texts(page, PurchasePage::Number).size(), 2);
    EXPECT_EQ(row_of(page, "U"), -1);

    // Nothing is settled, so the table is empty. This choice is left standing on purpose of the
    // next step: the due filter must find P in spite of it.
    page.status_filter()->setCurrentIndex(page.status_filter()->findData(QStringLiteral("settled")));
    EXPECT_EQ(page.table()->rowCount(), 0);
    page.set_due_filter(InvoiceDueFilterValues{.mode = QStringLiteral("count"), .count = 1});
    EXPECT_EQ(column_texts(page, PurchasePage::Number), QStringList{"P"});  // two days late; no status filter
    EXPECT_EQ(page.due_button()->text(), QStringLiteral("◷  ۱ فاکتور نزدیکتر"));
    // While the due filter rules the list, the status box is disabled and the button that shows
    // all invoices again appears.
    EXPECT_FALSE(page.status_filter()->isEnabled());
    EXPECT_FALSE(page.show_all_button()->isHidden());
    // Showing all ends the due filter and brings back the button's normal caption.
    page.show_all_button()->click();
    EXPECT_EQ(page.due_button()->text(), QStringLiteral("◷  سررسیدهای نزدیک"));
    EXPECT_TRUE(page.show_all_button()->isHidden());
    // The first entry of the box sets no status, so all three invoices return.
    page.status_filter()->setCurrentIndex(0);
    ASSERT_EQ(page.table()->rowCount(), 3);

    auto* star = qobject_cast<QPushButton*>(cell_child(page, row_of(page, "U"), PurchasePage::Star, "invoiceCompanyStar"));
    ASSERT_NE(star, nullptr);
    EXPECT_EQ(star->toolTip(), QStringLiteral("نمایش همه فاکتورهای شرکت هجرت"));
    // The star narrows the page to the supplier of its row. Hejrat has the single invoice U.
    star->click();
    EXPECT_EQ(page.heading()->text(), QStringLiteral("فاکتورهای هجرت"));
    EXPECT_EQ(column_texts(page, PurchasePage::Number), QStringList{"U"});
    // The table now has one row, so the star is looked up afresh at row 0 instead of trusting the
    // pointer from before the filter. Its active property marks that a second click will undo the
    // filter.
    star = qobject_cast<QPushButton*>(cell_child(page, 0, PurchasePage::Star, "invoiceCompanyStar"));
    EXPECT_TRUE(star->property("active").toBool());
    star->click();
    EXPECT_EQ(page.heading()->text(), QStringLiteral("همه فاکتورهای خرید"));
    EXPECT_EQ(page.subtitle()->text(), QStringLiteral("فاکتورهای ثبتشده همه شرکتها"));
    EXPECT_EQ(page.table()->rowCount(), 3);
}

// Clicks one invoice of each kind and then counts the signals once, so an unwanted signal from the
// second click would show up as a count of 2.
TEST(PurchasePage, ChequeStatusOpensTheChequesAndOtherStatusesDoNothing)
{
    PurchaseBooks books;
    const qint64 company = add_company(*books.db, QStringLiteral("البرز"));
    const qint64 account = add_account(*books.db, QStringLiteral("بانک"), QStringLiteral("bank"), 0);
    const qint64 checked = add_invoice(*books.db, company, QStringLiteral("K"), 1000);
    add_invoice(*books.db, company, QStringLiteral("U"), 1000);
    // A cheque for 500 of the 1000 gives K its cheque status after refresh_status. U keeps the
    // status it was created with.
    add_legacy_check(*books.db, checked, account, QStringLiteral("77"), 500);
    books.refresh_status(checked);
    PurchasePage page(*books.container);
    page.refresh();
    // The spy records signals from the moment it is created, so it has to stand before the first
    // click.
    QSignalSpy asked(&page, &ShellPage::openChecksRequested);
    // The cast succeeds because a cheque status is drawn as a button. U goes through the cell
    // handler instead, the path of a click on the cell itself.
    auto* badge = qobject_cast<QPushButton*>(cell_child(page, row_of(page, "K"), PurchasePage::Status, "invoiceStatusBadge"));
    ASSERT_NE(badge, nullptr);
    badge->click();
    page.handle_invoice_cell_clicked(row_of(page, "U"), PurchasePage::Status);
    ASSERT_EQ(asked.count(), 1);
    // The signal carries the invoice's id, not the cheque's.
    EXPECT_EQ(asked.at(0).at(0).toLongLong(), checked);
}

// Runs the same checks for a role that may manage purchases and one that may not. Neither page is
// refreshed, so the rights must already show after construction.
TEST(PurchasePage, CommandsFollowThePurchaseRight)
{
    for (const auto& [role, manage] : {std::pair{"owner", true}, std::pair{"viewer", false}}) {
        PurchaseBooks books(QString::fromLatin1(role));
        PurchasePage page(*books.container);
        EXPECT_EQ(!page.new_invoice_button()->isHidden(), manage) << role;
        // The caller owns the returned menu; the unique_ptr deletes it at the end of each round.
        std::unique_ptr<QMenu> menu(page.invoice_operations_menu());
        QStringList entries;
        // Separators are actions too, with no text of interest, so they are left out of the
        // comparison.
        for (QAction* action : menu->actions())
            if (!action->isSeparator()) entries << action->text();
        const QStringList expected = manage ? QStringList{"مشاهده و تسویه فاکتور", "ویرایش فاکتور", "حذف فاکتور"}
                                            : QStringList{"مشاهده و تسویه فاکتور"};
        EXPECT_EQ(entries, expected) << role;
    }
}

// Adds an invoice twice from a page narrowed to one supplier: the refused attempt must leave that
// view alone, and the successful one must return to all suppliers.
TEST(PurchasePage, NewInvoiceReturnsToAllSuppliersAndADuplicateNumberIsWarned)
{
    PurchaseBooks books;
    const qint64 alborz = add_company(*books.db, QStringLiteral("البرز"));
    add_invoice(*books.db, alborz, QStringLiteral("100"), 1000);
    PurchasePage page(*books.container);
    page.select_company_node(QStringLiteral("company"), alborz, QStringLiteral("البرز"));
    // Builds a runner that plays the user: it types into the form, accepts it and hands back the
    // dialog's result. The number is captured by value because the runner is called after fill has
    // returned. The cast to a reference throws if the page opens some other dialog.
    const auto fill = [](const QString& number) {
        return [number](QDialog& dialog) {
            auto& form = dynamic_cast<InvoiceDialog&>(dialog);
            form.number_field()->setText(number);
            form.total_field()->setText(QStringLiteral("5000"));
            form.accept();
            return form.result();
        };
    };
    // The log must be alive before the dialog opens, since it gathers the warnings shown during
    // its lifetime.
    WarningLog log;
    // Number 100 already exists for this supplier, so the save is refused with one warning.
    page.set_dialog_runner(fill(QStringLiteral("100")));
    page.open_new_invoice();
    EXPECT_EQ(log.shown, QStringList{"فاکتور تکراری|این شماره فاکتور برای شرکت انتخابشده قبلاً ثبت شده است."});
    EXPECT_EQ(page.heading()->text(), QStringLiteral("فاکتورهای البرز"));

    page.set_dialog_runner(fill(QStringLiteral("101")));
    page.open_new_invoice();
    // Besides the heading, the selected company must be empty; the two rows are the old 100 and
    // the new 101.
    EXPECT_EQ(page.heading()->text(), QStringLiteral("همه فاکتورهای خرید"));
    EXPECT_FALSE(page.selected_company_id().has_value());
    EXPECT_EQ(page.table()->rowCount(), 2);
}

// Tries to delete an invoice that has a cheque and then one that has nothing attached. The
// question is answered with yes both times, so what differs is the store's answer.
TEST(PurchasePage, DeletingAsksFirstAndShowsTheStoreRefusal)
{
    PurchaseBooks books;
    const qint64 company = add_company(*books.db, QStringLiteral("البرز"));
    const qint64 account = add_account(*books.db, QStringLiteral("بانک"), QStringLiteral("bank"), 0);
    const qint64 with_check = add_invoice(*books.db, company, QStringLiteral("K"), 1000);
    add_invoice(*books.db, company, QStringLiteral("U"), 1000);
    add_legacy_check(*books.db, with_check, account, QStringLiteral("77"), 500);
    PurchasePage page(*books.container);
    page.refresh();
    QString asked;
    // Records the wording and answers yes without opening a message box.
    ui_seams().question = [&](QWidget*, const QString& title, const QString& text) {
        asked = title + "|" + text;
        return true;
    };
    WarningLog log;
    page.open_invoice_actions(row_of(page, "K"), PurchasePage::Star);  // the star column selects nothing
    EXPECT_FALSE(page.selected_invoice_id().has_value());
    int settlements = 0;
    // Counts the dialogs and closes each as rejected. It is set after the star column was tried,
    // which must not open one.
    page.set_dialog_runner([&](QDialog&) {
        ++settlements;
        return int(QDialog::Rejected);
    });
    page.open_invoice_actions(row_of(page, "K"), PurchasePage::Total);  // a double-click opens the settlement
    EXPECT_EQ(settlements, 1);
    EXPECT_EQ(page.selected_invoice_id(), with_check);
    // The order is question, refusal, warning: the user agreed, yet the store keeps the invoice
    // and both rows stay.
    page.delete_invoice();
    EXPECT_EQ(asked, QStringLiteral("حذف فاکتور|فاکتور انتخابشده حذف شود؟"));
    EXPECT_EQ(log.shown, QStringList{"حذف فاکتور|این فاکتور پرداخت یا چک ثبتشده دارد و قابل حذف نیست."});
    EXPECT_EQ(page.table()->rowCount(), 2);

    // Opening U's row moves the selection from K to U, which is the invoice that delete_invoice
    // then acts on.
    page.open_invoice_actions(row_of(page, "U"), PurchasePage::Supplier);
    page.delete_invoice();
    EXPECT_EQ(column_texts(page, PurchasePage::Number), QStringList{"K"});
    // The question handler holds a reference to the local variable asked, so it has to be taken
    // out before this function returns.
    reset_ui_seams();
}

// Rows keep their widgets from page to page; each shows, and acts on, its own invoice.
TEST(PurchasePage, RowWidgetsFollowTheInvoiceTheyShowAfterAPageTurnAndASort)
{
    PurchaseBooks books;
    const qint64 alborz = add_company(*books.db, QStringLiteral("پخش البرز"));
    const qint64 dana = add_company(*books.db, QStringLiteral("داروگستر دانا"));
    const qint64 bank = add_account(*books.db, QStringLiteral("ملت"), QStringLiteral("bank"), 0);
    for (int i = 1; i <= 24; ++i) {
        // Odd numbers belong to alborz and even ones to dana. Every third invoice has 20 days to
        // pay and the rest have no due date, so neighbouring rows differ and a widget left over
        // from another row would be noticed.
        const qint64 id = add_invoice(*books.db, i % 2 ? alborz : dana, QStringLiteral("N-%1").arg(i), 1000, days_ago(i), i % 3 ? 0 : 20);
        if (i % 4 == 0) add_legacy_check(*books.db, id, bank, QString::number(i), 500);
    }
    PurchasePage page(*books.container);
    QSignalSpy cheques(&page, &ShellPage::openChecksRequested);
    page.refresh();
    // 24 invoices make pages of 20 and 4. Going to the short page, sorting there and coming back
    // makes the row widgets change their invoice several times.
    page.pager()->next()->click();
    page.table()->sortItems(PurchasePage::Number, Qt::DescendingOrder);
    page.pager()->previous()->click();
    for (int row = 0; row < page.table()->rowCount(); ++row) {
        // The number cell carries the invoice id in its user data. It is the reference for the
        // row: the widgets are compared with what the service says about this id.
        const qint64 id = page.table()->item(row, PurchasePage::Number)->data(Qt::UserRole).toLongLong();
        const PurchaseInvoice invoice = *books.container->invoice_service->get_invoice(id);
        QWidget* badge = cell_child(page, row, PurchasePage::Status, "invoiceStatusBadge");
        ASSERT_NE(badge, nullptr);
        EXPECT_EQ(badge->property("status").toString(), invoice.status) << row;
        // The kind of widget has to change along with the status: a button for a cheque status and
        // no button for the others.
        EXPECT_EQ(qobject_cast<QPushButton*>(badge) != nullptr, invoice.status == QLatin1String("check")) << row;
        auto* due = qobject_cast<QLabel*>(cell_child(page, row, PurchasePage::Due, "checkDueBadge"));
        ASSERT_NE(due, nullptr);
        EXPECT_EQ(due->text(), page.table()->item(row, PurchasePage::Due)->text()) << row;
        if (auto* button = qobject_cast<QPushButton*>(badge)) {
            button->click();
            // takeLast also removes the signal, so the next cheque row cannot be satisfied by this
            // one's.
            EXPECT_EQ(cheques.takeLast().at(0).toLongLong(), id);
        }
    }
    // N-2 is dated two days ago, with only N-1 later, and has to be on the page now shown.
    const int row = row_of(page, QStringLiteral("N-2"));
    ASSERT_GE(row, 0);
    qobject_cast<QPushButton*>(cell_child(page, row, PurchasePage::Star, "invoiceCompanyStar"))->click();
    // 2 is even, so the star must select dana. The page also remembers which invoice's star was
    // clicked, not just its company.
    EXPECT_EQ(page.selected_company_id(), dana);
    ASSERT_TRUE(page.starred_invoice_id().has_value());
    EXPECT_EQ(books.container->invoice_service->get_invoice(*page.starred_invoice_id())->invoice_number, QStringLiteral("N-2"));
}
