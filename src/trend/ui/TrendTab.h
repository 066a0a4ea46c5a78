// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The trend tab: the chart of the session's history (or of a recorded file opened for
// viewing), its time window list, Follow, file opening and picture saving, the cursor text
// and the statistics of the visible span.

#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>

#include "report/ui/ReportActions.h"
#include "trend/core/HistoryStore.h"
#include "trend/core/RecordedFile.h"
#include "trend/ui/TrendChart.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QProgressDialog;
class QPushButton;
class QTimer;

namespace kl::trend {

class TrendTab : public QWidget {
  Q_OBJECT

 public:
  // Runs a file dialog and returns the chosen name, empty on cancel. Tests replace them.
  using FileDialogHook = std::function<QString()>;
  // Reads a recorded file on the reader thread (ReadRecordedFile; tests replace it).
  using FileReader =
      std::function<ReadResult(const std::string& path, HistoryStore&, const ReadOptions&)>;

  // `unscaled`: whether the chart shows the unscaled value (the measurement tab's choice).
  TrendTab(ChartContext context, std::function<bool()> unscaled, QWidget* parent = nullptr);
  ~TrendTab() override;

  // Every measurement report: stored with the wall-clock time of its arrival.
  void addMeasurement(float value, float raw, std::uint8_t ioStatus, bool recorded);
  void addMeasurementAt(TimeMs time, float value, float raw, std::uint8_t ioStatus, bool recorded);
  void linkDown();
  void setThresholds(const Thresholds& thresholds);
  void retranslate();

  // Reads the file on a worker thread with a progress dialog; the chart shows it when done.
  // Cancel (or closing the window) gives the reader up at once: the tab never waits for it,
  // and what it reads afterwards is thrown away when it ends.
  void openFile(const QString& path);
  void showLive();
  bool savePicture(const QString& path);
  // What a report needs from the window beside the chart (texts, indicator, title).
  void setReportEnvironment(report::ReportEnvironment environment);
  report::ReportActions* reportActions() const { return report_; }
  // The history shown and its visible range, for a report.
  report::ReportView reportView() const;
  void setOpenDialogHook(FileDialogHook hook) { openDialog_ = std::move(hook); }
  void setPictureDialogHook(FileDialogHook hook) { pictureDialog_ = std::move(hook); }
  void setFileReader(FileReader reader) { fileReader_ = std::move(reader); }

  TrendChart* chart() const { return chart_; }
  const HistoryStore& liveHistory() const { return live_; }
  const HistoryStore* fileHistory() const { return file_.get(); }
  const QString& filePath() const { return filePath_; }
  bool showingFile() const { return showingFile_; }
  bool reading() const { return reader_ != nullptr; }

  // Time windows of the list, in ms; 0 is the whole session.
  static constexpr double kWindows[] = {10e3, 60e3, 600e3, 3600e3, 8 * 3600e3, 0};
  static constexpr int kDefaultWindow = 1;

  QComboBox* ComboBox_TrendWindow;
  QCheckBox* Checkbox_TrendFollow;
  QPushButton* Button_TrendOpen;
  QPushButton* Button_TrendLive;
  QPushButton* Button_TrendPicture;
  QPushButton* Button_TrendReport;
  QPushButton* Button_TrendPrint;
  QLabel* Label_TrendCursor;
  QLabel* Label_TrendStats;
  QLabel* Label_TrendInfo;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QString text(const char* key, const char* fallback) const;
  void refresh();
  void updateTexts();
  void openClicked();
  void pictureClicked();
  void connectReport();
  struct Reader;
  void startReader(const QString& path);
  void progressMade(const std::shared_ptr<Reader>& reader, int step);
  void fileRead(const std::shared_ptr<Reader>& reader, const QString& path,
                const std::shared_ptr<HistoryStore>& store, const ReadResult& result);
  void readingCancelled();
  void endReading();
  void abandonReader();

  ChartContext context_;
  std::function<bool()> unscaled_;
  TrendChart* chart_;
  QTimer* refreshTimer_;
  HistoryStore live_;
  std::shared_ptr<const HistoryStore> file_;  // shared with a report being made
  QString filePath_;
  bool showingFile_ = false;
  bool dirty_ = true;
  QString info_;  // the file line, in the current language when set

  std::shared_ptr<Reader> reader_;  // of the file being read; null when none is
  QProgressDialog* progress_ = nullptr;
  FileReader fileReader_;
  FileDialogHook openDialog_;
  FileDialogHook pictureDialog_;
  report::ReportActions* report_ = nullptr;
};

}  // namespace kl::trend
