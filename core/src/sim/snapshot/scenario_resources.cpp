/*
 * Builds, encodes, decodes and checks the scenario resources of a saved game. capture assembles
 * the record from the running match, and to_bytes and from_bytes pass it through the save codec.
 * The map source inside it travels as a JSON string, which the ProxyForm functions at the end
 * produce and read through to_json_text and from_json_text. check_for_load then compares a decoded
 * record with the installed art and the scenario's size.
 */
#include "sim/snapshot/scenario_resources.h"

#include <utility>

#include <nlohmann/json.hpp>

#include "map/resolved_terrain/ice.h"
#include "rules/art_data.h"
#include "rules/room_inis/json.h"
#include "sim/snapshot/header.h"
#include "util/save_codec/entry_points.h"

namespace sim::snapshot::scenario_resources {
namespace {

namespace json = rules::room_inis::json;

constexpr std::string_view kBundledIce = "bundled_ice";

// Parses the whole text just for this one member; from_json_text hands the same text to the
// source's own reader afterwards.
util::Result<bool> read_bundled_ice(std::string_view text) {
  TILMARK_TRY(const json::Value root, json::parse(text));
  if (root.kind != json::Value::Kind::Object) {
    return util::fail("{}", json::invalid_type(root, "struct SavedMapSource"));
  }
  const json::Value* found = nullptr;
  for (const json::Member& member : root.members) {
    // The loop runs on after a match, since stopping at the first would miss a repeated member.
    if (member.key != kBundledIce) continue;
    if (found != nullptr) return util::fail("duplicate field `{}`", kBundledIce);
    found = &member.value;
  }
  if (found == nullptr) return false;
  return json::read_bool(*found);
}

}  // namespace

util::Result<std::string> to_json_text(const SavedMapSource& source) {
  // The ordered form keeps insertion order, so "bundled_ice", added after the source's members, is
  // written last; the plain json type would sort the keys.
  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  TILMARK_TRY_VOID(map::source::write_json_members(source.source, object));
  object[std::string(kBundledIce)] = source.bundled_ice;
  return object.dump();
}

util::Result<SavedMapSource> from_json_text(std::string_view text) {
  // Read first, so a fault in "bundled_ice" is reported before any the source reader finds.
  TILMARK_TRY(const bool bundled_ice, read_bundled_ice(text));
  TILMARK_TRY(map::source::LoadedMapSource source, map::source::from_json_text(text));
  return SavedMapSource{std::move(source), bundled_ice};
}

SavedScenarioResources capture(const rules::native_processing::processed_layers::ProcessedRulesLayers& processed_rules,
                               const rules::art_data::ArtRegistry& art, std::uint64_t fixed_art_hash,
                               map::resolved_terrain::saved_terrain::SavedTerrainTemplate terrain, SavedMapMetadata map,
                               const map::resolved_terrain::grid::ResolvedTerrainGrid* live) {
  // Replaces whatever flag the caller's metadata held, and must happen before map is moved into
  // the result. The null test comes first because the terrain is dereferenced after it.
  map.source.bundled_ice = live != nullptr && map::resolved_terrain::ice::uses_bundled_ice(*live);
  // The set is ordered by bytes and holds each name once.
  std::vector<std::string> roots(art.scheduler_anim_types.begin(), art.scheduler_anim_types.end());
  // The values follow the declaration order of the record's fields. The rule layers are copied, as
  // the caller keeps them; the roots, terrain and metadata are moved.
  return {processed_rules, fixed_art_hash, std::move(roots), std::move(terrain), std::move(map)};
}

std::expected<std::vector<std::uint8_t>, util::save_codec::Error> to_bytes(const SavedScenarioResources& resources) {
  return util::save_codec::serialize(resources);
}

std::expected<SavedScenarioResources, util::save_codec::Error> from_bytes(std::span<const std::uint8_t> bytes) {
  auto decoded = util::save_codec::deserialize<SavedScenarioResources>(bytes);
  if (!decoded) return std::unexpected(std::move(decoded.error()));
  return std::move(decoded->value);
}

util::Result<> check_for_load(const std::optional<SavedScenarioResources>& resources,
                              std::uint64_t installed_fixed_art_hash, std::uint16_t map_width,
                              std::uint16_t map_height) {
  // Has to come first: the checks below dereference the optional.
  if (!resources) return util::fail("{}", header::SnapshotError::missing_scenario_resources().message());
  // The record holds only the hash of the fixed art, not its contents, so a load depends on the
  // installed one being the same.
  if (resources->fixed_art_hash != installed_fixed_art_hash) {
    return util::fail("fixed ARTMD differs from the saved game");
  }
  namespace saved_terrain = map::resolved_terrain::saved_terrain;
  if (auto valid = saved_terrain::validate(resources->terrain); !valid) {
    return util::fail("{}", valid.error().message());
  }
  // Width is compared with width and height with height, so an 80 by 60 template does not fit a 60
  // by 80 scenario.
  if (saved_terrain::dimensions(resources->terrain) != saved_terrain::CellPair{map_width, map_height}) {
    return util::fail("saved terrain and scenario dimensions disagree");
  }
  return {};
}

}  // namespace sim::snapshot::scenario_resources

namespace scenario_resources = sim::snapshot::scenario_resources;

// Does the full conversion and drops the text, only to learn whether it fails: to_proxy returns a
// plain string and has no way to report an error.
std::optional<std::string> util::save_codec::ProxyForm<scenario_resources::SavedMapSource>::refuse_write(
    const scenario_resources::SavedMapSource& source) {
  auto text = scenario_resources::to_json_text(source);
  if (!text) return text.error().message();
  return std::nullopt;
}

std::string util::save_codec::ProxyForm<scenario_resources::SavedMapSource>::to_proxy(
    const scenario_resources::SavedMapSource& source) {
  // refuse_write has run first: the text is there.
  auto text = scenario_resources::to_json_text(source);
  return text ? std::move(*text) : std::string();
}

std::expected<void, scenario_resources::MapSourceRefusal>
util::save_codec::ProxyForm<scenario_resources::SavedMapSource>::from_proxy(scenario_resources::SavedMapSource& source,
                                                                            std::string&& text) {
  // The layout tracer takes the text as a label without decoding it.
  if (layout::describing()) {
    // The label goes in as a legacy fallback source with the ice flag off, so text that is not
    // JSON causes no error here.
    source = {map::source::LoadedMapSource{map::source::LoadedMapSource::LegacyFallback{std::move(text)}}, false};
    return {};
  }
  auto read = scenario_resources::from_json_text(text);
  if (!read) return std::unexpected(scenario_resources::MapSourceRefusal{read.error().message()});
  // Assigned only once the whole text has been read, so a refused text leaves the caller's source
  // as it was.
  source = std::move(*read);
  return {};
}
