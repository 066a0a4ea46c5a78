// SPDX-License-Identifier: GPL-3.0-or-later
// Configuration profiles on the settings tab: the "Profil" button with its menu, saving what
// the indicator reported last, and loading a profile into the comparison dialog, from which
// it is written group by group and verified.

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <chrono>

#include "configuration/ui/ProfileDialog.h"
#include "shell/core/LanguageTexts.h"
#include "shell/ui/TForm1.h"
#include "widgets/ui/ControlFactory.h"
#include "widgets/ui/Widgets.h"

using kl::profile::Group;
using kl::profile::ProfileWriter;
using kl::shell::TextKey;

namespace {

// Group names are the captions of the settings tab's group headers.
const kl::shell::LanguageRow* HeaderRow(Group group) {
  // Any group other than the first three takes the other-settings caption.
  const char* key = group == Group::Relay         ? "LABEL_PKSETTINGS"
                    : group == Group::Measurement ? "LABEL_MEASURESETTINGS"
                    : group == Group::Rs485       ? "LABEL_RS485SETTINGS"
                                                  : "LABEL_OTHERSETTINGS";
  // A linear search of the language rows. Rows without a key are skipped, and no match gives
  // nullptr, which groupName turns into an empty name.
  for (const auto& row : kl::shell::kLanguageRows) {
    if (row.key && std::string_view(row.key) == key) return &row;
  }
  return nullptr;
}

}  // namespace

void TForm1::buildProfileControls(QWidget* group) {
  // Above the factory-settings button: both concern the indicator as a whole.
  Button_Profiles = kl::ui::MakeButton(group, "Button_Profiles", {136, 77, 153, 24}, "Profil");
  // Parented to the button, so Qt deletes the menu with it.
  auto* menu = new QMenu(Button_Profiles);
  // These captions stay until applyProfileTexts sets them from the language texts.
  Action_ProfileSave = menu->addAction(QStringLiteral("Zapisz profil..."));
  Action_ProfileSave->setObjectName(QStringLiteral("Action_ProfileSave"));
  Action_ProfileLoad = menu->addAction(QStringLiteral("Wczytaj profil..."));
  Action_ProfileLoad->setObjectName(QStringLiteral("Action_ProfileLoad"));
  Button_Profiles->setMenu(menu);
  connect(Action_ProfileSave, &QAction::triggered, this,
          [this] { guarded([this] { Action_ProfileSaveClick(Action_ProfileSave); }); });
  connect(Action_ProfileLoad, &QAction::triggered, this,
          [this] { guarded([this] { Action_ProfileLoadClick(Action_ProfileLoad); }); });
  // One single-shot timer carries the writer's next deadline; sendProfileFrames restarts or stops
  // it after every step.
  profileTimer_ = new QTimer(this);
  profileTimer_->setSingleShot(true);
  connect(profileTimer_, &QTimer::timeout, this, [this] { guarded([this] { profileTimeout(); }); });
}

void TForm1::applyProfileTexts() {
  using namespace kl::shell;
  Button_Profiles->setText(
      kl::ui::NoMnemonic(Translate(kButtonProfiles.key, kButtonProfiles.fallback)));
  Action_ProfileSave->setText(
      kl::ui::NoMnemonic(Translate(kMenuProfileSave.key, kMenuProfileSave.fallback)));
  Action_ProfileLoad->setText(
      kl::ui::NoMnemonic(Translate(kMenuProfileLoad.key, kMenuProfileLoad.fallback)));
}

kl::ui::ProfileDialog* TForm1::profileDialog() const {
  return profileDialog_.data();
}

QString TForm1::chooseProfileFile(bool forSaving) {
  // A profileFile_ callback, when set, replaces the file dialogs entirely.
  if (profileFile_) return profileFile_(forSaving);
  const QString title =
      Translate(kl::shell::kMessageBoxProfile.key, kl::shell::kMessageBoxProfile.fallback);
  const QString filter = QStringLiteral("KL709R (*.ini);;* (*)");
  // Saving proposes kl709r.ini. The filter offers .ini files first, then every file.
  return forSaving ? QFileDialog::getSaveFileName(this, title, QStringLiteral("kl709r.ini"), filter)
                   : QFileDialog::getOpenFileName(this, title, QString(), filter);
}

void TForm1::Action_ProfileSaveClick(QObject*) {
  using namespace kl::shell;
  const QString title = Translate(kMessageBoxProfile.key, kMessageBoxProfile.fallback);
  const std::optional<kl::device::DeviceConfig>& lastConfig = session_->configuration();
  if (!lastConfig) {
    showMessageBox(QMessageBox::Warning, title,
                   Translate(kMessageBoxProfileNoConfig.key, kMessageBoxProfileNoConfig.fallback),
                   QMessageBox::Ok, QMessageBox::Ok);
    return;
  }
  const kl::device::DeviceConfig config = *lastConfig;  // what the indicator holds, not the fields
  const QString name = chooseProfileFile(true);
  // An empty name means the dialog was cancelled: nothing is written.
  if (name.isEmpty()) return;
  // The profile carries the last reported values, the firmware text, the current time and an empty
  // comment.
  const std::string text = kl::profile::ProfileText(kl::profile::ValuesOf(config),
                                                    kl::profile::FirmwareText(config.Version),
                                                    kl::profile::NowIso8601(), "");
  if (!kl::profile::WriteProfileFile(name.toStdString(), text)) {
    showMessageBox(QMessageBox::Critical, title,
                   QStringLiteral("Unable to write to ") + QFileInfo(name).absoluteFilePath(),
                   QMessageBox::Ok, QMessageBox::Ok);
    return;
  }
  // Status panel 0 shows just the file name, not the full path.
  StatusBar->setPanelText(0, Translate(kStatusBarProfileSaved.key, kStatusBarProfileSaved.fallback)
                                 .arg(QFileInfo(name).fileName()));
}

void TForm1::Action_ProfileLoadClick(QObject*) {
  using namespace kl::shell;
  const QString title = Translate(kMessageBoxProfile.key, kMessageBoxProfile.fallback);
  const QString name = chooseProfileFile(false);
  if (name.isEmpty()) return;
  // Adapts Translate to the TextKey form that ProfileDialog and DescribeProblem take.
  auto translate = [this](const TextKey& text) { return Translate(text.key, text.fallback); };
  auto reading = std::make_unique<kl::profile::ProfileReading>(
      kl::profile::ReadProfileFile(name.toStdString()));
  // A reading without a profile is reported through its damage entry, and no dialog opens.
  if (!reading->profile) {
    showMessageBox(QMessageBox::Warning, title,
                   Translate(kMessageBoxProfileDamaged.key, kMessageBoxProfileDamaged.fallback)
                       .arg(kl::ui::DescribeProblem(translate, *reading->damage)),
                   QMessageBox::Ok, QMessageBox::Ok);
    return;
  }
  const std::optional<kl::device::DeviceConfig>& lastConfig = session_->configuration();
  if (!lastConfig) {
    showMessageBox(QMessageBox::Warning, title,
                   Translate(kMessageBoxProfileNoConfig.key, kMessageBoxProfileNoConfig.fallback),
                   QMessageBox::Ok, QMessageBox::Ok);
    return;
  }
  // Refused silently, with no message, while a writer has not finished.
  if (profileWriter_ && !profileWriter_->finished()) return;  // one write at a time
  // deleteLater rather than delete, since the old dialog may still be handling an event.
  if (profileDialog_) profileDialog_->deleteLater();
  // loadedProfile_ is replaced only once every check has passed, so a refused load keeps the
  // previous profile.
  loadedProfile_ = std::move(reading);
  profileDialog_ =
      new kl::ui::ProfileDialog(translate, *loadedProfile_, kl::profile::ValuesOf(*lastConfig),
                                QString::fromStdString(session_->decimalSeparator()), this);
  profileDialog_->setAttribute(Qt::WA_DeleteOnClose);
  connect(profileDialog_, &kl::ui::ProfileDialog::writeRequested, this,
          [this] { guarded([this] { startProfileWrite(); }); });
  profileDialog_->open();  // window-modal; reports keep arriving meanwhile
}

void TForm1::startProfileWrite() {
  if (!profileDialog_ || !loadedProfile_ || !loadedProfile_->writable()) return;
  const std::optional<kl::device::DeviceConfig>& lastConfig = session_->configuration();
  // Without a connection or a known configuration, no writer is made and the dialog's result line
  // says why.
  if (!session_->isConnected() || !lastConfig) {
    profileDialog_->setResultText(
        Translate(kl::shell::kProfileNotConnected.key, kl::shell::kProfileNotConnected.fallback));
    return;
  }
  // The window asks for the configuration after every acknowledgement itself.
  profileWriter_ =
      std::make_unique<ProfileWriter>(*lastConfig, loadedProfile_->profile->values, true);
  // The button is disabled before the first frames go out, so a second click cannot start another
  // write.
  profileDialog_->setWriting(true);
  profileWriter_->start(std::chrono::steady_clock::now());
  // Sends whatever start queued at once, rather than waiting for the first report or timeout.
  sendProfileFrames();
}

void TForm1::sendProfileFrames() {
  for (const auto& frame : profileWriter_->takeFrames()) {
    // Each frame is copied into the shared CommandFrame, then sent with its own length.
    std::copy(frame.begin(), frame.end(), CommandFrame.begin());
    SendCommand(CommandFrame.data(), frame.size());
  }
  if (const auto deadline = profileWriter_->deadline()) {
    // The remaining time is rounded up to whole milliseconds and never below 0. A deadline 1.2 ms
    // away gives 2 ms; a deadline already past fires on the next pass of the event loop.
    const auto wait =
        std::chrono::ceil<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
    profileTimer_->start(std::max<std::chrono::milliseconds>(wait, std::chrono::milliseconds(0)));
  } else {
    profileTimer_->stop();
  }
  // Checked last, so the final frames are sent and the timer is set or stopped before the outcome
  // is reported.
  if (profileWriter_->finished()) finishProfileWrite();
}

void TForm1::profileReportReceived(std::span<const std::uint8_t> report) {
  // Reports that arrive while no write runs are not passed to the writer.
  if (!profileWriter_ || profileWriter_->finished()) return;
  profileWriter_->onReport(report, std::chrono::steady_clock::now());
  sendProfileFrames();
}

void TForm1::profileTimeout() {
  if (!profileWriter_ || profileWriter_->finished()) return;
  profileWriter_->onTime(std::chrono::steady_clock::now());
  sendProfileFrames();
}

void TForm1::profileDeviceGone() {
  if (!profileWriter_ || profileWriter_->finished()) return;
  profileWriter_->onDeviceGone();
  // The timer is stopped so no later timeout reaches a writer that has already ended.
  profileTimer_->stop();
  finishProfileWrite();
}

void TForm1::finishProfileWrite() {
  using namespace kl::shell;
  using Outcome = ProfileWriter::Outcome;
  auto tr = [this](const TextKey& text) { return Translate(text.key, text.fallback); };
  auto groupName = [&](Group group) {
    const LanguageRow* row = HeaderRow(group);
    return row ? Translate(row->key, row->fallback) : QString();
  };
  QStringList written;
  // Written groups are named by their header captions on the settings tab.
  for (const Group group : profileWriter_->groupsWritten()) written << groupName(group);
  const QString writtenText =
      written.isEmpty() ? tr(kProfileNone) : written.join(QStringLiteral(", "));
  const auto failed = profileWriter_->failedGroup();
  // With no failed group, the failure came after all groups were written, so the text names the
  // verifying step.
  const QString where = failed ? groupName(*failed) : tr(kProfileVerifying);
  QString text;
  switch (profileWriter_->outcome()) {
    case Outcome::Verified:
      text = tr(kProfileMatch);
      break;
    case Outcome::Mismatch:
      text = tr(kProfileMismatch).arg(kl::ui::ParameterNames(profileWriter_->mismatches()));
      break;
    case Outcome::TimedOut:
      text = tr(kProfileTimeout).arg(where, writtenText);
      break;
    case Outcome::Refused:
      text = tr(kProfileRejected).arg(where, writtenText);
      break;
    case Outcome::Unplugged:
      text = tr(kProfileUnplugged).arg(where, writtenText);
      break;
    case Outcome::Running:
      // A writer still running yields no report.
      return;
  }
  // The dialog may have been closed and deleted meanwhile; the outcome is then dropped.
  if (!profileDialog_) return;
  // setWriting(false) puts the summary on the line first, and setResultText below overwrites it
  // with the outcome. Swapping the two would hide the outcome.
  profileDialog_->setWriting(false);
  if (const auto& lastConfig = session_->configuration()) {
    // The indicator column is refreshed from the latest configuration the session holds.
    profileDialog_->setIndicatorValues(kl::profile::ValuesOf(*lastConfig));
  }
  profileDialog_->setResultText(text);
}
