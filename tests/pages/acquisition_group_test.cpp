// SPDX-License-Identifier: GPL-3.0-or-later
// The recording group (GroupBox8) on its own: fed the session's measurements, it writes the
// records of the chosen rate and columns to the chosen file.

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

#include "PageFixture.h"
#include "acquisition/ui/AcquisitionGroup.h"

namespace kl::testing {
namespace {

using AcquisitionGroupTest = PageTest;

TEST_F(AcquisitionGroupTest, RecordsTheSessionsMeasurementsToTheChosenFile) {
  QTemporaryDir dir;
  shell::AppPaths paths;
  paths.configFile = dir.filePath(QStringLiteral("config.ini")).toStdString();
  startSession({hid::VirtualHidDevice::Indicator(100)});
  acquisition::AcquisitionGroup group(*session_, context_, paths, nullptr);
  EXPECT_EQ(group.objectName(), QStringLiteral("GroupBox8"));
  QObject::connect(session_.get(), &session::Session::measurementChanged,
                   [&] { group.recordLatest(); });
  const QString file = dir.filePath(QStringLiteral("records.csv"));
  group.Edit_FileName->setText(file);
  group.ComboBox_AcquistionTime->setCurrentIndex(0);  // every measurement
  group.Checkbox_SaveDate->setChecked(false);
  group.Checkbox_SaveTime->setChecked(false);
  group.Checkbox_SaveDataCnt->setChecked(true);
  group.Checkbox_SaveOutput->setChecked(false);
  group.Checkbox_Acquistion->setChecked(true);
  ASSERT_TRUE(connected());

  auto lines = [&] {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll().split('\n') : QList<QByteArray>();
  };
  ASSERT_TRUE(WaitUntil([&] { return lines().size() > 5; }));
  // "1;<value>;" with the session's decimal places and separator, numbered from 1.
  const QList<QByteArray> written = lines();
  EXPECT_TRUE(written[0].startsWith("1;")) << written[0].toStdString();
  EXPECT_TRUE(written[1].startsWith("2;")) << written[1].toStdString();
  EXPECT_TRUE(written[0].endsWith(";\r")) << written[0].toStdString();

  group.Checkbox_Acquistion->setChecked(false);  // off: the file is closed, nothing added
  group.recordLatest();
  const qsizetype count = lines().size();
  ASSERT_TRUE(WaitUntil([&] { return session_->reportsHandled() > 50; }));
  EXPECT_EQ(lines().size(), count);
}

}  // namespace
}  // namespace kl::testing
