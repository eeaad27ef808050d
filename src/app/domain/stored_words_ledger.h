#pragma once
// The words the books keep in their ledger, movement and audit rows. Files
// written by every earlier build hold them, so they never change; SQL text
// (the triggers among it) spells them itself.

#include <QLatin1String>

// What a row of the sign-in log records.
namespace auth_audit_action {
inline constexpr QLatin1String USER_CREATED{"user_created"};
inline constexpr QLatin1String USER_UPDATED{"user_updated"};
inline constexpr QLatin1String PASSWORD_RESET{"password_reset"};
inline constexpr QLatin1String LOGIN{"login"};
inline constexpr QLatin1String LOGOUT{"logout"};
inline constexpr QLatin1String PASSWORD_CHANGED{"password_changed"};
}  // namespace auth_audit_action

// What a row of the pharmacies' log records.
namespace pharmacy_audit_action {
inline constexpr QLatin1String REGISTERED_EXISTING_DATABASE{"registered_existing_database"};
inline constexpr QLatin1String SELECTED{"selected"};
inline constexpr QLatin1String CREATED{"created"};
inline constexpr QLatin1String UPDATED{"updated"};
inline constexpr QLatin1String ACTIVATED{"activated"};
inline constexpr QLatin1String DEACTIVATED{"deactivated"};
}  // namespace pharmacy_audit_action

// What a row of the accounting log records of an entry or a period.
namespace accounting_audit_action {
inline constexpr QLatin1String POSTED{"posted"};
inline constexpr QLatin1String REVERSED{"reversed"};
inline constexpr QLatin1String CLOSED{"closed"};
inline constexpr QLatin1String REOPENED{"reopened"};
}  // namespace accounting_audit_action

// What a row of the operations log records of a table's row.
namespace operation_audit_action {
inline constexpr QLatin1String CREATED{"created"};
inline constexpr QLatin1String UPDATED{"updated"};
}  // namespace operation_audit_action

// What kind of record an account movement belongs to, beside its id.
namespace reference_type {
inline constexpr QLatin1String DAILY_SALE{"daily_sale"};
inline constexpr QLatin1String INSURANCE_RECEIPT{"insurance_receipt"};
inline constexpr QLatin1String ACCOUNT_TRANSFER{"account_transfer"};
inline constexpr QLatin1String OWNER_WITHDRAWAL{"owner_withdrawal"};
inline constexpr QLatin1String PLANNED_CHECK{"planned_check"};
inline constexpr QLatin1String INVOICE_CHECK{"invoice_check"};
}  // namespace reference_type

// A ledger account's type, which decides the side its balance grows on.
namespace ledger_account_type {
inline constexpr QLatin1String ASSET{"asset"};
inline constexpr QLatin1String LIABILITY{"liability"};
inline constexpr QLatin1String EQUITY{"equity"};
inline constexpr QLatin1String REVENUE{"revenue"};
inline constexpr QLatin1String EXPENSE{"expense"};
}  // namespace ledger_account_type

// Whether an accounting period still takes entries.
namespace period_status {
inline constexpr QLatin1String OPEN{"open"};
inline constexpr QLatin1String CLOSED{"closed"};
}  // namespace period_status

// A journal entry's status: posted, or cancelled by a reversing entry.
namespace journal_entry_status {
inline constexpr QLatin1String POSTED{"posted"};
inline constexpr QLatin1String REVERSED{"reversed"};
}  // namespace journal_entry_status
