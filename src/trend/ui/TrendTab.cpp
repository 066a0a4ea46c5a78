// SPDX-License-Identifier: GPL-3.0-or-later
#include "trend/ui/TrendTab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QProgressDialog>
#include <QPushButton>
#ifdef KL_WITH_SVG
#include <QSvgGenerator>
#endif
#include <QTimer>

#include <mutex>
#include <thread>

#include "Version.h"
#include "platform/QueuedCall.h"
#include "report/core/ReportTexts.h"
#include "trend/core/TrendTexts.h"
#include "trend/ui/ReportChart.h"

namespace kl::trend {
namespace {

constexpr int kRefreshMs = 100;  // the chart is redrawn at most this often
// The progress dialog runs from 0 to this value, and the reader's done/total is scaled onto it.
constexpr int kProgressSteps = 1000;
// The combo also gets one more item after these, the whole-session entry, which retranslate
// relabels as the last item.
const char* const kWindowNames[] = {"10 s", "1 min", "10 min", "1 h", "8 h"};

}  // namespace

// Widgets are placed at fixed positions. The chart starts on the live store with the default
// window, then signals are wired, and retranslate sets every text last.
TrendTab::TrendTab(ChartContext context, std::function<bool()> unscaled, QWidget* parent)
    : QWidget(parent), context_(std::move(context)), unscaled_(std::move(unscaled)) {
  ComboBox_TrendWindow = new QComboBox(this);
  ComboBox_TrendWindow->setObjectName(QStringLiteral("ComboBox_TrendWindow"));
  ComboBox_TrendWindow->setGeometry(8, 8, 112, 23);
  for (const char* name : kWindowNames) ComboBox_TrendWindow->addItem(QString::fromLatin1(name));
  ComboBox_TrendWindow->addItem(QString::fromUtf8(kWholeSession.fallback));
  // This is set before the combo is connected, so no handler runs; the chart gets the same window
  // explicitly below.
  ComboBox_TrendWindow->setCurrentIndex(kDefaultWindow);

  Checkbox_TrendFollow = new QCheckBox(this);
  Checkbox_TrendFollow->setObjectName(QStringLiteral("Checkbox_TrendFollow"));
  Checkbox_TrendFollow->setGeometry(128, 8, 80, 23);
  Checkbox_TrendFollow->setChecked(true);

  auto button = [this](const char* name, int x, int width) {
    auto* b = new QPushButton(this);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(x, 8, width, 23);
    return b;
  };
  Button_TrendOpen = button("Button_TrendOpen", 212, 100);
  Button_TrendLive = button("Button_TrendLive", 316, 80);
  Button_TrendPicture = button("Button_TrendPicture", 400, 153);
  // Live stays disabled while the live history is shown; fileRead enables it.
  Button_TrendLive->setEnabled(false);

  chart_ = new TrendChart(context_, this);
  chart_->setObjectName(QStringLiteral("TrendChart"));
  chart_->setGeometry(0, 38, 561, 412);
  chart_->setSpan(kWindows[kDefaultWindow]);
  chart_->setStore(&live_);

  auto label = [this](const char* name, int y) {
    auto* l = new QLabel(this);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(8, y, 545, 18);
    return l;
  };
  Label_TrendCursor = label("Label_TrendCursor", 454);
  Label_TrendStats = label("Label_TrendStats", 474);
  Label_TrendInfo = label("Label_TrendInfo", 494);
  auto lowerButton = [this](const char* name, int x) {
    auto* b = new QPushButton(this);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(x, 518, 120, 23);
    return b;
  };
  Button_TrendReport = lowerButton("Button_TrendReport", 8);
  Button_TrendPrint = lowerButton("Button_TrendPrint", 132);
  // The environment starts empty, and setReportEnvironment fills it later. MakeReportChart draws
  // each report's chart.
  report_ = new report::ReportActions({}, MakeReportChart, this);

  refreshTimer_ = new QTimer(this);
  refreshTimer_->setInterval(kRefreshMs);
  connect(refreshTimer_, &QTimer::timeout, this, &TrendTab::refresh);
  connect(ComboBox_TrendWindow, &QComboBox::currentIndexChanged, this, [this](int index) {
    // Index -1 (no selection) and items past kWindows leave the span unchanged.
    if (index >= 0 && index < static_cast<int>(std::size(kWindows))) {
      chart_->setSpan(kWindows[index]);
    }
  });
  // Checkbox and chart stay in step both ways. No loop arises: setFollow returns when unchanged,
  // and setChecked with the same value emits no toggled.
  connect(Checkbox_TrendFollow, &QCheckBox::toggled, chart_, &TrendChart::setFollow);
  connect(chart_, &TrendChart::followChanged, Checkbox_TrendFollow, &QCheckBox::setChecked);
  connect(chart_, &TrendChart::viewChanged, this, &TrendTab::updateTexts);
  connect(chart_, &TrendChart::cursorChanged, this, &TrendTab::updateTexts);
  connect(Button_TrendOpen, &QPushButton::clicked, this, &TrendTab::openClicked);
  connect(Button_TrendLive, &QPushButton::clicked, this, &TrendTab::showLive);
  connect(Button_TrendPicture, &QPushButton::clicked, this, &TrendTab::pictureClicked);
  connectReport();
  retranslate();
}

// What a reader thread shares with the tab. The thread is detached: the tab gives it up by
// clearing `tab` (under the mutex, so that nothing is posted to a tab on its way out) and
// setting `cancel`; the thread ends at its next check, or when a blocked call returns.
struct TrendTab::Reader {
  // The mutex orders `post` against abandonReader, so a call is either posted before `tab` is
  // cleared or not at all.
  std::mutex mutex;
  TrendTab* tab = nullptr;
  std::atomic<bool> cancel{false};

  // Runs `call` on the tab's thread, unless the tab gave this reader up.
  template <typename Task>
  void post(const std::shared_ptr<Reader>& self, Task task) {
    const std::lock_guard<std::mutex> lock(mutex);
    if (tab == nullptr) return;
    // The posted call holds `self`, so the Reader lives until it runs. The tab then compares
    // `self` with reader_ to drop calls from a reader it gave up.
    platform::PostCall(tab,
                       [receiver = tab, self, call = std::move(task)] { call(*receiver, self); });
  }
};

TrendTab::~TrendTab() {
  // Abandoning here keeps the detached thread from posting to a destroyed tab.
  abandonReader();
}

void TrendTab::abandonReader() {
  if (!reader_) return;
  {
    const std::lock_guard<std::mutex> lock(reader_->mutex);
    // `tab` is cleared before `cancel` is set, so once cancellation is visible nothing more can be
    // posted. Resetting reader_ drops only the tab's reference; the thread keeps its own.
    reader_->tab = nullptr;
  }
  reader_->cancel = true;
  reader_.reset();
}

QString TrendTab::text(const char* key, const char* fallback) const {
  return context_.translate ? context_.translate(key, fallback) : QString::fromUtf8(fallback);
}

void TrendTab::retranslate() {
  Checkbox_TrendFollow->setText(text(kFollow.key, kFollow.fallback));
  Button_TrendOpen->setText(text(kOpen.key, kOpen.fallback));
  Button_TrendLive->setText(text(kLive.key, kLive.fallback));
  Button_TrendPicture->setText(text(kSavePicture.key, kSavePicture.fallback));
  Button_TrendReport->setText(text(report::kReportButton.key, report::kReportButton.fallback));
  Button_TrendPrint->setText(text(report::kPrintButton.key, report::kPrintButton.fallback));
  // The whole-session entry is the last combo item.
  ComboBox_TrendWindow->setItemText(ComboBox_TrendWindow->count() - 1,
                                    text(kWholeSession.key, kWholeSession.fallback));
  updateTexts();
  chart_->update();
}

void TrendTab::addMeasurement(float value, float raw, std::uint8_t ioStatus, bool recorded) {
  // Live samples are stamped with the wall clock in ms since the epoch.
  addMeasurementAt(QDateTime::currentMSecsSinceEpoch(), value, raw, ioStatus, recorded);
}

void TrendTab::addMeasurementAt(TimeMs time, float value, float raw, std::uint8_t ioStatus,
                                bool recorded) {
  // Only the IO bits of ioStatus are kept, and the record flag goes in as kStatusRecord. dirty_
  // asks the next refresh to repaint.
  const auto status =
      static_cast<std::uint8_t>((ioStatus & kStatusIoBits) | (recorded ? kStatusRecord : 0));
  live_.append(time, value, raw, status);
  dirty_ = true;
}

void TrendTab::linkDown() {
  // The chart neither joins the trace nor holds lane status across a break.
  live_.markBreak();
}

void TrendTab::setThresholds(const Thresholds& thresholds) {
  chart_->setThresholds(thresholds);
}

void TrendTab::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The timer runs only while the tab is visible, and showing the tab also refreshes at once.
  refreshTimer_->start();
  refresh();
}

void TrendTab::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  refreshTimer_->stop();
}

void TrendTab::refresh() {
  // The channel is checked every tick, even with no new data, so toggling the unscaled box
  // switches the chart within kRefreshMs.
  chart_->setChannel(unscaled_ && unscaled_() ? Channel::Raw : Channel::Value);
  // While a file is shown, live samples still arrive but cause no repaint; dirty_ stays set until
  // showLive.
  if (!dirty_ || showingFile_) return;
  dirty_ = false;
  chart_->update();
  updateTexts();
}

void TrendTab::updateTexts() {
  Label_TrendCursor->setText(chart_->cursorText());
  Label_TrendStats->setText(chart_->statisticsText());
  Label_TrendInfo->setText(info_);
}

void TrendTab::openClicked() {
  QString path;
  if (openDialog_) {
    // openDialog_, when set, replaces the file dialog. An empty path means the user cancelled.
    path = openDialog_();
  } else {
    path = QFileDialog::getOpenFileName(this, QString(), QString(),
                                        text(kCsvFilter.key, kCsvFilter.fallback));
  }
  if (!path.isEmpty()) openFile(path);
}

void TrendTab::openFile(const QString& path) {
  // A second open is ignored while a reader runs.
  if (reader_) return;  // one file at a time
  progress_ =
      new QProgressDialog(text(kReading.key, kReading.fallback).arg(QFileInfo(path).fileName()),
                          text(kCancel.key, kCancel.fallback), 0, kProgressSteps, this);
  progress_->setObjectName(QStringLiteral("TrendProgress"));
  progress_->setWindowModality(Qt::WindowModal);
  progress_->setMinimumDuration(0);
  // The dialog neither closes nor resets on its own; endReading hides and deletes it.
  progress_->setAutoClose(false);
  progress_->setAutoReset(false);
  connect(progress_, &QProgressDialog::canceled, this, &TrendTab::readingCancelled);
  progress_->show();
  Button_TrendOpen->setEnabled(false);
  startReader(path);
}

void TrendTab::startReader(const QString& path) {
  reader_ = std::make_shared<Reader>();
  reader_->tab = this;
  // fileReader_, when set, replaces ReadRecordedFile.
  FileReader readFile = fileReader_ ? fileReader_ : FileReader(&ReadRecordedFile);
  // Everything that touches the file, its date included, happens on the reader thread.
  std::thread([reader = reader_, path, read = std::move(readFile)] {
    ReadOptions options;
    options.cancel = &reader->cancel;
    options.progress = [&reader](std::uint64_t done, std::uint64_t total) {
      // Example: 500 of 2000 bytes gives step 250; a total of 0 gives 0.
      const int step = total == 0 ? 0 : static_cast<int>(done * kProgressSteps / total);
      reader->post(reader, [step](TrendTab& tab, const std::shared_ptr<Reader>& self) {
        tab.progressMade(self, step);
      });
    };
    // The file's modification day is handed to the reader as the day for undated records.
    const QDate day = QFileInfo(path).lastModified().date();
    options.undatedDay = {day.year(), day.month(), day.day()};
    // The store is filled on the thread and handed to the tab inside the posted call.
    auto store = std::make_shared<HistoryStore>();
    const ReadResult result = read(QFile::encodeName(path).toStdString(), *store, options);
    reader->post(reader, [path, store, result](TrendTab& tab, const std::shared_ptr<Reader>& self) {
      tab.fileRead(self, path, store, result);
    });
  }).detach();
}

void TrendTab::progressMade(const std::shared_ptr<Reader>& reader, int step) {
  // Steps from an abandoned reader, or after the dialog is gone, are ignored.
  if (reader == reader_ && progress_) progress_->setValue(step);
}

void TrendTab::endReading() {
  // The reader is abandoned first, so its later posts are dropped.
  abandonReader();
  if (progress_) {
    progress_->hide();  // at once; it is deleted when the event loop next runs
    progress_->deleteLater();
    progress_ = nullptr;
  }
  Button_TrendOpen->setEnabled(true);
}

void TrendTab::readingCancelled() {
  // This acts only while a reader runs; after reading ends, a late canceled signal does nothing.
  if (!reader_) return;
  endReading();
  info_ = text(kFileCancelled.key, kFileCancelled.fallback);
  updateTexts();
}

void TrendTab::fileRead(const std::shared_ptr<Reader>& reader, const QString& path,
                        const std::shared_ptr<HistoryStore>& store, const ReadResult& result) {
  // A result from a reader the tab gave up on is discarded.
  if (reader != reader_) return;  // given up
  endReading();
  const QString name = QFileInfo(path).fileName();
  // An error outranks cancellation, and only a clean read replaces the shown history.
  if (!result.error.empty()) {
    info_ = text(kFileError.key, kFileError.fallback).arg(name);
  } else if (result.cancelled) {
    info_ = text(kFileCancelled.key, kFileCancelled.fallback);
  } else {
    // The text form is chosen by count, so each count reads with the wording meant for its number.
    auto counted = [this](const CountedText& forms, std::uint64_t n) {
      const TrendText& form = forms.formFor(n);
      return text(form.key, form.fallback).arg(static_cast<qulonglong>(n));
    };
    info_ = text(kFileRead.key, kFileRead.fallback)
                .arg(name, counted(kRecordCount, result.records),
                     counted(kDamagedCount, result.damaged));
    if (!result.firstDamaged.empty()) {
      // Only the first entry of firstDamaged is named.
      info_ += QStringLiteral("; ") + text(kFirstDamaged.key, kFirstDamaged.fallback)
                                          .arg(static_cast<qulonglong>(result.firstDamaged[0]));
    }
    // The store is moved into a const shared store, so reports can share it without copying.
    file_ = std::make_shared<const HistoryStore>(std::move(*store));
    filePath_ = path;
    showingFile_ = true;
    chart_->setStore(file_.get());
    // setSpan(0) comes after the combo change, so the whole-history view wins over whatever span
    // the combo's handler set.
    ComboBox_TrendWindow->setCurrentIndex(static_cast<int>(std::size(kWindows)) - 1);
    chart_->setSpan(0);
    Button_TrendLive->setEnabled(true);
  }
  updateTexts();
}

void TrendTab::showLive() {
  // Showing live data drops the file, returns to Follow, and forces an immediate repaint through
  // dirty_.
  showingFile_ = false;
  file_.reset();
  filePath_.clear();
  info_.clear();
  chart_->setStore(&live_);
  Button_TrendLive->setEnabled(false);
  chart_->setFollow(true);
  dirty_ = true;
  refresh();
}

void TrendTab::pictureClicked() {
  QString path;
  if (pictureDialog_) {
    // pictureDialog_, when set, replaces the save dialog and its extension handling.
    path = pictureDialog_();
  } else {
    const QString pngFilter = QStringLiteral("PNG (*.png)");
#ifdef KL_WITH_SVG
    const QString svgFilter = QStringLiteral("SVG (*.svg)");
    const QString filters = pngFilter + QStringLiteral(";;") + svgFilter;
#else
    // Built without Qt Svg (as the MinGW build for Windows): PNG is the one picture type.
    const QString svgFilter;
    const QString filters = pngFilter;
#endif
    QString filter;
    path = QFileDialog::getSaveFileName(this, QString(), QStringLiteral("trend.png"), filters,
                                        &filter);
    // A name typed without a known extension takes the chosen type's.
    const QString suffix = QFileInfo(path).suffix().toLower();
    // Example: "trend" saved under the SVG filter becomes "trend.svg"; "chart.jpg" under PNG
    // becomes "chart.jpg.png".
    if (!path.isEmpty() && suffix != QLatin1String("png") &&
        (svgFilter.isEmpty() || suffix != QLatin1String("svg"))) {
      path += !svgFilter.isEmpty() && filter == svgFilter ? QStringLiteral(".svg")
                                                          : QStringLiteral(".png");
    }
  }
  if (path.isEmpty()) return;
  if (!savePicture(path)) {
    info_ = text(kPictureError.key, kPictureError.fallback).arg(QFileInfo(path).fileName());
    updateTexts();
  }
}

bool TrendTab::savePicture(const QString& path) {
  // The picture has the chart widget's current size.
  const QSize size = chart_->size();
  if (path.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive)) {
#ifdef KL_WITH_SVG
    QSvgGenerator svg;
    svg.setFileName(path);
    svg.setSize(size);
    svg.setViewBox(QRect(QPoint(0, 0), size));
    svg.setTitle(QString::fromLatin1(kl::kProgramName));
    QPainter painter;
    if (!painter.begin(&svg)) return false;
    chart_->render(painter, size);
    // Success needs the painter to finish and a non-empty file on disk.
    return painter.end() && QFileInfo(path).size() > 0;
#else
    return false;  // no SVG writer in this build: nothing is written under an .svg name
#endif
  }
  // Any name not ending in .svg is written as PNG; render fills the whole image white first.
  QImage image(size, QImage::Format_RGB32);
  QPainter painter(&image);
  chart_->render(painter, size);
  painter.end();
  return image.save(path, "PNG");
}

void TrendTab::connectReport() {
  connect(Button_TrendReport, &QPushButton::clicked, this,
          [this] { report_->makeReport(reportViewSource()); });
  connect(Button_TrendPrint, &QPushButton::clicked, this,
          [this] { report_->print(reportViewSource()); });
  // A report message replaces the info line.
  connect(report_, &report::ReportActions::message, this, [this](const QString& line) {
    info_ = line;
    updateTexts();
  });
  // Both buttons stay disabled while a report is busy.
  connect(report_, &report::ReportActions::busyChanged, this, [this](bool busy) {
    Button_TrendReport->setEnabled(!busy);
    Button_TrendPrint->setEnabled(!busy);
  });
}

void TrendTab::setReportEnvironment(report::ReportEnvironment environment) {
  // An environment without a translator gets the tab's.
  if (!environment.translate) environment.translate = context_.translate;
  report_->setEnvironment(std::move(environment));
}

// The range and thresholds as shown when asked; the history as it is when the source is
// called, once the dialogs are done.
report::ReportActions::ViewSource TrendTab::reportViewSource() const {
  // The span and thresholds are captured now; the history is taken only when the source is called.
  return [this, span = chart_->visibleSpan(), thresholds = chart_->thresholds()] {
    return reportViewOf(span, thresholds);
  };
}

report::ReportView TrendTab::reportView() const {
  // Unlike reportViewSource, this takes the view as it is right now.
  return reportViewOf(chart_->visibleSpan(), chart_->thresholds());
}

// The live history is copied (it grows on this thread while the report is made); a file's
// history never changes, so the report shares it.
report::ReportView TrendTab::reportViewOf(std::pair<double, double> span,
                                          const Thresholds& thresholds) const {
  report::ReportView view;
  if (showingFile_ && file_) {
    view.history = file_;
    view.filePath = filePath_;
  } else {
    view.history = std::make_shared<const HistoryStore>(live_);
  }
  // The pair fills t0 and t1 in order.
  std::tie(view.t0, view.t1) = span;
  view.thresholds = thresholds;
  return view;
}

}  // namespace kl::trend
