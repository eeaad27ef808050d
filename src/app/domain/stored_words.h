#pragma once
// The words the books keep in their rows for a status. Files written by every
// earlier build hold them, so they never change; SQL text spells them itself.

#include <QLatin1String>

// An account's kind: a cash box, a bank account or a card terminal.
namespace account_kind {
inline constexpr QLatin1String CASH{"cash"};
inline constexpr QLatin1String BANK{"bank"};
inline constexpr QLatin1String POS{"pos"};
}  // namespace account_kind

// An issued cheque's status, in its natural order.
namespace check_status {
inline constexpr QLatin1String WAITING{"waiting"};
inline constexpr QLatin1String DELIVERED{"delivered"};
inline constexpr QLatin1String CLEARED{"cleared"};
inline constexpr QLatin1String RETURNED{"returned"};
}  // namespace check_status

// Where a cheque's row lives, as its status history records it: a cheque of a
// plan, or one written for a single invoice.
namespace check_source {
inline constexpr QLatin1String PLANNED{"planned"};
inline constexpr QLatin1String LEGACY{"legacy"};
}  // namespace check_source

// A purchase invoice's status, derived from its figures on every change.
namespace purchase_status {
inline constexpr QLatin1String UNPAID{"unpaid"};
inline constexpr QLatin1String PARTIAL{"partial"};
inline constexpr QLatin1String CONSIGNMENT{"consignment"};
inline constexpr QLatin1String CHECK{"check"};
inline constexpr QLatin1String SETTLED{"settled"};
}  // namespace purchase_status

// A loan instalment's status, set from its paid figures on every payment.
namespace loan_installment_status {
inline constexpr QLatin1String PENDING{"pending"};
inline constexpr QLatin1String PARTIAL{"partial"};
inline constexpr QLatin1String PAID{"paid"};
}  // namespace loan_installment_status

// A sales invoice's document status.
namespace sales_document_status {
inline constexpr QLatin1String DRAFT{"draft"};
inline constexpr QLatin1String FINAL{"final"};
inline constexpr QLatin1String CANCELLED{"cancelled"};
}  // namespace sales_document_status

// A sales invoice's payment status: derived, never stored, but filters and
// exports carry it.
namespace sales_invoice_payment_status {
inline constexpr QLatin1String CANCELLED{"cancelled"};
inline constexpr QLatin1String PAID{"paid"};
inline constexpr QLatin1String PARTIAL{"partial"};
inline constexpr QLatin1String OVERDUE{"overdue"};
inline constexpr QLatin1String UNPAID{"unpaid"};
}  // namespace sales_invoice_payment_status

// How a purchase invoice payment was made. An instalment of a staged
// settlement is stored as OTHER.
namespace invoice_payment_method {
inline constexpr QLatin1String CASH{"cash"};
inline constexpr QLatin1String BANK_TRANSFER{"bank_transfer"};
inline constexpr QLatin1String OTHER{"other"};
}  // namespace invoice_payment_method

// The ways of settling a purchase invoice the settlement dialog offers; CHECK
// opens the cheque plan, the others a payment.
namespace settlement_mode {
inline constexpr QLatin1String CASH{"cash"};
inline constexpr QLatin1String CHECK{"check"};
inline constexpr QLatin1String INSTALLMENT{"installment"};
}  // namespace settlement_mode

// How a sales invoice receipt was taken.
namespace sales_receipt_method {
inline constexpr QLatin1String CASH{"cash"};
inline constexpr QLatin1String CARD{"card"};
inline constexpr QLatin1String BANK{"bank"};
inline constexpr QLatin1String CHECK{"check"};
inline constexpr QLatin1String OTHER{"other"};
}  // namespace sales_receipt_method

// An expense's accounting type; rows from before the types were kept are
// UNCLASSIFIED until someone chooses one.
namespace expense_type {
inline constexpr QLatin1String UNCLASSIFIED{"unclassified"};
inline constexpr QLatin1String OPERATING{"operating"};
inline constexpr QLatin1String ASSET_PURCHASE{"asset_purchase"};
inline constexpr QLatin1String OWNER_WITHDRAWAL{"owner_withdrawal"};
inline constexpr QLatin1String TAX_EXPENSE{"tax_expense"};
inline constexpr QLatin1String TAX_SETTLEMENT{"tax_settlement"};
inline constexpr QLatin1String LOAN_PRINCIPAL{"loan_principal"};
inline constexpr QLatin1String LOAN_INTEREST{"loan_interest"};
inline constexpr QLatin1String PENALTY_DAMAGE{"penalty_damage"};
}  // namespace expense_type

// The kind of an account movement, which also picks its counter account in
// the ledger.
namespace movement_kind {
inline constexpr QLatin1String OPENING{"opening"};
inline constexpr QLatin1String SALE{"sale"};
inline constexpr QLatin1String SALE_RETURN{"sale_return"};
inline constexpr QLatin1String INSURANCE_RECEIPT{"insurance_receipt"};
inline constexpr QLatin1String LOAN_RECEIVED{"loan_received"};
inline constexpr QLatin1String INVOICE_PAYMENT{"invoice_payment"};
inline constexpr QLatin1String CHECK_CLEARANCE{"check_clearance"};
inline constexpr QLatin1String OWNER_WITHDRAWAL{"owner_withdrawal"};
inline constexpr QLatin1String LOAN_INSTALLMENT{"loan_installment"};
inline constexpr QLatin1String TRANSFER_FEE{"transfer_fee"};
inline constexpr QLatin1String EXPENSE{"expense"};
inline constexpr QLatin1String INTERNAL_TRANSFER_IN{"internal_transfer_in"};
inline constexpr QLatin1String INTERNAL_TRANSFER_OUT{"internal_transfer_out"};
}  // namespace movement_kind

// Whether an expense, an owner withdrawal or a transfer still counts.
namespace record_status {
inline constexpr QLatin1String ACTIVE{"active"};
inline constexpr QLatin1String VOIDED{"voided"};
}  // namespace record_status

// What an expense history row records.
namespace expense_history_action {
inline constexpr QLatin1String CREATED{"created"};
inline constexpr QLatin1String UPDATED{"updated"};
inline constexpr QLatin1String VOIDED{"voided"};
inline constexpr QLatin1String RESTORED{"restored"};
}  // namespace expense_history_action

// How often a recurring expense falls due.
namespace recurrence {
inline constexpr QLatin1String WEEKLY{"weekly"};
inline constexpr QLatin1String MONTHLY{"monthly"};
}  // namespace recurrence

// An insurance receivable's state, set from its receipts.
namespace insurance_status {
inline constexpr QLatin1String OPEN{"open"};
inline constexpr QLatin1String RECEIVED{"received"};
}  // namespace insurance_status

// Whether a day's sale is still open to changes.
namespace daily_sale_status {
inline constexpr QLatin1String OPEN{"open"};
inline constexpr QLatin1String CLOSED{"closed"};
}  // namespace daily_sale_status

// A user's role, as the sign-in catalog keeps it.
namespace user_role {
inline constexpr QLatin1String OWNER{"owner"};
inline constexpr QLatin1String MANAGER{"manager"};
inline constexpr QLatin1String ACCOUNTANT{"accountant"};
inline constexpr QLatin1String CASHIER{"cashier"};
inline constexpr QLatin1String VIEWER{"viewer"};
}  // namespace user_role

// Movement kinds no build writes any more; files of older builds still hold
// them, so the movement list keeps their labels.
namespace old_movement_kind {
inline constexpr QLatin1String LOAN_PAYMENT{"loan_payment"};
inline constexpr QLatin1String DAILY_SALE{"daily_sale"};
inline constexpr QLatin1String INVOICE_CHECK{"invoice_check"};
inline constexpr QLatin1String PLANNED_CHECK{"planned_check"};
inline constexpr QLatin1String CHECK_RETURN{"check_return"};
inline constexpr QLatin1String INSURANCE_SALE{"insurance_sale"};
inline constexpr QLatin1String SALES_INVOICE_RECEIPT{"sales_invoice_receipt"};
}  // namespace old_movement_kind
