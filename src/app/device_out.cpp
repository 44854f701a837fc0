// SPDX-License-Identifier: Apache-2.0
// Writes to PAPPL's device until the first failure.
#include "app/device_out.h"

namespace kanaprint::app {
namespace {

std::size_t bytes_delivered(pappl_device_t* device) {
  pappl_devmetrics_t metrics{};
  papplDeviceGetMetrics(device, &metrics);
  return metrics.write_bytes;
}

}  // namespace

DeviceOut::DeviceOut(pappl_device_t* device) : device_(device), delivered_before_(bytes_delivered(device)) {}

void DeviceOut::write(std::span<const std::uint8_t> bytes) {
  if (failed_ || bytes.empty()) return;
  const ssize_t written = papplDeviceWrite(device_, bytes.data(), bytes.size());
  if (written < 0 || static_cast<std::size_t>(written) != bytes.size()) {
    failed_ = true;
    return;
  }
  handed_ += bytes.size();
}

bool DeviceOut::finish() {
  if (failed_) return false;
  // PAPPL's flush reports nothing; its count of the bytes the device took does.
  papplDeviceFlush(device_);
  failed_ = bytes_delivered(device_) - delivered_before_ != handed_;
  return !failed_;
}

}  // namespace kanaprint::app
