// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestBroker.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <mosquitto.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

// Runs a real mosquitto broker as a child process for tests, plus a libmosquitto subscriber that
// records what it receives. TestBroker's constructor picks a free loopback port, makes openssl
// certificates when TLS is wanted and writes mosquitto.conf into the folder. start() spawns
// mosquitto with that config and polls the port until it accepts; stop() or the destructor sends
// SIGTERM and reaps the process. TestSubscriber receives on libmosquitto's network thread and
// shares its message list with waitFor and messages() under one mutex and condition variable.
// Spawn, which passes this process's environ to each child, underlies StartProgram, RunProgram and
// the broker, and it sends each child's output to a log file that error messages quote.
extern char** environ;

namespace kl::publish::test {
namespace {

// Every address in these tests is the loopback one.
constexpr const char* kLoopback = "127.0.0.1";

// Binds to port 0 so the kernel picks an unused loopback port, reads that choice back with
// getsockname, then closes the socket and returns the number.
int FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // If socket, bind or getsockname fails, the function throws; length is both input and output for
  // getsockname.
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("no free port");
  }
  ::close(fd);
  // sin_port is in network byte order, hence ntohs.
  return ntohs(address.sin_port);
}

// Tests readiness with a plain TCP connect to the loopback port; start() takes a completed connect
// as the sign that mosquitto listens. Each call opens and closes its own socket.
bool PortAccepts(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  ::inet_pton(AF_INET, kLoopback, &address.sin_addr);
  const bool accepted = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return accepted;
}

// Starts args[0], which posix_spawnp looks up on PATH, with this process's environment. The
// child's standard output is the log, opened for append and created as 0644 if missing, and
// standard error is duplicated onto it, so both streams land in one file across runs. Returns the
// pid, or -1 when posix_spawnp reports an error.
pid_t Spawn(const std::vector<std::string>& args, const std::filesystem::path& log) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  // This step must follow the open: adddup2 copies the already redirected fd 1 onto 2.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  std::vector<char*> argv;
  // argv points into the strings of args, so args must outlive the spawn. The const_cast is there
  // because posix_spawnp takes char* const[], and the list ends with nullptr.
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int error = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return error == 0 ? pid : -1;
}

// Returns the whole file as bytes; a file that cannot be opened yields an empty string.
std::string ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

}  // namespace

// A thin public wrapper over Spawn; waiting for the child is left to the caller.
pid_t StartProgram(const std::vector<std::string>& args, const std::filesystem::path& log) {
  return Spawn(args, log);
}

// Blocks until the child ends. -1 covers a failed spawn, a failed waitpid or a child ended by a
// signal, so callers just compare with 0.
int RunProgram(const std::vector<std::string>& args, const std::filesystem::path& log) {
  const pid_t pid = Spawn(args, log);
  if (pid < 0) return -1;
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// The port is chosen once and kept, so the config, url() and a stop()/start() restart all share
// it. Certificates come before writeConfig because the TLS lines name their files. The broker is
// not started here.
TestBroker::TestBroker(std::filesystem::path folder, BrokerOptions options)
    : folder_(std::move(folder)), options_(std::move(options)), port_(FreePort()) {
  if (options_.tls) makeCertificates();
  writeConfig();
}

TestBroker::~TestBroker() {
  stop();
}

std::string TestBroker::url() const {
  return std::string(options_.tls ? "mqtts://" : "mqtt://") + kLoopback + ":" +
         std::to_string(port_);
}

void TestBroker::makeCertificates() {
  const std::filesystem::path log = folder_ / "openssl.log";
  const auto in = [this](const char* name) { return (folder_ / name).string(); };
  // The third step reads this extension file through -extfile.
  std::ofstream(folder_ / "san.cnf") << "subjectAltName=IP:127.0.0.1\n";
  const std::vector<std::vector<std::string>> steps = {
      {"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
       "-nodes", "-keyout", in("ca.key"), "-out", in("ca.crt"), "-days", "2", "-subj",
       "/CN=KL709R test CA"},
      {"openssl", "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
       "-keyout", in("server.key"), "-out", in("server.csr"), "-subj", "/CN=127.0.0.1"},
      {"openssl", "x509", "-req", "-in", in("server.csr"), "-CA", in("ca.crt"), "-CAkey",
       in("ca.key"), "-CAcreateserial", "-out", in("server.crt"), "-days", "2", "-extfile",
       in("san.cnf")},
  };
  for (const auto& step : steps) {
    if (RunProgram(step, log) != 0) throw std::runtime_error("openssl failed: " + ReadFile(log));
  }
  // Readable by the user the broker runs as.
  std::filesystem::permissions(folder_ / "server.key", std::filesystem::perms(0644));
}

// Builds mosquitto.conf from options_: one listener bound to loopback on port_, logging to
// broker.log (which log() and countLogLines read), then the persistence, authentication and TLS
// lines.
void TestBroker::writeConfig() {
  std::ofstream config(folder_ / "mosquitto.conf");
  config << "listener " << port_ << " " << kLoopback << "\n";
  // Run as root, mosquitto would switch to its own user, which may not read this folder.
  if (const passwd* user = ::getpwuid(::geteuid())) config << "user " << user->pw_name << "\n";
  config << "log_dest file " << (folder_ / "broker.log").string() << "\n";
  config << "max_queued_messages 0\n";
  if (options_.persistence) {
    // persistence_location is the folder with a trailing slash, so the broker's database stays in
    // it and a restart on the same folder finds it.
    config << "persistence true\npersistence_location " << folder_.string() << "/\n";
  } else {
    config << "persistence false\n";
  }
  // An empty user turns off authentication; the password is then not used.
  if (options_.user.empty()) {
    config << "allow_anonymous true\n";
  } else {
    // mosquitto_passwd -U hashes the file in place: the password never is an argument.
    const std::filesystem::path file = folder_ / "passwords";
    // Writes a plain user:password line, which the next step replaces with its hash.
    std::ofstream(file) << options_.user << ":" << options_.password << "\n";
    // A failing mosquitto_passwd throws before the config names the password file.
    if (RunProgram({"mosquitto_passwd", "-U", file.string()}, folder_ / "passwd.log") != 0) {
      throw std::runtime_error("mosquitto_passwd failed");
    }
    config << "allow_anonymous false\npassword_file " << file.string() << "\n";
  }
  if (options_.tls) {
    // These files come from makeCertificates, which the constructor runs first whenever tls is
    // set.
    config << "cafile " << caFile().string() << "\ncertfile " << (folder_ / "server.crt").string()
           << "\nkeyfile " << (folder_ / "server.key").string() << "\n";
  }
}

// Calling start() again while the broker runs does nothing. The loop polls every 10 ms for up to
// 10 s. If mosquitto exits meanwhile, WNOHANG reaps it, pid_ is reset so stop() skips it, and the
// error quotes broker.out and broker.log. On timeout pid_ stays set, so the destructor still ends
// the process.
void TestBroker::start() {
  if (pid_ > 0) return;
  pid_ = Spawn({"mosquitto", "-c", (folder_ / "mosquitto.conf").string()}, folder_ / "broker.out");
  if (pid_ < 0) throw std::runtime_error("cannot start mosquitto");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!PortAccepts(port_)) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      throw std::runtime_error("mosquitto ended: " + ReadFile(folder_ / "broker.out") + log());
    }
    if (std::chrono::steady_clock::now() > deadline) {
      throw std::runtime_error("mosquitto does not accept connections");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// SIGTERM is followed by a blocking wait, so the process is gone on return and the same port can
// be reused. Setting pid_ to -1 makes later calls return at once.
void TestBroker::stop() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  int status = 0;
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
}

std::string TestBroker::log() const {
  return ReadFile(folder_ / "broker.log");
}

// Rereads the whole log on each call and counts the lines that contain text, so two hits on one
// line count once.
int TestBroker::countLogLines(const std::string& text) const {
  std::istringstream lines(log());
  int count = 0;
  for (std::string line; std::getline(lines, line);) count += line.find(text) != std::string::npos;
  return count;
}

// The object itself is the user data, which lets the static callbacks reach it, and clean session
// is the inverse of persistent. The constructor returns only after OnSubscribe has set
// subscribed_, or it throws after 10 s, so a test may publish at once.
TestSubscriber::TestSubscriber(const TestBroker& broker, const std::string& filter, bool persistent,
                               const std::string& clientId)
    : filter_(filter) {
  mosquitto_lib_init();
  handle_ = mosquitto_new(clientId.c_str(), !persistent, this);
  if (handle_ == nullptr) throw std::runtime_error("mosquitto_new failed");
  mosquitto_connect_callback_set(handle_, &TestSubscriber::OnConnect);
  mosquitto_message_callback_set(handle_, &TestSubscriber::OnMessage);
  mosquitto_subscribe_callback_set(handle_, &TestSubscriber::OnSubscribe);
  // Reconnects wait a fixed one second with no exponential backoff, which keeps recovery quick
  // when a test restarts the broker.
  mosquitto_reconnect_delay_set(handle_, 1, 1, false);
  // TLS is chosen from the url's scheme, and the broker's CA file verifies its certificate.
  if (broker.url().starts_with("mqtts")) {
    mosquitto_tls_set(handle_, broker.caFile().c_str(), nullptr, nullptr, nullptr, nullptr);
  }
  // The connect is synchronous with a 30 s keepalive; loop_start then starts the network thread
  // that runs the callbacks.
  if (mosquitto_connect(handle_, kLoopback, broker.port(), 30) != MOSQ_ERR_SUCCESS ||
      mosquitto_loop_start(handle_) != MOSQ_ERR_SUCCESS) {
    throw std::runtime_error("the test subscriber cannot connect");
  }
  std::unique_lock lock(mutex_);
  // The predicate covers a SUBACK that arrived before the wait began, and spurious wakeups.
  if (!changed_.wait_for(lock, std::chrono::seconds(10), [this] { return subscribed_; })) {
    throw std::runtime_error("the test subscriber is not subscribed");
  }
}

// Disconnect comes first so the loop thread can end; loop_stop without force then waits for that
// thread, and only afterwards is the handle that the callbacks use destroyed.
TestSubscriber::~TestSubscriber() {
  mosquitto_disconnect(handle_);
  mosquitto_loop_stop(handle_, false);
  mosquitto_destroy(handle_);
}

// Runs on the network thread after every connect, reconnects included, so the subscription is
// renewed each time at QoS 1. A nonzero code means a refused connect, and nothing is subscribed
// then.
void TestSubscriber::OnConnect(mosquitto* handle, void* self, int code) {
  auto* subscriber = static_cast<TestSubscriber*>(self);
  if (code != 0) return;
  mosquitto_subscribe(handle, nullptr, subscriber->filter_.c_str(), 1);
}

// Any SUBACK sets the flag; the granted QoS values are not inspected.
void TestSubscriber::OnSubscribe(mosquitto*, void* self, int, int, const int*) {
  auto* subscriber = static_cast<TestSubscriber*>(self);
  std::lock_guard lock(subscriber->mutex_);
  subscriber->subscribed_ = true;
  subscriber->changed_.notify_all();
}

// The payload is copied by its length rather than as a C string, so unterminated or binary
// payloads are kept whole. The notify wakes waitFor.
void TestSubscriber::OnMessage(mosquitto*, void* self, const mosquitto_message* message) {
  auto* subscriber = static_cast<TestSubscriber*>(self);
  std::lock_guard lock(subscriber->mutex_);
  subscriber->messages_.push_back(
      Message{message->topic,
              std::string(static_cast<const char*>(message->payload),
                          static_cast<std::size_t>(message->payloadlen)),
              message->retain});
  subscriber->changed_.notify_all();
}

// done runs under mutex_ at each wakeup, so it must not call messages() or payloads(), which lock
// the same non-recursive mutex.
bool TestSubscriber::waitFor(const std::function<bool(const std::vector<Message>&)>& done,
                             std::chrono::milliseconds deadline) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, deadline, [&] { return done(messages_); });
}

// Returns a copy taken under the lock, so callers can read it while messages keep arriving.
std::vector<Message> TestSubscriber::messages() const {
  std::lock_guard lock(mutex_);
  return messages_;
}

// Filters one snapshot from messages(); anything that arrives later is not included.
std::vector<std::string> TestSubscriber::payloads(const std::string& topic) const {
  std::vector<std::string> result;
  for (const Message& message : messages()) {
    if (message.topic == topic) result.push_back(message.payload);
  }
  return result;
}

// done is checked before the deadline, so a zero deadline still checks once. Polls every 5 ms.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds deadline) {
  const auto until = std::chrono::steady_clock::now() + deadline;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// Finds the key "record": and parses the number right after it; 9 is that key's length. For
// example, {"record":42,"v":1} gives 42, because stoll stops at the comma, and a payload without
// the key gives -1. stoll throws when no number follows.
std::vector<long long> RecordNumbers(const std::vector<std::string>& payloads) {
  std::vector<long long> numbers;
  for (const std::string& payload : payloads) {
    const std::size_t at = payload.find("\"record\":");
    numbers.push_back(at == std::string::npos ? -1 : std::stoll(payload.substr(at + 9)));
  }
  return numbers;
}

}  // namespace kl::publish::test
