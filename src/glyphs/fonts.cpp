// SPDX-License-Identifier: Apache-2.0
// fontconfig always answers a query with its best match; only a match whose
// family is the one asked for is taken.
#include "glyphs/fonts.h"

#include <fontconfig/fontconfig.h>
#include <strings.h>

namespace kanaprint::glyphs {
namespace {

// Asks fontconfig for its best match to a family name and returns that font's file path only when
// one of the font's own family names equals the request, ignoring case; otherwise the result is
// empty. Each search loads a configuration of its own and destroys it before returning.
const FcChar8* fc_text(const char* text) { return reinterpret_cast<const FcChar8*>(text); }
const char* c_text(const FcChar8* text) { return reinterpret_cast<const char*>(text); }

bool has_family(FcPattern* font, const char* family) {
  FcChar8* name = nullptr;
  // A font can carry several family names, so the index advances until fontconfig has no more.
  for (int i = 0; FcPatternGetString(font, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
    if (strcasecmp(c_text(name), family) == 0) return true;
  }
  return false;
}

}  // namespace

std::string find_font_file(const char* family) {
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (config == nullptr) return {};
  std::string file;
  FcPattern* pattern = FcNameParse(fc_text(family));
  if (pattern != nullptr) {
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* font = FcFontMatch(config, pattern, &result);
    FcChar8* path = nullptr;
    if (font != nullptr && has_family(font, family) &&
        FcPatternGetString(font, FC_FILE, 0, &path) == FcResultMatch) {
      // The path belongs to the font pattern and must be copied before that is destroyed.
      file = c_text(path);
    }
    if (font != nullptr) FcPatternDestroy(font);
    FcPatternDestroy(pattern);
  }
  FcConfigDestroy(config);
  return file;
}

}  // namespace kanaprint::glyphs
