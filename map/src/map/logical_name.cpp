/*
 * Decides whether a map name can be shared between machines, refusing it at the first rule it
 * breaks. Checks of the whole text come first: length, UTF-8 validity, control characters and
 * colons. The text is then cut at either slash and each part is tested by itself, its base also
 * against the device names. The network check wraps the same test and turns a refusal into an
 * error.
 */
#include "map/logical_name.h"

#include <array>

#include "util/ascii.h"
#include "util/utf8.h"

namespace map::logical_name {
namespace {

bool is_control(char32_t code_point) { return code_point < 0x20 || (code_point >= 0x7F && code_point <= 0x9F); }

// "COM" or "LPT" and one more character that a device number may be.
bool is_numbered_device(std::string_view base) {
  if (base.size() < 4) return false;
  const std::string_view stem = base.substr(0, 3);
  if (stem != "COM" && stem != "LPT") return false;
  const std::string_view rest = base.substr(3);
  // COM10 is not reserved: its rest is two bytes long and matches none of the superscripts.
  if (rest.size() == 1) return rest[0] >= '0' && rest[0] <= '9';
  // U+00B9, U+00B2 and U+00B3 in UTF-8.
  return rest == "\xC2\xB9" || rest == "\xC2\xB2" || rest == "\xC2\xB3";
}

bool is_reserved_part(std::string_view part) {
  // An extension or trailing space does not hide a device: "nul.tar.gz" gives NUL and "aux .map"
  // gives AUX.
  const std::string base = util::ascii::uppercase(util::utf8::trim_end(part.substr(0, part.find('.'))));
  static constexpr std::array<std::string_view, 6> kDevices = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  for (const std::string_view device : kDevices) {
    if (base == device) return true;
  }
  return is_numbered_device(base);
}

}  // namespace

bool is_logical_name(std::string_view text) {
  if (text.empty() || text.size() > kMaxLogicalNameLength) return false;
  if (!util::utf8::is_valid(text)) return false;
  for (std::size_t at = 0; at < text.size();) {
    if (is_control(util::utf8::next_code_point(text, at))) return false;
  }
  if (text.find(':') != std::string_view::npos) return false;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find_first_of("/\\", start);
    // A slash at either end, or two in a row, yields an empty part: in "a/" the second part starts
    // at the end of the text.
    const std::string_view part = text.substr(start, end == std::string_view::npos ? text.npos : end - start);
    if (part.empty() || part == "." || part == "..") return false;
    if (is_reserved_part(part)) return false;
    if (end == std::string_view::npos) return true;
    start = end + 1;
  }
}

std::expected<void, util::Error> validate_network_map_name(std::string_view text) {
  if (!is_logical_name(text)) return std::unexpected(util::Error("invalid logical multiplayer map name"));
  return {};
}

}  // namespace map::logical_name
