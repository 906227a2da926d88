/*
 * Turns the "Colors" section into an ordered list of named colour triples and answers lookups in
 * it by position or by name. An entry's number is its place among the keys that were kept, so
 * skipped duplicates take up no number. Name lookups first trim Unicode white space from the
 * requested name, for which the UTF-8 helpers decode one character at a time from either end.
 */
#include "rules/color_scheme.h"

#include "util/ascii.h"
#include "util/lookup_hasher.h"
#include "util/native_string.h"

namespace rules::color_scheme {

namespace {

bool is_unicode_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// The code point at the start (or, backwards, the end) of UTF-8 text and its
// length; a malformed byte counts as one non-space character.
std::pair<char32_t, std::size_t> decode_front(std::string_view text) {
  const auto b0 = static_cast<unsigned char>(text[0]);
  if (b0 < 0x80) return {b0, 1};
  const std::size_t length = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC0 ? 2 : 1;
  if (length == 1 || text.size() < length) return {0xFFFD, 1};
  // The shifted mask keeps the lead byte's payload bits: 0x1F, 0x0F or 0x07 for two, three or four
  // bytes. C2 A0 gives 2, then 2 << 6 | 0x20 = 0xA0, a no-break space.
  char32_t c = b0 & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if ((b & 0xC0) != 0x80) return {0xFFFD, 1};
    c = (c << 6) | (b & 0x3F);
  }
  return {c, length};
}

std::string_view trim_unicode(std::string_view text) {
  while (!text.empty()) {
    const auto [c, length] = decode_front(text);
    if (!is_unicode_space(c)) break;
    text.remove_prefix(length);
  }
  while (!text.empty()) {
    std::size_t start = text.size() - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80 && text.size() - start < 4) --start;
    const auto [c, length] = decode_front(text.substr(start));
    // The decoded character must end exactly at the end of the text; otherwise the tail is
    // malformed and trimming stops.
    if (start + length != text.size() || !is_unicode_space(c)) break;
    text.remove_suffix(length);
  }
  return text;
}

}  // namespace

std::vector<ColorSchemeEntry> parse_color_schemes(const ini_parser::IniFile& ini) {
  std::vector<ColorSchemeEntry> schemes;
  const ini_parser::IniSection* section = ini.section("Colors");
  if (section == nullptr) return schemes;
  util::lookup_hasher::LookupSet<std::string> seen;
  for (std::string_view key : section->keys()) {
    const bool fresh = util::native_string::with_ascii_uppercase(key, [&](std::string_view upper) {
      // Compared in upper case, so the first spelling of a key wins and later ones are dropped.
      if (seen.find(upper) != seen.end()) return false;
      seen.insert(std::string(upper));
      return true;
    });
    if (!fresh) continue;
    const std::array<std::int32_t, 3> fields = section->read_int_fields<3>(key, 64, {0, 0, 0});
    // The casts keep the low eight bits, so 256 is stored as 0.
    schemes.push_back({std::string(key),
                       {static_cast<std::uint8_t>(fields[0]), static_cast<std::uint8_t>(fields[1]),
                        static_cast<std::uint8_t>(fields[2])}});
  }
  return schemes;
}

std::optional<Triple> scheme_hsv_by_entry(std::span<const ColorSchemeEntry> schemes, std::size_t entry) {
  if (entry >= schemes.size()) return std::nullopt;
  return schemes[entry].hsv;
}

// Only the requested name is trimmed; stored names are compared as written.
std::optional<std::size_t> scheme_entry_by_name(std::span<const ColorSchemeEntry> schemes, std::string_view name) {
  const std::string_view wanted = trim_unicode(name);
  for (std::size_t i = 0; i < schemes.size(); ++i) {
    if (util::ascii::equals_ignore_case(schemes[i].name, wanted)) return i;
  }
  return std::nullopt;
}

}  // namespace rules::color_scheme
