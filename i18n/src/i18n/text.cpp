/*
 * Passes most text operations straight on to the util helpers and turns to ICU only for the
 * alphabetic property and for full case mapping. The ASCII and the Unicode case functions are not
 * interchangeable: the first leave "ß" alone and keep the byte length, the second may change it.
 */
#include "i18n/text.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "util/ascii.h"
#include "util/utf8.h"

// The UTF-8, white-space and ASCII helpers are util::utf8's and
// util::ascii's under the names the catalog code uses.

namespace i18n {

DecodedChar decode_utf8(std::string_view text) {
  // Decoding starts at offset 0, so a caller walks a text by dropping length bytes and calling
  // again.
  const util::utf8::Decoded decoded = util::utf8::decode_at(text, 0);
  return {decoded.code_point, decoded.length, decoded.valid};
}

bool is_valid_utf8(std::string_view bytes) { return util::utf8::is_valid(bytes); }

std::string to_utf8_lossy(std::string_view bytes) { return util::utf8::decode_lossy(bytes); }

void append_utf8(std::string& out, char32_t code_point) { util::utf8::append(out, code_point); }

bool is_white_space(char32_t code_point) { return util::utf8::is_white_space(code_point); }

std::string_view trim_white_space(std::string_view text) { return util::utf8::trim(text); }

bool is_letter(char32_t c) {
  if (c < 0x80) return is_ascii_letter(c);
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC);
}

std::string to_ascii_upper(std::string_view text) { return util::ascii::uppercase(text); }

std::string to_ascii_lower(std::string_view text) { return util::ascii::lowercase(text); }

bool equals_ascii_ignoring_case(std::string_view a, std::string_view b) {
  return util::ascii::equals_ignore_case(a, b);
}

namespace {

// ICU takes the length as a signed 32-bit number, so the text has to be shorter than 2 GiB.
icu::UnicodeString unicode_of(std::string_view text) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
}

}  // namespace

std::string to_unicode_upper(std::string_view text) {
  std::string out;
  // The root locale keeps the result the same on every system; Turkish rules, for one, would turn
  // "i" into a dotted capital. toUTF8String appends, so out starts empty.
  unicode_of(text).toUpper(icu::Locale::getRoot()).toUTF8String(out);
  return out;
}

std::string to_unicode_lower(std::string_view text) {
  std::string out;
  unicode_of(text).toLower(icu::Locale::getRoot()).toUTF8String(out);
  return out;
}

}  // namespace i18n
