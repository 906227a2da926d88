/*
 * Builds the registry of overlay types and answers lookups by name, by byte id and by tiberium
 * image. from_ini processes a lone rules file, from_processed_rules collects the resulting states,
 * and from_states fills the name, flag, image and alpha image lists in step, so one index serves
 * them all. A type's land is settled first, and its speed costs and blocking then come from the
 * terrain rules' row. The tiberium functions treat a type's overlays as consecutive ids, primary
 * images and then slope images from a base, and return setup mistakes as error values.
 */
#include "rules/overlay_types.h"

#include <algorithm>

#include "rules/native_processing.h"
#include "rules/onyx_switch.h"
#include "rules/sound_ini.h"
#include "util/ascii.h"
#include "util/log.h"
#include "util/utf8.h"

namespace rules::overlay_types {

namespace {

using util::state_hasher::write_tag;
constexpr std::string_view kLogTarget = "rules::overlay_types";

using util::native_x87::NativeF32Bits;

// The land, its speed costs and its blocking from the terrain rules' row.
void apply_land(OverlayTypeFlags& flags, LandType land, const terrain_rules::TerrainRules& terrain) {
  const terrain_rules::LandTypeSemantics& row = terrain.row(land);
  flags.land = land;
  flags.land_speed_costs = row.speed_costs;
  flags.ground_blocked = row.ground_blocked;
  // The mask drops the sign bit, so a cost of -0.0 blocks wheels just as 0.0 does. A row without a
  // wheel cost does not block them.
  flags.wheel_blocked = row.speed_costs.wheel && (row.speed_costs.wheel->bits() & 0x7FFFFFFFu) == 0;
}

// Shared by the slope and recalculation rules below, so a change here moves all of them.
// read_flags defaults "NoUseTileLandType" to true, so a section without that key keeps its land.
bool keeps_land(const OverlayTypeFlags& flags) {
  return flags.land == LandType::Wall || flags.land == LandType::Railroad || flags.no_use_tile_land_type;
}

// Covers only what the section itself gives. The bridge flag, damage levels, explosion, cell
// animation and crush sound are filled in by from_states afterwards.
OverlayTypeFlags read_flags(const ini_parser::IniSection& s, std::string& alpha_image,
                            const terrain_rules::TerrainRules& terrain) {
  OverlayTypeFlags f;
  alpha_image = s.read_object_alpha_image("AlphaImage", "");
  f.tiberium = s.read_bool("Tiberium", false);
  const auto land_name = s.read_name("Land", 128);
  f.strength = s.read_int("Strength", 1);
  // Tested for presence first, so a missing key stays unset instead of turning into the fallback
  // colour.
  if (s.get("RadarColor")) f.radar_color = s.read_color_rgb("RadarColor", ini_value::Rgb{});
  f.chain_reaction = s.read_bool("ChainReaction", false);
  f.wall = s.read_bool("Wall", false);
  f.draw_flat = s.read_bool("DrawFlat", true);
  const auto armor = s.read_name("Armor", 128);
  f.wood_armor = armor && util::ascii::equals_ignore_case(*armor, "wood");
  f.legal_target = s.read_bool("LegalTarget", true);
  f.is_veins = s.read_bool("IsVeins", false);
  f.is_veinhole_monster = s.read_bool("IsVeinholeMonster", false);
  f.gate = s.read_bool("Gate", false);
  f.crushable = s.read_bool("Crushable", false);
  f.crate = s.read_bool("Crate", false);
  f.crate_trigger = s.read_bool("CrateTrigger", false);
  f.overrides = s.read_bool("Overrides", false);
  f.is_rubble = s.read_bool("IsRubble", false);
  f.is_a_rock = s.read_bool("IsARock", false);
  f.no_use_tile_land_type = s.read_bool("NoUseTileLandType", true);

  LandType land = LandType::Clear;
  if (land_name) land = terrain_rules::land_type_from_name(*land_name).value_or(LandType::Clear);
  // Looks at the resulting land, so tiberium with a missing or unknown "Land" becomes Tiberium,
  // while tiberium with another land, such as Rock, keeps it. The terrain row is applied only
  // after this, or the costs would belong to the wrong land.
  if (land == LandType::Clear && f.tiberium) land = LandType::Tiberium;
  apply_land(f, land, terrain);
  return f;
}

}  // namespace

// The two shifts add up: 12 up for tiberium, walls and crates, and 1 up for a railroad, so a crate
// on railroad land gives -13.
NativeF32Bits OverlayTypeFlags::y_draw_offset() const {
  const bool raised = tiberium || wall || crate;
  if (land == LandType::Railroad) return NativeF32Bits::from_bits(raised ? 0xC1500000u : 0xBF800000u);  // -13, -1
  return NativeF32Bits::from_bits(raised ? 0xC1400000u : 0u);                                           // -12, 0
}

bool is_high_bridge_index(std::uint8_t id) { return id == 24 || id == 25 || id == 237 || id == 238; }

// The id is a type's position in the registry, so these ranges fit only a type list in the
// expected order; inserting a type earlier moves the flag to other types.
bool is_bridge_overlay_index(std::uint8_t id) {
  return is_high_bridge_index(id) || (id >= 74 && id <= 101) || (id >= 122 && id <= 125) || (id >= 205 && id <= 236);
}

// Tiberium keeps its land on slopes 0 to 4, and on 5 and above only if keeps_land holds. For other
// overlays the slope plays no part.
std::optional<LandType> retained_overlay_land(const OverlayTypeFlags& flags, std::uint8_t slope) {
  const bool keep = keeps_land(flags);
  if (flags.tiberium) {
    if (slope == 0 || keep || slope < 5) return flags.land;
    return std::nullopt;
  }
  if (keep) return flags.land;
  return std::nullopt;
}

// Not the opposite of retained_overlay_land: for tiberium on slope 3 that passes keeps_land, that
// function returns the land and this one returns true.
bool clears_tiberium_on_slope(const OverlayTypeFlags& flags, std::uint8_t slope) {
  if (slope == 0 || !flags.tiberium) return false;
  return keeps_land(flags) || slope > 4;
}

bool uses_early_recalc_land_branch(const OverlayTypeFlags& flags) { return keeps_land(flags); }

std::int32_t native_mark_overlay_data(const OverlayTypeFlags& flags) {
  // The crate test comes first, so a crate on Tiberium land still gives -1. The next test goes by
  // land, not by the tiberium flag: tiberium with Rock land gives 0.
  if (flags.crate) return -1;
  return flags.land == LandType::Tiberium ? 1 : 0;
}

// Swaps the second and third bytes for the two id ranges: 0x112233 becomes 0x221133 for id 127 and
// stays as it is for id 126. The top byte is dropped either way.
std::uint32_t overlay_radar_channel_order(std::uint8_t id, std::uint32_t color) {
  const bool swapped = (id >= 127 && id <= 138) || (id >= 147 && id <= 158);
  const std::uint32_t low = color & 0xFFu;
  const std::uint32_t second = (color >> 8) & 0xFFu;
  const std::uint32_t third = (color >> 16) & 0xFFu;
  return swapped ? low | (third << 8) | (second << 16) : low | (second << 8) | (third << 16);
}

OverlayTypeRegistry OverlayTypeRegistry::from_processed_rules(
    const native_processing::processed_layers::ProcessedRulesLayers& layers,
    const terrain_rules::TerrainRules& terrain) {
  // from_states takes a span and so needs the states side by side. Their order here becomes the
  // overlay ids.
  std::vector<native_processing::processed_layers::OverlayTypeState> states;
  for (const auto& state : layers.overlay_type_states()) states.push_back(state);
  return from_states(states, layers.ini(), terrain);
}

namespace {

// One root layer over a fresh registry state that reads the Onyx way when
// this thread does; the theater is the one the rules' [Map] names.
std::expected<native_processing::ProcessedRulesLayers, native_processing::NativeRulesProcessingFailure> process_alone(
    const ini_parser::IniFile& rules, const ini_parser::IniFile& art) {
  const native_processing::RulesLayerStack stack{ini_parser::IniFile(rules)};
  const sound_ini::EvaRegistry eva;
  const sound_ini::SoundRegistry sounds;
  return native_processing::process_with_fixed_art_and_registry_state_recovering(
      stack, art, native_processing::NativeRulesRegistryState(onyx_switch::onyx_way()),
      native_processing::LayerRegistryMode::Reset, object_image::ImageTheater::from_map(rules), eva, sounds);
}

}  // namespace

// A failure is logged rather than returned, so the caller gets a registry in each case: from the
// given rules, from empty rules, or an empty one. Missing art is treated as an empty art file.
OverlayTypeRegistry OverlayTypeRegistry::from_ini(const ini_parser::IniFile& rules, const ini_parser::IniFile* art) {
  const ini_parser::IniFile no_art;
  auto processed = process_alone(rules, art != nullptr ? *art : no_art);
  // The terrain rules come from the same processing run, so the land rows match the rules being
  // read.
  if (processed) return from_processed_rules(*processed, processed->registry().rules_land);
  util::log::error(kLogTarget, "Overlay types: the rules did not process: {}", processed.error().error().message());
  // The stand-in is an empty INI without art; should even that not process,
  // the empty registry ends the fallback instead of another attempt.
  const ini_parser::IniFile empty;
  auto fallback = process_alone(empty, no_art);
  if (!fallback) return OverlayTypeRegistry::empty();
  return from_processed_rules(*fallback, fallback->registry().rules_land);
}

OverlayTypeRegistry OverlayTypeRegistry::from_states(
    std::span<const native_processing::processed_layers::OverlayTypeState> states, const ini_parser::IniFile& rules,
    const terrain_rules::TerrainRules& terrain) {
  OverlayTypeRegistry registry;
  registry.names_.reserve(states.size());
  for (const auto& state : states) registry.names_.emplace_back(state.name);
  const ini_parser::IniSection* general = rules.section("General");
  const std::int32_t cliff_back = general != nullptr ? general->read_int("CliffBackImpassability", 0) : 0;
  // Keeps the low byte only: -1 is stored as 255.
  registry.cliff_back_impassability_ = static_cast<std::uint8_t>(static_cast<std::uint32_t>(cliff_back));
  // The early return also protects the log line further down, where states.size() - 1 would wrap
  // round for an empty list.
  if (states.empty()) {
    util::log::warn(kLogTarget, "[OverlayTypes] lists no overlay types");
    return registry;
  }
  for (std::size_t i = 0; i < states.size(); ++i) {
    const ini_parser::IniSection* section = rules.section(registry.names_[i]);
    std::string alpha_image;
    OverlayTypeFlags flags;
    if (section != nullptr) {
      flags = read_flags(*section, alpha_image, terrain);
    } else {
      // A type without a section still needs its row applied, so that its costs and blocking agree
      // with Clear land.
      apply_land(flags, LandType::Clear, terrain);
    }
    flags.bridge_index = is_bridge_overlay_index(static_cast<std::uint8_t>(i));
    // Each state adds one entry to both lists, with or without a section; skipping one would shift
    // the later ids against names_.
    registry.alpha_images_.push_back(std::move(alpha_image));
    registry.flags_.push_back(std::move(flags));
  }
  util::log::info(kLogTarget, "OverlayTypeRegistry: {} types loaded (max_id={})", states.size(), states.size() - 1);
  if (cliff_back == 2) registry.cliff_back_rock_ = terrain.row(LandType::Rock);
  registry.images_.reserve(states.size());
  // The second pass lays the values settled by rules processing over the flags read from the
  // section. It relies on the first pass having made one flags entry for each state.
  for (std::size_t i = 0; i < states.size(); ++i) {
    OverlayTypeFlags& flags = registry.flags_[i];
    flags.damage_levels = states[i].damage_levels;
    flags.explodes = states[i].explodes;
    flags.cell_anim.reset();
    // hash_configuration hashes this name, so spellings that differ only in case hash alike.
    if (states[i].cell_anim) flags.cell_anim = util::ascii::uppercase(*states[i].cell_anim);
    flags.crush_sound.reset();
    if (states[i].crush_sound) flags.crush_sound = std::string(*states[i].crush_sound);
    registry.images_.push_back(states[i].image);
  }
  return registry;
}

std::optional<std::string_view> OverlayTypeRegistry::name(std::uint8_t id) const {
  // An empty name counts as no type, the same rule that drawable applies.
  if (id >= names_.size() || names_[id].empty()) return std::nullopt;
  return names_[id];
}

// The first match wins when names differ only in case. The result is a full index and may exceed
// 255.
std::optional<std::size_t> OverlayTypeRegistry::index_ignoring_case(std::string_view name) const {
  for (std::size_t i = 0; i < names_.size(); ++i) {
    if (util::ascii::equals_ignore_case(names_[i], name)) return i;
  }
  return std::nullopt;
}

std::optional<std::uint8_t> OverlayTypeRegistry::id_for_name(std::string_view name) const {
  const auto index = index_ignoring_case(name);
  // Index 256 gives none here instead of wrapping to id 0.
  if (!index || *index > 255) return std::nullopt;
  return static_cast<std::uint8_t>(*index);
}

// Matches case exactly, unlike the lookups above: "wall" does not find "WALL". The pointer refers
// into flags_ and must not outlive the registry.
const OverlayTypeFlags* OverlayTypeRegistry::flags_by_name(std::string_view name) const {
  const auto it = std::find(names_.begin(), names_.end(), name);
  if (it == names_.end()) return nullptr;
  const auto index = static_cast<std::size_t>(it - names_.begin());
  return index < flags_.size() ? &flags_[index] : nullptr;
}

// File names come out in the order of the image's loads, with repeats kept. An unknown type gives
// an empty list.
std::vector<std::string> OverlayTypeRegistry::shp_candidates(std::string_view name, std::string_view theater_extension,
                                                             object_image::ImageTheater theater) const {
  std::vector<std::string> names;
  const auto index = index_ignoring_case(name);
  if (!index || *index >= images_.size()) return names;
  for (const object_image::ObjectImageLoad& load : images_[*index].shp_loads) {
    for (std::string& file : load.shp_names(theater_extension, theater)) names.push_back(std::move(file));
  }
  return names;
}

std::optional<std::pair<std::string_view, const art_data::PictureDecl*>> OverlayTypeRegistry::declared_picture(
    std::string_view name, const art_data::ArtRegistry& art) const {
  const auto index = index_ignoring_case(name);
  if (!index) return std::nullopt;
  std::string_view image = *index < images_.size() ? util::utf8::trim(images_[*index].image) : std::string_view();
  if (image.empty()) image = name;
  auto entry = art.declared_entry(image);
  // The type's own name is tried only when the image has no entry. An image entry that exists
  // without a picture ends the search with none.
  if (!entry) entry = art.declared_entry(name);
  if (!entry || !entry->second->picture) return std::nullopt;
  return std::pair(entry->first, &*entry->second->picture);
}

// The order of the writes is part of the hash, so moving, adding or removing one changes the
// result. The flags need no count of their own, because flags_ is as long as names_.
void OverlayTypeRegistry::hash_configuration(util::state_hasher::StateHasher& h) const {
  write_tag(h, "overlay-image-history-v1");
  h.write_u64(names_.size());
  for (const std::string& name : names_) util::state_hasher::hash_value(h, name);
  h.write_u64(images_.size());
  for (const object_image::ObjectImageState& image : images_) image.hash(h);
  for (const OverlayTypeFlags& flags : flags_) {
    h.write_i32(flags.damage_levels);
    util::state_hasher::hash_value(h, flags.crush_sound);
  }
  // Written only when some type explodes, so rules without one add nothing to the hash. Once
  // written, each type gets a byte, which ties the value to its position; the cell animations
  // below follow the same scheme.
  if (std::any_of(flags_.begin(), flags_.end(), [](const OverlayTypeFlags& f) { return f.explodes; })) {
    write_tag(h, "overlay-explodes-v1");
    for (const OverlayTypeFlags& flags : flags_) h.write_u8(flags.explodes ? 1 : 0);
  }
  if (std::any_of(flags_.begin(), flags_.end(), [](const OverlayTypeFlags& f) { return f.cell_anim.has_value(); })) {
    write_tag(h, "overlay-cellanim-reference-v1");
    for (const OverlayTypeFlags& flags : flags_) util::state_hasher::hash_value(h, flags.cell_anim);
  }
}

// Takes a wide signed id so that a computed one can be tested before it is narrowed: -1 and 300
// are refused rather than wrapped into a byte.
bool OverlayTypeRegistry::drawable(std::int64_t id) const {
  return id >= 0 && id <= 255 && static_cast<std::size_t>(id) < names_.size() &&
         !names_[static_cast<std::size_t>(id)].empty();
}

namespace {

using tiberium_type::TiberiumImageError;

// Keeps the low 32 bits and reads them as signed: 4294967295 becomes -1.
std::int32_t as_i32(std::int64_t value) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(value)); }

// The type's base overlay, when bound and drawable.
template <class Drawable>
TiberiumResult<std::int64_t> drawable_base(const TiberiumTypeImage& type, const Drawable& drawable) {
  // The two failures stay apart: an unbound base reports the type, a bound base with no drawable
  // overlay reports the overlay id.
  if (!type.image.base_overlay) return std::unexpected(TiberiumImageError::UnboundImage{type.id});
  const std::int64_t base = *type.image.base_overlay;
  if (!drawable(base)) return std::unexpected(TiberiumImageError::MissingOverlay{as_i32(base)});
  return base;
}

// The drawable overlay that many ids past the type's base.
template <class Drawable>
TiberiumResult<std::uint8_t> drawable_variant(const TiberiumTypeImage& type, std::int64_t variant,
                                              const Drawable& drawable) {
  const auto base = drawable_base(type, drawable);
  if (!base) return std::unexpected(base.error());
  // The sum is made in 64 bits and tested before the cast below. That cast loses nothing, since
  // drawable accepts no id above 255.
  const std::int64_t overlay = *base + variant;
  if (!drawable(overlay)) return std::unexpected(TiberiumImageError::MissingOverlay{as_i32(overlay)});
  return static_cast<std::uint8_t>(overlay);
}

}  // namespace

TiberiumResult<std::optional<tiberium_type::TiberiumTypeId>> OverlayTypeRegistry::tiberium_type_for_overlay(
    std::span<const TiberiumTypeImage> types, std::uint8_t id) const {
  // An id past the list is an error, whereas a known overlay that is not tiberium succeeds with no
  // type.
  if (id >= flags_.size()) return std::unexpected(TiberiumImageError::MissingOverlay{id});
  if (!flags_[id].tiberium) return std::nullopt;
  for (const TiberiumTypeImage& type : types) {
    if (!type.usable) continue;
    const auto found = drawable_base(type, [this](std::int64_t id) { return drawable(id); });
    // A usable type with a bad base ends the search with its error, even if a later type would
    // match; the order of the types therefore matters.
    if (!found) return std::unexpected(found.error());
    const std::int64_t base = *found;
    // The ranges compare as signed 32-bit values, as the retail engine does.
    const std::int32_t first = as_i32(base);
    const std::int32_t slopes = as_i32(base + type.image.primary_count);
    const std::int32_t end = as_i32(base + type.image.primary_count + type.image.slope_count);
    const std::int32_t overlay = id;
    // With base 102, 12 primary and 8 slope images the ranges are 102 to 113 and 114 to 121. They
    // stay two tests because a count that wraps negative can put slopes below first, where one
    // joined range would answer differently.
    if ((overlay >= first && overlay < slopes) || (overlay >= slopes && overlay < end)) return type.id;
  }
  // Tiberium outside all the ranges falls to the first type, but only if that one is usable; later
  // usable types are not tried.
  if (!types.empty() && types.front().usable) return types.front().id;
  return std::nullopt;
}

TiberiumResult<std::optional<std::uint8_t>> OverlayTypeRegistry::tiberium_display_overlay_id(
    std::span<const TiberiumTypeImage> types, std::uint8_t id, std::int32_t x, std::int32_t y,
    std::uint8_t slope) const {
  const auto found = tiberium_type_for_overlay(types, id);
  if (!found) return std::unexpected(found.error());
  if (!*found) return std::nullopt;
  const auto it =
      std::find_if(types.begin(), types.end(), [&](const TiberiumTypeImage& type) { return type.id == **found; });
  if (it == types.end()) return std::unexpected(TiberiumImageError::MissingType{**found});
  const TiberiumTypeImage& type = *it;
  // Coordinates are cut to signed 16 bits, so x = 70000 counts as 4464. The picture follows from
  // the cell alone, and the same cell gets the same one each time.
  const std::int64_t product = std::int64_t{static_cast<std::int16_t>(x)} * static_cast<std::int16_t>(y);
  const std::int64_t primary = as_i32(type.image.primary_count);
  std::int64_t variant = 0;
  if (slope != 0) {
    if (slope > 4) return std::unexpected(TiberiumImageError::InvalidSlope{type.id, slope});
    const std::int64_t per_slope = as_i32(type.image.slope_count) / 4;
    // Fewer than four slope images make per_slope 0, so this has to return before the remainder
    // below divides by it.
    if (type.image.slope_count < 4) {
      return std::unexpected(TiberiumImageError::InvalidDivisor{type.id, "slope image", as_i32(per_slope)});
    }
    // With 12 primary and 8 slope images each slope has 2. Slope 3 at x = 5, y = 7 gives 12 + 2 *
    // 2 + 35 % 2 = 17 past the base.
    variant = primary + per_slope * (slope - 1) + product % per_slope;
  } else {
    // Rejects zero, which the remainder cannot divide by, and a count that wrapped negative. With
    // 12 images, x = 5 and y = 7 give variant 35 % 12 = 11.
    if (primary < 1)
      return std::unexpected(TiberiumImageError::InvalidDivisor{type.id, "primary image", as_i32(primary)});
    variant = product % primary;
  }
  const auto overlay = drawable_variant(type, variant, [this](std::int64_t id) { return drawable(id); });
  if (!overlay) return std::unexpected(overlay.error());
  return *overlay;
}

// Gives a half-open id range clamped to the list and to 256: with 300 names, base 250 and 20
// images it is 250 to 256. An unbound type, or a base past the limit, gives an empty range.
std::pair<std::uint32_t, std::uint32_t> OverlayTypeRegistry::tiberium_display_variant_ids(
    const TiberiumTypeImage& type) const {
  if (!type.image.base_overlay) return {0, 0};
  const std::uint64_t limit = std::min<std::uint64_t>(names_.size(), 256);
  const std::uint64_t base = *type.image.base_overlay;
  const std::uint64_t end = base + std::uint64_t{type.image.primary_count} + type.image.slope_count;
  return {static_cast<std::uint32_t>(std::min(base, limit)), static_cast<std::uint32_t>(std::min(end, limit))};
}

// The variant is tested only through drawable, not against the type's image counts, so the caller
// has to keep it below their sum to stay within the type.
TiberiumResult<std::uint8_t> OverlayTypeRegistry::tiberium_placement_overlay_id(const TiberiumTypeImage& type,
                                                                                std::uint32_t variant) const {
  return drawable_variant(type, variant, [this](std::int64_t id) { return drawable(id); });
}

}  // namespace rules::overlay_types
