#include "device/protocol/ReportDescriptor.h"
