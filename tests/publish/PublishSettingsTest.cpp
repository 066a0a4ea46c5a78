// SPDX-License-Identifier: GPL-3.0-or-later
#include "publish/core/PublishSettings.h"

#include <gtest/gtest.h>

#include <map>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "../shell/ScratchFolder.h"

namespace kl::publish {
namespace {

using shell::test::ScratchFolder;
using shell::test::writeBytes;

TEST(BrokerUrl, AcceptsHostPortAndScheme) {
  struct Case {
    const char* url;
    const char* host;
    int port;
    bool tls;
  };
  const Case cases[] = {
      {"mqtt://127.0.0.1:1884", "127.0.0.1", 1884, false},
      {"mqtt://broker.plant.local", "broker.plant.local", 1883, false},
      {"mqtts://broker", "broker", 8883, true},
      {"mqtts://broker:443/", "broker", 443, true},
      {"mqtt://[::1]:1999", "::1", 1999, false},
      {"mqtt://[fe80::1]", "fe80::1", 1883, false},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto address = ParseBrokerUrl(c.url, error);
    ASSERT_TRUE(address) << c.url << ": " << error;
    EXPECT_EQ(address->host, c.host) << c.url;
    EXPECT_EQ(address->port, c.port) << c.url;
    EXPECT_EQ(address->tls, c.tls) << c.url;
  }
}

TEST(BrokerUrl, RefusesWhatItCannotUseWithAReason) {
  const char* urls[] = {"",
                        "tcp://host:1883",
                        "host:1883",
                        "mqtt://",
                        "mqtt://:1883",
                        "mqtt://host:",
                        "mqtt://host:0",
                        "mqtt://host:65536",
                        "mqtt://host:18x3",
                        "mqtt://host:1883/topic",
                        "mqtt://user:secret@host:1883",
                        "mqtt://[::1",
                        "mqtt://[::1]x",
                        "mqtt://ho st"};
  for (const char* url : urls) {
    std::string error;
    EXPECT_FALSE(ParseBrokerUrl(url, error)) << url;
    EXPECT_FALSE(error.empty()) << url;
    EXPECT_EQ(error.find("secret"), std::string::npos) << "the error repeats a password";
  }
}

TEST(IniSettings, ReadsTheSectionAndKeepsDefaultsForTheRest) {
  const IniSettings read = ReadIniSettings(
      "[Options]\r\nURL=mqtt://elsewhere\r\n"
      "[MQTT]\r\nurl=mqtts://broker:8884\r\nCaFile=/etc/ca.pem\r\nUser=meter\r\n"
      "PasswordFile=/etc/kl709r/mqtt.pw\r\nDeviceId=line-3\r\nLiveInterval=0\r\n"
      "QueueSize=$10\r\n");
  EXPECT_TRUE(read.errors.empty()) << read.errors.front();
  const Settings& s = read.settings;
  EXPECT_EQ(s.broker.host, "broker");
  EXPECT_EQ(s.broker.port, 8884);
  EXPECT_TRUE(s.broker.tls);
  EXPECT_EQ(s.caFile, "/etc/ca.pem");
  EXPECT_EQ(s.user, "meter");
  EXPECT_EQ(s.passwordFile, "/etc/kl709r/mqtt.pw");
  EXPECT_EQ(s.passwordEnv, kDefaultPasswordEnv);
  EXPECT_EQ(s.deviceId, "line-3");
  EXPECT_EQ(s.liveIntervalMs, 0);
  EXPECT_EQ(s.queueSize, 16u);
  EXPECT_EQ(ResolveTopicPrefix(s, "ignored"), "kl709r/ignored/");

  const IniSettings none = ReadIniSettings("[Options]\r\nLanguage=1\r\n");
  EXPECT_FALSE(none.settings.enabled());
  EXPECT_TRUE(none.errors.empty());
  EXPECT_EQ(none.settings.queueSize, 100000u);
  EXPECT_EQ(none.settings.liveIntervalMs, 1000);
}

TEST(IniSettings, ReportsEachBadKeyAndNeverTakesAPasswordFromTheFile) {
  const IniSettings read = ReadIniSettings(
      "[MQTT]\nURL=mqtt://broker\nPassword=hunter2\nQueueSize=0\nLiveInterval=hunter2\n"
      "DeviceId=a/b\nTopicPrefix=plant/#\nColour=red\nUser=meter\n");
  ASSERT_EQ(read.errors.size(), 6u);
  for (const std::string& error : read.errors) {
    EXPECT_EQ(error.find("hunter2"), std::string::npos) << error;
    EXPECT_EQ(error.rfind("MQTT/", 0), 0u) << "names the key: " << error;
  }
  EXPECT_EQ(read.settings.broker.host, "broker");
  EXPECT_EQ(read.settings.user, "meter");
  EXPECT_EQ(read.settings.queueSize, kDefaultQueueSize);
  EXPECT_EQ(read.settings.liveIntervalMs, kDefaultLiveIntervalMs);
  EXPECT_TRUE(read.settings.deviceId.empty());
}

TEST(TopicPrefix, EndsInASlash) {
  Settings settings;
  EXPECT_EQ(ResolveTopicPrefix(settings, "SN123"), "kl709r/SN123/");
  ASSERT_EQ(ApplySetting(settings, key::kTopicPrefix, "plant/hall2/meter7"), "");
  EXPECT_EQ(ResolveTopicPrefix(settings, "SN123"), "plant/hall2/meter7/");
}

TEST(DeviceId, SanitizedFromASerialNumberOrPath) {
  const std::map<std::string, std::string> cases = {
      {"0001A7F3", "0001A7F3"},
      {"/dev/hidraw3", "dev_hidraw3"},
      {"1-1.4:1.0", "1-1.4:1.0"},
      {"a+b#c d", "a_b_c_d"},
      {"", "kl709r"},
      {"///", "kl709r"},
      {std::string(100, 'x'), std::string(64, 'x')},
  };
  for (const auto& [text, id] : cases) {
    EXPECT_EQ(SanitizeDeviceId(text), id) << text;
    EXPECT_TRUE(IsValidDeviceId(SanitizeDeviceId(text))) << text;
  }
  EXPECT_EQ(DefaultDeviceId("0001A7F3", "/dev/hidraw3"), "0001A7F3");
  EXPECT_EQ(DefaultDeviceId("", "/dev/hidraw3"), "hidraw3");
  EXPECT_EQ(DefaultDeviceId("", ""), "kl709r");
}

TEST(Password, FromAFileOrTheEnvironmentNeverBoth) {
  ScratchFolder folder;
  writeBytes(folder.file("pw"), "s3cret\r\nsecond line\r\n");
  const EnvLookup env = [](const std::string& name) -> std::optional<std::string> {
    if (name == "KL709R_MQTT_PASSWORD") return "from-env";
    return std::nullopt;
  };
  Settings settings;
  settings.user = "meter";
  std::string error;
  EXPECT_EQ(ReadPassword(settings, env, error), "from-env");

  settings.passwordFile = folder.file("pw").string();
  EXPECT_EQ(ReadPassword(settings, env, error), "s3cret");
  EXPECT_TRUE(error.empty());

  settings.passwordFile = folder.file("missing").string();
  EXPECT_EQ(ReadPassword(settings, env, error), std::nullopt);
  EXPECT_NE(error.find("missing"), std::string::npos);

  writeBytes(folder.file("empty"), "\n");
  settings.passwordFile = folder.file("empty").string();
  error.clear();
  EXPECT_EQ(ReadPassword(settings, env, error), std::nullopt);
  EXPECT_FALSE(error.empty());

  settings.passwordFile.clear();
  settings.passwordEnv = "UNSET_NAME";
  error.clear();
  EXPECT_EQ(ReadPassword(settings, env, error), std::nullopt);
  EXPECT_TRUE(error.empty()) << "no password is no error";

  settings.passwordEnv = std::string(kDefaultPasswordEnv);
  settings.user.clear();
  EXPECT_EQ(ReadPassword(settings, env, error), std::nullopt);
  EXPECT_NE(error.find("user"), std::string::npos);
  EXPECT_EQ(error.find("from-env"), std::string::npos);
}

#ifndef _WIN32
// Like ssh with a private key: a password file others may read is taken, with a warning that
// names the file and its mode (never the password); one that cannot be read says why.
TEST(Password, AFileOthersMayReadIsTakenWithAWarning) {
  ScratchFolder folder;
  const std::string file = folder.file("pw").string();
  writeBytes(file, "s3cret\n");
  Settings settings;
  settings.user = "meter";
  settings.passwordFile = file;
  const EnvLookup env = [](const std::string&) { return std::nullopt; };
  for (const auto& [mode, shown] : std::map<::mode_t, std::string>{
           {0644, "0644"}, {0640, "0640"}, {0604, "0604"}, {0600, ""}, {0400, ""}}) {
    ASSERT_EQ(::chmod(file.c_str(), mode), 0);
    std::string error, warning;
    EXPECT_EQ(ReadPassword(settings, env, error, &warning), "s3cret");
    EXPECT_TRUE(error.empty()) << error;
    if (shown.empty()) {
      EXPECT_TRUE(warning.empty()) << warning;
    } else {
      EXPECT_NE(warning.find(file), std::string::npos) << warning;
      EXPECT_NE(warning.find("mode " + shown), std::string::npos) << warning;
    }
    EXPECT_EQ(warning.find("s3cret"), std::string::npos);
  }
  settings.passwordFile = folder.path().string();
  std::string error;
  EXPECT_EQ(ReadPassword(settings, env, error), std::nullopt);
  EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
}
#endif

}  // namespace
}  // namespace kl::publish
