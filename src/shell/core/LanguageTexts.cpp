#include "shell/core/LanguageTexts.h"
