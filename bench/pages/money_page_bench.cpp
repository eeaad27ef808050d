// The money pages: accounts, owner withdrawals, the ledger and loans, each
// with its heaviest click.
#include "../page_bench.h"

#include "app/application/app_container.h"
#include "app/application/services/account_service.h"
#include "app/application/services/loan_service.h"
#include "ui/widgets/list_tools.h"
#include "ui/money/account_lists.h"
#include "ui/money/accounting_page.h"
#include "ui/money/loan_dialogs.h"
#include "ui/money/loans_page.h"
#include "ui/shell/page_registry.h"
#include "ui/widgets/shell_page.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include <algorithm>

namespace {
// These numbers go straight to first_show. The ledger and loans benches cast the page they get
// back without a check, so 9 must keep leading to an AccountingPage and 6 to a LoansPage.
constexpr int kAccounts = 2;
constexpr int kLoans = 6;
constexpr int kWithdrawals = 7;
constexpr int kLedger = 9;
}  // namespace

// Measures the accounts page, then the dialogs over its account service. Some dialogs are built
// inside the timed lambda, so opening and closing count; the one for page turns is built
// beforehand, so only the turn does.
PAGE_BENCH(accounts)
{
    ShellPage* page = nullptr;
    rec.time("accounts", "first show", 300, [&] { page = env.first_show(kAccounts); });
    rec.repeat("accounts", "refresh", 300, [&] {
        page->refresh();
        env.settle(page);
    });
    rec.repeat("accounts", "movements dialog of the busiest account", 100, [&] {
        FinancialMovementsDialog dialog(env.container().account_service);
        dialog.search()->setText(env.books().measured_account_name);
        env.settle(&dialog);
    });
    // Any write drops the searches' kept totals, so the next search counts anew.
    const QString name = env.books().measured_account_name;
    const auto& service = env.container().account_service;
    // Looks for one movement with a non-zero amount among the rows returned and stops after it, so
    // at most one write is made. If there is none, the search after a write is left out of the
    // results.
    for (const FinancialMovementRow& row : service->movements_page(name, 0, 20).rows) {
        const AccountTransaction& m = row.movement;
        if (m.amount == 0) continue;
        // Writes back the flag and note the movement already has: it counts as a write, yet the
        // reconciliation values stay as they were.
        service->set_reconciled(m.id, m.is_reconciled, m.reconciliation_note);
        // Timed once, not repeated: a second search with no write in between could use the totals
        // kept by the first.
        rec.time("accounts", "movements search after a write", 100, [&] {
            FinancialMovementsDialog dialog(env.container().account_service);
            dialog.search()->setText(name);
            env.settle(&dialog);
        });
        break;
    }
    // No search text is set here, so the turns go through the unfiltered movements.
    FinancialMovementsDialog dialog(env.container().account_service);
    env.settle(&dialog);
    rec.repeat("accounts", "movements page turn", 100, [&] {
        dialog.pager()->next()->click();
        env.settle(&dialog);
    });
    rec.repeat("accounts", "transfer history", 100, [&] {
        TransferHistoryDialog history(env.container().account_service);
        env.settle(&history);
    });
}

// Only the show and the refresh are measured here; no control of the page is used, so the plain
// ShellPage pointer is enough.
PAGE_BENCH(withdrawals)
{
    ShellPage* page = nullptr;
    rec.time("withdrawals", "first show", 300, [&] { page = env.first_show(kWithdrawals); });
    rec.repeat("withdrawals", "refresh", 300, [&] {
        page->refresh();
        env.settle(page);
    });
}

PAGE_BENCH(ledger)
{
    ShellPage* page = nullptr;
    rec.time("ledger", "first show", 300, [&] { page = env.first_show(kLedger); });
    rec.repeat("ledger", "refresh", 300, [&] {
        page->refresh();
        env.settle(page);
    });
    auto* accounting = static_cast<AccountingPage*>(page);
    int tab = 0;
    rec.repeat("ledger", "journal and trial balance tabs", 100, [&] {
        // Alternates 1, 0, 1, 0, starting with the second tab, so each run really changes the tab.
        tab = 1 - tab;
        accounting->tabs()->setCurrentIndex(tab);
        env.settle(page);
    });
    rec.repeat("ledger", "journal page turn", 100, [&] {
        accounting->journal_pager()->next()->click();
        env.settle(page);
    });
}

PAGE_BENCH(loans)
{
    ShellPage* page = nullptr;
    rec.time("loans", "first show", 300, [&] { page = env.first_show(kLoans); });
    rec.repeat("loans", "refresh", 300, [&] {
        page->refresh();
        env.settle(page);
    });
    auto* loans = static_cast<LoansPage*>(page);
    bool narrowed = false;
    rec.repeat("loans", "loans list search", 100, [&] {
        // The first run narrows the list to the word and the next one empties the field, so both
        // directions are in the figure.
        narrowed = !narrowed;
        loans->search()->setText(narrowed ? QStringLiteral("بانک") : QString());
        env.settle(page);
    });
    const std::vector<Loan> all = env.container().loan_service->list();
    // Without a loan there is no dialog to open, and the front() fallback below needs at least one
    // element.
    if (all.empty()) return;
    // The dialog costs by its rows: the newest loan of 22 instalments, which
    // the larger books have too, so that each file opens one of the same size.
    const auto alike = std::find_if(all.begin(), all.end(), [](const Loan& l) { return l.installment_count == 22; });
    // Refers into `all`, which must outlive the repeats below. For loans of 12, 22 and 22
    // instalments the second is opened; with no 22 among them, the first in the list.
    const Loan& opened = alike != all.end() ? *alike : all.front();
    rec.repeat("loans", "instalments of a loan", 100, [&] {
        InstallmentsDialog dialog(opened, env.container().loan_service, {});
        env.settle(&dialog);
    });
}
