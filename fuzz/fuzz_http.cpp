// SPDX-License-Identifier: GPL-3.0-or-later
// The status server's own request handling: any method, path, Accept-Language and body flag
// against a board holding any values and device id; and any listen address. Checks: each
// request gets one of the defined statuses (405 exactly for methods other than GET and HEAD),
// the page is filled in, every metrics sample line ends in a number, the event messages are
// one data line each, JSON strings are safe in a script, and a parsed address reads back the
// same.
//
// Input layout: flags (1 byte: bit 0 body, bits 1-3 the IO status), the method, path,
// Accept-Language and device id lengths (1 byte each), four floats (value, min, max, raw;
// little-endian), then the method, path, Accept-Language and device id bytes; the rest is
// a listen address:
//   01 | 03 08 02 04 | 00 00 80 3f ... | GET /metrics en DEMO | 127.0.0.1:8709

#include <charconv>
#include <cstring>
#include <string>

#include "FuzzSupport.h"
#include "status/core/EventStream.h"
#include "status/core/ListenAddress.h"
#include "status/core/Metrics.h"
#include "status/core/PageTexts.h"
#include "status/core/RequestRouter.h"

namespace {

using namespace kl::status;

constexpr TimeMs kNow = 1'800'000'000'000;

float TakeFloat(kl::fuzz::FuzzInput& in) {
  const std::uint32_t bits = in.takeU16() | static_cast<std::uint32_t>(in.takeU16()) << 16;
  float value = 0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

bool IsSampleValue(std::string_view text) {
  if (text == "NaN" || text == "+Inf" || text == "-Inf") return true;
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

void CheckMetrics(const std::string& text) {
  std::string_view rest = text;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    FUZZ_CHECK(end != std::string_view::npos);  // every line ends
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end + 1);
    if (line.starts_with("# HELP ") || line.starts_with("# TYPE ")) continue;
    FUZZ_CHECK(line.starts_with("kl709r_"));
    FUZZ_CHECK(IsSampleValue(line.substr(line.rfind(' ') + 1)));
  }
}

void CheckEvent(const std::string& event) {
  FUZZ_CHECK(event.ends_with("}\n\n"));
  // "event: ...\ndata: {...}\n\n": exactly three line ends.
  std::size_t lineEnds = 0;
  for (const char c : event) lineEnds += c == '\n' ? 1 : 0;
  FUZZ_CHECK(lineEnds == 3);
  FUZZ_CHECK(event.find("</") == std::string::npos || event.find("<\\u002f") != std::string::npos);
}

void CheckAddress(std::string_view text) {
  const auto address = ParseListenAddress(text);
  if (!address) return;
  const auto again = ParseListenAddress(address->text());
  FUZZ_CHECK(again && again->text() == address->text() && again->loopback == address->loopback);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kl::fuzz::FuzzInput in(data, size);
  const std::uint8_t flags = in.takeByte();
  const std::size_t lengths[] = {in.takeByte(), in.takeByte(), in.takeByte(), in.takeByte()};
  kl::device::Measurement m;
  m.io = static_cast<kl::device::IoStatus>((flags >> 1) & 0x0F);
  m.sample.Value = TakeFloat(in);
  m.sample.Minimum = TakeFloat(in);
  m.sample.Maximum = TakeFloat(in);
  m.sample.RawValue = TakeFloat(in);
  const std::string_view method = in.take(lengths[0]);
  const std::string_view path = in.take(lengths[1]);
  const std::string_view acceptLanguage = in.take(lengths[2]);
  RecorderFacts facts;
  facts.link = LinkState::Connected;
  facts.deviceId = std::string(in.take(lengths[3]));
  facts.decimalPlaces = flags;
  facts.lastRecordTime = kNow;

  StatusBoard board;
  board.addMeasurement(kNow, m);
  board.setFacts(facts, kNow);
  const RequestRouter router(board,
                             RouterSetup{"1.01", nullptr, "Polski", 1000, [] { return kNow; }});
  const Reply reply = router.handle(Request{method, path, acceptLanguage, (flags & 1) != 0});
  const bool known = method == "GET" || method == "HEAD";
  FUZZ_CHECK((reply.status == 405) == !known);
  FUZZ_CHECK(reply.status == 200 || reply.status == 404 || reply.status == 405 ||
             reply.status == 413);
  FUZZ_CHECK(!reply.contentType.empty());
  if (reply.status == 200 && path == "/") {
    FUZZ_CHECK(reply.body.find("@TEXTS@") == std::string::npos);
    FUZZ_CHECK(reply.body.find("<html lang=\"") != std::string::npos);
  }
  if (reply.status == 200 && path == "/metrics") CheckMetrics(reply.body);
  const StatusSnapshot snapshot = board.snapshot();
  CheckMetrics(FormatMetrics(snapshot, router.health(), facts.deviceId));
  CheckEvent(LiveEvent(snapshot, router.health()));
  CheckEvent(HistoryEvent(board.history(kNow + 1, kHistorySpanMs, kHistoryColumns)));
  const std::string json = JsonString(acceptLanguage);
  FUZZ_CHECK(json.find("</") == std::string::npos);
  for (const char c : json) FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20);
  CheckAddress(in.rest());
  return 0;
}
