#pragma once
// The cheque screens as other pages open them: the purchase page's settlement
// opens the plan wizard, the reports page a cheque's details, the cheques page
// the printing dialog.

#include <QtGlobal>

#include <optional>

class AppContainer;
class QWidget;
struct ManagedCheck;

// The cheque plan wizard; true when a plan was saved.
bool open_check_plan_wizard(QWidget* parent, AppContainer& container, std::optional<qint64> initial_invoice_id);

// The read-only details of one cheque.
void open_check_details(QWidget* parent, AppContainer& container, const ManagedCheck& row);

// Printing one cheque on its bank's leaf.
void open_check_printing(QWidget* parent, AppContainer& container, const ManagedCheck& row);
