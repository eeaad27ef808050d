#pragma once
#include <SQLiteCpp/Database.h>
