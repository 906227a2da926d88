/*
 * Defines the value type that carries one animation's settings from its art section to the code
 * that loads, draws, saves and hashes it. Parsing fills the plain values, while optional members
 * stay empty until a key or a later pass supplies them, so absence is information and not just a
 * zero. Helper functions derive the end frame, palette choice and alpha from a configuration
 * without changing it. A member has to be kept in step in three places: its declaration, the hash
 * and the saved field list.
 */
#pragma once

// An animation's runtime configuration: its art section's frames, motion,
// damage and drawing values, the references the animation pass fills in and
// the frame counts the animation binding loads.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "util/native_x87.h"
#include "util/save_codec/forms.h"
#include "util/state_hasher.h"

namespace rules::ini_parser {
// Declared rather than included, because the functions below take the section by reference only.
class IniSection;
}

namespace rules::art_data {

using util::native_x87::NativeF64Bits;

// The drawing layer: ground, top, or a layer number (0 underground,
// 1 surface, 3 air, -1 unknown).
struct AnimLayerGround {
  friend bool operator==(const AnimLayerGround&, const AnimLayerGround&) = default;
  // There is nothing to visit, but having the member lets a visitor make the same call on each of
  // the three alternatives.
  template <class V>
  void fields(V&) {}
};
struct AnimLayerTop {
  friend bool operator==(const AnimLayerTop&, const AnimLayerTop&) = default;
  template <class V>
  void fields(V&) {}
};
struct AnimLayerOther {
  // The number of the air layer, the same one a section without a Layer key gets.
  std::int32_t number = 3;
  friend bool operator==(const AnimLayerOther&, const AnimLayerOther&) = default;
  template <class V>
  void fields(V& v) {
    v.field("number", number);
  }
};
using AnimLayer = std::variant<AnimLayerGround, AnimLayerTop, AnimLayerOther>;

// `Layer` (default "Air"), matched after lowering ASCII letters.
AnimLayer anim_layer_from_ini(const ini_parser::IniSection& section);

// The widened single-precision 0.8, 3.5 and 15.0.
inline constexpr NativeF64Bits kDefaultElasticity = NativeF64Bits::from_bits(0x3FE99999A0000000ull);
// 3.5 and 15.0 are exact in single precision, so these bits are also those of the plain doubles.
// 0.8 is not, so writing the double 0.8 above would give different bits.
inline constexpr NativeF64Bits kDefaultMinZVel = NativeF64Bits::from_bits(0x400C000000000000ull);
inline constexpr NativeF64Bits kDefaultMaxXyVel = NativeF64Bits::from_bits(0x402E000000000000ull);

// Fields in the order of the configuration hash. A default-constructed
// configuration is one that no section has been read into.
struct AnimTypeRuntimeConfig {
  // Set by the parse and cleared again for an animation without a section, so it tells the two
  // apart when their values agree.
  bool read_from_art = false;
  // After a parse this is the section's own name if the key was missing or its value was rejected;
  // it is empty in a default-constructed configuration.
  std::string image;
  std::string alpha_image;
  std::int32_t start = 0;
  std::int32_t loop_start = 0;
  std::int32_t loop_end = 0;
  // Stays 0 after a parse without an End key, so it is not a usable last frame until loaded_end
  // has been applied. `end_key` records whether the 0 was written.
  std::int32_t end = 0;
  std::optional<std::int32_t> end_key;
  // Holds the written LoopEnd, so that a later change to `loop_end` does not lose whether the
  // section gave one.
  std::optional<std::int32_t> loop_end_key;
  // Its presence marks the frames as loaded: loaded_end then returns `end` as it stands. Whoever
  // sets it must also have stored the right `end`, and must compute that before setting this.
  std::optional<std::int32_t> loaded_frame_count;
  std::optional<std::int32_t> loaded_half_frames;
  std::optional<std::int32_t> loaded_frame_height;
  std::int32_t loop_count = 0;
  // Ticks per frame, not the rate as written: Rate=300 is stored as 3. The default 1 is also what
  // a missing key gives.
  std::uint16_t rate = 1;
  bool normalized = false;
  bool tiberium_chain_reaction = false;
  bool is_tiberium = false;
  bool hide_if_no_ore = false;
  bool is_animated_tiberium = false;
  std::int32_t tiberium_spread_radius = 0;
  // A reference that the section parse does not read. Like `spawns`, `warhead`, the follow-up
  // animations, the sounds and `weapon`, it is still empty when the parse returns.
  std::optional<std::string> tiberium_spawn_type;
  std::int32_t make_infantry = -1;
  bool bouncer = false;
  std::optional<std::string> spawns;
  // At most 256 after a parse, with no lower limit, so a negative count can occur. The same holds
  // for `num_particles`.
  std::int32_t spawn_count = 0;
  std::int32_t running_frames = 0;
  // Kept as the bits of a double, as are the three motion values below, and folded into the hash
  // as those bits.
  NativeF64Bits damage;
  std::optional<std::string> warhead;
  std::int32_t damage_radius = 0;
  NativeF64Bits elasticity = kDefaultElasticity;
  NativeF64Bits min_z_vel = kDefaultMinZVel;
  NativeF64Bits max_xy_vel = kDefaultMaxXyVel;
  bool is_meteor = false;
  bool is_veins = false;
  bool is_flaming_guy = false;
  bool scorch = false;
  bool crater = false;
  bool force_big_craters = false;
  bool sticky = false;
  bool psi_warning = false;
  bool double_thick = false;
  bool flamer = false;
  std::optional<std::string> spawned_particle_system;
  std::int32_t num_particles = 0;
  bool should_fog_remove = true;
  bool should_use_cell_drawer = true;
  std::int32_t detail_level = 0;
  std::optional<std::string> next;
  std::optional<std::string> bounce_anim;
  std::optional<std::string> expire_anim;
  std::optional<std::string> trailer_anim;
  std::int32_t trailer_seperation = 0;
  // Absent and {0, 0} are different states, both for the hash and for equality.
  std::optional<std::array<std::int32_t, 2>> random_loop_delay;
  // Ticks, lower bound first, already converted from the written rates. When a parse sets it, the
  // second value is from 1 to 900 and the first does not exceed it.
  std::optional<std::array<std::uint16_t, 2>> random_rate;
  std::int32_t y_draw_offset = 0;
  std::int32_t z_adjust = 0;
  std::int32_t y_sort_adjust = 0;
  AnimLayer layer = AnimLayerOther{3};
  bool flat = false;
  bool tiled = false;
  std::int32_t translucency = 0;
  std::int32_t translucency_detail_level = 0;
  bool translucent = false;
  bool alt_palette = false;
  bool use_normal_light = false;
  bool shadow = false;
  bool ping_pong = false;
  bool reverse = false;
  std::optional<std::string> start_sound;
  std::optional<std::string> stop_sound;
  // This and `expire_sound` come late in the hash and write nothing when both are absent, unlike
  // the start and stop sounds, which are folded in any case.
  std::optional<std::string> bounce_sound;
  std::optional<std::string> expire_sound;
  // A house selector's variant number held as a plain byte, so this header does not need the
  // warhead header. The hash takes 1 as the unset value, so changing this default means changing
  // that test as well.
  std::uint8_t make_infantry_owner = 1;
  std::optional<std::string> custom_palette;
  // Minimum, then maximum, read as leptons. Both 0 counts as unset for the hash.
  std::array<std::int32_t, 2> spawns_particle_range{};
  std::int32_t damage_delay = 0;
  std::optional<std::string> weapon;

  // Folds the configuration; the later sounds and the Onyx values only when
  // set, so configurations without them fold as they did before them.
  void hash(util::state_hasher::StateHasher& hasher) const;

  static constexpr std::string_view kSavedName = "AnimTypeRuntimeConfig";
  // One list serves every visitor: it hands over each member by mutable reference together with
  // its name, so a visitor can read or overwrite it. A member left out here would not reach any of
  // them. The names are separate strings, so renaming a member does not change them by itself.
  template <class V>
  void fields(V& v) {
    v.field("read_from_art", read_from_art);
    v.field("image", image);
    v.field("alpha_image", alpha_image);
    v.field("start", start);
    v.field("loop_start", loop_start);
    v.field("loop_end", loop_end);
    v.field("end", end);
    v.field("end_key", end_key);
    v.field("loop_end_key", loop_end_key);
    v.field("loaded_frame_count", loaded_frame_count);
    v.field("loaded_half_frames", loaded_half_frames);
    v.field("loaded_frame_height", loaded_frame_height);
    v.field("loop_count", loop_count);
    v.field("rate", rate);
    v.field("normalized", normalized);
    v.field("tiberium_chain_reaction", tiberium_chain_reaction);
    v.field("is_tiberium", is_tiberium);
    v.field("hide_if_no_ore", hide_if_no_ore);
    v.field("is_animated_tiberium", is_animated_tiberium);
    v.field("tiberium_spread_radius", tiberium_spread_radius);
    v.field("tiberium_spawn_type", tiberium_spawn_type);
    v.field("make_infantry", make_infantry);
    v.field("bouncer", bouncer);
    v.field("spawns", spawns);
    v.field("spawn_count", spawn_count);
    v.field("running_frames", running_frames);
    v.field("damage", damage);
    v.field("warhead", warhead);
    v.field("damage_radius", damage_radius);
    v.field("elasticity", elasticity);
    v.field("min_z_vel", min_z_vel);
    v.field("max_xy_vel", max_xy_vel);
    v.field("is_meteor", is_meteor);
    v.field("is_veins", is_veins);
    v.field("is_flaming_guy", is_flaming_guy);
    v.field("scorch", scorch);
    v.field("crater", crater);
    v.field("force_big_craters", force_big_craters);
    v.field("sticky", sticky);
    v.field("psi_warning", psi_warning);
    v.field("double_thick", double_thick);
    v.field("flamer", flamer);
    v.field("spawned_particle_system", spawned_particle_system);
    v.field("num_particles", num_particles);
    v.field("should_fog_remove", should_fog_remove);
    v.field("should_use_cell_drawer", should_use_cell_drawer);
    v.field("detail_level", detail_level);
    v.field("next", next);
    v.field("bounce_anim", bounce_anim);
    v.field("expire_anim", expire_anim);
    v.field("trailer_anim", trailer_anim);
    v.field("trailer_seperation", trailer_seperation);
    v.field("random_loop_delay", random_loop_delay);
    v.field("random_rate", random_rate);
    v.field("y_draw_offset", y_draw_offset);
    v.field("z_adjust", z_adjust);
    v.field("y_sort_adjust", y_sort_adjust);
    v.field("layer", layer);
    v.field("flat", flat);
    v.field("tiled", tiled);
    v.field("translucency", translucency);
    v.field("translucency_detail_level", translucency_detail_level);
    v.field("translucent", translucent);
    v.field("alt_palette", alt_palette);
    v.field("use_normal_light", use_normal_light);
    v.field("shadow", shadow);
    v.field("ping_pong", ping_pong);
    v.field("reverse", reverse);
    v.field("start_sound", start_sound);
    v.field("stop_sound", stop_sound);
    v.field("bounce_sound", bounce_sound);
    v.field("expire_sound", expire_sound);
    v.field("make_infantry_owner", make_infantry_owner);
    v.field("custom_palette", custom_palette);
    v.field("spawns_particle_range", spawns_particle_range);
    v.field("damage_delay", damage_delay);
    v.field("weapon", weapon);
  }
  // Compares all members, the loaded frame values included, so a configuration stops being equal
  // to its freshly parsed twin once its frames have been loaded.
  friend bool operator==(const AnimTypeRuntimeConfig&, const AnimTypeRuntimeConfig&) = default;
};

// Reads one art section; the references and the loaded values stay absent.
AnimTypeRuntimeConfig parse_anim_runtime_config(const ini_parser::IniSection& section);
// The configuration of an animation without an art section: an empty
// section of that name read, `read_from_art` clear.
AnimTypeRuntimeConfig unread_anim_type_config(std::string_view name);

// The end frame an image load uses.
std::int32_t loaded_end(const AnimTypeRuntimeConfig& config, std::int32_t frame_count);
// The view points into the configuration's own string, so it must not outlive the configuration or
// a change to its palette. No value means no palette was set, which is also the case when the
// section was read with the Onyx switch off.
std::optional<std::string_view> custom_palette(const AnimTypeRuntimeConfig& config);
// Whether the animation draws with the alternative palette.
bool anim_draw_palette(const AnimTypeRuntimeConfig& config);
// The source alpha of a translucency level code (bits 1 and 2): 1.0, 0.75,
// 0.5 or 0.25, as the bits of a double.
NativeF64Bits anim_translucency_source_alpha(std::int32_t level_code);

}  // namespace rules::art_data

// Specialised out here because a template of `util::save_codec` cannot be specialised from inside
// `rules::art_data`.
template <>
struct util::save_codec::VariantForm<rules::art_data::AnimLayer> {
  static constexpr std::string_view kName = "AnimLayer";
  // Listed in the order of the alternatives in AnimLayer, so that position 2 is the one with a
  // payload. Ground and Top have no fields and are units; Other carries its number and is a
  // struct. A new alternative needs an entry at the matching place and a larger array size.
  static constexpr std::array<VariantInfo, 3> kVariants = {
      {{"Ground", VariantKind::Unit}, {"Top", VariantKind::Unit}, {"Other", VariantKind::Struct}}};
};
