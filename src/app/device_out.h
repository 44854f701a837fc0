// SPDX-License-Identifier: Apache-2.0
// A job's bytes on their way to PAPPL's device: the job's PrinterOut (one
// owner, first failure kept, nothing written after it) over a sink that
// hands each block to papplDeviceWrite.
#pragma once

#include <pappl/pappl.h>

#include <cstddef>
#include <cstdint>
#include <span>

#include "base/printer_out.h"

namespace kanaprint::app {

class DeviceOut {
 public:
  explicit DeviceOut(pappl_device_t* device);

  PrinterOut& out() { return out_; }
  void write(std::span<const std::uint8_t> bytes) { out_.write(bytes); }
  bool failed() const { return out_.failed(); }
  // Closes the output and hands on what PAPPL still buffers; true when
  // every byte reached the device.
  bool finish();

 private:
  pappl_device_t* device_;
  std::size_t delivered_before_;  // the device's count of bytes written when the job began
  std::size_t handed_ = 0;
  PrinterOut out_;
};

}  // namespace kanaprint::app
