// SPDX-License-Identifier: GPL-3.0-or-later
#include "acquisition/core/LogFileName.h"

#include <gtest/gtest.h>

namespace kl::acquisition {
namespace {

TEST(WithCsvExtension, AddsTheExtensionUnlessTheNameEndsInIt) {
  const struct {
    const char *chosen, *kept;
  } cases[] = {
      {"/home/a/data.csv", "/home/a/data.csv"},
      {"/home/a/data", "/home/a/data.csv"},
      {"/home/a/data.CSV", "/home/a/data.CSV.csv"},  // compared exactly
      {"/home/a/data.csv.bak", "/home/a/data.csv.bak.csv"},
      {"/home/a.b/data", "/home/a.b/data.csv"},  // a dot in a folder is no extension
      {"/home/a/.csv", "/home/a/.csv"},
      {"data", "data.csv"},
      {"/home/a/dane żółw.csv", "/home/a/dane żółw.csv"},  // UTF-8 names pass unchanged
      {"", ".csv"},
  };
  for (const auto& c : cases) EXPECT_EQ(WithCsvExtension(c.chosen), c.kept) << c.chosen;
}

}  // namespace
}  // namespace kl::acquisition
