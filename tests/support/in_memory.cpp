// SPDX-License-Identifier: Apache-2.0
#include "tests/support/in_memory.h"

#include <cstdlib>

namespace kanaprint::tests {

Argv::Argv(const std::vector<std::string>& words, std::string program) {
  words_.reserve(words.size() + 1);
  words_.push_back(std::move(program));
  words_.insert(words_.end(), words.begin(), words.end());
  for (std::string& w : words_) pointers_.push_back(w.data());
  pointers_.push_back(nullptr);
}

Argv::Argv(Whole, std::vector<std::string> words) : words_(std::move(words)) {
  for (std::string& w : words_) pointers_.push_back(w.data());
  pointers_.push_back(nullptr);
}

// A stream that cannot be made leaves nothing to test with: a test or a fuzz
// target stops at once rather than reporting a property of no stream.
MemoryStream::MemoryStream() {
  if (get() == nullptr) std::abort();
}

MemoryIn::MemoryIn(std::span<const std::uint8_t> bytes)
    : file_(fmemopen(bytes.empty() ? empty_ : const_cast<std::uint8_t*>(bytes.data()),
                     bytes.size(), "r")) {
  if (file_ == nullptr) std::abort();
}

MemoryIn::~MemoryIn() { std::fclose(file_); }

}  // namespace kanaprint::tests
