/*
 * Runs the printing dialog for one cheque once require_printing has passed its guard; a refusal
 * returns before the dialog is built.
 */
#include "ui/checks/check_screens.h"

#include "app/application/app_container.h"
#include "app/application/services/check_print_service.h"
#include "ui/check_printing/check_print_dialog.h"
#include "ui/widgets/ui_seams.h"

void open_check_printing(QWidget* parent, AppContainer& container, const ManagedCheck& row)
{
    if (!run_guarded(parent, QStringLiteral("چاپ روی چک"), [&] { container.check_print_service->require_printing(); }))
        return;
    CheckPrintDialog dialog(container.check_print_service, row, parent);
    ui_seams().run_dialog(&dialog);
}
