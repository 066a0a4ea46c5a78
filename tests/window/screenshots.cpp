// SPDX-License-Identifier: GPL-3.0-or-later
// Saves a picture of each tab of the window running against a virtual indicator, and the
// report of its session as report-page.pdf:
//   screenshots <output folder>
// or, with three virtual indicators, the connection strip's drop-down open (indicator-choice.png;
// it grabs the screen, so run it under an X server):
//   screenshots <output folder> indicators
// Used for the pictures in docs/.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include "acquisition/ui/AcquisitionGroup.h"
#include "configuration/ui/ConfigurationPage.h"
#include "device/ui/DeviceStrip.h"
#include "device/virtual/DemoController.h"
#include "device/virtual/VirtualHid.h"
#include "info/ui/InfoPage.h"
#include "liveview/ui/MeasurePage.h"
#include "report/ui/ReportActions.h"
#include "shell/ui/TForm1.h"
#include "trend/ui/TrendTab.h"
#include "widgets/ui/ControlFactory.h"

namespace {

int SaveIndicatorChoice(QApplication& app, const kl::shell::AppPaths& paths, const QString& out) {
  auto controller = std::make_unique<kl::hid::VirtualHidController>();
  for (int number = 1; number <= 3; ++number) controller->plug(kl::hid::DemoIndicator(number, 3));
  TForm1 form(paths, std::move(controller));
  form.move(0, 0);
  form.show();
  QTimer::singleShot(2500, [&] {
    form.GroupBox1->ComboBox_Indicator->showPopup();
    QTimer::singleShot(500, [&] {
      const QRect strip(form.mapToGlobal(QPoint(0, 0)), QSize(form.width(), 160));
      QGuiApplication::primaryScreen()
          ->grabWindow(0, strip.x(), strip.y(), strip.width(), strip.height())
          .save(QDir(out).filePath(QStringLiteral("indicator-choice.png")));
      app.quit();
    });
  });
  return app.exec();
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  kl::ui::SetApplicationFont();
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
  QTemporaryDir home;
  kl::shell::AppPaths paths;
  paths.configFile = (home.path() + "/config.ini").toStdString();
  paths.languageFile = (QStringLiteral(KL_SOURCE_DIR) + "/lang/lang.ini").toStdString();
  const QString mode = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
  if (mode == QStringLiteral("indicators")) return SaveIndicatorChoice(app, paths, out);
  if (mode == QStringLiteral("pl")) {  // the same pictures in Polish, to look at
    QFile config(home.filePath(QStringLiteral("config.ini")));
    if (!config.open(QIODevice::WriteOnly)) return 1;
    config.write("[Options]\r\nLanguage=0\r\n");
  }
  auto controller = std::make_unique<kl::hid::VirtualHidController>();
  controller->plug(kl::hid::VirtualHidDevice::Indicator());
  TForm1 form(paths, std::move(controller));
  form.GroupBox8->Edit_FileName->setText(QStringLiteral("/home/user/pomiary.csv"));
  form.show();
  QTimer::singleShot(2500, [&] {
    const char* names[] = {"measure", "settings", "info"};
    for (int i = 0; i < 3; ++i) {
      form.PageControl1->setCurrentIndex(i);
      form.DisplayTimerTimer();
      QApplication::processEvents();
      form.grab().save(QDir(out).filePath(QStringLiteral("tab-%1.png").arg(names[i])));
    }
    // The trend tab after 12 s of the 10 s window, recording once a second.
    form.GroupBox8->Edit_FileName->setText(home.filePath(QStringLiteral("trend.csv")));
    form.GroupBox8->ComboBox_AcquistionTime->setCurrentIndex(4);
    form.GroupBox8->Checkbox_Acquistion->setChecked(true);
    form.PageControl1->setCurrentWidget(form.TabSheet_Trend);
    form.TabSheet_Trend->ComboBox_TrendWindow->setCurrentIndex(0);
    QTimer::singleShot(12000, [&] {
      form.grab().save(QDir(out).filePath(QStringLiteral("tab-trend.png")));
      // The report of the whole session (report-page.pdf; the script renders it as PNG).
      kl::trend::TrendTab* tab = form.TabSheet_Trend;
      tab->ComboBox_TrendWindow->setCurrentIndex(5);
      QObject::connect(tab->reportActions(), &kl::report::ReportActions::busyChanged, &app,
                       [&](bool busy) {
                         if (busy) return;
                         form.PageControl1->setCurrentIndex(0);
                         app.quit();
                       });
      if (!tab->reportActions()->startReport(
              tab->reportView(), QStringLiteral("Tank T2 pressure test"),
              QDir(out).filePath(QStringLiteral("report-page.pdf")))) {
        app.quit();
      }
    });
  });
  return app.exec();
}
