// SPDX-License-Identifier: GPL-3.0-or-later
// One libmosquitto client per connection attempt, driven from the owner's wait loop.
//
// libmosquitto 2.0 offers two ways to run a client without mosquitto_loop_forever: its own
// thread (mosquitto_loop_start) or the caller's loop (mosquitto_socket plus
// mosquitto_loop_read/write/misc). With an asynchronous connect the read/write calls alone
// never finish a TLS handshake, so after our own wait reports the socket ready we call
// mosquitto_loop() with a zero timeout, which does the same select the library's thread does
// and then reads, writes, continues the handshake and keeps the connection alive.

#include "publish/core/MqttSession.h"

#include <mosquitto.h>

#include <cerrno>
#include <cstring>
#include <mutex>

namespace kl::publish {
namespace {

void InitLibraryOnce() {
  static std::once_flag once;
  std::call_once(once, [] { mosquitto_lib_init(); });
}

// The library's sentences end in "."; ours continue after them.
std::string WithoutFullStop(std::string text) {
  if (!text.empty() && text.back() == '.') text.pop_back();
  return text;
}

std::string ErrorText(int code) {
  if (code == MOSQ_ERR_ERRNO) return std::strerror(errno);
  return WithoutFullStop(mosquitto_strerror(code));
}

std::string BrokerText(const BrokerAddress& broker) {
  const bool ipv6 = broker.host.find(':') != std::string::npos;
  return std::string(broker.tls ? "mqtts://" : "mqtt://") + (ipv6 ? "[" : "") + broker.host +
         (ipv6 ? "]" : "") + ":" + std::to_string(broker.port);
}

// Options that apply before connecting; an error text when one cannot be set.
std::string Configure(mosquitto* handle, const SessionOptions& options) {
  const std::string offline = "offline";
  if (mosquitto_will_set(handle, options.willTopic.c_str(), static_cast<int>(offline.size()),
                         offline.data(), 1, true) != MOSQ_ERR_SUCCESS) {
    return "the status topic " + options.willTopic + " is not a valid MQTT topic";
  }
  mosquitto_int_option(handle, MOSQ_OPT_SEND_MAXIMUM, options.maxInFlight);
  if (!options.user.empty() || options.password) {
    const char* user = options.user.empty() ? nullptr : options.user.c_str();
    const char* password = options.password ? options.password->c_str() : nullptr;
    if (mosquitto_username_pw_set(handle, user, password) != MOSQ_ERR_SUCCESS) {
      return "the MQTT user name or password cannot be used";
    }
  }
  if (!options.broker.tls) return {};
  if (options.caFile.empty()) {
    mosquitto_int_option(handle, MOSQ_OPT_TLS_USE_OS_CERTS, 1);
    return {};
  }
  if (mosquitto_tls_set(handle, options.caFile.c_str(), nullptr, nullptr, nullptr, nullptr) !=
      MOSQ_ERR_SUCCESS) {
    return "cannot read the CA file " + options.caFile;
  }
  return {};
}

}  // namespace

std::unique_ptr<MqttSession> MqttSession::Start(const SessionOptions& options, std::string& error) {
  InitLibraryOnce();
  mosquitto* handle = mosquitto_new(options.clientId.c_str(), true, nullptr);
  if (handle == nullptr) {
    error = "cannot create an MQTT client: " + std::string(std::strerror(errno));
    return nullptr;
  }
  std::unique_ptr<MqttSession> session(new MqttSession(handle, options));
  mosquitto_user_data_set(handle, session.get());
  mosquitto_connect_callback_set(handle, &MqttSession::OnConnect);
  mosquitto_disconnect_callback_set(handle, &MqttSession::OnDisconnect);
  mosquitto_publish_callback_set(handle, &MqttSession::OnPublish);
  mosquitto_log_callback_set(handle, &MqttSession::OnLog);
  error = Configure(handle, options);
  if (!error.empty()) return nullptr;
  const int code = mosquitto_connect_async(handle, options.broker.host.c_str(), options.broker.port,
                                           options.keepAliveSeconds);
  if (code != MOSQ_ERR_SUCCESS) {
    // A broker close by may refuse the TLS handshake inside the connect call itself; the
    // reason came through the library's log meanwhile.
    error = "cannot connect to " + session->brokerText_ + ": " + ErrorText(code) +
            session->libraryDetail();
    return nullptr;
  }
  return session;
}

MqttSession::MqttSession(mosquitto* handle, const SessionOptions& options)
    : handle_(handle), brokerText_(BrokerText(options.broker)) {}

MqttSession::~MqttSession() {
  mosquitto_destroy(handle_);
}

int MqttSession::socket() const {
  return ended_ ? -1 : mosquitto_socket(handle_);
}

bool MqttSession::wantsWrite() const {
  return mosquitto_want_write(handle_);
}

bool MqttSession::service(SocketEvents events) {
  if (ended_) return false;
  const int code = mosquitto_loop(handle_, 0, 1);
  if (ended_) return false;  // a callback ended it (refused, lost)
  if (code != MOSQ_ERR_SUCCESS) {
    endWith(code);
    return false;
  }
  // A hang-up that the library did not act on (a refused connect during a TLS handshake
  // leaves the socket reporting POLLHUP forever) ends the attempt here, so that the loop
  // never spins on it.
  if (events.hangUp && mosquitto_socket(handle_) >= 0) {
    end((connected_ ? "the broker closed the connection " : "cannot connect to ") + brokerText_ +
        (connected_ ? "" : ": " + SocketErrorText(mosquitto_socket(handle_))));
    return false;
  }
  return true;
}

bool MqttSession::takeJustConnected() {
  const bool was = justConnected_;
  justConnected_ = false;
  return was;
}

std::optional<int> MqttSession::publish(const std::string& topic, std::string_view payload, int qos,
                                        bool retain) {
  if (ended_ || !connected_) return std::nullopt;
  int mid = 0;
  const int code = mosquitto_publish(handle_, &mid, topic.c_str(), static_cast<int>(payload.size()),
                                     payload.data(), qos, retain);
  if (code != MOSQ_ERR_SUCCESS) return std::nullopt;
  return mid;
}

void MqttSession::disconnect() {
  if (!ended_) mosquitto_disconnect(handle_);
  ended_ = true;
  connected_ = false;
}

std::string MqttSession::libraryDetail() const {
  return libraryError_.empty() ? "" : " (" + libraryError_ + ")";
}

void MqttSession::endWith(int code) {
  // The library's codes are terse ("A TLS error occurred"); the reason, such as OpenSSL's,
  // came through its log.
  end((connected_ ? "lost the connection to " : "cannot connect to ") + brokerText_ + ": " +
      ErrorText(code) + libraryDetail());
}

void MqttSession::end(std::string reason) {
  if (ended_) return;
  ended_ = true;
  connected_ = false;
  endReason_ = std::move(reason);
}

void MqttSession::OnConnect(mosquitto*, void* self, int code) {
  auto* session = static_cast<MqttSession*>(self);
  if (code == 0) {
    session->connected_ = true;
    session->justConnected_ = true;
    return;
  }
  session->end("the broker " + session->brokerText_ +
               " refused the connection: " + WithoutFullStop(mosquitto_connack_string(code)));
}

void MqttSession::OnDisconnect(mosquitto*, void* self, int code) {
  static_cast<MqttSession*>(self)->endWith(code);
}

void MqttSession::OnLog(mosquitto*, void* self, int level, const char* text) {
  if ((level & MOSQ_LOG_ERR) && text != nullptr) {
    static_cast<MqttSession*>(self)->libraryError_ = text;
  }
}

void MqttSession::OnPublish(mosquitto*, void* self, int mid) {
  static_cast<MqttSession*>(self)->confirmed_.push_back(mid);
}

}  // namespace kl::publish
