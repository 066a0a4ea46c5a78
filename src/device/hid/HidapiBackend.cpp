// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/hid/HidapiBackend.h"

#include <hidapi/hidapi.h>

#include <QString>
#include <chrono>
#include <thread>
#include <unordered_set>
#include <utility>

#include "device/hid/DeviceReportInfo.h"
#include "device/hid/ReportDescriptor.h"

namespace kl::hid {

namespace {

// How long a reader sleeps between checks while a write waits for its turn.
constexpr auto kReaderStandAside = std::chrono::microseconds(200);

std::string WideToUtf8(const wchar_t* text) {
  // A null string from hidapi (no product name or serial number) becomes empty.
  if (!text) return {};
  return QString::fromWCharArray(text).toStdString();
}

}  // namespace

std::shared_ptr<HidapiLibrary> HidapiLibrary::Acquire() {
  // The weak pointer keeps no library alive: after the last holder lets go, hid_exit runs, and the
  // next Acquire makes a new one and calls hid_init again. The mutex keeps two concurrent calls
  // from making two.
  static std::mutex mutex;
  static std::weak_ptr<HidapiLibrary> current;
  std::lock_guard lock(mutex);
  auto library = current.lock();
  if (!library) {
    library = std::shared_ptr<HidapiLibrary>(new HidapiLibrary());
    current = library;
  }
  return library;
}

// ready_ is false when hid_init fails; then the destructor skips hid_exit and no device is opened.
HidapiLibrary::HidapiLibrary() : ready_(hid_init() == 0) {}

HidapiLibrary::~HidapiLibrary() {
  if (ready_) hid_exit();
}

std::vector<HidapiEntry> EnumerateHidapi() {
  std::vector<HidapiEntry> entries;
  hid_device_info* list = hid_enumerate(0, 0);  // NULL when nothing is present
  std::unordered_set<std::string> seen;
  for (const hid_device_info* d = list; d; d = d->next) {
    // Entries without a path and repeats of a path already seen are skipped; the first entry for a
    // node is kept.
    if (!d->path || !seen.insert(d->path).second) continue;
    entries.push_back({d->path,
                       {WideToUtf8(d->product_string), d->vendor_id, d->product_id, d->path,
                        WideToUtf8(d->serial_number)}});
  }
  hid_free_enumeration(list);
  return entries;
}

std::unique_lock<std::mutex> HidIoTurns::forRead() {
  // Let a waiting write take the lock first; sleeping briefly keeps this from taking a core.
  while (writersWaiting_.load() > 0) std::this_thread::sleep_for(kReaderStandAside);
  return std::unique_lock(mutex_);
}

std::unique_lock<std::mutex> HidIoTurns::forWrite() {
  ++writersWaiting_;
  std::unique_lock lock(mutex_);
  // The count drops only once the write holds the lock, so readers keep standing aside until then
  // and afterwards block on the mutex itself.
  --writersWaiting_;
  return lock;
}

HidapiDevice::HidapiDevice(std::shared_ptr<HidapiLibrary> library, HidapiEntry entry)
    : library_(std::move(library)), entry_(std::move(entry)) {
  if (library_->ready()) handle_ = hid_open_path(entry_.path.c_str());
  // The report info is asked of the path whatever the open gave, so the length and report-ID use
  // can be known without read-write access.
  if (const auto info = QueryDeviceReportInfo(entry_.path)) {
    outputReportLength_ = info->outputReportLength;
    usesReportIds_ = info->usesReportIds;
  }
}

HidapiDevice::~HidapiDevice() {
  stopReading();  // the reader uses the handle: join it before closing
  if (handle_) hid_close(handle_);
}

bool HidapiDevice::write(std::span<const std::uint8_t> report) {
  if (!handle_ || report.empty()) return false;
  const auto turn = turns_.forWrite();
  const int written = hid_write(handle_, report.data(), report.size());
  // A short write counts as a failure.
  return written >= 0 && static_cast<std::size_t>(written) == report.size();
}

ReportSource HidapiDevice::makeSource() {
  // Runs on the reader thread; each read holds the read turn for at most timeoutMs.
  return [this](std::uint8_t* buffer, std::size_t capacity, int timeoutMs) {
    const auto turn = turns_.forRead();
    return hid_read_timeout(handle_, buffer, capacity, timeoutMs);
  };
}

}  // namespace kl::hid
