// SPDX-License-Identifier: Apache-2.0
// The folder of the page pictures: page-001.png, page-002.png, ... Each page
// is written to a new file and renamed into place, so whatever was at its
// name before (a page of an earlier run, a link planted there) is replaced,
// never written through.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

#include "view/page_writer.h"

namespace kanaprint::view {

class PageFolder final : public PageWriter {
 public:
  PageFolder() = default;
  ~PageFolder() override;
  PageFolder(const PageFolder&) = delete;
  PageFolder& operator=(const PageFolder&) = delete;

  // Opens the folder `dir`, made when it is missing; false, with error()
  // set, when that fails.
  bool open(const std::string& dir);

  // Writes page `number` (from 1) as a grey-scale PNG of `width` x `height`
  // pixels, row by row; false, with error() set, when that fails.
  bool write_page(std::size_t number, std::span<const std::uint8_t> pixels, std::uint32_t width,
                  std::uint32_t height) override;

  // Removes the pages an earlier, longer run left after page `last`: each
  // that is a regular file, up to the first number without a file. Anything
  // else at a page's name (a link, a folder) is left and named on `err`.
  void remove_pages_after(std::size_t last, std::FILE* err);

  // The path of page `number`, as messages name it.
  std::string page_path(std::size_t number) const;
  const std::string& error() const override { return error_; }

 private:
  // Keeps the message of a failed page and removes its new file, if any.
  bool failed(std::size_t number, const std::string& reason, const char* temporary);

  std::string dir_name_;
  int dir_ = -1;  // the open folder: every name is taken relative to it
  std::string error_;
};

}  // namespace kanaprint::view
