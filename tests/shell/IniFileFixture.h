// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A settings file in a fresh scratch folder, for the settings-file tests.

#include <gtest/gtest.h>

#include <string>

#include "ScratchFolder.h"
#include "shell/core/SettingsKeys.h"

namespace kl::shell::test {

class IniFileTest : public testing::Test {
 protected:
  ScratchFolder folder;
  std::filesystem::path config = folder.file(settings::kFileName);

  std::string writeFailure() const { return "Unable to write to " + config.string(); }
};

}  // namespace kl::shell::test
