#pragma once
// Checks of a pharmacy file after a fault: the engine's own checks, and records
// whose writes are only partly there.

#include <QStringList>

class Database;

// PRAGMA integrity_check and foreign_key_check; empty when the file is clean.
QStringList engine_problems(const Database& db);

// A transfer without all its legs, a payment without its movement, a planned
// cheque whose clearance movement, history or allocation does not match its
// status, a movement of a document that is gone. Each as "<what> <id>".
QStringList half_written_records(const Database& db);
