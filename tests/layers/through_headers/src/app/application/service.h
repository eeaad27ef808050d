#pragma once
#include "app/infrastructure/store/connection.h"
