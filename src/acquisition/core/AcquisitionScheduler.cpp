#include "acquisition/core/AcquisitionScheduler.h"
