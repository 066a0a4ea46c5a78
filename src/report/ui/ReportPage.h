// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The report page painted with QPainter: onto a PDF (QPdfWriter) or a printer (QPrinter).
// The page is laid out in points (1/72 inch); the chart in it is the trend tab's own
// drawing (TrendChart::render) into the same painter, so it stays vector drawing.
// Painting touches no widget state, so a worker thread may paint a page.

#include <QByteArray>
#include <QLocale>
#include <QPageSize>

#include <functional>

#include "report/core/ReportDocument.h"

class QPainter;
class QPagedPaintDevice;

namespace kl::report {

// Draws the chart into [0, size) of the painter's coordinates.
using ChartDrawer = std::function<void(QPainter& painter, const QSize& size)>;

// Letter where the locale's territory uses it (the Americas' Letter countries and the
// Philippines), A4 everywhere else.
QPageSize::PageSizeId ReportPageSizeFor(const QLocale& locale);

// Paints the page into `area` (points, in the painter's coordinates).
void PaintReportPage(QPainter& painter, const QRectF& area, const ReportDocument& document,
                     const ChartDrawer& drawChart);

// The whole page on a paged device: a PDF writer or a printer; false when the device cannot
// be painted on.
bool PaintReportOn(QPagedPaintDevice& device, const ReportDocument& document,
                   const ChartDrawer& drawChart);

// The report as PDF bytes (one page); empty on failure.
QByteArray ReportPdf(const QPageSize& pageSize, const ReportDocument& document,
                     const ChartDrawer& drawChart);

}  // namespace kl::report
