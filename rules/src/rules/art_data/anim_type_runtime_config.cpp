/*
 * Builds an animation's runtime configuration from an art section and folds a finished one into a
 * state hash. The parse reads each key with its default, converts rates to ticks and caps counts,
 * then leaves references and loaded frame values absent for later passes. An animation without a
 * section goes through the same parse on an empty one, so both share one set of defaults. The Onyx
 * switch is consulted during the parse, so it must be settled before. The hash depends on the
 * order and width of its writes.
 */
#include "rules/art_data/anim_type_runtime_config.h"

#include <algorithm>
#include <bit>

#include "rules/art_problems.h"
#include "rules/ini_parser.h"
#include "rules/onyx_switch.h"
#include "rules/onyx_warhead.h"
#include "util/ascii.h"

namespace rules::art_data {

namespace {

using util::state_hasher::hash_value;
using util::state_hasher::StateHasher;

// Passed whole to read_string, but less one, so 24, when the section name is cut to stand in for a
// rejected image.
constexpr std::size_t kImageBuffer = 25;
constexpr std::uint32_t kRateTicks = 900;
constexpr std::int32_t kCountLimit = 256;

// `Rate` frames per 900 ticks: -1 is 1, 0 or below 0, else 900 / rate.
std::uint16_t convert_rate(std::int32_t rate) {
  // Tested before the range check, which would turn it into 0. A section without Rate also arrives
  // here as -1 and gets 1.
  if (rate == -1) return 1;
  if (rate <= 0) return 0;
  // The division truncates: 300 gives 3, 7 gives 128, and a rate above 900 gives 0. The quotient
  // is at most 900, so it fits 16 bits.
  return static_cast<std::uint16_t>(kRateTicks / static_cast<std::uint32_t>(rate));
}

// Turns a pair of rates into a range of ticks whose first value is never above its second: {300,
// 100} gives {3, 9}.
std::optional<std::array<std::uint16_t, 2>> convert_random_rate(std::array<std::int32_t, 2> pair) {
  const auto [a, b] = pair;
  if (b < 1) return std::nullopt;
  const std::uint32_t slow = kRateTicks / static_cast<std::uint32_t>(b);
  // A second rate above 900 truncates to 0 ticks and counts as no range, so a stored range has an
  // upper bound of at least 1.
  if (slow == 0) return std::nullopt;
  // A first rate below 1 gives a lower bound of 0. The cap keeps a reversed pair from inverting
  // the range: {100, 300} gives min(9, 3) and 3, so {3, 3}.
  const std::uint32_t fast = a < 1 ? 0 : std::min(kRateTicks / static_cast<std::uint32_t>(a), slow);
  return std::array<std::uint16_t, 2>{static_cast<std::uint16_t>(fast), static_cast<std::uint16_t>(slow)};
}

// The house selector a key names, in its variant number.
std::uint8_t read_house_selector(const ini_parser::IniSection& section, std::string_view key, std::uint8_t current) {
  return static_cast<std::uint8_t>(
      onyx_warhead::read_house_selector(static_cast<onyx_warhead::HouseSelector>(current), section, key));
}

void hash_layer(StateHasher& hasher, const AnimLayer& layer) {
  // The alternative's index is folded, so reordering AnimLayer changes the hash. Air folds as 2
  // and then 3, ground as 0 alone.
  hasher.write_u64(layer.index());
  if (const auto* other = std::get_if<AnimLayerOther>(&layer)) hasher.write_i32(other->number);
}

}  // namespace

AnimLayer anim_layer_from_ini(const ini_parser::IniSection& section) {
  const std::string text = util::ascii::lowercase(section.read_string("Layer", "Air", 128));
  if (text == "ground") return AnimLayerGround{};
  if (text == "top") return AnimLayerTop{};
  if (text == "air") return AnimLayerOther{3};
  if (text == "surface") return AnimLayerOther{1};
  if (text == "underground") return AnimLayerOther{0};
  // Unknown text does not fall back to air: a missing Layer gives 3, a misspelt one gives -1.
  return AnimLayerOther{-1};
}

AnimTypeRuntimeConfig parse_anim_runtime_config(const ini_parser::IniSection& s) {
  const bool onyx = onyx_switch::onyx_way();
  AnimTypeRuntimeConfig c;
  c.read_from_art = true;
  // The presence test keeps a written End=0 apart from no End at all. Both leave `end` at 0, but
  // only the first sets `end_key`, which loaded_end puts before the frame count.
  if (s.get("End")) {
    c.end = s.read_int("End", 0);
    c.end_key = c.end;
  }
  if (s.get("LoopEnd")) {
    c.loop_end = s.read_int("LoopEnd", 0);
    c.loop_end_key = c.loop_end;
  }
  c.image = s.read_string("Image", s.name(), kImageBuffer);
  // A rejected name is replaced by the section's own, which is also the default for a missing key.
  // An empty value skips the check and stays empty.
  if (!c.image.empty() && !art_problems::accept_file_name(s.name(), "Image", c.image)) {
    c.image = std::string(ini_value::cut_trim(s.name(), kImageBuffer - 1));
  }
  c.alpha_image = s.read_object_alpha_image("AlphaImage", "");
  // There is no name to fall back on here, so a rejected alpha image becomes none.
  if (!c.alpha_image.empty() && !art_problems::accept_file_name(s.name(), "AlphaImage", c.alpha_image)) {
    c.alpha_image.clear();
  }
  c.start = s.read_int("Start", 0);
  c.loop_start = s.read_int("LoopStart", 0);
  c.loop_count = s.read_int("LoopCount", 0);
  c.rate = convert_rate(s.read_int("Rate", -1));
  c.normalized = s.read_bool("Normalized", false);
  c.tiberium_chain_reaction = s.read_bool("TiberiumChainReaction", false);
  c.is_tiberium = s.read_bool("IsTiberium", false);
  c.hide_if_no_ore = s.read_bool("HideIfNoOre", false);
  c.is_animated_tiberium = s.read_bool("IsAnimatedTiberium", false);
  c.tiberium_spread_radius = s.read_int("TiberiumSpreadRadius", 0);
  c.make_infantry = s.read_int("MakeInfantry", -1);
  // With the switch off these fields keep their defaults, which is what lets the hash leave out
  // its Onyx tail.
  if (onyx) {
    c.make_infantry_owner = read_house_selector(s, "MakeInfantryOwner", 1);
    // The scope lasts to the closing brace, so it covers the palette read but not the owner read
    // above it.
    onyx_switch::OnyxReads scope;
    if (auto palette = s.read_name("CustomPalette", 2048)) c.custom_palette = std::string(*palette);
  }
  c.bouncer = s.read_bool("Bouncer", false);
  // Capped from above only: 300 becomes 256, while -5 stays -5.
  c.spawn_count = std::min(s.read_int("SpawnCount", 0), kCountLimit);
  c.running_frames = s.read_int("RunningFrames", 0);
  c.damage = s.read_double_bits("Damage", NativeF64Bits{});
  c.damage_radius = s.read_int("DamageRadius", 0);
  c.elasticity = s.read_double_bits("Elasticity", kDefaultElasticity);
  c.min_z_vel = s.read_double_bits("MinZVel", kDefaultMinZVel);
  c.max_xy_vel = s.read_double_bits("MaxXYVel", kDefaultMaxXyVel);
  c.is_meteor = s.read_bool("IsMeteor", false);
  c.is_veins = s.read_bool("IsVeins", false);
  c.is_flaming_guy = s.read_bool("IsFlamingGuy", false);
  c.scorch = s.read_bool("Scorch", false);
  c.crater = s.read_bool("Crater", false);
  c.force_big_craters = s.read_bool("ForceBigCraters", false);
  c.sticky = s.read_bool("Sticky", false);
  c.psi_warning = s.read_bool("PsiWarning", false);
  c.double_thick = s.read_bool("DoubleThick", false);
  c.flamer = s.read_bool("Flamer", false);
  c.num_particles = std::min(s.read_int("NumParticles", 0), kCountLimit);
  if (onyx) {
    c.spawns_particle_range[0] = s.read_onyx_leptons("SpawnsParticle.RangeMinimum", 0);
    c.spawns_particle_range[1] = s.read_onyx_leptons("SpawnsParticle.RangeMaximum", 0);
    c.damage_delay = s.read_onyx_int("Damage.Delay", 0);
  }
  c.should_fog_remove = s.read_bool("ShouldFogRemove", true);
  c.should_use_cell_drawer = s.read_bool("ShouldUseCellDrawer", true);
  c.detail_level = s.read_int("DetailLevel", 0);
  c.trailer_seperation = s.read_int("TrailerSeperation", 0);
  // A written key stores a pair even when it is {0, 0}, and the hash tells that from an absent
  // one.
  if (s.get("RandomLoopDelay")) c.random_loop_delay = s.read_minmax("RandomLoopDelay", {0, 0});
  c.random_rate = convert_random_rate(s.read_minmax("RandomRate", {-1, -1}));
  c.y_draw_offset = s.read_int("YDrawOffset", 0);
  c.z_adjust = s.read_int("ZAdjust", 0);
  c.y_sort_adjust = s.read_int("YSortAdjust", 0);
  c.layer = anim_layer_from_ini(s);
  c.flat = s.read_bool("Flat", false);
  c.tiled = s.read_bool("Tiled", false);
  c.translucency = s.read_int("Translucency", 0);
  c.translucency_detail_level = s.read_int("TranslucencyDetailLevel", 0);
  c.translucent = s.read_bool("Translucent", false);
  c.alt_palette = s.read_bool("AltPalette", false);
  c.use_normal_light = s.read_bool("UseNormalLight", false);
  c.shadow = s.read_bool("Shadow", false);
  c.ping_pong = s.read_bool("PingPong", false);
  c.reverse = s.read_bool("Reverse", false);
  return c;
}

// Parsing an empty section, rather than default-constructing, gives `image` the animation's own
// name through the usual fallback.
AnimTypeRuntimeConfig unread_anim_type_config(std::string_view name) {
  AnimTypeRuntimeConfig config = parse_anim_runtime_config(ini_parser::IniSection(name));
  config.read_from_art = false;
  return config;
}

std::int32_t loaded_end(const AnimTypeRuntimeConfig& config, std::int32_t frame_count) {
  // Once a frame count has been loaded, `end` is taken as settled and the argument is ignored, so
  // a repeated call does not compute it anew.
  if (config.loaded_frame_count) return config.end;
  if (config.end_key) return *config.end_key;
  // With a shadow only half the frames count: 40 gives 20, and 41 also gives 20. A written End is
  // returned above without halving.
  return config.shadow ? frame_count / 2 : frame_count;
}

std::optional<std::string_view> custom_palette(const AnimTypeRuntimeConfig& config) {
  if (!config.custom_palette) return std::nullopt;
  return std::string_view(*config.custom_palette);
}

bool anim_draw_palette(const AnimTypeRuntimeConfig& config) { return config.alt_palette; }

NativeF64Bits anim_translucency_source_alpha(std::int32_t level_code) {
  constexpr std::array<std::uint64_t, 4> kAlpha = {0x3FF0000000000000ull, 0x3FE8000000000000ull, 0x3FE0000000000000ull,
                                                   0x3FD0000000000000ull};
  // The unsigned cast and the mask keep any code, negative ones included, inside the table. Code 5
  // shifts to 2 and gives 0.5; code 8 wraps to index 0 and gives 1.0.
  return NativeF64Bits::from_bits(kAlpha[(static_cast<std::uint32_t>(level_code) >> 1) & 3]);
}

// Inserting, moving or widening a write changes the hash of every configuration, so a new value
// belongs at the end, written only when it differs from its default.
void AnimTypeRuntimeConfig::hash(StateHasher& h) const {
  hash_value(h, read_from_art);
  hash_value(h, image);
  hash_value(h, alpha_image);
  for (std::int32_t v : {start, loop_start, loop_end, end}) h.write_i32(v);
  for (const auto* v : {&end_key, &loop_end_key, &loaded_frame_count, &loaded_half_frames, &loaded_frame_height}) {
    hash_value(h, *v);
  }
  h.write_i32(loop_count);
  h.write_u16(rate);
  for (bool v : {normalized, tiberium_chain_reaction, is_tiberium, hide_if_no_ore, is_animated_tiberium}) {
    hash_value(h, v);
  }
  h.write_i32(tiberium_spread_radius);
  hash_value(h, tiberium_spawn_type);
  h.write_i32(make_infantry);
  hash_value(h, bouncer);
  hash_value(h, spawns);
  h.write_i32(spawn_count);
  h.write_i32(running_frames);
  h.write_u64(damage.bits());
  hash_value(h, warhead);
  h.write_i32(damage_radius);
  for (NativeF64Bits v : {elasticity, min_z_vel, max_xy_vel}) h.write_u64(v.bits());
  for (bool v : {is_meteor, is_veins, is_flaming_guy, scorch, crater, force_big_craters, sticky, psi_warning,
                 double_thick, flamer}) {
    hash_value(h, v);
  }
  hash_value(h, spawned_particle_system);
  h.write_i32(num_particles);
  hash_value(h, should_fog_remove);
  hash_value(h, should_use_cell_drawer);
  h.write_i32(detail_level);
  // Pointers spare copying the strings, since a braced list copies its elements.
  for (const auto* v : {&next, &bounce_anim, &expire_anim, &trailer_anim}) hash_value(h, *v);
  h.write_i32(trailer_seperation);
  // The presence flag is written either way, then the two numbers without a length, unlike the
  // particle range at the end.
  h.write_i64(random_loop_delay ? 1 : 0);
  if (random_loop_delay) {
    h.write_i32((*random_loop_delay)[0]);
    h.write_i32((*random_loop_delay)[1]);
  }
  h.write_i64(random_rate ? 1 : 0);
  if (random_rate) {
    h.write_u16((*random_rate)[0]);
    h.write_u16((*random_rate)[1]);
  }
  for (std::int32_t v : {y_draw_offset, z_adjust, y_sort_adjust}) h.write_i32(v);
  hash_layer(h, layer);
  hash_value(h, flat);
  hash_value(h, tiled);
  h.write_i32(translucency);
  h.write_i32(translucency_detail_level);
  for (bool v : {translucent, alt_palette, use_normal_light, shadow, ping_pong, reverse}) hash_value(h, v);
  hash_value(h, start_sound);
  hash_value(h, stop_sound);
  if (bounce_sound) {
    hash_value(h, bounce_sound);
    hash_value(h, expire_sound);
  } else if (expire_sound) {
    // Stands in the place of the absent bounce sound, so an expire sound alone does not fold like
    // a bounce sound alone. With neither set nothing is written.
    h.write_i64(0);
    hash_value(h, expire_sound);
  }
  // The tail is all or nothing: a damage delay of 5 alone also writes the owner, palette, range
  // and weapon. A value added to the tail must be tested here too, or configurations that differ
  // only in it would fold alike.
  const bool onyx_default = make_infantry_owner == 1 && !custom_palette && !weapon && damage_delay == 0 &&
                            spawns_particle_range == std::array<std::int32_t, 2>{};
  if (onyx_default) return;
  h.write_u64(make_infantry_owner);
  hash_value(h, custom_palette);
  // The length 2, then the eight little-endian bytes of minimum and maximum.
  hash_value(h, spawns_particle_range);
  h.write_i32(damage_delay);
  hash_value(h, weapon);
}

}  // namespace rules::art_data
