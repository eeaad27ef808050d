/*
 * Exercises the accounts page and its dialogs for accounts, transfers, movements, reconciliation
 * and receipts. Tests create accounts through the service, build the page or dialog over them, and
 * compare the displayed Persian text with amounts worked out by hand. Where a page opens a form
 * itself, on_dialog plays the user; elsewhere the form is built directly with a save callback
 * standing in for the service. A few tests write to the database directly to reach states that the
 * forms or the service would not produce.
 */
#include "money_ui_fixture.h"

#include "app/core/formatting.h"
#include "app/infrastructure/accounts/account_store.h"
#include "ui/widgets/list_tools.h"
#include "ui/money/account_dialogs.h"
#include "ui/money/account_lists.h"
#include "ui/money/accounts_page.h"

#include "support/account_builders.h"
#include "support/test_environment.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include <map>

namespace {

// Needs a header item in each column, since the items are read without a null check.
QStringList headers(const QTableWidget* table)
{
    QStringList out;
    for (int c = 0; c < table->columnCount(); ++c) out << table->horizontalHeaderItem(c)->text();
    return out;
}

// Missing items become empty strings, so list positions keep matching column numbers.
QStringList row_texts(const QTableWidget* table, int row)
{
    QStringList out;
    for (int c = 0; c < table->columnCount(); ++c) out << (table->item(row, c) ? table->item(row, c)->text() : QString());
    return out;
}

// Looks rows up by text, so the expectations hold whatever the sort order; -1 means no such row.
int row_named(const QTableWidget* table, int column, const QString& name)
{
    for (int r = 0; r < table->rowCount(); ++r)
        if (table->item(r, column) && table->item(r, column)->text() == name) return r;
    return -1;
}

using AccountsPageTest = MoneyUiTest;

TEST_F(AccountsPageTest, ListsAccountsInThePartsColumnsWithTerminalsShownAgainstTheirBank)
{
    AccountValues bank = bank_account(QStringLiteral("حساب جاری"), 2'500);
    bank.bank_name = QStringLiteral("ملت");
    bank.card_number = QStringLiteral("6104");
    const qint64 bank_id = accounts->create(bank);
    // A terminal is created against a bank account and holds no balance of its own: its row shows
    // a dash for the balance and the terminal number in the account number column.
    AccountValues pos = pos_account(QStringLiteral("کارتخوان ۱"), bank_id);
    pos.bank_name = QStringLiteral("ملت");
    pos.terminal_number = QStringLiteral("778");
    accounts->create(pos);
    const qint64 loose = accounts->create(pos_account(QStringLiteral("کارتخوان ۲"), bank_id));
    // Removes the link directly in the database, giving a terminal without a bank, which the
    // account form refuses to save. The page must still list it, with a placeholder for the
    // missing bank.
    db->write([&](Connection& c) {
        c.execute(QStringLiteral("UPDATE accounts SET linked_bank_account_id = NULL WHERE id = ?"), loose);
    });
    accounts->create(cash_account(QStringLiteral("صندوق"), 400));

    AccountsPage page(accounts);
    EXPECT_EQ(headers(page.table()), (QStringList{"عملیات", "وضعیت", "موجودی", "شماره حساب / کارت", "بانک", "نوع", "نام حساب"}));
    const QTableWidget* t = page.table();
    // mid(1) skips column 0, which holds the command buttons.
    EXPECT_EQ(row_texts(t, row_named(t, 6, "کارتخوان ۱")).mid(1),
              (QStringList{"فعال", "—", "۷۷۸", "ملت ← حساب جاری", "کارتخوان", "کارتخوان ۱"}));
    EXPECT_TRUE(t->item(row_named(t, 6, "کارتخوان ۲"), 4)->text().endsWith(QStringLiteral(" ← بدون حساب متصل")));
    EXPECT_EQ(row_texts(t, row_named(t, 6, "حساب جاری")).mid(1, 3), (QStringList{"فعال", "۲٬۵۰۰ ریال", "۶۱۰۴"}));
    EXPECT_EQ(t->item(row_named(t, 6, "صندوق"), 3)->text(), QStringLiteral("—"));
    // 2,500 in the bank plus 400 in cash gives 2,900; neither terminal adds to the total.
    EXPECT_EQ(page.total_value()->text(), QStringLiteral("۲٬۹۰۰ ریال"));
    EXPECT_EQ(page.cash_value()->text(), QStringLiteral("۱"));

    // The kind filter and the search apply together: two terminals pass the filter, and only the
    // one whose name contains ۲ passes both.
    page.kind_filter()->setCurrentIndex(page.kind_filter()->findData(QStringLiteral("pos")));
    page.search()->setText(QStringLiteral("۲"));
    EXPECT_EQ(t->rowCount(), 1);
    EXPECT_EQ(page.cash_value()->text(), QStringLiteral("۱"));  // the cards count every active account
    page.search()->setText(QStringLiteral("هیچ"));
    EXPECT_FALSE(page.empty_label()->isHidden());
}

// The count of usable accounts is checked before the form is created, so the user gets a warning
// and no dialog runs.
TEST_F(AccountsPageTest, ATransferNeedsTwoActiveCashOrBankAccounts)
{
    accounts->create(cash_account(QStringLiteral("صندوق"), 400));
    AccountsPage page(accounts);
    page.add_transfer();
    EXPECT_EQ(warnings, QStringList{"انتقال وجه|برای انتقال وجه حداقل دو حساب یا صندوق فعال تعریف کنید."});
    EXPECT_EQ(dialogs_run, 0);
}

TEST_F(AccountsPageTest, ADuplicateNameIsRefusedAsSuchAndTheFormStaysOpenWithWhatWasTyped)
{
    accounts->create(cash_account(QStringLiteral("صندوق اصلی")));
    AccountsPage page(accounts);
    // -1 is not a dialog result, so the test also fails if the hook never runs.
    int result = -1;
    QString kept;
    on_dialog = [&](QDialog* d) {
        auto* form = static_cast<AccountDialog*>(d);
        form->name_edit()->setText(QStringLiteral("صندوق اصلی"));
        form->accept();
        // Read straight after accept(), while the form still exists. Rejected is also the result
        // of a dialog that hasn't finished, so this shows that the refused save did not close it.
        result = form->result();
        kept = form->name_edit()->text();
        return result;
    };
    page.add_account();
    EXPECT_EQ(warnings, QStringList{"نام تکراری|حسابی با این نام قبلاً ثبت شده است."});
    EXPECT_EQ(result, int(QDialog::Rejected));
    EXPECT_EQ(kept, QStringLiteral("صندوق اصلی"));
    EXPECT_EQ(accounts->list().size(), 1u);
}

TEST_F(AccountsPageTest, TheAccountFormChecksNameTerminalLinkAndOpeningBalanceInOrder)
{
    // An empty opening leaves the field untouched, as the terminal case needs: that field is
    // disabled for terminals.
    struct Case {
        QString name, kind, opening;
        QString warning;
    };
    const Case cases[] = {
        {"", "cash", "۱۰", "اطلاعات ناقص|نام حساب را وارد کنید."},
        {"پایانه", "pos", "", "حساب بانکی کارتخوان|برای کارتخوان یک حساب بانکی مقصد انتخاب کنید."},
    };
    for (const Case& c : cases) {
        warnings.clear();
        bool saved = false;
        // The save callback only records that it was called. An invalid form must stop before
        // reaching it, and the empty account list leaves the terminal case with no bank to choose.
        AccountDialog form(std::nullopt, {}, [&](const AccountValues&) { return saved = true; });
        form.name_edit()->setText(c.name);
        form.kind_box()->setCurrentIndex(form.kind_box()->findData(c.kind));
        if (!c.opening.isEmpty()) form.opening_edit()->setText(c.opening);
        form.accept();
        EXPECT_EQ(warnings, QStringList{c.warning});
        EXPECT_FALSE(saved);
    }
    // Never accepted, so it needs no callback; it only shows which fields choosing a terminal
    // turns off and on.
    AccountDialog form(std::nullopt, {}, {});
    form.kind_box()->setCurrentIndex(form.kind_box()->findData(QStringLiteral("pos")));
    EXPECT_FALSE(form.account_number_edit()->isEnabled());
    EXPECT_FALSE(form.opening_edit()->isEnabled());
    EXPECT_TRUE(form.terminal_edit()->isEnabled());
}

TEST_F(AccountsPageTest, TheTransferFormRefusesOneAccountOnBothSidesAndANonPositiveAmount)
{
    const qint64 cash = accounts->create(cash_account(QStringLiteral("صندوق"), 1'000));
    accounts->create(bank_account(QStringLiteral("بانک"), 0));
    // Returns the first warning, or an empty string if accept() raised none. With same set, the
    // source index is copied to the destination, which relies on both boxes listing the accounts
    // in the same order.
    const auto try_transfer = [&](bool same, const QString& amount) {
        warnings.clear();
        AccountTransferDialog form(accounts->list(), std::nullopt, [](const AccountTransferValues&) { return true; });
        if (same) form.destination_box()->setCurrentIndex(form.source_box()->currentIndex());
        form.amount_edit()->setText(amount);
        form.accept();
        return warnings.value(0);
    };
    EXPECT_EQ(try_transfer(true, "۱۰۰"), QStringLiteral("حساب تکراری|حساب مبدأ و مقصد باید متفاوت باشند."));
    EXPECT_EQ(try_transfer(false, "۰"), QStringLiteral("مبلغ نامعتبر|مبلغ انتقال باید بیشتر از صفر باشد."));
    // The valid amount passes without a warning, which also shows that the form starts with two
    // different accounts selected.
    EXPECT_EQ(try_transfer(false, "۱۰۰"), QString());
    AccountTransferDialog form(accounts->list(), std::nullopt, {});
    form.source_box()->setCurrentIndex(form.source_box()->findData(QVariant::fromValue<qint64>(cash)));
    EXPECT_EQ(form.source_hint()->text(), QStringLiteral("موجودی قابل انتقال از مبدأ: ۱٬۰۰۰"));
}

TEST_F(AccountsPageTest, TheRunningBalanceOfTheMovementsEndsAtEachAccountsBalance)
{
    const qint64 cash = accounts->create(cash_account(QStringLiteral("صندوق"), 1'000));
    const qint64 bank = accounts->create(bank_account(QStringLiteral("بانک"), 300));
    // Moves 250 with a fee of 20. Cash ends at 1,000 - 250 - 20 = 730 and the bank at 300 + 250 =
    // 550; the fee is paid by the source and shows as a movement of its own.
    accounts->create_transfer(transfer_values(cash, bank, 250, 20));
    FinancialMovementsDialog dialog(accounts);
    const QTableWidget* t = dialog.table();
    std::map<QString, QString> newest;
    QStringList signs;
    for (int r = 0; r < t->rowCount(); ++r) {
        // Rows run from newest to oldest and try_emplace keeps the first value per account, so the
        // map ends up holding the latest running balance of each.
        newest.try_emplace(t->item(r, 4)->text(), t->item(r, 0)->text());
        signs << t->item(r, 1)->text();
    }
    EXPECT_EQ(newest[QStringLiteral("صندوق")], QStringLiteral("۷۳۰ ریال"));
    EXPECT_EQ(newest[QStringLiteral("بانک")], QStringLiteral("۵۵۰ ریال"));
    // The sign here is the Unicode minus, not the ASCII hyphen, so the two are not interchangeable
    // in this comparison.
    EXPECT_TRUE(signs.contains(QStringLiteral("−۲۰ ریال")));
    EXPECT_TRUE(signs.contains(QStringLiteral("+۲۵۰ ریال")));
}

TEST_F(AccountsPageTest, ReconcilingAsksForTheNoteAndUnmarkingAsksNothing)
{
    const qint64 bank = accounts->create(bank_account(QStringLiteral("بانک"), 300));
    ReconciliationDialog dialog(accounts);
    // With no row selected the dialog only warns; nothing is prompted for or changed.
    dialog.toggle_current();
    EXPECT_EQ(warnings, QStringList{"مغایرتگیری|ابتدا یک گردش را انتخاب کنید."});

    dialog.table()->setCurrentCell(0, 0);
    // The text waiting for the prompt must be set before the toggle asks for it; it becomes the
    // note in column 6.
    typed = {QStringLiteral("ردیف ۱۲")};
    dialog.toggle_current();
    EXPECT_EQ(prompts, QStringList{"تأیید تطبیق|شماره ردیف یا توضیح صورتحساب:"});
    EXPECT_EQ(dialog.table()->item(0, 5)->text(), QStringLiteral("تطبیقشده"));
    EXPECT_EQ(dialog.table()->item(0, 6)->text(), QStringLiteral("ردیف ۱۲"));

    dialog.table()->setCurrentCell(0, 0);
    dialog.toggle_current();
    // Still the single prompt from marking: unmarking runs without a question and clears the note.
    EXPECT_EQ(prompts.size(), 1);
    EXPECT_EQ(dialog.table()->item(0, 6)->text(), QStringLiteral("—"));
    // Checks the stored movement as well, so a change made only in the table would not pass.
    EXPECT_FALSE(movements_of(*db, bank).front().is_reconciled);
}

// Compares a receipt attached through the service, which is copied into the receipts folder, with
// a stored path pointing elsewhere. Only the first may be opened.
TEST_F(AccountsPageTest, AReceiptOpensOnlyFromTheAttachmentFolder)
{
    const qint64 cash = accounts->create(cash_account(QStringLiteral("صندوق"), 1'000));
    const qint64 bank = accounts->create(bank_account(QStringLiteral("بانک")));
    const QString outside = make_temp_folder(QStringLiteral("outside")) + QStringLiteral("/receipt.png");
    QFile file(outside);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("png");
    // Closing flushes the content to disk before the transfer copies the file.
    file.close();
    AccountTransferValues values = transfer_values(cash, bank, 100);
    values.attachment_path = outside;
    const qint64 copied = accounts->create_transfer(values);
    const qint64 planted = accounts->create_transfer(transfer_values(cash, bank, 50));
    // Writes the outside path straight into the row, bypassing the copy that create_transfer
    // makes.
    db->write([&](Connection& c) {
        c.execute(QStringLiteral("UPDATE account_transfers SET attachment_path = ? WHERE id = ?"), outside, planted);
    });

    TransferHistoryDialog dialog(accounts);
    // The two transfers differ in amount, so 100 finds the copied receipt and 50 the one outside.
    const auto row_of = [&](qint64 amount) { return row_named(dialog.table(), 3, money(amount) + " ریال"); };
    dialog.open_receipt(row_of(100), 6);
    ASSERT_EQ(opened.size(), 1);
    // Canonical paths resolve links and relative parts, so the folders compare equal however they
    // are spelled.
    EXPECT_EQ(QFileInfo(opened.front().toLocalFile()).canonicalPath(), QFileInfo(receipts_root).canonicalFilePath());
    EXPECT_NE(accounts->get_transfer(copied)->attachment_path, outside);

    dialog.open_receipt(row_of(50), 6);
    // The outside file exists at this point, yet the count of opened files stays at one and a
    // warning appears instead.
    EXPECT_EQ(opened.size(), 1);
    EXPECT_EQ(warnings.size(), 1);
    // With the file gone, the same row must give the "not found" message, which is the second
    // warning.
    QFile::remove(outside);
    dialog.open_receipt(row_of(50), 6);
    EXPECT_EQ(warnings.value(1), QStringLiteral("رسید انتقال|فایل رسید پیدا نشد."));
}

TEST_F(AccountsPageTest, AViewOnlyUserSeesTheAccountsWithoutCommands)
{
    // The accounts and the transfer are created before the viewer signs in, so the missing command
    // widgets can't be explained by empty tables.
    const qint64 cash = accounts->create(cash_account(QStringLiteral("صندوق"), 1'000));
    accounts->create_transfer(transfer_values(cash, accounts->create(bank_account(QStringLiteral("بانک"))), 10));
    sign_in(QStringLiteral("viewer"));
    AccountsPage page(accounts);
    EXPECT_TRUE(page.new_account_button()->isHidden());
    EXPECT_TRUE(page.transfer_button()->isHidden());
    EXPECT_EQ(page.table()->cellWidget(0, 0), nullptr);
    TransferHistoryDialog history(accounts);
    EXPECT_EQ(history.table()->cellWidget(0, 8), nullptr);
    ReconciliationDialog reconcile(accounts);
    EXPECT_TRUE(reconcile.toggle_button()->isHidden());
}

}  // namespace
