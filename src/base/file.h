// SPDX-License-Identifier: Apache-2.0
// A stream that its owner opened, closed when the owner goes.
#pragma once

#include <cstdio>
#include <memory>

namespace kanaprint {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace kanaprint
