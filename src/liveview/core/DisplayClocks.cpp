#include "liveview/core/DisplayClocks.h"
