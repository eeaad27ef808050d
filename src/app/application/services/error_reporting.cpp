/*
 * Passes start-up, unhandled failures and secrets on to the diagnostics functions, so that callers
 * need not include the cloud layer's header.
 */
#include "app/application/services/error_reporting.h"

#include "app/infrastructure/cloud/diagnostics.h"

std::shared_ptr<DiagnosticStore> start_error_reporting(const QString& data_root)
{
    return install_exception_reporting(data_root);
}

void report_unexpected_failure(const std::exception_ptr& failure, const char* where)
{
    report_unhandled_exception(failure, where);
}

void hide_from_error_reports(const QString& secret) { add_redacted_secret(secret); }
