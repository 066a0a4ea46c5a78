#include "shell/core/IniFile.h"
