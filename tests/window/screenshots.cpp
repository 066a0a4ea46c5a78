// SPDX-License-Identifier: GPL-3.0-or-later
// Saves a picture of each tab of the window running against a virtual indicator, and the
// report of its session as report-page.pdf:
//   screenshots <output folder>
// Used for the pictures in docs/.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include "acquisition/ui/AcquisitionGroup.h"
#include "configuration/ui/ConfigurationPage.h"
#include "device/ui/DeviceStrip.h"
#include "device/virtual/VirtualHid.h"
#include "info/ui/InfoPage.h"
#include "liveview/ui/MeasurePage.h"
#include "report/ui/ReportActions.h"
#include "shell/ui/TForm1.h"
#include "trend/ui/TrendTab.h"
#include "widgets/ui/ControlFactory.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  kl::ui::SetApplicationFont();
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
  QTemporaryDir home;
  kl::shell::AppPaths paths;
  paths.configFile = (home.path() + "/config.ini").toStdString();
  paths.languageFile = (QStringLiteral(KL_SOURCE_DIR) + "/lang/lang.ini").toStdString();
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
