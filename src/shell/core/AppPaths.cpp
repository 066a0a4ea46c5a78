#include "shell/core/AppPaths.h"
