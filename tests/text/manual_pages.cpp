// SPDX-License-Identifier: Apache-2.0
// The manual pages read through gzip, in the order of the file system walk.
#include "tests/text/manual_pages.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>

namespace kanaprint::text::tests {
namespace {

// The decompressed manual page, or nothing when gzip fails.
std::optional<std::string> gunzip(const std::filesystem::path& path) {
  const std::string p = path.string();
  // The path stands between single quotes in the shell command, and a quote inside it would end
  // the quoting, so such a page counts as unreadable.
  if (p.find('\'') != std::string::npos) return std::nullopt;
  std::FILE* f = popen(("gzip -dc -- '" + p + "'").c_str(), "r");
  if (f == nullptr) return std::nullopt;
  std::string text;
  char block[65536];
  for (std::size_t n; (n = std::fread(block, 1, sizeof block, f)) != 0;) text.append(block, n);
  // pclose waits for gzip and returns its status; on failure the text read so far is dropped, not
  // returned as a short page.
  if (pclose(f) != 0) return std::nullopt;
  return text;
}

}  // namespace

std::vector<std::string> manual_pages() {
  std::vector<std::string> pages;
  const std::filesystem::path root = "/usr/share/man/ja";
  // The directory iterator would throw on a missing root.
  if (!std::filesystem::is_directory(root)) return pages;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    // is_regular_file follows links, so links are excluded separately; otherwise a page with
    // aliases would be returned several times.
    if (!entry.is_regular_file() || entry.is_symlink() || entry.path().extension() != ".gz") continue;
    if (auto page = gunzip(entry.path())) pages.push_back(std::move(*page));
  }
  return pages;
}

std::size_t japanese_characters(const std::string& utf8) {
  std::size_t n = 0;
  for (std::size_t i = 0; i + 2 < utf8.size(); ++i) {
    const auto b0 = static_cast<std::uint8_t>(utf8[i]), b1 = static_cast<std::uint8_t>(utf8[i + 1]);
    if ((b0 & 0xF0) != 0xE0) continue;
    // E6 97 A5 gives 6000 | 5C0 | 25 = 65E5, a kanji in the second range below.
    const unsigned cp = (b0 & 0x0Fu) << 12 | (b1 & 0x3Fu) << 6 | (static_cast<std::uint8_t>(utf8[i + 2]) & 0x3Fu);
    if ((cp >= 0x3000 && cp <= 0x30FF) || (cp >= 0x4E00 && cp <= 0x9FFF) || (cp >= 0xFF00 && cp <= 0xFFEF)) ++n;
    // With the loop's own step this passes the whole three-byte character, counted or not.
    i += 2;
  }
  return n;
}

}  // namespace kanaprint::text::tests
