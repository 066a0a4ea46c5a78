#include "device/protocol/Reports.h"
