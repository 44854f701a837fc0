// SPDX-License-Identifier: Apache-2.0
// Streams with one owner: a file the owner opened, closed when the owner
// goes, and a stream whose text is kept in memory.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace kanaprint {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// A stream that keeps what is written to it in memory (open_memstream),
// such as the messages of a job that are handed on later. It can fail to be
// made: get() is then null and the text empty.
class MemoryFile {
 public:
  MemoryFile() : file_(open_memstream(&text_, &size_)) {}
  ~MemoryFile() {
    file_.reset();
    std::free(text_);
  }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  std::FILE* get() const { return file_.get(); }
  // Everything written so far; nothing when the stream was not made or
  // cannot be flushed.
  std::string text() {
    if (!file_ || std::fflush(file_.get()) != 0) return {};
    return {text_, size_};
  }

 private:
  char* text_ = nullptr;
  std::size_t size_ = 0;
  File file_;
};

}  // namespace kanaprint
