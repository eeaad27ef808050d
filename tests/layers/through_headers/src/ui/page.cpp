#include "app/application/service.h"
