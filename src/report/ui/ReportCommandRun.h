// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// kl709r-pc --report: the report page from a recorded file, without a window. Needs a
// QApplication (the chart is the trend tab's, from `chartMaker`); the program starts it on the
// offscreen platform, so no display is needed.

#include "report/core/ReportCommandLine.h"
#include "report/ui/ReportJob.h"
#include "shell/core/AppPaths.h"

namespace kl::report {

// Exit codes: 0 written, 1 the CSV file could not be read (or holds no record in the range)
// or the report could not be written, 2 a --from/--to that makes no range.
int RunReportCommand(const ReportOptions& options, const shell::AppPaths& paths,
                     const ReportChartMaker& chartMaker);

}  // namespace kl::report
