/*
 * Runs the plan wizard and the details dialog on the stack through ui_seams, so each is gone when
 * its function returns. The wizard yields true for Accepted and false for every other result.
 */
#include "ui/checks/check_screens.h"

#include "app/application/app_container.h"
#include "ui/checks/check_details_dialog.h"
#include "ui/checks/check_plan_dialog.h"
#include "ui/widgets/ui_seams.h"

bool open_check_plan_wizard(QWidget* parent, AppContainer& container, std::optional<qint64> initial_invoice_id)
{
    CheckPlanDialog dialog(container, initial_invoice_id, parent);
    return ui_seams().run_dialog(&dialog) == QDialog::Accepted;
}

void open_check_details(QWidget* parent, AppContainer& container, const ManagedCheck& row)
{
    CheckDetailsDialog dialog(container.check_service, row, parent);
    ui_seams().run_dialog(&dialog);
}
