#include "device/protocol/VirtualIndicatorModel.h"
