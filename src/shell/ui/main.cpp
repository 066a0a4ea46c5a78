// The program entry: the application object, the one window, the message loop.

#include <QApplication>
#include <QMessageBox>
#include <QStandardPaths>

#include <cstdio>
#include <string>
#include <vector>

#include "device/hid/VirtualHid.h"
#include "shell/core/AppPaths.h"
#include "shell/core/CommandLine.h"
#include "shell/ui/TForm1.h"

namespace {

std::unique_ptr<kl::hid::HidController> makeController(bool demo) {
  auto system = kl::hid::CreateSystemHidController();
  if (!demo) return system;
  // The demo lists a virtual indicator beside the real devices.
  auto* virtualDevices = new kl::hid::VirtualHidController;
  virtualDevices->plug(kl::hid::VirtualHidDevice::Indicator());
  std::vector<kl::hid::HidController*> parts{system.release(), virtualDevices};
  return std::make_unique<kl::hid::CompositeHidController>(parts);
}

int run(int argc, char* argv[]) {
  QApplication app(argc, argv);
  std::vector<std::string> storage;
  for (const QString& arg : app.arguments().mid(1)) storage.push_back(arg.toStdString());
  std::vector<std::string_view> args(storage.begin(), storage.end());
  const kl::shell::CommandLine options = kl::shell::ParseCommandLine(args);
  switch (options.action) {
    case kl::shell::CommandLine::Action::Help:
      std::fputs(kl::shell::UsageText().c_str(), stdout);
      return 0;
    case kl::shell::CommandLine::Action::Version:
      std::fputs(kl::shell::VersionText().c_str(), stdout);
      return 0;
    case kl::shell::CommandLine::Action::Error:
      std::fprintf(stderr, "%s\n%s", options.error.c_str(), kl::shell::UsageText().c_str());
      return 2;
    case kl::shell::CommandLine::Action::Run:
      break;
  }
  const kl::shell::AppPaths paths = kl::shell::ResolveAppPaths(
      QCoreApplication::applicationDirPath().toStdString(),
      QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation).toStdString());
  TForm1 form(paths, makeController(options.demo));
  form.show();
  return app.exec();
}

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication::setApplicationName(QStringLiteral("kl709r-pc"));
  try {
    return run(argc, argv);
  } catch (const std::exception& e) {
    // Shown like any other escaped exception; the program still ends normally.
    if (QApplication::instance()) {
      QMessageBox::critical(nullptr, QCoreApplication::applicationName(),
                            QString::fromUtf8(e.what()));
    } else {
      std::fprintf(stderr, "kl709r-pc: %s\n", e.what());
    }
    return 0;
  }
}
