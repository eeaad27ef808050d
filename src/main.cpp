/*
 * Hands the command line to run_application, whose result becomes the exit code.
 */
#include "ui/shell/app_startup.h"

int main(int argc, char** argv) { return run_application(argc, argv); }
