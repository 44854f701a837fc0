// SPDX-License-Identifier: Apache-2.0
#include "tests/app/raster_properties.h"

#include <climits>
#include <cstring>
#include <vector>

#include "app/drivers.h"
#include "app/preview_raster.h"
#include "base/bytes.h"
#include "tests/support/in_memory.h"

namespace kanaprint::app::tests {
namespace {

// Turns one byte string into a raster print job and checks the outcome. The first byte picks the
// media, resolution and carriage, and the rest goes through print_raster twice with the same
// options. The first run's flag, error text and bytes must agree with each other, and the second
// run must repeat them. Checking stops at the first rule broken.
struct Media {
  const char* name;
  int width, length;  // 1/100 mm
};
constexpr Media kMedia[] = {{"iso_a5_148x210mm", 14800, 21000},
                            {"iso_a4_210x297mm", 21000, 29700},
                            {"jpn_hagaki_100x148mm", 10000, 14800},
                            {"na_letter_8.5x11in", 21590, 27940}};
constexpr int kResolutions[][2] = {{180, 180}, {360, 360}, {360, 180}, {180, 90}};

struct Printed {
  bool done = false;
  std::string error;
  std::vector<std::uint8_t> bytes;
};

Printed print(const pappl_pr_options_t& options, const Carriage& carriage, std::span<const std::uint8_t> file) {
  Printed p;
  PrinterOut out(kanaprint::tests::append_to(p.bytes));
  p.done = print_raster(options, carriage, file, out, p.error);
  out.close();
  return p;
}

bool ends_with_reset(const std::vector<std::uint8_t>& bytes) {
  // The size test comes first because the subtraction would wrap around on fewer bytes than a
  // reset has.
  return bytes.size() >= sizeof kReset && std::memcmp(bytes.data() + bytes.size() - sizeof kReset, kReset,
                                                      sizeof kReset) == 0;
}

}  // namespace

std::string check_raster_document(std::span<const std::uint8_t> data) {
  if (data.empty()) return {};
  const std::uint8_t choice = data[0];
  const Media& media = kMedia[choice & 3];
  pappl_pr_options_t options{};
  std::strncpy(options.media.size_name, media.name, sizeof options.media.size_name - 1);
  options.media.size_width = media.width;
  options.media.size_length = media.length;
  // The shift binds before the mask. A first byte of 0x16 gives media 2 (the postcard), resolution
  // 1 (360 x 360) and carriage 1, before the remainder is taken.
  options.printer_resolution[0] = kResolutions[choice >> 2 & 3][0];
  options.printer_resolution[1] = kResolutions[choice >> 2 & 3][1];
  options.print_color_mode = PAPPL_COLOR_MODE_BI_LEVEL;
  options.first_page = 1;
  options.last_page = INT_MAX;
  const auto all = carriages();
  // The remainder keeps the index in range with fewer than four carriages. The reference points
  // into all, which must outlive both prints.
  const Carriage& carriage = all[(choice >> 4 & 3) % all.size()];
  const std::span<const std::uint8_t> file = data.subspan(1);

  const Printed first = print(options, carriage, file);
  if (!first.done && first.error.empty()) return "a raster file refused without a reason";
  if (first.done && !first.error.empty()) return "a raster file printed with an error";
  if (!first.bytes.empty()) {
    // Room for two resets is required, so that a single one cannot count as both first and last. A
    // refused file that already gave bytes is held to this too.
    if (first.bytes.size() < 2 * sizeof kReset || std::memcmp(first.bytes.data(), kReset, sizeof kReset) != 0 ||
        !ends_with_reset(first.bytes)) {
      return "the printer bytes are not between two resets";
    }
  } else if (first.done) {
    return "a raster file printed nothing";
  }
  const Printed again = print(options, carriage, file);
  if (again.bytes != first.bytes || again.done != first.done || again.error != first.error) {
    return "the same raster file printed otherwise";
  }
  return {};
}

}  // namespace kanaprint::app::tests
