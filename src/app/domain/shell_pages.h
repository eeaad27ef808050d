#pragma once
// The shell's pages by stack index, with the title each has in the sidebar.
// The sidebar and every link into it (the dashboard's agenda and due rows)
// read them here, so a link cannot name a page the sidebar no longer has.

#include <QString>

namespace shell_pages {
inline constexpr int kDashboard = 0;
inline constexpr int kPurchases = 1;
inline constexpr int kAccounts = 2;
inline constexpr int kChecks = 3;
inline constexpr int kExpenses = 4;
inline constexpr int kSales = 5;
inline constexpr int kLoans = 6;
inline constexpr int kWithdrawals = 7;
inline constexpr int kReports = 8;
inline constexpr int kAccounting = 9;
inline constexpr int kSuppliers = 10;
inline constexpr int kSupport = 11;
inline constexpr int kSettings = 12;
inline constexpr int kMaintenance = 13;
inline constexpr int kBackup = 14;
inline constexpr int kHelp = 15;
inline constexpr int kSalesInvoices = 16;
inline constexpr int kPageCount = 17;

// The sidebar title of the page at a stack index; std::out_of_range past the last.
const QString& page_title(int index);
}  // namespace shell_pages
