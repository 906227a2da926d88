#pragma once

// One parsed map: the bytes of a map file (INI text, or the map INI picked
// from a MIX archive) become a MapFile through fixed steps that call the
// section readers; the parsed INI is kept, less its [Digest]. A MapFile is
// a plain value that owns everything it holds; it changes only when its
// home waypoint is set and when its authored overlay packs are taken.

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "map/actions.h"
#include "map/basic.h"
#include "map/entities.h"
#include "map/events.h"
#include "map/map_error.h"
#include "map/map_header.h"
#include "map/packed_data.h"
#include "map/packed_overlay.h"
#include "map/preview.h"
#include "map/ranking.h"
#include "map/tags.h"
#include "map/terrain_objects.h"
#include "map/triggers.h"
#include "map/variable_names.h"
#include "map/waypoints.h"
#include "rules/ini_parser/file.h"

namespace assets::mix_archive {
class MixArchive;
}  // namespace assets::mix_archive

namespace map::map_file {

using map_error::MapError;
using map_header::MapHeader;

// The home waypoint of a map that sets no HomeCell.
inline constexpr std::uint32_t kDefaultHomeWaypoint = 699;
// Members and bytes of an archive examined for its map INI.
inline constexpr std::size_t kMixMembersExamined = 64;
inline constexpr std::uint64_t kMixBytesExamined = 33'554'432;
// Members a transferred archive may hold.
inline constexpr std::size_t kTransferMixMembers = 64;

// One [Smudge] line.
struct MapSmudgeEntry {
  std::string name;  // upper-cased
  std::uint16_t x = 0;
  std::uint16_t y = 0;
  friend bool operator==(const MapSmudgeEntry&, const MapSmudgeEntry&) = default;
};

struct OverlayPacksAlreadyConsumed {
  std::string message() const { return "authored OverlayPack/OverlayDataPack receipt was already consumed"; }
  friend bool operator==(const OverlayPacksAlreadyConsumed&, const OverlayPacksAlreadyConsumed&) = default;
};

// The authored overlay packs once taken out of a map.
class AuthoredOverlayPackReceipt {
 public:
  explicit AuthoredOverlayPackReceipt(packed_overlay::AuthoredOverlayPacks packs) : packs_(std::move(packs)) {}
  std::pair<packed_overlay::OverlayIdentityPack, packed_overlay::OverlayDataPack> into_parts() && {
    return {std::move(packs_.identity), std::move(packs_.data)};
  }

 private:
  packed_overlay::AuthoredOverlayPacks packs_;
};

struct MapFile {
  basic::BasicSection basic;
  basic::SpecialFlagsSection special_flags;
  MapHeader header;
  ranking::RankingSection ranking;
  preview::PreviewSection preview;
  std::vector<packed_data::MapCell> cells;
  std::vector<packed_data::IsoMapPackLookup> cell_lookups;
  std::vector<entities::MapEntity> entities;
  std::vector<packed_overlay::OverlayEntry> overlay_entries;
  packed_overlay::AuthoredOverlayPackSlot authored_overlay_packs;
  std::vector<terrain_objects::TerrainObject> terrain_objects;
  std::vector<MapSmudgeEntry> smudges;
  waypoints::WaypointTable waypoints;
  tags::TagMap tags;
  triggers::TriggerMap triggers;
  events::EventMap events;
  actions::ActionMap actions;
  variable_names::LocalVariableMap local_variables;
  rules::ini_parser::IniFile ini;

  // Bytes known to be INI text.
  static std::expected<MapFile, MapError> from_bytes(std::span<const std::uint8_t> bytes);
  // Fails only on the header, its dimensions and [IsoMapPack5].
  static std::expected<MapFile, MapError> from_ini(rules::ini_parser::IniFile ini);
  // The kept INI with each addition laid over it in order (adding sections
  // the map lacks), parsed again.
  static std::expected<MapFile, MapError> with_additions(MapFile map,
                                                         std::span<const rules::ini_parser::IniFile> additions);

  // The decoded [OverlayDataPack] until the authored packs are taken.
  const packed_overlay::OverlayDataPack* overlay_data_pack() const;
  std::expected<AuthoredOverlayPackReceipt, OverlayPacksAlreadyConsumed> take_authored_overlay_packs();

  // Sets the home waypoint (HomeCell, else 699) at the map's centre
  // diagonal cell unless it is above 18277 or already placed off (0, 0).
  void initialize_authored_home_waypoint();
};

// [Smudge] in file order.
std::vector<MapSmudgeEntry> parse_smudges(const rules::ini_parser::IniFile& ini);

// Tab, line feed, carriage return, 32 to 126, 128 and above.
constexpr bool is_text_byte(std::uint8_t b) { return b == 9 || b == 10 || b == 13 || (b >= 32 && b != 127); }

// The map INI of a stored file: loose text, or picked leniently from a MIX
// archive (bytes that begin with two zero bytes).
std::expected<rules::ini_parser::IniFile, MapError> ini_from_file_bytes(std::span<const std::uint8_t> bytes);
// The map INI of bytes from a peer, checked strictly; with `allow_mix`
// false only INI text is accepted.
std::expected<rules::ini_parser::IniFile, MapError> ini_from_transfer_bytes(std::span<const std::uint8_t> bytes,
                                                                            bool allow_mix);
// The member of the archive that holds the map INI, within the examination
// budgets.
std::expected<rules::ini_parser::IniFile, MapError> pick_map_ini(const assets::mix_archive::MixArchive& archive,
                                                                 bool strict);

// Expands the include directives the reading mode enables. An include names
// a member of the map's own archive (`pack`, none for loose text) and is
// never looked for anywhere else: a name that is not a bare member name,
// or that the archive lacks, refuses the map. An INI without an enabled
// include section comes back unchanged.
std::expected<rules::ini_parser::IniFile, MapError> expand_map_includes(rules::ini_parser::IniFile ini,
                                                                        const assets::mix_archive::MixArchive* pack,
                                                                        std::string_view origin);
// `ini_from_file_bytes` with its includes expanded inside the file.
std::expected<rules::ini_parser::IniFile, MapError> expanded_ini_from_file_bytes(std::span<const std::uint8_t> bytes,
                                                                                 std::string_view origin);

}  // namespace map::map_file
