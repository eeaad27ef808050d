#pragma once
// Row readers shared by the sales store's source files.

#include "app/infrastructure/store/sqlite_connection.h"

struct InsuranceReceivable;

namespace sales {

InsuranceReceivable read_receivable(const SQLite::Statement& st);

}  // namespace sales
