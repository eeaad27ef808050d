// Names, descriptions and search texts full of quotes, LIKE wildcards, SQL
// comment marks and long Persian text go through the money areas' operations
// unchanged, are found only where they literally occur, and touch nothing else.
#include "app/domain/records/account_records.h"
#include "app/infrastructure/withdrawals/withdrawal_store.h"
#include "app/infrastructure/loans/loan_store.h"
#include "app/infrastructure/expenses/expense_store.h"
#include "app/infrastructure/accounts/account_store.h"
#include "app/domain/records/expense_records.h"
#include "app/domain/records/loan_records.h"
#include "app/domain/records/withdrawal_records.h"
#include "app/infrastructure/sqlite_database.h"
#include "support/account_builders.h"
#include "support/book_checks.h"
#include "support/hostile_text.h"
#include "support/loan_builders.h"
#include "support/store_rows.h"

#include <gtest/gtest.h>

namespace {
// Gives each test a store with two plainly named accounts and checks afterwards that the hostile
// texts did no harm outside their own rows. SetUp records the schema once both accounts exist;
// TearDown expects the same schema, the first account's old name and an empty list of engine
// problems. Tests with a search follow one path: write every text through a store, read it back,
// collect the ids in a map from id to text, and hand that map with a listing call to
// expect_literal_search. Voids and deletes come after the search, so the map still describes the
// rows it was built from.
class HostileText : public testing::Test {
protected:
    void SetUp() override
    {
        m_db = shared_store(QStringLiteral("hostile"));
        // Both accounts open with 1000000000, far above the 500 to 1200 that a single operation in
        // these tests moves.
        m_decoy = m_db->accounts().create_account(cash_account(QStringLiteral("صندوق ساده"), 1000000000));
        m_bank = m_db->accounts().create_account(bank_account(QStringLiteral("بانک ساده"), 1000000000));
        m_schema = schema_objects(*m_db);
    }
    void TearDown() override
    {
        EXPECT_EQ(schema_objects(*m_db), m_schema);
        const std::optional<Account> decoy = m_db->accounts().get_account(m_decoy);
        // The ASSERT leaves TearDown here if the account is gone, because the next line reads
        // through the optional.
        ASSERT_TRUE(decoy.has_value());
        EXPECT_EQ(decoy->name, QStringLiteral("صندوق ساده"));
        EXPECT_EQ(engine_problems(*m_db), QStringList());
    }

    std::shared_ptr<Database> m_db;
    // Source account of the transfers, withdrawals and expenses. No test may rename it, since
    // TearDown expects its first name.
    qint64 m_decoy = 0;
    // Receives the transfers and serves the loans and their payments.
    qint64 m_bank = 0;
    QStringList m_schema;
};
}  // namespace

// The text goes in by two routes: name, bank name and description through create_account, the
// account number through update_account. The update sends the same values object again, so the
// three earlier texts are written a second time.
TEST_F(HostileText, AccountsKeepTheirTextsAndAreFoundLiterally)
{
    std::map<qint64, QString> texts;
    for (const QString& text : HOSTILE_TEXTS()) {
        AccountValues values = bank_account(text);
        values.bank_name = text;
        values.description = text;
        const qint64 id = m_db->accounts().create_account(values);
        std::optional<Account> stored = m_db->accounts().get_account(id);
        ASSERT_TRUE(stored.has_value());
        EXPECT_EQ(stored->name, text);
        EXPECT_EQ(stored->bank_name, text);
        EXPECT_EQ(stored->description, text);
        values.account_number = text;
        m_db->accounts().update_account(id, values);
        EXPECT_EQ(m_db->accounts().get_account(id)->account_number, text);
        texts[id] = text;
    }
    // The lambda reduces the account listing to a function from search text to ids, which
    // expect_literal_search can call for whatever needle it tries.
    expect_literal_search(texts, [&](const QString& needle) { return ids_of(m_db->accounts().list_accounts(needle)); });
}

// Each text is the tracking number and the notes of a transfer of 1000 from m_decoy to m_bank. The
// test then follows texts into the bank's movements, a reconciliation note and a void reason, and
// ends on the balance, which shows whether voiding took back exactly one transfer.
TEST_F(HostileText, TransfersAndTheirMovementsKeepTheirTexts)
{
    std::map<qint64, QString> texts;
    for (const QString& text : HOSTILE_TEXTS()) {
        AccountTransferValues values = transfer_values(m_decoy, m_bank, 1000, 0, text);
        values.notes = text;
        const qint64 id = m_db->accounts().create_account_transfer(values);
        EXPECT_EQ(m_db->accounts().get_account_transfer(id)->tracking_number, text);
        EXPECT_EQ(m_db->accounts().get_account_transfer(id)->notes, text);
        texts[id] = text;
    }
    expect_literal_search(texts, [&](const QString& needle) { return ids_of(m_db->accounts().list_account_transfers(needle)); });

    // Each movement's description carries the tracking text; the search also
    // reads its kind ("internal_transfer_in" holds a "_"), account and date.
    std::map<qint64, QString> movements;
    // The map value is everything a movement may be found by, joined with spaces. With the
    // description alone, a needle of just "_" would seem to hit too many rows, although it does
    // occur in their entry kind.
    for (const AccountTransaction& m : movements_of(*m_db, m_bank))
        if (m.reference_type == QStringLiteral("account_transfer"))
            movements[m.id] = QStringList{m.description, m.entry_kind, QStringLiteral("بانک ساده"), m.transaction_date}.join(' ');
    // The bank must have as many transfer movements as there are texts; another count stops the
    // test before the search and before movements.begin() is read.
    ASSERT_EQ(movements.size(), size_t(HOSTILE_TEXTS().size()));
    expect_literal_search(movements, [&](const QString& needle) {
        std::vector<qint64> ids;
        // The search is not bound to one account, so its hits are cut down to the rows the map
        // holds: movements of m_bank that come from a transfer.
        for (const AccountTransaction& m : m_db->accounts().list_financial_movements(needle))
            if (m.account_id == m_bank && m.reference_type == QStringLiteral("account_transfer")) ids.push_back(m.id);
        return ids;
    });
    const QString note = HOSTILE_TEXTS()[3];
    // A std::map keeps its keys sorted, so begin() is the lowest id. The check below reads
    // position 1 of the account's movements and so relies on that movement standing second in the
    // list.
    m_db->accounts().set_transaction_reconciled(movements.begin()->first, true, note);
    EXPECT_EQ(movements_of(*m_db, m_bank)[1].reconciliation_note, note);

    const qint64 voided = texts.begin()->first;
    m_db->accounts().void_account_transfer(voided, HOSTILE_TEXTS()[2]);
    EXPECT_EQ(m_db->accounts().get_account_transfer(voided)->void_reason, HOSTILE_TEXTS()[2]);
    // The voided transfer no longer counts. With five texts, for example, the transfers bring 5000
    // and one is taken back, so the balance is 1000000000 + 1000 * 4 = 1000004000.
    EXPECT_EQ(balance_of(*m_db, m_bank), 1000000000 + 1000 * (qint64(texts.size()) - 1));
}

TEST_F(HostileText, OwnerWithdrawalsKeepTheirTexts)
{
    std::map<qint64, QString> texts;
    for (const QString& text : HOSTILE_TEXTS()) {
        WithdrawalValues values = withdrawal_values(text, m_decoy, 500);
        values.notes = text;
        const qint64 id = m_db->withdrawals().create_owner_withdrawal(values);
        EXPECT_EQ(m_db->withdrawals().get_owner_withdrawal(id)->owner_name, text);
        EXPECT_EQ(m_db->withdrawals().get_owner_withdrawal(id)->notes, text);
        texts[id] = text;
    }
    expect_literal_search(texts, [&](const QString& needle) {
        return ids_of(m_db->withdrawals().list_owner_withdrawals(needle, QString()));
    });
    const qint64 voided = texts.begin()->first;
    // The reason is entry 4 of the list, so HOSTILE_TEXTS must hold at least five texts.
    m_db->withdrawals().void_owner_withdrawal(voided, HOSTILE_TEXTS()[4]);
    EXPECT_EQ(m_db->withdrawals().get_owner_withdrawal(voided)->void_reason, HOSTILE_TEXTS()[4]);
}

// Here the text must reach two linked rows: four fields of the loan, and the notes of a payment on
// its first installment. The payment is read back at once through its installment, the loans after
// the loop through the plain listing.
TEST_F(HostileText, LoansAndTheirPaymentsKeepTheirTexts)
{
    std::map<qint64, QString> texts;
    for (const QString& text : HOSTILE_TEXTS()) {
        LoanValues values = loan_values(m_bank);
        values.lender = text;
        values.contract_number = text;
        values.collateral = text;
        values.notes = text;
        const qint64 id = m_db->loans().create_loan(values);
        texts[id] = text;
        // The first element is taken without a check, so loan_values must describe a loan with at
        // least one installment.
        const qint64 first = m_db->loans().list_loan_installments(id)[0].id;
        const qint64 payment = m_db->loans().pay_loan_installment(first, payment_values(m_bank, 1000, 0, text));
        const std::vector<LoanPayment> payments = m_db->loans().list_loan_payments(first);
        // The installment must have exactly this one payment; the ASSERT also guards the two reads
        // of payments[0].
        ASSERT_EQ(payments.size(), 1u);
        EXPECT_EQ(payments[0].id, payment);
        EXPECT_EQ(payments[0].notes, text);
    }
    for (const Loan& loan : m_db->loans().list_loans()) {
        // The lookup relies on every listed loan being one made above, since operator[] on an
        // unknown id would add an empty text to the map that the search uses next.
        EXPECT_EQ(loan.lender, texts[loan.id]);
        EXPECT_EQ(loan.contract_number, texts[loan.id]);
        EXPECT_EQ(loan.collateral, texts[loan.id]);
        EXPECT_EQ(loan.notes, texts[loan.id]);
    }
    expect_literal_search(texts, [&](const QString& needle) { return ids_of(m_db->loans().list_loans(needle)); });
}

// Each text makes a category, an expense in it and a recurring expense, and the expense must show
// the category's name as well as its own texts. Categories and recurring expenses are compared
// exactly; the expenses are also searched.
TEST_F(HostileText, ExpenseCategoriesExpensesAndTemplatesKeepTheirTexts)
{
    std::map<qint64, QString> texts;
    for (const QString& text : HOSTILE_TEXTS()) {
        const qint64 category = m_db->expenses().create_expense_category(text);
        ExpenseValues values{.category_id = category,
                             .account_id = m_decoy,
                             .amount = 700,
                             .expense_date = QStringLiteral("۱۴۰۳/۰۲/۱۰"),
                             .description = text,
                             .notes = text};
        const qint64 id = m_db->expenses().create_expense(values);
        EXPECT_EQ(m_db->expenses().get_expense(id)->description, text);
        EXPECT_EQ(m_db->expenses().get_expense(id)->notes, text);
        EXPECT_EQ(m_db->expenses().get_expense(id)->category_name, text);
        texts[id] = text;
        m_db->expenses().create_recurring_expense(RecurringExpenseValues{.category_id = category,
                                                              .account_id = m_decoy,
                                                              .amount = 700,
                                                              .description = text,
                                                              .notes = text,
                                                              .frequency = QStringLiteral("monthly"),
                                                              .interval_count = 1,
                                                              .next_due_date = QStringLiteral("۱۴۰۳/۰۳/۰۱")});
    }
    std::map<qint64, QString> categories;
    // Filtering by name keeps categories made elsewhere out of the count. The map is keyed by id,
    // so a text stored in two categories would make it one too large.
    for (const ExpenseCategory& category : m_db->expenses().list_expense_categories())
        if (HOSTILE_TEXTS().contains(category.name)) categories[category.id] = category.name;
    EXPECT_EQ(categories.size(), size_t(HOSTILE_TEXTS().size()));
    std::vector<QString> descriptions;
    for (const RecurringExpense& r : m_db->expenses().list_recurring_expenses()) descriptions.push_back(r.description);
    // A count of 0 means a lost or altered text, 2 a duplicate. The message shows at most 30
    // characters, which keeps it readable for the long texts.
    for (const QString& text : HOSTILE_TEXTS())
        EXPECT_EQ(std::count(descriptions.begin(), descriptions.end(), text), 1) << text.left(30).toStdString();
    expect_literal_search(texts, [&](const QString& needle) {
        return ids_of(m_db->expenses().list_expenses(ExpenseFilter{.search = needle}));
    });
    const qint64 voided = texts.begin()->first;
    // Deleting must leave the expense readable by id, as the reason is read from it afterwards.
    m_db->expenses().delete_expense(voided, HOSTILE_TEXTS()[1]);
    EXPECT_EQ(m_db->expenses().get_expense(voided)->void_reason, HOSTILE_TEXTS()[1]);
}

TEST_F(HostileText, SettingsKeepKeysAndValuesAsGiven)
{
    // All pairs are written before the first is read, so a key that overwrote or matched another
    // one would give a wrong value in the second loop. The text stands in the key as well as in
    // the value.
    for (const QString& text : HOSTILE_TEXTS()) m_db->set_setting(QStringLiteral("note ") + text, text);
    for (const QString& text : HOSTILE_TEXTS()) EXPECT_EQ(m_db->get_setting(QStringLiteral("note ") + text), text);
}

// Rows start with plain texts and receive the hostile ones through the update calls. Each round
// does this for a transfer, a withdrawal, an expense and a loan payment; categories follow in a
// loop of their own.
TEST_F(HostileText, EditsStoreTheNewTextsAsGiven)
{
    const qint64 category = m_db->expenses().create_expense_category(QStringLiteral("اجاره"));
    for (const QString& text : HOSTILE_TEXTS()) {
        const qint64 transfer = m_db->accounts().create_account_transfer(transfer_values(m_decoy, m_bank, 1000));
        // The amount changes along with the text, from 1000 to 1200 here and from 500 to 600 for
        // the withdrawal, so one update carries money and text together.
        AccountTransferValues t = transfer_values(m_decoy, m_bank, 1200, 0, text);
        t.notes = text;
        m_db->accounts().update_account_transfer(transfer, t);
        EXPECT_EQ(m_db->accounts().get_account_transfer(transfer)->notes, text);
        EXPECT_EQ(m_db->accounts().get_account_transfer(transfer)->tracking_number, text);

        const qint64 withdrawal = m_db->withdrawals().create_owner_withdrawal(withdrawal_values(QStringLiteral("مالک"), m_decoy, 500));
        WithdrawalValues w = withdrawal_values(text, m_decoy, 600);
        w.notes = text;
        m_db->withdrawals().update_owner_withdrawal(withdrawal, w);
        EXPECT_EQ(m_db->withdrawals().get_owner_withdrawal(withdrawal)->owner_name, text);
        EXPECT_EQ(m_db->withdrawals().get_owner_withdrawal(withdrawal)->notes, text);

        ExpenseValues e{.category_id = category, .account_id = m_decoy, .amount = 700,
                        .expense_date = QStringLiteral("۱۴۰۳/۰۲/۱۰"), .description = QStringLiteral("اجاره")};
        const qint64 expense = m_db->expenses().create_expense(e);
        // The object used for the create is reused, so only description and notes differ in the
        // update.
        e.description = text;
        e.notes = text;
        m_db->expenses().update_expense(expense, e);
        EXPECT_EQ(m_db->expenses().get_expense(expense)->description, text);
        EXPECT_EQ(m_db->expenses().get_expense(expense)->notes, text);

        const qint64 loan = m_db->loans().create_loan(loan_values(m_bank));
        const qint64 first = m_db->loans().list_loan_installments(loan)[0].id;
        const qint64 payment = m_db->loans().pay_loan_installment(first, payment_values(m_bank, 1000, 0));
        m_db->loans().update_loan_payment(payment, payment_values(m_bank, 1000, 0, text));
        EXPECT_EQ(m_db->loans().list_loan_payments(first)[0].notes, text);
    }
    int renamed = 0;
    for (const QString& text : HOSTILE_TEXTS()) {
        // The counter gives each category its own plain name before the rename, ending in 1, 2 and
        // so on.
        const qint64 c = m_db->expenses().create_expense_category(QStringLiteral("دسته %1").arg(++renamed));
        m_db->expenses().update_expense_category(c, text);
    }
    QStringList names;
    for (const ExpenseCategory& c : m_db->expenses().list_expense_categories()) names << c.name;
    for (const QString& text : HOSTILE_TEXTS()) EXPECT_TRUE(names.contains(text)) << text.left(30).toStdString();
}
