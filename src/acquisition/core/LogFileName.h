// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The name of a log file chosen in the save dialog.

#include <string>

namespace kl::acquisition {

// The chosen name with ".csv" appended unless it already ends in that extension. The
// extension starts at the last dot after the last "/", and is compared exactly: "data.CSV"
// and "data.csv.bak" get ".csv" too, and a dot in a folder name is no extension.
std::string WithCsvExtension(std::string name);

}  // namespace kl::acquisition
