#pragma once
// The invoice form's two roads to the store, shared by the purchase page and
// the settlement dialog.

#include "app/domain/records/purchase_records.h"
#include "ui/widgets/ui_seams.h"

#include <optional>

class AppContainer;
class QWidget;

// Opens the form for a new invoice and registers it; true when stored.
bool register_invoice_through_form(QWidget* parent, AppContainer& container, std::optional<qint64> company_id,
                                   const DialogRunner& run);
// Opens the form over a stored invoice and saves the change; true when stored.
bool edit_invoice_through_form(QWidget* parent, AppContainer& container, const PurchaseInvoice& invoice,
                               const DialogRunner& run);
