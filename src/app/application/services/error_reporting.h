#pragma once
// The local error queue as start-up and the interface reach it: installed
// once, fed with the failures nothing else handled, told which secrets no
// report may show.

#include <QString>

#include <exception>
#include <memory>

class DiagnosticStore;

// Builds the queue in the data folder and chains the terminate and Qt
// message handlers to it. Call once, before the application object.
std::shared_ptr<DiagnosticStore> start_error_reporting(const QString& data_root);
// Queues a failure that nothing else handled and writes it to the standard
// error output; before start_error_reporting only the latter.
void report_unexpected_failure(const std::exception_ptr& failure, const char* where);
// A secret held in memory (the access token) that every report hides.
void hide_from_error_reports(const QString& secret);
