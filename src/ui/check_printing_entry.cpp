#include "ui/check_screens.h"

// Not in this build yet.
bool check_printing_available() { return false; }
void open_check_printing(QWidget*, AppContainer&, const ManagedCheck&) {}
