// SPDX-License-Identifier: Apache-2.0
// The job options a printer offers on its preview page, and the options of
// a preview: the choices made in the form, checked against what the
// printer offers, as the job's options that the job code reads.
#pragma once

#include <pappl/pappl.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kanaprint::app {

struct PrintOptionsDeleter {
  void operator()(pappl_pr_options_t* options) const { papplJobDeletePrintOptions(options); }
};
// A job's options as PAPPL hands them to the job code.
using PrintOptions = std::unique_ptr<pappl_pr_options_t, PrintOptionsDeleter>;

struct MediaChoice {
  std::string name;   // PWG name
  std::string label;  // as the form shows it
};

struct VendorChoice {
  enum class Kind : std::uint8_t { kKeyword, kInteger, kBoolean };
  std::string name;
  Kind kind = Kind::kKeyword;
  std::vector<std::string> values;  // keywords or numbers; none for a boolean
  std::string default_value;
};

// What a printer offers, read from its driver.
struct PrinterChoices {
  std::vector<MediaChoice> media;
  std::string media_default;
  std::vector<VendorChoice> vendor;
  pappl_media_col_t media_col{};  // the default media, for its margins and source
  // How pictures are printed: print-quality, print-scaling and
  // orientation-requested, as keywords with the printer's defaults.
  std::vector<VendorChoice> picture;
  // What a picture's page needs besides, as PAPPL gives a job.
  int resolutions[3][2] = {};  // of draft, normal and high quality
  pappl_color_mode_t color_mode = PAPPL_COLOR_MODE_MONOCHROME;
  pappl_content_t content = PAPPL_CONTENT_AUTO;
  pappl_dither_t gdither{};  // the matrix of draft and normal quality
  pappl_dither_t pdither{};  // of high quality
};

PrinterChoices printer_choices(pappl_printer_t* printer);

inline constexpr int kMaxCopies = 999;

// The choices of one preview, as the form shows and sends them.
struct Choices {
  std::string media;
  std::vector<std::pair<std::string, std::string>> vendor;   // name, value
  std::vector<std::pair<std::string, std::string>> picture;  // name, keyword
  int copies = 1;
  std::string page_ranges;  // "", "N" or "N-M"
};

// The printer's defaults as choices.
Choices default_choices(const PrinterChoices& printer);

// The job options for `choices`, as a job with those options would have
// them; nullptr with `error` set when a choice is not one the printer offers.
PrintOptions print_options(const PrinterChoices& printer, const Choices& choices, std::string& error);

// The choices a job's options make, for showing them.
Choices choices_of(const pappl_pr_options_t& options, const PrinterChoices& printer);

// Words for a form's labels: of an option, and of one of its values.
std::string option_label(const std::string& name);
std::string value_label(const std::string& option, const std::string& value);

}  // namespace kanaprint::app
