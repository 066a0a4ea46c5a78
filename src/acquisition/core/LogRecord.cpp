#include "acquisition/core/LogRecord.h"
