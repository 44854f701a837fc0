// SPDX-License-Identifier: Apache-2.0
// Plain text: what most of a Japanese text is, and what reaches the printer
// unchanged. It is printable ASCII, the controls HT, LF and CR, and the
// characters of JIS X 0208 as EUC-JP pairs; its width on the line is its
// length in bytes times the column. The text path finds it a block at a
// time and places it a line or a block at a time, so that only the rest is
// decoded a character at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace kanaprint::text {

// A byte of plain text below 80: printable ASCII, HT, LF or CR.
constexpr bool plain_seven_bit(std::uint8_t b) {
  return (b >= 0x20 && b <= 0x7E) || b == 0x09 || b == 0x0A || b == 0x0D;
}

// What a block of plain text holds, a bit for each byte in memory order.
// A block of the scans is 64 bytes, or 63 where a pair would be cut (the
// next block begins with its lead), or fewer at the end; the UTF-8
// conversion's blocks are of any size up to 64. Each begins and ends
// between characters.
struct PlainBlock {
  std::uint32_t size;
  std::uint32_t lines;        // line feeds
  std::uint32_t line_starts;  // printed lines begun after its line feeds
  std::uint64_t controls;     // HT, LF and CR
  std::uint64_t line_feeds;
  std::uint64_t printing;     // the bytes of characters other than the space
  std::uint64_t trails;       // the second bytes of pairs
  std::uint64_t starts;       // the first character after a line feed, where a printed line begins
};

// The most blocks that `bytes` bytes of plain text make.
constexpr std::size_t plain_blocks_bound(std::size_t bytes) { return bytes / 63 + 1; }

struct PlainScan {
  std::size_t bytes;   // of plain text
  std::size_t blocks;  // written
};

// The vector instructions of the scans: by default the widest the
// processor has; tests choose the others too.
enum class Lanes : std::uint8_t { kWidest, kSse2 };

// The plain text at the front of EUC-JP text, whole characters only (a
// pair that the end cuts off is not taken), as blocks: `blocks` has room
// for plain_blocks_bound(euc.size()).
PlainScan scan_plain_euc(std::span<const std::uint8_t> euc, PlainBlock* blocks, Lanes lanes = Lanes::kWidest);

// The blocks of `euc`, which is plain text throughout; returns their count.
std::size_t plain_blocks(std::span<const std::uint8_t> euc, PlainBlock* blocks, Lanes lanes = Lanes::kWidest);

struct PlainRun {
  std::size_t read;     // bytes of the input
  std::size_t written;  // bytes of EUC-JP
  std::size_t blocks;   // of the EUC-JP, written
};

// The most blocks that the UTF-8 conversion makes of `bytes` bytes: a block
// of each mixed block of 62 bytes or more, and the text between two of them
// in blocks of 63 or more but for the last.
constexpr std::size_t plain_utf8_blocks_bound(std::size_t bytes) { return bytes / 62 * 2 + bytes / 63 + 2; }

// The UTF-8 characters at the front of `utf8` that are plain text, written
// to `euc` as EUC-JP, and its blocks to `blocks`; `euc` has room for
// utf8.size() bytes (no character is longer in EUC-JP than in UTF-8),
// `blocks` for plain_utf8_blocks_bound(utf8.size()). Whole characters only.
PlainRun plain_utf8_to_euc(std::span<const std::uint8_t> utf8, std::uint8_t* euc, PlainBlock* blocks,
                           Lanes lanes = Lanes::kWidest);

}  // namespace kanaprint::text
