// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which of Qt's own translations (its dialogs and standard buttons) go with a section of the
// language file. The sections are named in their own language ("Polski", "English").

#include <string>
#include <string_view>

namespace kl::shell {

// The ISO 639-1 code of a language named by its section ("Polski" -> "pl"; the English
// name is taken too), compared without regard to ASCII case; empty when unknown. English
// needs no translation: Qt's texts are English.
std::string QtLanguageCode(std::string_view sectionName);

}  // namespace kl::shell
