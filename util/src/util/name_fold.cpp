/*
 * Turns a file name into a comparison key, using plain ASCII lowering where that is enough and
 * ICU's case folding otherwise.
 */
#include "util/name_fold.h"

#include <unicode/stringoptions.h>
#include <unicode/unistr.h>

#include <algorithm>

#include "util/ascii.h"
#include "util/utf8.h"

namespace util::name_fold {

std::string fold(std::string_view name) {
  const bool ascii = std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  // Invalid UTF-8 stays out of ICU, which would replace bad bytes and could give different names
  // one key.
  if (ascii || !utf8::is_valid(name)) return ascii::lowercase(name);
  icu::UnicodeString text =
      icu::UnicodeString::fromUTF8(icu::StringPiece(name.data(), static_cast<int32_t>(name.size())));
  text.foldCase(U_FOLD_CASE_DEFAULT);
  std::string out;
  text.toUTF8String(out);
  return out;
}

}  // namespace util::name_fold
