// SPDX-License-Identifier: Apache-2.0
// A job in memory, for the tests and the fuzz targets: its argument vector,
// an input stream over bytes, a message stream and a printer output that
// keep what is written to them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "base/file.h"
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

// An argument vector over words that live as long as it does, a null
// pointer after the last.
class Argv {
 public:
  // argv[0] is `program`, the words follow.
  explicit Argv(const std::vector<std::string>& words, std::string program = "kanaprint");
  // The words are the whole vector, argv[0] among them: none at all is argc 0.
  struct Whole {};
  Argv(Whole, std::vector<std::string> words);
  Argv(const Argv&) = delete;
  Argv& operator=(const Argv&) = delete;
  int argc() const { return static_cast<int>(words_.size()); }
  char* const* argv() const { return pointers_.data(); }

 private:
  std::vector<std::string> words_;
  std::vector<char*> pointers_;
};

// A stream that keeps what is written to it, which is always made.
class MemoryStream : public MemoryFile {
 public:
  MemoryStream();
};

// A stream that reads `bytes`, which must outlive it (fmemopen).
class MemoryIn {
 public:
  explicit MemoryIn(std::span<const std::uint8_t> bytes);
  ~MemoryIn();
  MemoryIn(const MemoryIn&) = delete;
  MemoryIn& operator=(const MemoryIn&) = delete;
  std::FILE* get() const { return file_; }

 private:
  std::uint8_t empty_[1] = {};  // what fmemopen reads for no bytes
  std::FILE* file_;
};

}  // namespace kanaprint::tests
