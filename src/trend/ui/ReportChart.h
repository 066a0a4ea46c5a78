// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The trend chart as the measurement report draws it: not shown, drawing the report's range
// of its history with its thresholds, texts and number format. The report's maker
// (report::ReportChartMaker), wired by the trend tab and by the --report run.

#include "report/ui/ReportJob.h"

namespace kl::trend {

// The chart lives as long as the drawer (and its copies); made and dropped on the UI thread.
report::ChartDrawer MakeReportChart(const report::ReportJob& job);

}  // namespace kl::trend
