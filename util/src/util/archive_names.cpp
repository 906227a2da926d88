/*
 * Supplies the base game's archive names and checks that a set of names is fit for use as file
 * names. validate takes the three prefixes first and then the two whole names, and stops at the
 * first that fails. Both kinds of check rest on plain_stem, so no dot, separator or space gets
 * into a stem.
 */
#include "util/archive_names.h"

#include <fmt/format.h>

#include "util/ascii.h"

namespace util::archive_names {
namespace {

bool plain_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// The limit is six characters short of the 255 that plain_mix_name allows a whole name. Device
// names are not looked for here.
bool plain_prefix(std::string_view prefix) { return prefix.size() <= 249 && plain_stem(prefix); }

bool plain_mix_name(std::string_view name) {
  // Five characters are the least that leave a stem: one and ".mix".
  if (name.size() < 5 || name.size() > 255 || !ascii::ends_with_ignore_case(name, ".mix")) return false;
  std::string_view stem = name.substr(0, name.size() - 4);
  return plain_stem(stem) && !reserved_device(stem);
}

}  // namespace

ArchiveNames ArchiveNames::du2() {
  return ArchiveNames{
      .expansion_prefix = "expand",
      .map_prefix = "maps",
      .multiplayer = "multi.mix",
      .theme = "theme.mix",
      .movie_prefix = "movies",
  };
}

std::expected<void, ArchiveNameError> ArchiveNames::validate() const {
  const std::pair<std::string_view, const std::string*> prefixes[] = {
      {"expansion_prefix", &expansion_prefix}, {"map_prefix", &map_prefix}, {"movie_prefix", &movie_prefix}};
  for (const auto& [label, value] : prefixes) {
    if (!plain_prefix(*value)) {
      return std::unexpected(ArchiveNameError{
          fmt::format("archive {} must be a nonempty prefix of ASCII letters, digits, _ or -", label)});
    }
  }
  const std::pair<std::string_view, const std::string*> names[] = {{"multiplayer", &multiplayer}, {"theme", &theme}};
  for (const auto& [label, value] : names) {
    if (!plain_mix_name(*value)) {
      return std::unexpected(ArchiveNameError{
          fmt::format("archive {} must be a plain .mix filename of ASCII letters, digits, _ or -", label)});
    }
  }
  return {};
}

bool plain_stem(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!plain_char(c)) return false;
  }
  return true;
}

bool reserved_device(std::string_view stem) {
  std::string upper = ascii::uppercase(stem);
  if (upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL") return true;
  // Only stems of four characters count, which also keeps upper[3] in range: "lpt1" matches,
  // "COM10" does not.
  return upper.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT")) && upper[3] >= '0' &&
         upper[3] <= '9';
}

}  // namespace util::archive_names
