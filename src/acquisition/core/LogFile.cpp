#include "acquisition/core/LogFile.h"
