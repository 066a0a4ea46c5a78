#include "shell/core/LanguageFile.h"
