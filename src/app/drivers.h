// SPDX-License-Identifier: Apache-2.0
// The drivers of kanaprint-app: generic 24-pin ESC/P printers with a kanji
// ROM, one for each carriage width, and what PAPPL needs to know of them.
#pragma once

#include <pappl/pappl.h>

#include <cstdint>
#include <span>

namespace kanaprint::app {

// The printer's own language, for a job that is already ESC/P.
inline constexpr char kEscpFormat[] = "application/vnd.kanaprint.escp";

struct Carriage {
  const char* driver;       // PAPPL's driver name
  const char* description;  // as `drivers` and the web interface show it
  const char* make_and_model;
  std::int64_t print_width;  // 1/360 inch the head covers
};

// One row for each driver, narrowest first.
std::span<const Carriage> carriages();

// The row of `driver`, or nullptr.
const Carriage* find_carriage(const char* driver);

// The drivers as papplMainloop takes them.
std::span<pappl_pr_driver_t> pappl_drivers();

// PAPPL's driver callback: fills in the driver data of `driver_name`.
bool fill_driver(pappl_system_t* system, const char* driver_name, const char* device_uri,
                 const char* device_id, pappl_pr_driver_data_t* data, ipp_t** driver_attrs, void* context);

// PAPPL's auto-add callback: the driver for a device, or nullptr.
const char* driver_for_device(const char* device_info, const char* device_uri, const char* device_id,
                              void* context);

// The vendor options of a job, as the text path reads them.
inline constexpr char kKanjiCode[] = "kanji-code";
inline constexpr char kCharactersPerInch[] = "characters-per-inch";
inline constexpr char kLinesPerInch[] = "lines-per-inch";
inline constexpr char kKanjiTypeface[] = "kanji-typeface";
inline constexpr char kSetPageLength[] = "set-page-length";
inline constexpr char kUserDefinedKanji[] = "user-defined-kanji";  // characters the printer lacks drawn from the font

}  // namespace kanaprint::app
