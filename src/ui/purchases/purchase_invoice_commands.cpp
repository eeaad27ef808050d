/*
 * Opens the invoice form and, once it is accepted, writes its values through the invoice service.
 * Both entry points return false on cancel without writing, and pass the write to save_guarded(),
 * which sorts a duplicate number from other errors.
 */
#include "ui/purchases/purchase_invoice_commands.h"

#include "app/application/app_container.h"
#include "app/application/services/invoice_service.h"
#include "app/core/errors.h"
#include "ui/purchases/invoice_dialog.h"
#include "ui/widgets/ui_seams.h"

#include <QDialog>

namespace {
const QString kDuplicateTitle = QStringLiteral("فاکتور تکراری");

// Runs one store write; a number the supplier already has gets the form's own warning.
bool save_guarded(QWidget* parent, const QString& title, const QString& duplicate_text,
                  const std::function<void()>& write)
{
    bool duplicate = false;
    const bool done = run_guarded(parent, title, [&] {
        try {
            write();
        } catch (const ConstraintError& e) {
            // Other constraint errors go on to run_guarded().
            if (!e.is_unique()) throw;
            duplicate = true;
        }
    });
    if (duplicate) ui_seams().warning(parent, kDuplicateTitle, duplicate_text);
    // A caught duplicate lets the lambda end normally, so run_guarded() cannot report it and the
    // flag must.
    return done && !duplicate;
}
}  // namespace

bool register_invoice_through_form(QWidget* parent, AppContainer& container, std::optional<qint64> company_id,
                                   const DialogRunner& run)
{
    InvoiceDialog form(container.company_service, company_id, QString(), std::nullopt, parent);
    if (run(form) != QDialog::Accepted) return false;
    // form.values() is called inside the guarded write because it may create a supplier and throw;
    // the form is a local that outlives the call.
    return save_guarded(parent, QStringLiteral("ثبت فاکتور"),
                        QStringLiteral("این شماره فاکتور برای شرکت انتخابشده قبلاً ثبت شده است."),
                        [&] { container.invoice_service->register_invoice(form.values()); });
}

bool edit_invoice_through_form(QWidget* parent, AppContainer& container, const PurchaseInvoice& invoice,
                               const DialogRunner& run)
{
    InvoiceDialog form(container.company_service, invoice.company_id, QString(), invoice, parent);
    if (run(form) != QDialog::Accepted) return false;
    // The id comes from the stored invoice, since the form's values carry none.
    return save_guarded(parent, QStringLiteral("ویرایش فاکتور"), QStringLiteral("این شماره فاکتور قبلاً ثبت شده است."),
                        [&] { container.invoice_service->update_invoice(invoice.id, form.values()); });
}
