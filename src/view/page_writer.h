// SPDX-License-Identifier: Apache-2.0
// Where the drawn pages go: a folder of PNG files for the command line, or
// memory for a program that shows them itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace kanaprint::view {

class PageWriter {
 public:
  virtual ~PageWriter() = default;

  // Takes page `number` (from 1), a grey-scale picture of `width` x
  // `height` pixels row by row (255 white); false, with error() set, when
  // it cannot.
  virtual bool write_page(std::size_t number, std::span<const std::uint8_t> pixels, std::uint32_t width,
                          std::uint32_t height) = 0;
  virtual const std::string& error() const = 0;
};

}  // namespace kanaprint::view
