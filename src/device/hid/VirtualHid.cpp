#include "device/hid/VirtualHid.h"
