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

// Turns a printer's driver data into the choices a web form can offer, and a form's choices into
// the option structure a PAPPL job carries. printer_choices takes the offer, default_choices fills
// a fresh form from it, and print_options checks submitted choices against it before it builds
// anything. choices_of goes the other way, so that a job's options can be shown in the same form.
// The constant tables join the keywords, PAPPL's numbers and the words shown, and a value they do
// not list is shown as it stands. No state is kept between calls.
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
    {"print-quality", "Picture quality"},
    {"print-scaling", "Picture size"},
    {"orientation-requested", "Picture orientation"},
};

// Keyed by option and value together, since a keyword such as "auto" belongs to more than one
// option with different words for each.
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

// The job options of pictures, each value a keyword of IPP with PAPPL's
// value and the form's words.
inline constexpr char kPrintQuality[] = "print-quality";
inline constexpr char kPrintScaling[] = "print-scaling";
inline constexpr char kOrientation[] = "orientation-requested";

// The numbers of three different enumerations share the int column; print_options casts each back
// to the type its option needs.
struct PictureValue {
  const char* option;
  const char* keyword;
  int value;
  const char* label;
};

// The order of the rows counts: the form lists an option's values in it, and picture_option falls
// back to an option's first row when the printer's default matches none. "auto" and "none" are
// told apart only by their option, so a lookup has to match both columns.
constexpr PictureValue kPictureValues[] = {
    {kPrintQuality, "draft", IPP_QUALITY_DRAFT, "Draft"},
    {kPrintQuality, "normal", IPP_QUALITY_NORMAL, "Normal"},
    {kPrintQuality, "high", IPP_QUALITY_HIGH, "High"},
    {kPrintScaling, "auto", PAPPL_SCALING_AUTO, "At its own size, or fitted when larger"},
    {kPrintScaling, "auto-fit", PAPPL_SCALING_AUTO_FIT, "At its own size, or fitted within the margins when larger"},
    {kPrintScaling, "fit", PAPPL_SCALING_FIT, "Fitted within the margins"},
    {kPrintScaling, "fill", PAPPL_SCALING_FILL, "Filling the page"},
    {kPrintScaling, "none", PAPPL_SCALING_NONE, "At its own size"},
    {kOrientation, "none", IPP_ORIENT_NONE, "Turned to suit the page"},
    {kOrientation, "portrait", IPP_ORIENT_PORTRAIT, "Portrait"},
    {kOrientation, "landscape", IPP_ORIENT_LANDSCAPE, "Landscape"},
    {kOrientation, "reverse-landscape", IPP_ORIENT_REVERSE_LANDSCAPE, "Reverse landscape"},
    {kOrientation, "reverse-portrait", IPP_ORIENT_REVERSE_PORTRAIT, "Upside down"},
};

// The row returned lies in the constant table, so the pointer stays good for the life of the
// program. A keyword that belongs to another option gives nullptr, as "draft" does for
// print-scaling.
const PictureValue* picture_value(const std::string& option, const std::string& keyword) {
  for (const PictureValue& row : kPictureValues)
    if (option == row.option && keyword == row.keyword) return &row;
  return nullptr;
}

// The inverse of picture_value, from PAPPL's number to the keyword. The number alone would not do,
// as the enumerations overlap, so the option is compared too, by its text and not by its address.
const char* picture_keyword(const char* option, int value) {
  for (const PictureValue& row : kPictureValues)
    if (std::strcmp(option, row.option) == 0 && value == row.value) return row.keyword;
  return nullptr;
}

// An option of pictures with every value, as PAPPL offers them all.
VendorChoice picture_option(const char* option, int default_value) {
  VendorChoice choice;
  choice.name = option;
  for (const PictureValue& row : kPictureValues) {
    if (std::strcmp(option, row.option) != 0) continue;
    choice.values.emplace_back(row.keyword);
    if (row.value == default_value) choice.default_value = row.keyword;
  }
  // A default that no row has, such as an unset 0, becomes the first keyword listed, so that the
  // form has a value to select.
  if (choice.default_value.empty() && !choice.values.empty()) choice.default_value = choice.values[0];
  return choice;
}

// A media range (the continuous forms) is no size to choose.
bool is_range(std::string_view name) { return name.starts_with("custom_max_") || name.starts_with("custom_min_"); }

// "A4 (210 x 297 mm)" from "iso_a4_210x297mm": the size's common name, then
// its dimensions as the name gives them.
std::string media_label(const std::string& name) {
  const std::size_t first = name.find('_');
  const std::size_t last = name.rfind('_');
  // Fewer than two underscores leave no middle part to take as a name: "plain" and "my_form" both
  // come back unchanged.
  if (first == std::string::npos || last == first) return name;
  std::string label;
  const pwg_media_t* media = pwgMediaForPWG(name.c_str());
  if (media != nullptr && media->ppd != nullptr) {
    label = media->ppd;
  } else {
    // Without a common name the part between the first and the last underscore serves, its first
    // letter raised: "custom_slip_100x200mm" gives "Slip", and in the end "Slip (100 × 200 mm)".
    label = name.substr(first + 1, last - first - 1);
    if (!label.empty() && label[0] >= 'a' && label[0] <= 'z') label[0] = static_cast<char>(label[0] - 'a' + 'A');
  }
  std::string size = name.substr(last + 1);
  const std::size_t x = size.find('x');
  if (x != std::string::npos) size.replace(x, 1, " \xC3\x97 ");  // U+00D7
  // The search goes byte by byte, so both bytes of the multiplication sign must be in the set, or
  // the blank would land inside that character. With "210 × 297mm" it stops at the "m" and the
  // text becomes "210 × 297 mm".
  const std::size_t units = size.find_first_not_of("0123456789. \xC3\x97");
  if (units != std::string::npos) size.insert(units, 1, ' ');
  return label + " (" + size + ")";
}

// The pointer returned points into `values` and lasts only as long as that entry does. With a name
// listed twice the first entry counts.
const char* find_value(const std::vector<std::pair<std::string, std::string>>& values, const std::string& name) {
  for (const auto& [key, value] : values)
    if (key == name) return value.c_str();
  return nullptr;
}

// A boolean lists no values, so its two words are checked here. For the other kinds the text must
// match exactly: an integer sent as "06" is not the "6" offered.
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
  // The data starts out zeroed and is filled with the driver's settings; what is needed later is
  // copied out of it, as the structure is freed when the function returns.
  papplPrinterGetDriverData(printer, data.get());
  for (int i = 0; i < data->num_media; ++i) {
    if (data->media[i] == nullptr || is_range(data->media[i])) continue;
    choices.media.push_back({data->media[i], media_label(data->media[i])});
  }
  choices.media_col = data->media_default;
  choices.media_default = data->media_default.size_name;
  choices.picture.push_back(picture_option(kPrintQuality, data->quality_default));
  choices.picture.push_back(picture_option(kPrintScaling, static_cast<int>(data->scaling_default)));
  choices.picture.push_back(
      picture_option(kOrientation, data->orient_default != 0 ? data->orient_default : IPP_ORIENT_NONE));
  // PAPPL's choice for a job: the first resolution for draft, the middle one
  // for normal quality, the last for high.
  if (data->num_resolution > 0) {
    // The rows for draft, normal and high quality. One resolution gives 0, 0, 0; two give 0, 1, 1;
    // three give 0, 1, 2. With none at all this block is skipped and the resolutions stay 0.
    const int rows[3] = {0, data->num_resolution / 2, data->num_resolution - 1};
    for (int q = 0; q < 3; ++q) {
      choices.resolutions[q][0] = data->x_resolution[rows[q]];
      choices.resolutions[q][1] = data->y_resolution[rows[q]];
    }
  }
  choices.color_mode = data->color_default;
  // The automatic modes are settled here as monochrome, because the options built later carry one
  // definite mode.
  if (choices.color_mode == PAPPL_COLOR_MODE_AUTO || choices.color_mode == PAPPL_COLOR_MODE_AUTO_MONOCHROME)
    choices.color_mode = PAPPL_COLOR_MODE_MONOCHROME;
  choices.content = data->content_default;
  std::memcpy(choices.gdither, data->gdither, sizeof choices.gdither);
  std::memcpy(choices.pdither, data->pdither, sizeof choices.pdither);

  ipp_t* attrs = papplPrinterGetDriverAttributes(printer);
  for (int i = 0; i < data->num_vendor; ++i) {
    VendorChoice option;
    option.name = data->vendor[i];
    const std::string supported_name = option.name + "-supported";
    const std::string default_name = option.name + "-default";
    ipp_attribute_t* supported = ippFindAttribute(attrs, supported_name.c_str(), IPP_TAG_ZERO);
    ipp_attribute_t* fallback = ippFindAttribute(attrs, default_name.c_str(), IPP_TAG_ZERO);
    // An option the driver names without saying which values it supports cannot be checked, so it
    // is not offered.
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
        // A boolean without a default attribute counts as false, so this kind always leaves the
        // switch with a default.
        option.default_value = fallback != nullptr && ippGetBoolean(fallback, 0) ? "true" : "false";
        break;
      default:
        // Inside the switch this continues the loop over the options, so the push_back below is
        // passed over and the option is left out.
        continue;  // a kind of value the form has no field for
    }
    // A list without a default attribute starts at the first value offered. print_options refuses
    // an empty value for these kinds unless it is listed, so an untouched form would otherwise
    // fail.
    if (option.default_value.empty() && !option.values.empty()) option.default_value = option.values[0];
    choices.vendor.push_back(std::move(option));
  }
  // The attributes belong to the caller and are freed here; the strings read from them were copied
  // into `choices` above.
  ippDelete(attrs);
  return choices;
}

// Copies and pages keep the initial values of Choices, one copy and an empty range, which stands
// for the whole document.
Choices default_choices(const PrinterChoices& printer) {
  Choices choices;
  choices.media = printer.media_default;
  for (const VendorChoice& option : printer.vendor) choices.vendor.emplace_back(option.name, option.default_value);
  for (const VendorChoice& option : printer.picture) choices.picture.emplace_back(option.name, option.default_value);
  return choices;
}

// The checks run as paper, copies, pages, picture options, vendor options, and the first that
// fails sets `error` and ends the call. What was built by then is freed with `options`.
PrintOptions print_options(const PrinterChoices& printer, const Choices& choices, std::string& error) {
  bool media_offered = false;
  for (const MediaChoice& media : printer.media) media_offered = media_offered || media.name == choices.media;
  // The size is looked up only for a paper on the printer's list. The CUPS function also works out
  // sizes from self-describing names it has no entry for, so a result from it does not show that
  // the printer has the paper.
  const pwg_media_t* size = media_offered ? pwgMediaForPWG(choices.media.c_str()) : nullptr;
  if (size == nullptr) {
    error = "The printer has no paper \"" + choices.media + "\".";
    return nullptr;
  }
  if (choices.copies < 1 || choices.copies > kMaxCopies) {
    error = "Copies are a number from 1 to " + std::to_string(kMaxCopies) + ".";
    return nullptr;
  }
  // 1 and INT_MAX stand for the whole document; choices_of turns the same pair back into an empty
  // field.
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
  // The default media goes in first for the fields a choice of paper does not give, such as
  // margins and source. The name and the two dimensions are then replaced, in hundredths of a
  // millimetre: 21000 by 29700 for A4.
  options->media = printer.media_col;
  std::strncpy(options->media.size_name, choices.media.c_str(), sizeof options->media.size_name - 1);
  options->media.size_width = size->width;
  options->media.size_length = size->length;
  options->copies = choices.copies;
  options->print_color_mode = printer.color_mode;
  options->print_content_optimize = printer.content;
  for (const VendorChoice& option : printer.picture) {
    const char* value = find_value(choices.picture, option.name);
    // A missing choice, a value not offered and a keyword without a row all end as nullptr, so one
    // message below covers the three.
    const PictureValue* row = value != nullptr && offered(option, value) ? picture_value(option.name, value) : nullptr;
    if (row == nullptr) {
      error = option_label(option.name) + ": the printer offers no \"" + (value != nullptr ? value : "") + "\".";
      return nullptr;
    }
    if (option.name == kPrintQuality) options->print_quality = static_cast<ipp_quality_t>(row->value);
    if (option.name == kPrintScaling) options->print_scaling = static_cast<pappl_scaling_t>(row->value);
    if (option.name == kOrientation) options->orientation_requested = static_cast<ipp_orient_t>(row->value);
  }
  // As PAPPL gives a job its resolution and matrix: the photo matrix for high quality.
  const int quality = options->print_quality == IPP_QUALITY_DRAFT    ? 0
                      : options->print_quality == IPP_QUALITY_NORMAL ? 1
                                                                     : 2;
  // The quality, settled in the loop above, picks the row printer_choices filled: 0 for draft, 1
  // for normal, 2 for anything else.
  options->printer_resolution[0] = printer.resolutions[quality][0];
  options->printer_resolution[1] = printer.resolutions[quality][1];
  std::memcpy(options->dither, quality == 2 ? printer.pdither : printer.gdither, sizeof options->dither);
  options->first_page = first;
  options->last_page = last;
  for (const VendorChoice& option : printer.vendor) {
    const char* value = find_value(choices.vendor, option.name);
    // An empty checkbox is not sent at all, so a missing boolean means "false". A missing keyword
    // or number has no such reading and is refused below.
    if (value == nullptr && option.kind == VendorChoice::Kind::kBoolean) value = "false";
    if (value == nullptr || !offered(option, value)) {
      error = option_label(option.name) + ": the printer offers no \"" + (value != nullptr ? value : "") + "\".";
      return nullptr;
    }
    // cupsAddOption copies both strings and may move the array, so the count it returns and the
    // pointer it updates must both be kept for the next round.
    options->num_vendor = cupsAddOption(option.name.c_str(), value, options->num_vendor, &options->vendor);
  }
  return options;
}

Choices choices_of(const pappl_pr_options_t& options, const PrinterChoices& printer) {
  Choices choices;
  choices.media = options.media.size_name;
  for (const VendorChoice& option : printer.vendor) {
    const char* value = cupsGetOption(option.name.c_str(), options.num_vendor, options.vendor);
    // An option the job does not carry shows the printer's default, so the result has an entry for
    // each vendor option offered.
    choices.vendor.emplace_back(option.name, value != nullptr ? value : option.default_value);
  }
  for (const VendorChoice& option : printer.picture) {
    const int value = option.name == kPrintQuality   ? static_cast<int>(options.print_quality)
                      : option.name == kPrintScaling ? static_cast<int>(options.print_scaling)
                                                     : static_cast<int>(options.orientation_requested);
    // A number without a row, such as an orientation of 0, gives nullptr and is shown as the
    // default.
    const char* keyword = picture_keyword(option.name.c_str(), value);
    choices.picture.emplace_back(option.name, keyword != nullptr ? keyword : option.default_value);
  }
  choices.copies = options.copies;
  // Pages 2 to 5 give "2-5", 3 to 3 gives "3", and 4 to INT_MAX gives "4-". The whole document
  // leaves the text empty.
  if (options.first_page > 1 || options.last_page < INT_MAX) {
    choices.page_ranges = std::to_string(options.first_page);
    if (options.last_page == INT_MAX) {
      choices.page_ranges += "-";
    } else if (options.last_page != options.first_page) {
      choices.page_ranges += '-';
      choices.page_ranges += std::to_string(options.last_page);
    }
  }
  return choices;
}

std::string option_label(const std::string& name) {
  for (const Label& row : kOptionLabels)
    if (name == row.name) return row.label;
  // An option without a row is named by its keyword: "paper-feed-mode" becomes "Paper feed mode".
  std::string label = name;
  for (char& c : label)
    if (c == '-') c = ' ';
  if (!label.empty() && label[0] >= 'a' && label[0] <= 'z') label[0] = static_cast<char>(label[0] - 'a' + 'A');
  return label;
}

// The table of vendor values is searched first, then that of pictures. A value in neither, such as
// the number of an integer option, is its own label.
std::string value_label(const std::string& option, const std::string& value) {
  for (const ValueLabel& row : kValueLabels)
    if (option == row.option && value == row.value) return row.label;
  if (const PictureValue* row = picture_value(option, value)) return row->label;
  return value;
}

}  // namespace kanaprint::app
