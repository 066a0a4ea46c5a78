#include "shell/core/CommandLine.h"
