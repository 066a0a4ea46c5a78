#include "configuration/core/ParameterParse.h"
