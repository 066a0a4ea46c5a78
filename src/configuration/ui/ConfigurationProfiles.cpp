// SPDX-License-Identifier: GPL-3.0-or-later
// Configuration profiles on the settings tab: saving what the indicator reported last, and
// loading a profile into the comparison dialog, from which it is written group by group and
// verified.

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <chrono>

#include "configuration/ui/ConfigurationPage.h"
#include "configuration/ui/ProfileDialog.h"
#include "session/core/FollowSteps.h"
#include "session/core/Session.h"
#include "shell/core/LanguageTexts.h"
#include "widgets/ui/ControlFactory.h"
#include "widgets/ui/PageContext.h"

namespace kl::ui {

using profile::Group;
using profile::ProfileWriter;
using shell::TextKey;

namespace {

// Group names are the captions of the settings tab's group headers.
const shell::LanguageRow* HeaderRow(Group group) {
  // The three named groups each map to their header key. Any other group falls through to the
  // other-settings header.
  const char* key = group == Group::Relay         ? "LABEL_PKSETTINGS"
                    : group == Group::Measurement ? "LABEL_MEASURESETTINGS"
                    : group == Group::Rs485       ? "LABEL_RS485SETTINGS"
                                                  : "LABEL_OTHERSETTINGS";
  // A linear search of the language table that skips rows with no key. A missing key gives null,
  // and finishProfileWrite then shows an empty group name.
  for (const auto& row : shell::kLanguageRows) {
    if (row.key && std::string_view(row.key) == key) return &row;
  }
  return nullptr;
}

}  // namespace

void ConfigurationPage::retranslate() {
  using namespace kl::shell;
  Button_Profiles->setText(NoMnemonic(context_.translate(kButtonProfiles)));
  Action_ProfileSave->setText(NoMnemonic(context_.translate(kMenuProfileSave)));
  Action_ProfileLoad->setText(NoMnemonic(context_.translate(kMenuProfileLoad)));
}

// A QPointer becomes null once its dialog is destroyed, for example after close under
// WA_DeleteOnClose, so callers get null rather than a dangling pointer.
ProfileDialog* ConfigurationPage::profileDialog() const {
  return profileDialog_.data();
}

QString ConfigurationPage::chooseProfileFile(bool forSaving) {
  if (profileFile_) return profileFile_(forSaving);
  const QString title =
      context_.translate(shell::kMessageBoxProfile.key, shell::kMessageBoxProfile.fallback);
  const QString filter = QStringLiteral("KL709R (*.ini);;* (*)");
  return forSaving
             ? QFileDialog::getSaveFileName(window(), title, QStringLiteral("kl709r.ini"), filter)
             : QFileDialog::getOpenFileName(window(), title, QString(), filter);
}

// The returned pointer points into the session's stored configuration, so callers that need the
// values to stay fixed copy them.
const device::DeviceConfig* ConfigurationPage::configurationOrWarn(const QString& title) {
  const std::optional<device::DeviceConfig>& lastConfig = session_.configuration();
  if (lastConfig) return &*lastConfig;
  context_.showMessage(QMessageBox::Warning, title,
                       context_.translate(shell::kMessageBoxProfileNoConfig), QMessageBox::Ok,
                       QMessageBox::Ok);
  return nullptr;
}

void ConfigurationPage::saveProfile() {
  using namespace kl::shell;
  const QString title = context_.translate(kMessageBoxProfile.key, kMessageBoxProfile.fallback);
  const device::DeviceConfig* lastConfig = configurationOrWarn(title);
  if (lastConfig == nullptr) return;
  const device::DeviceConfig config = *lastConfig;  // what the indicator holds, not the fields
  // The file dialog runs its own event loop while reports keep arriving. The copy above keeps the
  // values that were current when the check passed.
  const QString name = chooseProfileFile(true);
  if (name.isEmpty()) return;
  const std::string text = profile::ProfileText(
      profile::ValuesOf(config), profile::FirmwareText(config.Version), profile::NowIso8601(), "");
  // A failed write is shown with the full absolute path. Only a successful one emits the status
  // message, which carries just the file name.
  if (!profile::WriteProfileFile(name.toStdString(), text)) {
    context_.showMessage(QMessageBox::Critical, title,
                         QStringLiteral("Unable to write to ") + QFileInfo(name).absoluteFilePath(),
                         QMessageBox::Ok, QMessageBox::Ok);
    return;
  }
  emit statusMessage(context_.translate(kStatusBarProfileSaved).arg(QFileInfo(name).fileName()));
}

void ConfigurationPage::loadProfile() {
  using namespace kl::shell;
  const QString title = context_.translate(kMessageBoxProfile.key, kMessageBoxProfile.fallback);
  const QString name = chooseProfileFile(false);
  if (name.isEmpty()) return;
  auto translate = [this](const TextKey& text) { return context_.translate(text); };
  // A damaged file is rejected before a configuration is required, so the damage message appears
  // even when no report has come yet.
  auto reading =
      std::make_unique<profile::ProfileReading>(profile::ReadProfileFile(name.toStdString()));
  if (!reading->profile) {
    context_.showMessage(
        QMessageBox::Warning, title,
        context_.translate(kMessageBoxProfileDamaged.key, kMessageBoxProfileDamaged.fallback)
            .arg(DescribeProblem(translate, *reading->damage)),
        QMessageBox::Ok, QMessageBox::Ok);
    return;
  }
  const device::DeviceConfig* lastConfig = configurationOrWarn(title);
  if (lastConfig == nullptr) return;
  // The load is refused silently while a write from an earlier dialog is still running. Nothing
  // about the current dialog or profile changes.
  if (profileWriter_ && !profileWriter_->finished()) return;  // one write at a time
  // deleteLater lets the previous dialog finish any event it is still handling before it is
  // destroyed.
  if (profileDialog_) profileDialog_->deleteLater();
  loadedProfile_ = std::move(reading);
  profileDialog_ = new ProfileDialog(translate, *loadedProfile_, profile::ValuesOf(*lastConfig),
                                     QString::fromStdString(session_.decimalSeparator()), window());
  // Deleting the dialog on close nulls profileDialog_, which startProfileWrite and
  // finishProfileWrite both check.
  profileDialog_->setAttribute(Qt::WA_DeleteOnClose);
  connect(profileDialog_, &ProfileDialog::writeRequested, this,
          [this] { context_.guarded([this] { startProfileWrite(); }); });
  profileDialog_->open();  // window-modal; reports keep arriving meanwhile
}

void ConfigurationPage::startProfileWrite() {
  // A write needs a live dialog and a loaded profile that reports itself writable; otherwise the
  // request is ignored.
  if (!profileDialog_ || !loadedProfile_ || !loadedProfile_->writable()) return;
  const std::optional<device::DeviceConfig>& lastConfig = session_.configuration();
  // No write starts without a connection or a reported configuration. The reason is shown in the
  // dialog's result line.
  if (!session_.isConnected() || !lastConfig) {
    profileDialog_->setResultText(
        context_.translate(shell::kProfileNotConnected.key, shell::kProfileNotConnected.fallback));
    return;
  }
  // The window asks for the configuration after every acknowledgement itself.
  profileWriter_ =
      std::make_unique<ProfileWriter>(*lastConfig, loadedProfile_->profile->values, true);
  profileDialog_->setWriting(true);
  // The writer is started with the current time, and its first frames go out at once. Later steps
  // come from reports, timeouts or a device change.
  profileWriter_->start(std::chrono::steady_clock::now());
  sendProfileFrames();
}

void ConfigurationPage::sendProfileFrames() {
  // FollowSteps sends the frames the writer asks for and works the timer. Its result says whether
  // the writer has finished, and only then is the outcome reported.
  const bool finished = session::FollowSteps(
      *profileWriter_, *profileTimer_,
      [this](const auto& frame) { session_.sendCommand(frame.data(), frame.size()); });
  if (finished) finishProfileWrite();
}

void ConfigurationPage::profileReportReceived(std::span<const std::uint8_t> report) {
  if (!profileWriter_ || profileWriter_->finished()) return;
  profileWriter_->onReport(report, std::chrono::steady_clock::now());
  sendProfileFrames();
}

void ConfigurationPage::profileTimeout() {
  if (!profileWriter_ || profileWriter_->finished()) return;
  profileWriter_->onTime(std::chrono::steady_clock::now());
  sendProfileFrames();
}

// The timer is stopped because no further step can follow once the device is gone. The unplugged
// outcome is then reported at once.
void ConfigurationPage::profileDeviceGone() {
  if (!profileWriter_ || profileWriter_->finished()) return;
  profileWriter_->onDeviceGone();
  profileTimer_->stop();
  finishProfileWrite();
}

// The result line names the groups already written, or the "none" text. It also names where the
// write stopped: the failed group, or the verifying step when no group failed.
void ConfigurationPage::finishProfileWrite() {
  using namespace kl::shell;
  using Outcome = ProfileWriter::Outcome;
  auto tr = [this](const TextKey& text) { return context_.translate(text); };
  auto groupName = [&](Group group) {
    const LanguageRow* row = HeaderRow(group);
    return row ? context_.translate(row->key, row->fallback) : QString();
  };
  QStringList written;
  for (const Group group : profileWriter_->groupsWritten()) written << groupName(group);
  const QString writtenText =
      written.isEmpty() ? tr(kProfileNone) : written.join(QStringLiteral(", "));
  const auto failed = profileWriter_->failedGroup();
  const QString where = failed ? groupName(*failed) : tr(kProfileVerifying);
  QString text;
  switch (profileWriter_->outcome()) {
    case Outcome::Verified:
      text = tr(kProfileMatch);
      break;
    case Outcome::Mismatch:
      text = tr(kProfileMismatch).arg(ParameterNames(profileWriter_->mismatches()));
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
    // A writer that is still running has no result yet, so the dialog is left as it is.
    case Outcome::Running:
      return;
  }
  // The dialog may have been closed during the write. The outcome is then dropped, though the
  // writer stays finished.
  if (!profileDialog_) return;
  profileDialog_->setWriting(false);
  // The indicator column is refreshed from the latest reported configuration, so it can be
  // compared with the profile after the write.
  if (const auto& lastConfig = session_.configuration()) {
    profileDialog_->setIndicatorValues(profile::ValuesOf(*lastConfig));
  }
  profileDialog_->setResultText(text);
}

}  // namespace kl::ui
