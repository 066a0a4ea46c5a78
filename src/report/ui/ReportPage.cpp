// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/ui/ReportPage.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <array>

namespace kl::report {
namespace {

// Paints one report page with QPainter. PaintReportOn scales the painter so that one unit is one
// point, picks a margin and passes the area to PaintReportPage. PaintReportPage lays out the
// blocks from the top down through PageWriter, whose y_ moves past each block in turn. The footer
// is placed from the bottom of the area unless the blocks above reach lower. ReportPdf runs this
// on a QPdfWriter into an in-memory buffer, and ReportPageSizeFor picks Letter or A4 from the
// locale's territory.
constexpr double kMargin = 42;         // points around the page of a PDF (about 15 mm)
constexpr double kPrinterMargin = 14;  // within a printer's own printable area
constexpr double kTitleSize = 17, kHeadingSize = 11, kTextSize = 9.5;
constexpr double kLine = 14, kGap = 8;
constexpr double kChartHeight = 300;
constexpr double kLabelWidth = 170;
constexpr int kConfigurationColumns = 3;

QString Text(const std::string& text) {
  return QString::fromStdString(text);
}

// Paints from the top of the area down, one block after another.
class PageWriter {
 public:
  PageWriter(QPainter& painter, const QRectF& area) : p_(painter), area_(area), y_(area.top()) {
    // Each block sets its size on a copy of the application font, so the font family follows the
    // application.
    base_ = QGuiApplication::font();
  }

  void font(double size, bool bold) {
    QFont f = base_;
    // Pixel sizes become points under the painter's point scale; 9.5 rounds to 10, and anything
    // below 1 becomes 1.
    f.setPixelSize(std::max(1, static_cast<int>(size + 0.5)));
    f.setBold(bold);
    p_.setFont(f);
  }
  void title(const std::string& text) {
    font(kTitleSize, true);
    // The title box is 1.8 × 17 = 30.6 points high, and longer titles wrap within it.
    const QRectF box(area_.left(), y_, area_.width(), kTitleSize * 1.8);
    p_.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, Text(text));
    y_ = box.bottom() + kGap;
  }
  void heading(const std::string& text) {
    font(kHeadingSize, true);
    p_.drawText(QRectF(area_.left(), y_, area_.width(), kLine + 2),
                Qt::AlignLeft | Qt::AlignVCenter, Text(text));
    // A heading takes 2 points more than a text line, so 16.
    y_ += kLine + 2;
  }
  void line(const std::string& text) {
    font(kTextSize, false);
    p_.drawText(QRectF(area_.left(), y_, area_.width(), kLine), Qt::AlignLeft | Qt::AlignVCenter,
                Text(text));
    y_ += kLine;
  }
  void rows(const std::vector<ReportRow>& rows) {
    font(kTextSize, false);
    for (const ReportRow& row : rows) {
      // Labels get a fixed 170-point column, and values fill the rest of the width.
      p_.drawText(QRectF(area_.left(), y_, kLabelWidth, kLine), Qt::AlignLeft | Qt::AlignVCenter,
                  Text(row.label));
      p_.drawText(QRectF(area_.left() + kLabelWidth, y_, area_.width() - kLabelWidth, kLine),
                  Qt::AlignLeft | Qt::AlignVCenter, Text(row.value));
      y_ += kLine;
    }
  }
  // Short rows side by side: "P1  60,00" in kConfigurationColumns columns.
  void grid(const std::vector<ReportRow>& rows) {
    font(kTextSize, false);
    const double width = area_.width() / kConfigurationColumns;
    // This rounds up and fills columns top to bottom: 7 rows give 3 per column, as rows 0–2, 3–5
    // and 6.
    const auto perColumn = (rows.size() + kConfigurationColumns - 1) / kConfigurationColumns;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const double x = area_.left() + static_cast<double>(i / perColumn) * width;
      const double y = y_ + static_cast<double>(i % perColumn) * kLine;
      p_.drawText(QRectF(x, y, 60, kLine), Qt::AlignLeft | Qt::AlignVCenter, Text(rows[i].label));
      // The label takes 60 points; the value starts there and leaves 4 points at the column's
      // right.
      p_.drawText(QRectF(x + 60, y, width - 64, kLine), Qt::AlignLeft | Qt::AlignVCenter,
                  Text(rows[i].value));
    }
    // The block's height is that of the first, longest column.
    y_ += static_cast<double>(perColumn) * kLine;
  }
  void chart(const ChartDrawer& draw) {
    // The width is cut to whole units, and the height is 300 points.
    const QSize size(static_cast<int>(area_.width()), static_cast<int>(kChartHeight));
    p_.save();
    p_.translate(area_.left(), y_);
    // The clip keeps the chart inside its box; save and restore undo both the translate and the
    // clip.
    p_.setClipRect(QRect(QPoint(0, 0), size));
    draw(p_, size);
    p_.restore();
    y_ += kChartHeight;
  }
  // The lines to sign, and the program at the foot of the page.
  void footer(const ReportDocument& d) {
    font(kTextSize, false);
    // The signature row sits three lines above the bottom, or 16 points below the last block when
    // that is lower.
    const double signY = std::max(y_ + 2 * kGap, area_.bottom() - 3 * kLine);
    const double half = area_.width() / 2;
    const std::array<std::pair<const std::string*, double>, 2> fields{
        {{&d.checkedBy, area_.left()}, {&d.date, area_.left() + half}}};
    for (const auto& [label, x] : fields) {
      const QRectF box(x, signY, 70, kLine);
      p_.drawText(box, Qt::AlignLeft | Qt::AlignBottom, Text(*label));
      // The line runs from 2 points past the 70-point label to 16 points before the half's end.
      p_.drawLine(QPointF(x + 72, signY + kLine), QPointF(x + half - 16, signY + kLine));
    }
    p_.setPen(Qt::darkGray);
    p_.drawText(QRectF(area_.left(), area_.bottom() - kLine, area_.width(), kLine),
                Qt::AlignRight | Qt::AlignBottom, Text(d.program));
    p_.setPen(Qt::black);
  }
  void gap() { y_ += kGap; }

 private:
  QPainter& p_;
  QRectF area_;
  double y_;
  QFont base_;
};

}  // namespace

QPageSize::PageSizeId ReportPageSizeFor(const QLocale& locale) {
  using T = QLocale::Territory;
  static constexpr std::array kLetter{
      T::UnitedStates, T::Canada,     T::Mexico,    T::Philippines, T::Chile,
      T::Colombia,     T::Venezuela,  T::Guatemala, T::PuertoRico,  T::CostaRica,
      T::Panama,       T::ElSalvador, T::Nicaragua, T::Honduras,    T::DominicanRepublic,
      T::Belize};
  // Every territory not listed, an unknown one included, gets A4.
  const bool letter =
      std::find(kLetter.begin(), kLetter.end(), locale.territory()) != kLetter.end();
  return letter ? QPageSize::Letter : QPageSize::A4;
}

void PaintReportPage(QPainter& p, const QRectF& area, const ReportDocument& d,
                     const ChartDrawer& drawChart) {
  p.setPen(Qt::black);
  PageWriter page(p, area);
  page.title(d.title);
  page.heading(d.periodHeading);
  page.rows(d.period);
  page.gap();
  page.heading(d.sourceHeading);
  page.line(d.source);
  page.gap();
  page.chart(drawChart);
  page.gap();
  page.heading(d.statisticsHeading);
  page.rows(d.statistics);
  // The configuration block appears only when it has rows.
  if (!d.configuration.empty()) {
    page.gap();
    page.heading(d.configurationHeading);
    page.grid(d.configuration);
  }
  page.footer(d);
}

bool PaintReportOn(QPagedPaintDevice& device, const ReportDocument& document,
                   const ChartDrawer& drawChart) {
  QPainter painter;
  if (!painter.begin(&device)) return false;
  // From here on one unit is one point, whatever the device's resolution.
  const double scale = device.logicalDpiX() / 72.0;
  painter.scale(scale, scale);
  const QPageLayout layout = device.pageLayout();
  const QRectF paint = layout.paintRectPoints();
  // ReportPdf sets zero margins, so a PDF gets kMargin; a device with margins of its own gets the
  // smaller kPrinterMargin inside its printable area.
  const double margin = layout.margins().isNull() ? kMargin : kPrinterMargin;
  const QRectF area(margin, margin, paint.width() - 2 * margin, paint.height() - 2 * margin);
  PaintReportPage(painter, area, document, drawChart);
  return painter.end();
}

QByteArray ReportPdf(const QPageSize& pageSize, const ReportDocument& document,
                     const ChartDrawer& drawChart) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  {
    QPdfWriter writer(&buffer);
    writer.setPageSize(pageSize);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setTitle(QString::fromStdString(document.title));
    writer.setCreator(QString::fromStdString(document.program));
    // A page that cannot be painted gives an empty array, which the caller treats as failure.
    if (!PaintReportOn(writer, document, drawChart)) return {};
  }
  buffer.close();
  return bytes;
}

}  // namespace kl::report
