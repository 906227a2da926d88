/*
 * Reads dotted version texts as numbers and compares them part by part, so that 1.10 ranks above
 * 1.9.
 */
#include "util/version.h"

#include <array>

#include "util/utf8.h"

namespace util::version {

std::optional<VersionParts> version_parts(std::string_view text) {
  text = utf8::trim(text);
  std::array<std::uint32_t, 3> parts{};
  std::size_t count = 0;
  while (true) {
    std::size_t dot = text.find('.');
    std::string_view part = text.substr(0, dot);
    // Nine digits give at most 999999999, so `value` cannot overflow 32 bits. The empty test
    // refuses "1." and "1..2", and the count test a fourth part.
    if (count == parts.size() || part.empty() || part.size() > 9) return std::nullopt;
    std::uint32_t value = 0;
    for (char c : part) {
      if (c < '0' || c > '9') return std::nullopt;
      value = value * 10 + static_cast<std::uint32_t>(c - '0');
    }
    parts[count++] = value;
    if (dot == std::string_view::npos) break;
    text = text.substr(dot + 1);
  }
  return VersionParts{parts[0], parts[1], parts[2]};
}

bool version_serves(std::string_view have, std::string_view need) {
  auto have_parts = version_parts(have);
  if (!have_parts) return true;
  auto need_parts = version_parts(need);
  if (!need_parts) return false;
  return *have_parts >= *need_parts;
}

}  // namespace util::version
