// SPDX-License-Identifier: Apache-2.0
// Memory laid out on huge pages where the system gives them: a large
// buffer then costs a page fault for every 2 MiB rather than for every
// 4 KiB, and its addresses take a few entries of the processor's tables.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdlib>

namespace kanaprint {

inline constexpr std::size_t kHugePage = std::size_t{2} << 20;

// `size` bytes, a whole number of huge pages, aligned to them and advised
// to use them, or nullptr; freed by std::free. Nothing of it is touched,
// so its pages are not laid out yet.
inline void* allocate_huge_pages(std::size_t size) {
  void* p = std::aligned_alloc(kHugePage, size);
  if (p != nullptr) madvise(p, size, MADV_HUGEPAGE);  // only advice: it may be refused
  return p;
}

}  // namespace kanaprint
