/*
 * Reads map files into a MapFile, from loose INI text or from an INI inside a MIX archive. Bytes
 * are first reduced to one INI, by a lenient path for files and a strict one for transfers, and a
 * separate path also expands includes. The INI is then parsed section by section, with the header
 * first because its size decides how the packed grids are read. The INI is kept in the result, so
 * that additions can be merged into it and the whole map parsed again. The authored overlay packs
 * can be taken out of a map once.
 */
#include "map/map_file.h"

#include <algorithm>
#include <numeric>
#include <set>
#include <unordered_set>

#include "assets/mix_archive.h"
#include "assets/mix_hash.h"
#include "rules/ini_directives.h"
#include "rules/ini_value.h"
#include "util/ascii.h"
#include "util/log.h"

namespace map::map_file {

namespace {

constexpr std::string_view kTarget = "map::map_file";

using rules::ini_parser::IniFile;
using rules::ini_parser::IniSection;

// The pieces are views rather than copies, so the text they were cut from has to outlive them.
std::vector<std::string_view> comma_pieces(std::string_view text) {
  return rules::ini_value::strtok(text, ",").collect_borrowed();
}

std::string upper(std::string_view text) {
  std::string out(text);
  std::ranges::transform(out, out.begin(), util::ascii::to_upper);
  return out;
}

bool all_text_bytes(std::span<const std::uint8_t> bytes) { return std::ranges::all_of(bytes, is_text_byte); }

// Only the text of the reader's error is carried on, wrapped as an Ini error.
std::expected<IniFile, MapError> parse_ini(std::span<const std::uint8_t> bytes) {
  auto ini = IniFile::from_bytes(bytes);
  if (!ini) return std::unexpected(MapError(MapError::Ini{ini.error().message()}));
  return std::move(*ini);
}

MapError transfer_error(std::string_view reason) { return MapError::InvalidTransferContent{std::string(reason)}; }

// Counts two markers apart: a raw FFFFFFFF reads as -1 and counts as negative, while 0000FFFF
// reads as 65535 and counts as no-tile. With no cells, min and max are logged as -1.
void log_cell_summary(const std::vector<packed_data::MapCell>& cells) {
  std::size_t negative = 0;
  std::size_t no_tile = 0;
  std::int64_t low = -1;
  std::int64_t high = -1;
  std::unordered_set<std::int32_t> distinct;
  for (const auto& cell : cells) {
    if (cell.tile_index < 0) ++negative;
    if (cell.tile_index == 0xFFFF) ++no_tile;
    // An empty set marks the first cell, which sets both bounds. The insert must therefore stay
    // below these two lines, or the starting -1 would remain as the minimum of a map with no
    // negative tile.
    low = distinct.empty() ? cell.tile_index : std::min<std::int64_t>(low, cell.tile_index);
    high = distinct.empty() ? cell.tile_index : std::max<std::int64_t>(high, cell.tile_index);
    distinct.insert(cell.tile_index);
  }
  util::log::info(kTarget,
                  "IsoMapPack5: {} cells, {} raw-negative, {} positive-0xFFFF no-tile, tile_index min={}, max={}, "
                  "distinct={}",
                  cells.size(), negative, no_tile, low, high, distinct.size());
}

// Tells three results apart: no outer value means the data is missing, an inner error means it did
// not decode, and otherwise there is a picture. The first two are only logged, so a bad preview
// does not stop the map from loading.
void decode_preview(const IniFile& ini, preview::PreviewSection& section) {
  auto decoded = preview::decode_preview_image_from_ini(ini);
  if (!decoded) {
    util::log::warn(kTarget,
                    "Map preview unavailable; continuing without preview because [Preview] size or [PreviewPack] "
                    "data is missing");
  } else if (!*decoded) {
    util::log::warn(kTarget, "Map preview decode failed; continuing without preview: {}", decoded->error().message());
  } else {
    section.decoded = std::move(**decoded);
  }
}

}  // namespace

std::vector<MapSmudgeEntry> parse_smudges(const IniFile& ini) {
  std::vector<MapSmudgeEntry> out;
  const IniSection* section = ini.section("Smudge");
  if (section == nullptr) return out;
  for (std::string_view key : section->keys()) {
    const auto value = section->read_name(key, 128);
    if (!value) continue;
    const auto pieces = comma_pieces(*value);
    // A name and two coordinates are the least an entry needs; shorter ones are skipped without an
    // error.
    if (pieces.size() < 3) continue;
    // A fourth field, if present, must read as zero: "CRATER,10,20" and "CRATER,10,20,0" are kept,
    // "CRATER,10,20,1" is dropped.
    if (pieces.size() >= 4 && rules::ini_value::crt_atoi(pieces[3]) != 0) continue;
    out.push_back({upper(pieces[0]), static_cast<std::uint16_t>(rules::ini_value::crt_atoi(pieces[1])),
                   static_cast<std::uint16_t>(rules::ini_value::crt_atoi(pieces[2]))});
  }
  return out;
}

// Takes INI text only. Bytes that may be a MIX archive have to go through one of the ini_from
// functions first, and the result through from_ini.
std::expected<MapFile, MapError> MapFile::from_bytes(std::span<const std::uint8_t> bytes) {
  auto ini = parse_ini(bytes);
  if (!ini) return std::unexpected(std::move(ini.error()));
  return from_ini(std::move(*ini));
}

// Three things can refuse the map: the header, a size beyond the cell grid, and the cell pack. The
// results of the other parsers are taken without an error check.
std::expected<MapFile, MapError> MapFile::from_ini(IniFile ini) {
  // Done before any parsing, so the INI stored in the map at the end carries this change too.
  ini.remove_digest_for_checked_load();
  auto header = map_header::parse_header(ini);
  if (!header) return std::unexpected(std::move(header.error()));
  // The size is tested before `large` is derived and before any packed grid is read with it.
  if (!header->fits_cell_grid())
    return std::unexpected(MapError(MapError::InvalidDimensions{header->width, header->height}));
  const bool large = header->is_large();

  MapFile map;
  map.header = std::move(*header);
  map.basic = basic::parse_basic_section(ini);
  map.ranking = ranking::parse_ranking_section(ini);
  map.special_flags = basic::parse_special_flags_section(ini);
  map.preview = preview::parse_preview_section(ini);
  decode_preview(ini, map.preview);

  auto cells = packed_data::read_iso_map_pack(ini, large);
  if (!cells) return std::unexpected(std::move(cells.error()));
  log_cell_summary(cells->cells);
  map.cells = std::move(cells->cells);
  map.cell_lookups = std::move(cells->lookups);

  // An absent format counts as 0. Both the entity and the terrain parser depend on it, so [Basic]
  // has to be parsed before them.
  const std::int32_t format = map.basic.new_ini_format.value_or(0);
  map.entities = entities::parse_map_entities(ini, format);
  auto overlays = packed_overlay::parse_overlay_packs(ini, large);
  map.overlay_entries = std::move(overlays.entries);
  // The packs are kept beside the parsed entries, so they can later be handed over by
  // take_authored_overlay_packs.
  map.authored_overlay_packs =
      packed_overlay::AuthoredOverlayPacks{std::move(overlays.identity), std::move(overlays.data)};
  map.terrain_objects = terrain_objects::parse_terrain_objects(ini, format);
  map.smudges = parse_smudges(ini);
  map.waypoints = waypoints::parse_waypoints(ini);
  map.tags = tags::parse_tags(ini);
  map.triggers = triggers::parse_triggers(ini);
  map.events = events::parse_events(ini);
  map.actions = actions::parse_actions(ini);
  map.local_variables = variable_names::parse_local_variables(ini);
  // Must stay last: the parsers above all read `ini`, which is empty or unspecified once moved
  // from.
  map.ini = std::move(ini);
  return map;
}

// Uses nothing of the old map but its INI. Changes made to other fields after loading are lost, a
// home waypoint set later for example, and overlay packs already taken are there again. The
// additions are merged in the order given.
std::expected<MapFile, MapError> MapFile::with_additions(MapFile map, std::span<const IniFile> additions) {
  IniFile ini = std::move(map.ini);
  for (const IniFile& addition : additions) ini.merge_source_sections(addition, true);
  return from_ini(std::move(ini));
}

// Gives null once the packs have been taken, and a pointer obtained earlier is no longer valid
// then.
const packed_overlay::OverlayDataPack* MapFile::overlay_data_pack() const {
  return authored_overlay_packs ? &authored_overlay_packs->data : nullptr;
}

std::expected<AuthoredOverlayPackReceipt, OverlayPacksAlreadyConsumed> MapFile::take_authored_overlay_packs() {
  if (!authored_overlay_packs) return std::unexpected(OverlayPacksAlreadyConsumed{});
  AuthoredOverlayPackReceipt receipt(std::move(*authored_overlay_packs));
  // An optional that was moved from still holds a value. Without the reset, a second call would
  // hand out the emptied packs instead of the error.
  authored_overlay_packs.reset();
  return receipt;
}

// Fills in the home waypoint if it is missing or at 0,0, and leaves any other position alone. The
// new one lies at half the sum of width and height on both axes: 80 by 60 gives 70,70.
void MapFile::initialize_authored_home_waypoint() {
  const auto number = static_cast<std::uint32_t>(basic.home_cell.value_or(kDefaultHomeWaypoint));
  // A negative number turns into a very large one in the cast above, so this one test covers both
  // ends of the range.
  if (number >= waypoints::kWaypointCount) return;
  if (const auto it = waypoints.find(number); it != waypoints.end() && (it->second.rx != 0 || it->second.ry != 0))
    return;
  const auto sum = static_cast<std::int32_t>(header.width + header.height);
  const auto c = static_cast<std::uint16_t>(sum / 2);
  waypoints[number] = waypoints::Waypoint{number, c, c};
}

std::expected<IniFile, MapError> ini_from_file_bytes(std::span<const std::uint8_t> bytes) {
  // Two leading zero bytes mark a MIX archive; anything else, including input shorter than two
  // bytes, is parsed as INI text.
  if (bytes.size() < 2 || bytes[0] != 0 || bytes[1] != 0) return parse_ini(bytes);
  auto archive = assets::mix_archive::MixArchive::from_bytes(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  if (!archive) return std::unexpected(MapError(MapError::Asset{archive.error().message()}));
  return pick_map_ini(*archive, false);
}

// The strict counterpart of ini_from_file_bytes, for bytes from a peer. Text is refused if it
// holds any byte that is not a text byte, and an archive is refused unless its layout and its
// members all pass.
std::expected<IniFile, MapError> ini_from_transfer_bytes(std::span<const std::uint8_t> bytes, bool allow_mix) {
  if (bytes.empty()) return parse_ini(bytes);
  if (bytes.size() >= 2 && bytes[0] == 0 && bytes[1] == 0) {
    if (!allow_mix) return std::unexpected(transfer_error(map_error::kSeedMustBePlaintext));
    auto archive = assets::mix_archive::MixArchive::from_bytes(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    if (!archive) return std::unexpected(MapError(MapError::Asset{archive.error().message()}));
    // Tested before the layout is walked, so an archive with too many members is refused without
    // that work.
    if (archive->entry_count() > kTransferMixMembers) return std::unexpected(MapError(MapError::WrappedMapWorkLimit{}));
    auto layout = archive->validate_complete_layout([](std::uint8_t b) { return b == 0 || is_text_byte(b); });
    if (!layout) return std::unexpected(MapError(MapError::Asset{layout.error().message()}));
    return pick_map_ini(*archive, true);
  }
  if (!all_text_bytes(bytes)) return std::unexpected(transfer_error(map_error::kBinaryControlBytes));
  return parse_ini(bytes);
}

namespace {

// Whether a member without [Map] describes the archive's map: [MultiMaps]
// lists every other section of the INI.
std::expected<void, MapError> check_description(const IniFile& ini) {
  const IniSection* multi = ini.section("MultiMaps");
  // The exact comparison refuses a section that the lookup found under another spelling, such as
  // [MULTIMAPS].
  if (multi == nullptr || multi->name() != "MultiMaps")
    return std::unexpected(transfer_error(map_error::kNotMapDescription));
  std::set<std::string, std::less<>> listed;
  for (std::string_view key : multi->keys())
    if (const auto value = multi->read_name(key, 128)) listed.emplace(*value);
  if (listed.empty()) return std::unexpected(transfer_error(map_error::kUnrelatedMetadata));
  // The check runs one way. With 1=Alpha listed, an [Alpha] section passes and a [Beta] section is
  // refused, but a listed name that has no section is accepted.
  for (const IniSection& section : ini.sections())
    if (section.name() != "MultiMaps" && !listed.contains(section.name()))
      return std::unexpected(transfer_error(map_error::kUnrelatedMetadata));
  return {};
}

}  // namespace

// Finds the map among an archive's members. The lenient mode returns the first member that parses
// and has a [Map] section. The strict mode goes through them all: exactly one may hold [Map], and
// the others must pass check_description.
std::expected<IniFile, MapError> pick_map_ini(const assets::mix_archive::MixArchive& archive, bool strict) {
  const auto entries = archive.entries();
  if (entries.empty()) return std::unexpected(MapError(MapError::MissingIsoMapPack{}));
  std::vector<std::size_t> order(entries.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // The largest member is tried first, as the map is likely to be found there early within the
  // budget. The stable sort keeps members of equal size in archive order, so the choice is
  // repeatable.
  std::ranges::stable_sort(order, [&](std::size_t a, std::size_t b) { return entries[a].size > entries[b].size; });

  std::size_t examined = 0;
  std::uint64_t examined_bytes = 0;
  std::optional<IniFile> chosen;
  for (const std::size_t position : order) {
    // Members that cannot be read or parsed count as well. An archive with exactly the permitted
    // number still passes, since the test comes before the count goes up.
    if (examined == kMixMembersExamined) return std::unexpected(MapError(MapError::WrappedMapWorkLimit{}));
    ++examined;
    const auto bytes = archive.get_by_position(position);
    if (!bytes) continue;
    examined_bytes += entries[position].size;
    if (examined_bytes > kMixBytesExamined) return std::unexpected(MapError(MapError::WrappedMapWorkLimit{}));
    if (strict && !all_text_bytes(*bytes)) return std::unexpected(transfer_error(map_error::kBinaryControlBytes));
    auto ini = parse_ini(*bytes);
    if (!ini) {
      if (strict) return std::unexpected(std::move(ini.error()));
      continue;
    }
    const IniSection* map_section = ini->section("Map");
    if (!strict) {
      if (map_section != nullptr) return std::move(*ini);
      continue;
    }
    if (map_section != nullptr) {
      // A second map is refused rather than ranked by size, and so is a section name not spelled
      // exactly "Map".
      if (chosen || map_section->name() != "Map")
        return std::unexpected(transfer_error(map_error::kAmbiguousMixMember));
      // Not returned yet, because the remaining members still have to be checked.
      chosen = std::move(*ini);
      continue;
    }
    if (auto description = check_description(*ini); !description) return std::unexpected(description.error());
  }
  if (strict && chosen) return std::move(*chosen);
  return std::unexpected(MapError(MapError::MissingIsoMapPack{}));
}

// An INI without includes comes back unchanged, with or without an archive. Otherwise each include
// is looked up in `pack`, which has to stay alive until this call returns.
std::expected<IniFile, MapError> expand_map_includes(IniFile ini, const assets::mix_archive::MixArchive* pack,
                                                     std::string_view origin) {
  using namespace rules::ini_directives;
  DirectiveOptions options = DirectiveOptions::production();
  if (!options.expands_includes(ini)) return ini;
  // An unresolved include refuses the map rather than leaving it half read.
  options.fail_fast = true;
  const IncludeLoader loader = [pack](std::string_view name) -> IncludeOutcome {
    // A loose map that asks for an include is therefore refused as a whole, and no file is looked
    // for on disk.
    if (pack == nullptr) return IncludeOutcome::failed("a loose map has no archive to include from");
    if (name.empty() || name.find_first_of("/\\:") != std::string_view::npos || !include_name_is_inside(name))
      return IncludeOutcome::failed("an include names a member of the map's own archive");
    // MIX archives find members by a hash of the name, not by the name itself.
    auto bytes = pack->get_shared_by_id(assets::mix_hash::mix_id(name));
    if (!bytes) return IncludeOutcome::missing();
    return IncludeOutcome::bytes(std::move(*bytes));
  };
  auto expanded = process_directives(std::move(ini), origin, loader, options);
  if (!expanded) return std::unexpected(MapError(MapError::IncludeRefused{expanded.error().display()}));
  // Expansion can succeed and still report problems. Any of them refuses the map, and the first
  // supplies the message.
  if (!expanded->diagnostics.empty())
    return std::unexpected(MapError(MapError::IncludeRefused{expanded->diagnostics.front().display()}));
  return std::move(expanded->ini);
}

// Chooses between text and archive like ini_from_file_bytes, but keeps the archive open, because
// the includes are read from the same archive as the map. The transfer path above does not expand
// includes.
std::expected<IniFile, MapError> expanded_ini_from_file_bytes(std::span<const std::uint8_t> bytes,
                                                              std::string_view origin) {
  if (bytes.size() < 2 || bytes[0] != 0 || bytes[1] != 0) {
    auto ini = parse_ini(bytes);
    if (!ini) return ini;
    return expand_map_includes(std::move(*ini), nullptr, origin);
  }
  auto archive = assets::mix_archive::MixArchive::from_bytes(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  if (!archive) return std::unexpected(MapError(MapError::Asset{archive.error().message()}));
  auto ini = pick_map_ini(*archive, false);
  if (!ini) return ini;
  return expand_map_includes(std::move(*ini), &*archive, origin);
}

}  // namespace map::map_file
