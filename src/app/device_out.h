// SPDX-License-Identifier: Apache-2.0
// A job's bytes on their way to PAPPL's device: the first failed write is
// kept and nothing is written after it, so what reached the printer is a
// beginning of the job, never a job with holes.
#pragma once

#include <pappl/pappl.h>

#include <cstddef>
#include <cstdint>
#include <span>

namespace kanaprint::app {

class DeviceOut {
 public:
  explicit DeviceOut(pappl_device_t* device);

  void write(std::span<const std::uint8_t> bytes);
  // Hands on what PAPPL still buffers; true when every byte reached the
  // device. Nothing is written after it.
  bool finish();
  bool failed() const { return failed_; }

 private:
  pappl_device_t* device_;
  std::size_t delivered_before_;  // the device's count of bytes written when the job began
  std::size_t handed_ = 0;
  bool failed_ = false;
};

}  // namespace kanaprint::app
