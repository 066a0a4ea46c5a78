#include "configuration/core/ValueFormat.h"
