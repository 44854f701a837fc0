// SPDX-License-Identifier: Apache-2.0
// The offer comes from the driver data and the driver attributes, the way
// PAPPL's own printing defaults page reads them, so that a vendor option
// the drivers add appears here too. A choice is taken only when it is one
// of the values offered.
#include "app/preview_options.h"

#include "app/form_data.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace kanaprint::app {
namespace {

struct Label {
  const char* name;
  const char* label;
};

// The words of the options the drivers offer; any other option is named
// by its own name.
constexpr Label kOptionLabels[] = {
    {"kanji-code", "Kanji code"},
    {"characters-per-inch", "Characters per inch"},
    {"lines-per-inch", "Lines per inch"},
    {"kanji-typeface", "Kanji typeface"},
    {"set-page-length", "Set the page length"},
    {"user-defined-kanji", "Characters the printer lacks drawn from the font"},
};

struct ValueLabel {
  const char* option;
  const char* value;
  const char* label;
};

constexpr ValueLabel kValueLabels[] = {
    {"kanji-code", "auto", "Detected from the text"},
    {"kanji-code", "utf-8", "UTF-8"},
    {"kanji-code", "euc-jp", "EUC-JP"},
    {"kanji-code", "shift_jis", "Shift_JIS"},
    {"kanji-code", "iso-2022-jp", "ISO-2022-JP (JIS)"},
    {"kanji-typeface", "mincho", "Mincho"},
    {"kanji-typeface", "gothic", "Gothic"},
};

// A media range (the continuous forms) is no size to choose.
bool is_range(std::string_view name) { return name.starts_with("custom_max_") || name.starts_with("custom_min_"); }

// "A4 (210 x 297 mm)" from "iso_a4_210x297mm": the size's common name, then
// its dimensions as the name gives them.
std::string media_label(const std::string& name) {
  const std::size_t first = name.find('_');
  const std::size_t last = name.rfind('_');
  if (first == std::string::npos || last == first) return name;
  std::string label;
  const pwg_media_t* media = pwgMediaForPWG(name.c_str());
  if (media != nullptr && media->ppd != nullptr) {
    label = media->ppd;
  } else {
    label = name.substr(first + 1, last - first - 1);
    if (!label.empty() && label[0] >= 'a' && label[0] <= 'z') label[0] = static_cast<char>(label[0] - 'a' + 'A');
  }
  std::string size = name.substr(last + 1);
  const std::size_t x = size.find('x');
  if (x != std::string::npos) size.replace(x, 1, " \xC3\x97 ");  // U+00D7
  const std::size_t units = size.find_first_not_of("0123456789. \xC3\x97");
  if (units != std::string::npos) size.insert(units, " ");
  return label + " (" + size + ")";
}

const char* find_value(const std::vector<std::pair<std::string, std::string>>& values, const std::string& name) {
  for (const auto& [key, value] : values)
    if (key == name) return value.c_str();
  return nullptr;
}

bool offered(const VendorChoice& option, const std::string& value) {
  if (option.kind == VendorChoice::Kind::kBoolean) return value == "true" || value == "false";
  for (const std::string& v : option.values)
    if (v == value) return true;
  return false;
}

}  // namespace

PrinterChoices printer_choices(pappl_printer_t* printer) {
  PrinterChoices choices;
  const auto data = std::make_unique<pappl_pr_driver_data_t>();
  papplPrinterGetDriverData(printer, data.get());
  for (int i = 0; i < data->num_media; ++i) {
    if (data->media[i] == nullptr || is_range(data->media[i])) continue;
    choices.media.push_back({data->media[i], media_label(data->media[i])});
  }
  choices.media_col = data->media_default;
  choices.media_default = data->media_default.size_name;
  // PAPPL's choice for a job: the first resolution for draft, the middle one
  // for normal quality, the last for high; the photo matrix for high.
  choices.quality = data->quality_default;
  const int resolution = data->num_resolution < 1               ? -1
                         : choices.quality == IPP_QUALITY_DRAFT  ? 0
                         : choices.quality == IPP_QUALITY_NORMAL ? data->num_resolution / 2
                                                                 : data->num_resolution - 1;
  if (resolution >= 0) {
    choices.resolution[0] = data->x_resolution[resolution];
    choices.resolution[1] = data->y_resolution[resolution];
  }
  choices.color_mode = data->color_default;
  if (choices.color_mode == PAPPL_COLOR_MODE_AUTO || choices.color_mode == PAPPL_COLOR_MODE_AUTO_MONOCHROME)
    choices.color_mode = PAPPL_COLOR_MODE_MONOCHROME;
  choices.content = data->content_default;
  choices.scaling = data->scaling_default;
  choices.orientation = data->orient_default != 0 ? data->orient_default : IPP_ORIENT_NONE;
  std::memcpy(choices.dither, choices.quality == IPP_QUALITY_HIGH ? data->pdither : data->gdither,
              sizeof choices.dither);

  ipp_t* attrs = papplPrinterGetDriverAttributes(printer);
  for (int i = 0; i < data->num_vendor; ++i) {
    VendorChoice option;
    option.name = data->vendor[i];
    const std::string supported_name = option.name + "-supported";
    const std::string default_name = option.name + "-default";
    ipp_attribute_t* supported = ippFindAttribute(attrs, supported_name.c_str(), IPP_TAG_ZERO);
    ipp_attribute_t* fallback = ippFindAttribute(attrs, default_name.c_str(), IPP_TAG_ZERO);
    if (supported == nullptr) continue;
    switch (ippGetValueTag(supported)) {
      case IPP_TAG_KEYWORD:
        option.kind = VendorChoice::Kind::kKeyword;
        for (int v = 0; v < ippGetCount(supported); ++v)
          option.values.emplace_back(ippGetString(supported, v, nullptr));
        if (const char* value = ippGetString(fallback, 0, nullptr)) option.default_value = value;
        break;
      case IPP_TAG_INTEGER:
        option.kind = VendorChoice::Kind::kInteger;
        for (int v = 0; v < ippGetCount(supported); ++v)
          option.values.push_back(std::to_string(ippGetInteger(supported, v)));
        if (fallback != nullptr) option.default_value = std::to_string(ippGetInteger(fallback, 0));
        break;
      case IPP_TAG_BOOLEAN:
        option.kind = VendorChoice::Kind::kBoolean;
        option.default_value = fallback != nullptr && ippGetBoolean(fallback, 0) ? "true" : "false";
        break;
      default:
        continue;  // a kind of value the form has no field for
    }
    if (option.default_value.empty() && !option.values.empty()) option.default_value = option.values[0];
    choices.vendor.push_back(std::move(option));
  }
  ippDelete(attrs);
  return choices;
}

Choices default_choices(const PrinterChoices& printer) {
  Choices choices;
  choices.media = printer.media_default;
  for (const VendorChoice& option : printer.vendor) choices.vendor.emplace_back(option.name, option.default_value);
  return choices;
}

PrintOptions print_options(const PrinterChoices& printer, const Choices& choices, std::string& error) {
  bool media_offered = false;
  for (const MediaChoice& media : printer.media) media_offered = media_offered || media.name == choices.media;
  const pwg_media_t* size = media_offered ? pwgMediaForPWG(choices.media.c_str()) : nullptr;
  if (size == nullptr) {
    error = "The printer has no paper \"" + choices.media + "\".";
    return nullptr;
  }
  if (choices.copies < 1 || choices.copies > kMaxCopies) {
    error = "Copies are a number from 1 to " + std::to_string(kMaxCopies) + ".";
    return nullptr;
  }
  unsigned first = 1, last = INT_MAX;
  if (!parse_page_range(choices.page_ranges, first, last)) {
    error = "Pages are a page number or a range of them, as 2-5, not \"" + choices.page_ranges + "\".";
    return nullptr;
  }
  // PAPPL frees the options with free(), their vendor options with cupsFreeOptions().
  PrintOptions options(static_cast<pappl_pr_options_t*>(std::calloc(1, sizeof(pappl_pr_options_t))));
  if (!options) {
    error = "Out of memory.";
    return nullptr;
  }
  options->media = printer.media_col;
  std::strncpy(options->media.size_name, choices.media.c_str(), sizeof options->media.size_name - 1);
  options->media.size_width = size->width;
  options->media.size_length = size->length;
  options->copies = choices.copies;
  options->printer_resolution[0] = printer.resolution[0];
  options->printer_resolution[1] = printer.resolution[1];
  options->print_quality = printer.quality;
  options->print_color_mode = printer.color_mode;
  options->print_content_optimize = printer.content;
  options->print_scaling = printer.scaling;
  options->orientation_requested = printer.orientation;
  std::memcpy(options->dither, printer.dither, sizeof options->dither);
  options->first_page = first;
  options->last_page = last;
  for (const VendorChoice& option : printer.vendor) {
    const char* value = find_value(choices.vendor, option.name);
    if (value == nullptr && option.kind == VendorChoice::Kind::kBoolean) value = "false";
    if (value == nullptr || !offered(option, value)) {
      error = option_label(option.name) + ": the printer offers no \"" + (value != nullptr ? value : "") + "\".";
      return nullptr;
    }
    options->num_vendor = cupsAddOption(option.name.c_str(), value, options->num_vendor, &options->vendor);
  }
  return options;
}

Choices choices_of(const pappl_pr_options_t& options, const PrinterChoices& printer) {
  Choices choices;
  choices.media = options.media.size_name;
  for (const VendorChoice& option : printer.vendor) {
    const char* value = cupsGetOption(option.name.c_str(), options.num_vendor, options.vendor);
    choices.vendor.emplace_back(option.name, value != nullptr ? value : option.default_value);
  }
  choices.copies = options.copies;
  if (options.first_page > 1 || options.last_page < INT_MAX) {
    choices.page_ranges = std::to_string(options.first_page);
    if (options.last_page == INT_MAX) {
      choices.page_ranges += "-";
    } else if (options.last_page != options.first_page) {
      choices.page_ranges += "-" + std::to_string(options.last_page);
    }
  }
  return choices;
}

std::string option_label(const std::string& name) {
  for (const Label& row : kOptionLabels)
    if (name == row.name) return row.label;
  std::string label = name;
  for (char& c : label)
    if (c == '-') c = ' ';
  if (!label.empty() && label[0] >= 'a' && label[0] <= 'z') label[0] = static_cast<char>(label[0] - 'a' + 'A');
  return label;
}

std::string value_label(const std::string& option, const std::string& value) {
  for (const ValueLabel& row : kValueLabels)
    if (option == row.option && value == row.value) return row.label;
  return value;
}

}  // namespace kanaprint::app
