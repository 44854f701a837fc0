// SPDX-License-Identifier: Apache-2.0
// The device sink of a job's printer output.
#include "app/device_out.h"

#include <cerrno>

namespace kanaprint::app {
namespace {

std::size_t bytes_delivered(pappl_device_t* device) {
  pappl_devmetrics_t metrics{};
  papplDeviceGetMetrics(device, &metrics);
  return metrics.write_bytes;
}


}  // namespace

DeviceOut::DeviceOut(pappl_device_t* device)
    : device_(device),
      delivered_before_(bytes_delivered(device)),
      out_(ByteSink{[](void* context, std::span<const std::uint8_t> bytes) {
                      auto& self = *static_cast<DeviceOut*>(context);
                      const ssize_t written = papplDeviceWrite(self.device_, bytes.data(), bytes.size());
                      if (written < 0 || static_cast<std::size_t>(written) != bytes.size()) return EIO;
                      self.handed_ += bytes.size();
                      return 0;
                    },
                    this}) {}

bool DeviceOut::finish() {
  if (out_.close() != 0) return false;
  // PAPPL's flush reports nothing; its count of the bytes the device took does.
  papplDeviceFlush(device_);
  return bytes_delivered(device_) - delivered_before_ == handed_;
}

}  // namespace kanaprint::app
