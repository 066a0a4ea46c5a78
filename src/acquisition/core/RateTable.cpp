#include "acquisition/core/RateTable.h"
