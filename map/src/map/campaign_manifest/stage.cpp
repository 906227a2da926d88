// The [Stage <id>] section and the checks callers run once the stage's map is
// loaded.

#include <optional>
#include <set>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "map/campaign_manifest.h"
#include "map/campaign_manifest/sections.h"
#include "map/houses.h"
#include "map/logical_name.h"
#include "util/ascii.h"
#include "util/panic.h"
#include "util/transfer_digest.h"
#include "util/utf8.h"

namespace map::campaign_manifest {
namespace {

// A logical map name with '/' as its only separator, no character that a
// file system refuses, and no part that starts with a blank or ends with a
// blank or a '.'.
bool is_safe_map_path(std::string_view value) {
  if (!logical_name::is_logical_name(value)) return false;
  if (value.find_first_of("<>\"*?\\|") != std::string_view::npos) return false;
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = value.find('/', start);
    const std::string_view part = value.substr(start, slash == std::string_view::npos ? value.npos : slash - start);
    if (util::utf8::trim_start(part).size() != part.size()) return false;
    // The dot test also refuses "." and ".." as parts, so "maps/../a.map" fails at its second part
    // and the path cannot step up a directory that way.
    if (util::utf8::trim_end(part).size() != part.size() || part.ends_with('.')) return false;
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

// An unsigned 8-bit decimal number: an optional '+', then digits.
std::optional<unsigned> read_u8(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  unsigned value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
    // Testing after each digit keeps value at 255 or less before the next multiplication, so a
    // long run of digits cannot overflow: "256" stops at its third digit, while "007" reads as 7.
    if (value > 255) return std::nullopt;
  }
  return value;
}

// Stages come from a parse, which gives each its manifest's path.
const std::filesystem::path& manifest_file(const CampaignStage& stage) {
  if (!stage.manifest_path) util::invariant_failed("a campaign stage has its manifest's path");
  return *stage.manifest_path;
}

}  // namespace

// Entries are handled in order and the first bad one ends the work. The values before it are
// already stored by then, so after an error the stage is only partly filled.
ManifestResult<> work_stage_section(CampaignStage& stage, const Section& section, const std::filesystem::path& file) {
  for (const Entry& entry : section.entries) {
    const std::string key = util::ascii::lowercase(entry.key);
    if (key == "map") {
      if (!is_safe_map_path(entry.value)) {
        return std::unexpected(section.error(file, entry, "unsafe map path",
                                             "Use a relative path below the series directory, with / separators"));
      }
      stage.map = entry.value;
      // The location is kept because map_error reports problems found later, when the section is
      // no longer passed in.
      stage.map_location = section.location(entry);
    } else if (key == "mapsha256") {
      std::string digest = util::ascii::lowercase(entry.value);
      if (!util::transfer_digest::valid_source_sha256(digest)) {
        return std::unexpected(section.error(file, entry, "invalid SHA-256",
                                             "Use the 64 hexadecimal characters of the authored map file's SHA-256"));
      }
      stage.map_sha256 = std::move(digest);
      // Digest and location are set together; verify_map_digest treats a digest without its
      // location as a broken invariant.
      stage.map_sha256_location = section.location(entry);
    } else if (key == "minplayers" || key == "maxplayers") {
      const std::optional<unsigned> count = read_u8(entry.value);
      // read_u8 lets 0 and 129 to 255 through, so the range is tested here; this also makes the
      // cast to eight bits lossless.
      if (!count || *count < 1 || *count > 128) {
        return std::unexpected(
            section.error(file, entry, "invalid player count", "Enter a whole number between 1 and 128"));
      }
      (key == "minplayers" ? stage.min_players : stage.max_players) = static_cast<std::uint8_t>(*count);
      // The two keys may come in either order, so the pair is compared whenever both are known and
      // the error falls on the later entry. MaxPlayers=2 followed by MinPlayers=4 fails at
      // MinPlayers.
      if (stage.min_players && stage.max_players && *stage.min_players > *stage.max_players) {
        return std::unexpected(
            section.error(file, entry, "MinPlayers exceeds MaxPlayers", "Set MinPlayers at or below MaxPlayers"));
      }
    } else if (key == "title" || key.starts_with("title.")) {
      TILMARK_TRY_VOID(read_title(stage.title, key, entry, section, file));
    } else {
      return std::unexpected(section.error(file, entry, "unknown stage key",
                                           "Use Map, MapSha256, MinPlayers, MaxPlayers, Title or Title.<locale>"));
    }
  }
  // No entry exists to blame for an absent key, so the error names Map and points at the section
  // header's line.
  if (stage.map.empty()) {
    return std::unexpected(
        Location{section.name, "Map", section.line}.error(file, "stage has no map", "Add Map=<relative path>"));
  }
  return {};
}

ManifestResult<> CampaignStage::verify_map_digest(std::string_view digest) const {
  // A stage without a declared digest accepts any map. Otherwise letter case is ignored, since the
  // stored digest is lower case and the caller's may not be.
  if (!map_sha256 || util::ascii::equals_ignore_case(*map_sha256, digest)) return {};
  if (!map_sha256_location) util::invariant_failed("a declared map digest has its location");
  return std::unexpected(map_sha256_location->error(
      manifest_file(*this), fmt::format("map SHA-256 mismatch (expected {}, read {})", *map_sha256, digest),
      "Restore the declared map or update MapSha256 for the intended map"));
}

ManifestError CampaignStage::map_error(std::string problem, std::string hint) const {
  return map_location.error(manifest_file(*this), std::move(problem), std::move(hint));
}

ManifestResult<> CampaignStage::validate_house_names(const map::houses::HouseRoster& roster) const {
  std::set<std::string, std::less<>> names;
  for (const map::houses::HouseDefinition& house : roster.houses) names.insert(util::ascii::lowercase(house.name));
  const HouseRef* missing = nullptr;
  for (const HouseRef& ref : house_refs) {
    if (names.contains(util::ascii::lowercase(ref.house))) continue;
    if (missing == nullptr || ref.location.line < missing->location.line) missing = &ref;
  }
  if (missing == nullptr) return {};
  return std::unexpected(missing->location.error(
      manifest_file(*this), fmt::format("House {:?} is missing from map {:?}", missing->house, map),
      "Use a House declared by the selected map"));
}

}  // namespace map::campaign_manifest
