// SPDX-License-Identifier: Apache-2.0
// A printer output that keeps its bytes in memory, for the tests and the
// fuzz targets.
#pragma once

#include <cstdint>
#include <span>

#include "base/printer_out.h"

namespace kanaprint::tests {

// A sink that appends every byte to `bytes` (a std::string or a vector of
// bytes) and never fails.
template <class Bytes>
ByteSink append_to(Bytes& bytes) {
  return {[](void* context, std::span<const std::uint8_t> taken) {
            auto& to = *static_cast<Bytes*>(context);
            to.insert(to.end(), taken.begin(), taken.end());
            return 0;
          },
          &bytes};
}

}  // namespace kanaprint::tests
