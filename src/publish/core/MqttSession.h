// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One connection attempt to the broker and the connection it may become, on libmosquitto.
// Every call, and every callback libmosquitto makes, happens on the one thread that owns the
// session (the publisher's thread). A session that has ended is destroyed, never reused: a
// new attempt starts with a fresh libmosquitto client, so that nothing the library kept from
// the old connection is sent a second time behind the publisher's back.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "publish/core/PublishSettings.h"
#include "publish/core/SocketWait.h"

struct mosquitto;

namespace kl::publish {

struct SessionOptions {
  BrokerAddress broker;
  std::string caFile;
  std::string user;
  std::optional<std::string> password;
  std::string clientId;
  std::string willTopic;  // receives "offline", retained, when the connection dies
  int keepAliveSeconds = 30;
  int maxInFlight = 20;  // QoS 1 messages sent before the broker has confirmed them
};

class MqttSession {
 public:
  // Starts connecting without waiting for the broker; nullptr with error set when the
  // attempt cannot even start (name lookup failed, connection refused at once, CA file
  // unreadable).
  static std::unique_ptr<MqttSession> Start(const SessionOptions& options, std::string& error);
  ~MqttSession();
  MqttSession(const MqttSession&) = delete;
  MqttSession& operator=(const MqttSession&) = delete;

  // The socket to wait on (-1 when there is none) and whether to wait for it to be writable.
  int socket() const;
  bool wantsWrite() const;

  // Lets libmosquitto read, write and keep the connection alive after the socket reported
  // `events` (none after a timeout). Returns false once the connection has ended;
  // endReason() then says why.
  bool service(SocketEvents events);

  bool connected() const { return connected_; }
  // True once after the broker accepted the connection.
  bool takeJustConnected();
  const std::string& endReason() const { return endReason_; }

  // The message id, or nullopt when libmosquitto refused the message.
  std::optional<int> publish(const std::string& topic, std::string_view payload, int qos,
                             bool retain);
  // Message ids the broker has confirmed since the last call (QoS 1), in arrival order.
  template <typename F>
  void forEachConfirmed(F&& f) {
    for (int mid : confirmed_) f(mid);
    confirmed_.clear();
  }

  // Ends the connection cleanly: the broker does not publish the Last Will.
  void disconnect();

 private:
  explicit MqttSession(mosquitto* handle, const SessionOptions& options);
  void end(std::string reason);
  void endWith(int libraryCode);
  // " (<the library's last error line>)", or "" when it logged none.
  std::string libraryDetail() const;

  static void OnConnect(mosquitto*, void* self, int code);
  static void OnDisconnect(mosquitto*, void* self, int code);
  static void OnPublish(mosquitto*, void* self, int mid);
  static void OnLog(mosquitto*, void* self, int level, const char* text);

  mosquitto* handle_;
  std::string brokerText_;
  bool connected_ = false;
  bool justConnected_ = false;
  bool ended_ = false;
  std::string endReason_;
  std::string libraryError_;  // the library's last error line (OpenSSL's reason for a TLS error)
  std::vector<int> confirmed_;
};

}  // namespace kl::publish
