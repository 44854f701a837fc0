// SPDX-License-Identifier: Apache-2.0
// The driver data of each carriage: resolutions, media from the paper
// table, sources, the dither matrix, vendor options and the job callbacks.
#include "app/drivers.h"

#include <array>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "app/jobs.h"
#include "setup/paper.h"

namespace kanaprint::app {
namespace {

constexpr Carriage kCarriages[] = {
    {"escp-kanji-80", "Generic ESC/P kanji printer, 24 pins, 80 columns (8-inch carriage)",
     "Generic ESC/P Kanji 24-pin 80-column", 8 * 360},
    {"escp-kanji-136", "Generic ESC/P kanji printer, 24 pins, 136 columns (13.6-inch carriage)",
     "Generic ESC/P Kanji 24-pin 136-column", 136 * 36},
};

// PAPPL's table needs pointers it may write through; the rows above stay
// the one source of names and descriptions.
std::array<pappl_pr_driver_t, std::size(kCarriages)> make_pappl_drivers() {
  std::array<pappl_pr_driver_t, std::size(kCarriages)> drivers{};
  for (std::size_t i = 0; i < std::size(kCarriages); ++i)
    drivers[i] = {kCarriages[i].driver, kCarriages[i].description, nullptr, nullptr};
  return drivers;
}

constexpr int kHundredthsPerInch = 2540;  // PAPPL's lengths are hundredths of a millimetre
constexpr int kMargin = kHundredthsPerInch / 4;  // a quarter inch on every side
constexpr int kShortestForm = 3 * kHundredthsPerInch;
constexpr int kLongestForm = 22 * kHundredthsPerInch;  // the longest page ESC C sets

constexpr const char* kSources[] = {
    "main",    // the tractor: continuous forms
    "manual",  // cut sheets fed by hand
};
constexpr const char* kTypes[] = {"stationery", "continuous", "multi-part-form"};
constexpr const char kDefaultMedia[] = "iso_a4_210x297mm";

// The widest paper whose printable width (between the side margins) the
// head covers.
int widest_paper(const Carriage& carriage) {
  return static_cast<int>(carriage.print_width * kHundredthsPerInch / 360) + 2 * kMargin;
}

int hundredths(double inches) { return static_cast<int>(std::lround(inches * kHundredthsPerInch)); }

// The PWG name of a paper: its standard name, or for a size PWG does not
// name, one made from the table's symbol ("custom_glt_8.5x10.5in").
std::string pwg_name(const PaperSize& paper, int width, int length) {
  const pwg_media_t* media = pwgMediaForSize(width, length);
  if (media != nullptr && media->pwg != nullptr && std::strncmp(media->pwg, "custom_", 7) != 0) return media->pwg;
  std::string symbol;
  for (const char* c = paper.symbol; *c != '\0'; ++c) {
    if (*c == '+') {
      symbol += "-plus";
      continue;
    }
    symbol += static_cast<char>(*c >= 'A' && *c <= 'Z' ? *c - 'A' + 'a' : *c);
  }
  char name[128];
  pwgFormatSizeName(name, sizeof name, "custom", symbol.c_str(), width, length, nullptr);
  return name;
}

// The media names of a carriage: the papers of the paper table that fit,
// in the table's order, then the range of continuous forms. PAPPL keeps the
// pointers, so the names live as long as the program.
const std::vector<std::string>& media_names(const Carriage& carriage) {
  static const auto kNames = [] {
    std::array<std::vector<std::string>, std::size(kCarriages)> names;
    for (std::size_t i = 0; i < std::size(kCarriages); ++i) {
      const int widest = widest_paper(kCarriages[i]);
      for (const PaperSize& paper : paper_table()) {
        const int width = hundredths(paper.width);
        if (width > widest) continue;
        names[i].push_back(pwg_name(paper, width, hundredths(paper.height)));
      }
      char range[64];
      std::snprintf(range, sizeof range, "custom_max_%gx%gin", widest / double{kHundredthsPerInch},
                    kLongestForm / double{kHundredthsPerInch});
      names[i].emplace_back(range);
      std::snprintf(range, sizeof range, "custom_min_%gx%gin", kShortestForm / double{kHundredthsPerInch},
                    kShortestForm / double{kHundredthsPerInch});
      names[i].emplace_back(range);
    }
    return names;
  }();
  return kNames[static_cast<std::size_t>(&carriage - kCarriages)];
}

pappl_media_col_t media_col(const char* name, const char* source) {
  pappl_media_col_t col{};
  const pwg_media_t* media = pwgMediaForPWG(name);
  papplCopyString(col.size_name, name, sizeof col.size_name);
  papplCopyString(col.source, source, sizeof col.source);
  papplCopyString(col.type, kTypes[0], sizeof col.type);
  col.size_width = media != nullptr ? media->width : 0;
  col.size_length = media != nullptr ? media->length : 0;
  col.left_margin = col.right_margin = col.top_margin = col.bottom_margin = kMargin;
  return col;
}

// An ordered 16 x 16 (Bayer) matrix: dots spread evenly at every level. A
// pixel is black where it is darker than its cell, so no cell is 255 and
// white paper stays white.
void fill_dither(pappl_dither_t& dither) {
  for (unsigned y = 0; y < 16; ++y) {
    for (unsigned x = 0; x < 16; ++x) {
      unsigned rank = 0;
      for (unsigned bit = 0; bit < 4; ++bit) {
        const unsigned xb = (x >> bit) & 1, yb = (y >> bit) & 1;
        rank |= ((xb ^ yb) << (2 * (3 - bit) + 1)) | (yb << (2 * (3 - bit)));
      }
      dither[y][x] = static_cast<unsigned char>(rank * 255 / 256);
    }
  }
}

void add_keywords(ipp_t* attrs, const char* name, std::span<const char* const> values) {
  char supported[64], fallback[64];
  std::snprintf(supported, sizeof supported, "%s-supported", name);
  std::snprintf(fallback, sizeof fallback, "%s-default", name);
  ippAddStrings(attrs, IPP_TAG_PRINTER, IPP_CONST_TAG(IPP_TAG_KEYWORD), supported, static_cast<int>(values.size()),
                nullptr, values.data());
  ippAddString(attrs, IPP_TAG_PRINTER, IPP_CONST_TAG(IPP_TAG_KEYWORD), fallback, nullptr, values[0]);
}

void add_integers(ipp_t* attrs, const char* name, std::span<const int> values) {
  char supported[64], fallback[64];
  std::snprintf(supported, sizeof supported, "%s-supported", name);
  std::snprintf(fallback, sizeof fallback, "%s-default", name);
  ippAddIntegers(attrs, IPP_TAG_PRINTER, IPP_TAG_INTEGER, supported, static_cast<int>(values.size()), values.data());
  ippAddInteger(attrs, IPP_TAG_PRINTER, IPP_TAG_INTEGER, fallback, values[0]);
}

// The options the PPD offers for text, each with its default first.
constexpr const char* kKanjiCodes[] = {"auto", "utf-8", "euc-jp", "shift_jis", "iso-2022-jp"};
constexpr int kPitches[] = {10, 12, 15};
constexpr int kLineDensities[] = {6, 8};
constexpr const char* kKanjiTypefaces[] = {"mincho", "gothic"};

void add_vendor_options(pappl_pr_driver_data_t& data, ipp_t* attrs) {
  add_keywords(attrs, kKanjiCode, kKanjiCodes);
  add_integers(attrs, kCharactersPerInch, kPitches);
  add_integers(attrs, kLinesPerInch, kLineDensities);
  add_keywords(attrs, kKanjiTypeface, kKanjiTypefaces);
  ippAddBoolean(attrs, IPP_TAG_PRINTER, "set-page-length-supported", 1);
  ippAddBoolean(attrs, IPP_TAG_PRINTER, "set-page-length-default", 0);
  ippAddBoolean(attrs, IPP_TAG_PRINTER, "user-defined-kanji-supported", 1);
  ippAddBoolean(attrs, IPP_TAG_PRINTER, "user-defined-kanji-default", 1);
  for (const char* name :
       {kKanjiCode, kCharactersPerInch, kLinesPerInch, kKanjiTypeface, kSetPageLength, kUserDefinedKanji})
    data.vendor[data.num_vendor++] = name;
}

// What IPP Everywhere asks every printer to say of itself, as it is here:
// no colour management, no preferred-attributes answers, one side.
void add_printer_description(ipp_t* attrs) {
  ippAddString(attrs, IPP_TAG_PRINTER, IPP_CONST_TAG(IPP_TAG_KEYWORD), "print-rendering-intent-supported", nullptr,
               "auto");
  ippAddString(attrs, IPP_TAG_PRINTER, IPP_CONST_TAG(IPP_TAG_KEYWORD), "print-rendering-intent-default", nullptr,
               "auto");
  ippAddBoolean(attrs, IPP_TAG_PRINTER, "preferred-attributes-supported", 0);
  // One range of pages (PAPPL takes no more), for text and raster jobs.
  ippAddBoolean(attrs, IPP_TAG_PRINTER, "page-ranges-supported", 1);
  // One side only: the back of a sheet is never printed, so never turned.
  ippAddString(attrs, IPP_TAG_PRINTER, IPP_CONST_TAG(IPP_TAG_KEYWORD), "pwg-raster-document-sheet-back", nullptr,
               "normal");
}

// Identify-Printer: the printer's bell (BEL), when the device is free.
void ring_bell(pappl_printer_t* printer, pappl_identify_actions_t, const char*) {
  pappl_device_t* device = papplPrinterOpenDevice(printer);
  if (device == nullptr) return;
  constexpr std::uint8_t kBell[] = {0x07};  // BEL  sound the buzzer
  papplDeviceWrite(device, kBell, sizeof kBell);
  papplDeviceFlush(device);
  papplPrinterCloseDevice(printer);
}

// The ribbon: nothing reports its level, so it is listed as unknown.
bool report_supplies(pappl_printer_t* printer) {
  pappl_supply_t ribbon{};
  ribbon.color = PAPPL_SUPPLY_COLOR_BLACK;
  papplCopyString(ribbon.description, "Ribbon", sizeof ribbon.description);
  ribbon.is_consumed = true;
  ribbon.level = -1;
  ribbon.type = PAPPL_SUPPLY_TYPE_INK_RIBBON;
  papplPrinterSetSupplies(printer, 1, &ribbon);
  return true;
}

}  // namespace

std::span<const Carriage> carriages() { return kCarriages; }

const Carriage* find_carriage(const char* driver) {
  if (driver == nullptr) return nullptr;
  for (const Carriage& carriage : kCarriages)
    if (std::strcmp(carriage.driver, driver) == 0) return &carriage;
  return nullptr;
}

std::span<pappl_pr_driver_t> pappl_drivers() {
  static std::array<pappl_pr_driver_t, std::size(kCarriages)> drivers = make_pappl_drivers();
  return drivers;
}

bool fill_driver(pappl_system_t* system, const char* driver_name, const char*, const char*,
                 pappl_pr_driver_data_t* data, ipp_t** driver_attrs, void*) {
  const Carriage* carriage = find_carriage(driver_name);
  if (carriage == nullptr) {
    papplLog(system, PAPPL_LOGLEVEL_ERROR, "No driver is named \"%s\".", driver_name);
    return false;
  }
  papplCopyString(data->make_and_model, carriage->make_and_model, sizeof data->make_and_model);
  data->format = kEscpFormat;
  data->kind = PAPPL_KIND_DOCUMENT;
  data->ppm = 1;

  data->printfile_cb = print_raw_job;
  data->rstartjob_cb = start_raster_job;
  data->rstartpage_cb = start_raster_page;
  data->rwriteline_cb = write_raster_row;
  data->rendpage_cb = end_raster_page;
  data->rendjob_cb = end_raster_job;
  data->identify_cb = ring_bell;
  data->identify_supported = PAPPL_IDENTIFY_ACTIONS_SOUND;
  data->identify_default = PAPPL_IDENTIFY_ACTIONS_SOUND;
  data->status_cb = report_supplies;
  data->has_supplies = true;

  // PAPPL picks the first resolution for draft and the later one for normal
  // and high quality; draft is the default, as these printers are slow.
  data->num_resolution = 2;
  data->x_resolution[0] = data->y_resolution[0] = 180;
  data->x_resolution[1] = data->y_resolution[1] = 360;
  data->x_default = data->y_default = 180;
  data->quality_default = IPP_QUALITY_DRAFT;

  // Pictures come as 1-bit black or 8-bit grey rows, and the jobs dither
  // the grey with the matrix PAPPL picks. PAPPL is not asked to dither: it
  // would hand 8-bit pages over without their own header (their resolution
  // and width), and PAPPL 1.3 dithers an 8-bit raster into a row of the
  // job's media width, so that a wider one (a Letter page in a job whose
  // media is A4) writes past that row.
  data->raster_types = PAPPL_PWG_RASTER_TYPE_BLACK_1 | PAPPL_PWG_RASTER_TYPE_SGRAY_8;
  data->force_raster_type = PAPPL_PWG_RASTER_TYPE_NONE;
  data->color_supported = PAPPL_COLOR_MODE_AUTO | PAPPL_COLOR_MODE_MONOCHROME | PAPPL_COLOR_MODE_BI_LEVEL;
  data->color_default = PAPPL_COLOR_MODE_MONOCHROME;
  fill_dither(data->gdither);
  std::memcpy(data->pdither, data->gdither, sizeof data->pdither);

  data->sides_supported = PAPPL_SIDES_ONE_SIDED;
  data->sides_default = PAPPL_SIDES_ONE_SIDED;
  data->orient_default = IPP_ORIENT_PORTRAIT;
  data->content_default = PAPPL_CONTENT_AUTO;
  data->scaling_default = PAPPL_SCALING_AUTO;

  const std::vector<std::string>& media = media_names(*carriage);
  data->num_media = 0;
  for (const std::string& name : media) data->media[data->num_media++] = name.c_str();
  data->left_right = kMargin;
  data->bottom_top = kMargin;
  data->num_source = static_cast<int>(std::size(kSources));
  for (int i = 0; i < data->num_source; ++i) {
    data->source[i] = kSources[i];
    data->media_ready[i] = media_col(kDefaultMedia, kSources[i]);
  }
  data->media_default = data->media_ready[0];
  data->num_type = static_cast<int>(std::size(kTypes));
  for (int i = 0; i < data->num_type; ++i) data->type[i] = kTypes[i];

  *driver_attrs = ippNew();
  add_vendor_options(*data, *driver_attrs);
  add_printer_description(*driver_attrs);
  return true;
}

const char* driver_for_device(const char*, const char*, const char* device_id, void*) {
  // A printer that names ESC/P in its command set; the carriage cannot be
  // told from the device ID, so the narrow one, the common one, is taken.
  if (device_id == nullptr) return nullptr;
  cups_option_t* keys = nullptr;
  const int count = papplDeviceParseID(device_id, &keys);
  const char* commands = cupsGetOption("COMMAND SET", count, keys);
  if (commands == nullptr) commands = cupsGetOption("CMD", count, keys);
  const bool escp = commands != nullptr && std::strstr(commands, "ESC/P") != nullptr;
  cupsFreeOptions(count, keys);
  return escp ? kCarriages[0].driver : nullptr;
}

}  // namespace kanaprint::app
