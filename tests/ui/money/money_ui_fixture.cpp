/*
 * Builds the money services over one store and routes the interface's messages, prompts and
 * dialogs into members of the test. SetUp opens the store and the receipts folder before sign_in,
 * which hands both to the services. Code under test reaches the recorders through ui_seams, and
 * TearDown takes them and the pinned clock away again.
 */
#include "money_ui_fixture.h"

#include "app/core/clock.h"
#include "app/core/local_dates.h"
#include "app/infrastructure/expenses/attachment_storage.h"
#include "app/infrastructure/repositories/account_repository.h"
#include "app/infrastructure/repositories/accounting_repository.h"
#include "app/infrastructure/repositories/loan_repository.h"
#include "app/infrastructure/repositories/withdrawal_repository.h"
#include "ui/widgets/ui_seams.h"

#include "support/catalog_builders.h"
#include "support/store_rows.h"
#include "support/test_environment.h"

#include <QDir>

void MoneyUiTest::SetUp()
{
    // Counts on across the tests of one process, so each asks for a store name of its own:
    // money-ui-1, then money-ui-2.
    static int serial = 0;
    db = shared_store(QStringLiteral("money-ui-%1").arg(++serial));
    receipts_root = make_temp_folder(QStringLiteral("receipts"));
    sign_in(QStringLiteral("owner"));
    UiSeams& s = ui_seams();
    s.warning = [this](QWidget*, const QString& t, const QString& m) { warnings << t + QLatin1Char('|') + m; };
    s.information = [this](QWidget*, const QString& t, const QString& m) { informations << t + QLatin1Char('|') + m; };
    s.question = [this](QWidget*, const QString& t, const QString& m) {
        questions << t + QLatin1Char('|') + m;
        return answer_yes;
    };
    s.text_input = [this](QWidget*, const TextQuestion& q) -> std::optional<QString> {
        prompts << q.title + QLatin1Char('|') + q.label;
        // An empty queue answers like a cancelled prompt. A nullopt put into the queue cancels at
        // that place in the order.
        if (typed.empty()) return std::nullopt;
        std::optional<QString> answer = typed.front();
        typed.pop_front();
        return answer;
    };
    s.open_file = [this](QWidget*, const QString&, const QString&, const QString&) { return picked_file; };
    s.open_url = [this](const QUrl& url) {
        opened << url;
        return true;
    };
    s.run_dialog = [this](QDialog* dialog) {
        ++dialogs_run;
        return on_dialog ? on_dialog(dialog) : int(QDialog::Rejected);
    };
}

void MoneyUiTest::TearDown()
{
    // The seams hold lambdas that capture this fixture, so they must go before it is destroyed.
    reset_ui_seams();
    set_clock_override({});
}

void MoneyUiTest::sign_in(const QString& role)
{
    ledger = std::make_shared<AccountingService>(std::make_shared<AccountingRepository>(db), guard_of(role));
    accounts = std::make_shared<AccountService>(std::make_shared<AccountRepository>(db),
                                                std::make_shared<AttachmentStorage>(receipts_root), guard_of(role));
    loans = std::make_shared<LoanService>(std::make_shared<LoanRepository>(db), guard_of(role));
    withdrawals = std::make_shared<WithdrawalService>(std::make_shared<WithdrawalRepository>(db), guard_of(role));
}

void MoneyUiTest::pin_today(int year, int month, int day)
{
    // The Jalali parts become a QDate once, and the clock then stands at ten in the morning of
    // that day.
    const QDate date = JALALI().dateFromParts(year, month, day);
    set_clock_override([date] { return QDateTime(date, QTime(10, 0)); });
}
