// Renders the expenses page in the shell and every expense dialog in the
// application's real look. The pictures go to KALVENTORA_EXPENSE_SHOTS when
// set (for a person to look at), else to a temp folder.

#include "app/application/services/auth_service.h"
#include "app/application/services/pharmacy_service.h"
#include "app/core/local_dates.h"
#include "app/infrastructure/repositories/pharmacy_repository.h"
#include "app/infrastructure/repositories/user_repository.h"
#include "ui/shell/app_startup.h"
#include "ui/expenses/attachment_preview_dialog.h"
#include "ui/expenses/category_manager_dialog.h"
#include "ui/expenses/expense_dialog.h"
#include "ui/expenses/expense_history_dialog.h"
#include "ui/expenses/expense_report_dialog.h"
#include "ui/expenses/expenses_page.h"
#include "ui/expenses/recurring_expense_dialog.h"
#include "ui/expenses/recurring_expenses_dialog.h"
#include "ui/widgets/form_alignment.h"
#include "ui/shell/main_window.h"

#include "ui/expenses/expense_screens.h"

#include "support/catalog_builders.h"
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include "ui/widgets/form_widgets.h"
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

namespace {
QString expense_shot_folder()
{
    const QString chosen = qEnvironmentVariable("KALVENTORA_EXPENSE_SHOTS");
    const QString folder = chosen.isEmpty() ? make_temp_folder(QStringLiteral("expense-shots")) : chosen;
    QDir().mkpath(folder);
    return folder;
}

void save_expense_shot(QWidget& widget, const QString& name)
{
    widget.show();
    QApplication::processEvents();
    const QPixmap picture = widget.grab();
    ASSERT_FALSE(picture.isNull());
    EXPECT_TRUE(picture.save(expense_shot_folder() + QLatin1Char('/') + name + QStringLiteral(".png")));
    // Every screen fits the smallest screen the program is made for.
    EXPECT_LE(widget.width(), 1366) << name.toStdString();
    EXPECT_LE(widget.height(), 768) << name.toStdString();
}

// A few months of a pharmacy's payments, one voided, one with a receipt, and two due templates.
void write_books(ExpenseService& service, qint64 cash, qint64 bank, const QString& receipt)
{
    std::vector<qint64> c;
    for (const char* name : {"حقوق و دستمزد", "اجاره", "آب و برق", "حملونقل", "خرید ملزومات", "تعمیرات", "بازاریابی", "سایر"})
        for (const ExpenseCategory& category : service.categories())
            if (category.name == QString::fromUtf8(name)) c.push_back(category.id);
    const QString today = today_local_key_text();
    const auto add = [&](qint64 category, qint64 account, qint64 amount, qint64 days_ago, const QString& text,
                         const QString& type = QStringLiteral("operating"), const QString& details = QString()) {
        ExpenseValues v = expense_values(c[std::size_t(category)], account, amount, add_days_local(today, -days_ago), text);
        v.accounting_type = type;
        v.accounting_details = details;
        return service.create(v);
    };
    add(0, bank, 185000000, 2, QStringLiteral("حقوق آذر کارکنان"));
    add(1, bank, 120000000, 5, QStringLiteral("اجاره ماهانه داروخانه"));
    add(2, cash, 4350000, 8, QStringLiteral("قبض برق"));
    add(3, cash, 850000, 9, QStringLiteral("پیک دارو به منزل"));
    add(4, cash, 2600000, 12, QStringLiteral("خرید کیسه و برچسب"), QStringLiteral("asset_purchase"),
        QStringLiteral("برچسبزن حرارتی"));
    add(5, cash, 3200000, 15, QStringLiteral("تعمیر یخچال دارو"));
    add(6, bank, 9000000, 20, QStringLiteral("مالیات فصل پاییز"), QStringLiteral("tax_expense"), QStringLiteral("فصل سوم"));
    service.remove(add(7, cash, 500000, 21, QStringLiteral("ثبت تکراری")), QStringLiteral("دوبار ثبت شد"));
    ExpenseValues scanned = expense_values(c[2], cash, 1980000, add_days_local(today, -25), QStringLiteral("قبض آب"));
    scanned.attachment_source = receipt;
    service.create(scanned);
    RecurringExpenseValues rent = recurring_values(c[1], bank, QStringLiteral("monthly"), 1, today, 120000000);
    rent.description = QStringLiteral("اجاره ماهانه داروخانه");
    service.create_recurring(rent);
    RecurringExpenseValues wages = recurring_values(c[0], bank, QStringLiteral("monthly"), 1, add_days_local(today, -1), 185000000);
    wages.description = QStringLiteral("حقوق کارکنان");
    service.create_recurring(wages);
    RecurringExpenseValues courier = recurring_values(c[3], cash, QStringLiteral("weekly"), 2, add_days_local(today, 6), 850000);
    courier.description = QStringLiteral("پیک هفتگی");
    service.create_recurring(courier);
}

QString receipt_picture(const QString& dir)
{
    QImage image(900, 1200, QImage::Format_RGB32);
    image.fill(QColor("#FFFFFF"));
    QPainter painter(&image);
    painter.setPen(QPen(QColor("#3474E5"), 6));
    painter.drawRect(40, 40, 820, 1120);
    for (int y = 160; y < 1100; y += 70) painter.fillRect(90, y, 720 - (y % 210), 22, QColor("#C8DDF4"));
    painter.end();
    const QString path = dir + QStringLiteral("/receipt.png");
    image.save(path);
    return path;
}
}  // namespace

TEST(ExpenseShellScreens, ThePageInTheShellAtBothScreenSizes)
{
    apply_application_look(*qApp);
    install_form_alignment(qApp);
    auto pharmacies = std::make_shared<PharmacyService>(std::make_shared<PharmacyRepository>());
    const auto [auth, session] = sign_in_owner(*pharmacies);
    MainWindow window(pharmacies, CloudContext{}, session, auth);
    {
        auto db = std::make_shared<Database>(pharmacies->database_path(pharmacies->current().id));
        ExpenseService service(std::make_shared<ExpenseRepository>(db), std::make_shared<AttachmentStorage>(), owner_guard());
        const qint64 cash = insert_account(*db, QStringLiteral("صندوق اصلی"), QStringLiteral("cash"), 80000000);
        const qint64 bank = insert_account(*db, QStringLiteral("بانک ملت جاری"), QStringLiteral("bank"), 900000000);
        write_books(service, cash, bank, receipt_picture(make_temp_folder(QStringLiteral("picked"))));
    }
    window.show_page(4);
    window.resize(1366, 768);
    save_expense_shot(window, QStringLiteral("expenses-page-1366"));
    auto* page = window.findChild<ExpensesPage*>();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->recurring_button()->text(), QStringLiteral("↻  هزینههای تکرارشونده  (۲ سررسیده)"));
    EXPECT_EQ(page->table()->rowCount(), 8);
    // The summary line reads whole at the small size.
    EXPECT_LE(page->total_label()->sizeHint().width(), page->total_label()->width());

    window.setMaximumSize(1920, 1080);
    window.setMinimumSize(1920, 1080);
    window.resize(1920, 1080);
    page->status_filter()->setCurrentIndex(2);
    QApplication::processEvents();
    const QPixmap big = window.grab();
    EXPECT_TRUE(big.save(expense_shot_folder() + QStringLiteral("/expenses-page-1920.png")));
}

TEST_F(ExpenseScreens, EveryExpenseDialogInTheRealLook)
{
    apply_application_look(*qApp);
    install_form_alignment(qApp);
    const QString receipt = receipt_picture(make_temp_folder(QStringLiteral("picked")));
    const qint64 till = insert_account(*db, QStringLiteral("صندوق فروش"), QStringLiteral("cash"), 80000000);
    const qint64 current = insert_account(*db, QStringLiteral("بانک ملت جاری"), QStringLiteral("bank"), 900000000);
    write_books(*service, till, current, receipt);
    const std::vector<Account> all_accounts = accounts->list();

    ExpenseDialog fresh(all_accounts, service->categories());
    fresh.amount_field()->setText(QStringLiteral("2500000"));
    fresh.description_field()->setText(QStringLiteral("خرید لوازم اداری"));
    save_expense_shot(fresh, QStringLiteral("expense-dialog-new"));

    const std::vector<Expense> rows = service->list(ExpenseFilter{.status = QStringLiteral("all")});
    const auto with_receipt = std::find_if(rows.begin(), rows.end(), [](const Expense& e) { return !e.attachment_path.isEmpty(); });
    ASSERT_NE(with_receipt, rows.end());
    service->set_category_active(with_receipt->category_id, false);
    ExpenseDialog edit(all_accounts, service->categories(true), *with_receipt);
    save_expense_shot(edit, QStringLiteral("expense-dialog-edit"));
    service->set_category_active(with_receipt->category_id, true);

    AttachmentPreviewDialog preview(with_receipt->attachment_path);
    save_expense_shot(preview, QStringLiteral("attachment-preview"));
    AttachmentPreviewDialog no_preview(file_in(folder, QStringLiteral("0123456789abcdef0123456789abcdef.pdf")));
    save_expense_shot(no_preview, QStringLiteral("attachment-preview-not-an-image"));

    const auto voided = std::find_if(rows.begin(), rows.end(), [](const Expense& e) { return e.status == QStringLiteral("voided"); });
    ASSERT_NE(voided, rows.end());
    service->restore(voided->id);
    service->update(voided->id, expense_values(voided->category_id, voided->account_id, 600000, voided->expense_date,
                                               QStringLiteral("ثبت تکراری")));
    ExpenseHistoryDialog history(service->history(voided->id));
    save_expense_shot(history, QStringLiteral("expense-history"));

    ExpenseReportDialog report(service->report(), QStringLiteral("همه تاریخها"));
    save_expense_shot(report, QStringLiteral("expense-report"));

    CategoryManagerDialog categories(service);
    categories.toggle_category(7);
    save_expense_shot(categories, QStringLiteral("category-manager"));

    RecurringExpensesDialog recurring(service, all_accounts);
    save_expense_shot(recurring, QStringLiteral("recurring-expenses"));
    RecurringExpenseDialog recurring_new(all_accounts, service->categories());
    save_expense_shot(recurring_new, QStringLiteral("recurring-expense-new"));
    RecurringExpenseDialog recurring_edit(all_accounts, service->categories(true), service->recurring().front());
    save_expense_shot(recurring_edit, QStringLiteral("recurring-expense-edit"));
}
