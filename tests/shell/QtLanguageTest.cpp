// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/core/QtLanguage.h"

#include <gtest/gtest.h>

namespace kl::shell {
namespace {

// Matching ignores case and surrounding spaces and accepts the name in its own language or in
// English; unknown, empty, shortened or lengthened names give an empty code.
TEST(QtLanguageCode, SectionNamesInTheirOwnLanguageOrInEnglish) {
  const struct {
    const char* section;
    const char* code;
  } cases[] = {
      {"Polski", "pl"},  {"POLSKI", "pl"},  {" Polish ", "pl"}, {"English", "en"},
      {"Deutsch", "de"}, {"Čeština", "cs"}, {"Русский", "ru"},  {"Klingon", ""},
      {"", ""},          {"Pol", ""},       {"Polskie", ""},
  };
  // The section is streamed after a failure so the failing case is named in the output.
  for (const auto& c : cases) EXPECT_EQ(QtLanguageCode(c.section), c.code) << c.section;
}

}  // namespace
}  // namespace kl::shell
