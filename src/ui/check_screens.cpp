#include "ui/check_screens.h"

// Not in this build yet.
bool check_plan_wizard_available() { return false; }
bool open_check_plan_wizard(QWidget*, AppContainer&, std::optional<qint64>) { return false; }
bool check_details_available() { return false; }
void open_check_details(QWidget*, AppContainer&, const ManagedCheck&) {}
