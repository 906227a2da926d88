#pragma once

// Projectile types: how a shot travels and how it is drawn, and the drawing
// settings the rules passes read from the rules and art sections.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rules/ini_parser.h"
#include "rules/object_image.h"
#include "rules/onyx_bullet_type.h"
#include "util/native_x87.h"

namespace rules::native_processing::pass_processor {
class RulesPassProcessor;
}

namespace rules::projectile_type {

struct ProjectileType;

struct ProjectileArtState {
  std::int32_t color_scheme = 0;
  bool degenerates = false;
  bool airburst = false;
  bool inviso = false;
  bool inverse_rotates = false;
  bool flat = false;
  bool anim_palette = false;
  std::uint8_t anim_low = 0;
  std::uint8_t anim_high = 0;
  std::uint8_t anim_rate = 0;
  std::int32_t spawn_delay = 0;
  std::optional<std::string> trailer;
  bool use_line_trail = false;
  std::array<std::uint8_t, 3> line_trail_color{};
  std::int32_t line_trail_color_decrement = 0;

  static constexpr std::string_view kSavedName = "ProjectileArtState";
  template <class V>
  void fields(V& v) {
    v.field("color_scheme", color_scheme);
    v.field("degenerates", degenerates);
    v.field("airburst", airburst);
    v.field("inviso", inviso);
    v.field("inverse_rotates", inverse_rotates);
    v.field("flat", flat);
    v.field("anim_palette", anim_palette);
    v.field("anim_low", anim_low);
    v.field("anim_high", anim_high);
    v.field("anim_rate", anim_rate);
    v.field("spawn_delay", spawn_delay);
    v.field("trailer", trailer);
    v.field("use_line_trail", use_line_trail);
    v.field("line_trail_color", line_trail_color);
    v.field("line_trail_color_decrement", line_trail_color_decrement);
  }
  friend bool operator==(const ProjectileArtState&, const ProjectileArtState&) = default;

  // The retail starting values: rotating, a spawn delay of 3 and a grey line
  // trail fading by 16.
  static ProjectileArtState starting();

  // The art and drawing keys of the rules section and of the art section
  // (when there is one); a trailer keeps its first 24 characters.
  static void read_bullet_fields(ProjectileArtState& state, object_image::ObjectImageState& image,
                                 std::uint8_t load_kind, const ini_parser::IniSection& rules,
                                 const ini_parser::IniSection* art, std::span<const std::string_view> color_schemes);
  // One rules pass: the image state's own reading first, then the same keys;
  // a trailer names an animation the processor finds or makes, or none.
  static void read_pass(ProjectileArtState& state, object_image::ObjectImageState& image, std::uint8_t load_kind,
                        const ini_parser::IniSection& rules, const ini_parser::IniFile& art,
                        std::span<const std::string_view> color_schemes,
                        native_processing::pass_processor::RulesPassProcessor& processor);
  // Copies the drawing settings and the image state's into the type.
  static void apply_to(const ProjectileArtState& state, const object_image::ObjectImageState& image,
                       ProjectileType& type);
};

struct ProjectileType {
  std::string name;
  std::string alpha_image;

  // Read from the rules section, in read order.
  bool aa = false;
  bool ag = true;
  bool aa_only = false;
  bool av = false;
  bool arcing = false;
  std::int32_t rot = 0;
  bool inaccurate = false;
  bool airburst = false;  // the art state's value replaces the first read
  bool floater = false;
  bool subject_to_cliffs = false;
  bool subject_to_elevation = false;
  bool subject_to_walls = false;
  bool very_high = false;
  bool shadow = true;
  bool dropping = false;
  bool level = false;
  bool proximity = false;
  bool ranged = false;
  bool flak_scatter = false;
  bool bouncy = false;
  bool firers_palette = false;
  bool scalable = false;
  bool vertical = false;
  std::int32_t cluster = 1;         // at most 256
  std::int32_t shrapnel_count = 0;  // -256 to 256
  // From the processed projectile.
  std::optional<std::string> shrapnel_weapon;
  std::optional<std::string> airburst_weapon;
  std::int32_t detonation_altitude = 0;
  std::int32_t acceleration = 3;
  std::int32_t course_lock_duration = 0;
  std::int32_t arm = 0;
  util::native_x87::NativeF64Bits elasticity = util::native_x87::NativeF64Bits::from_bits(0x3FE8000000000000ull);
  // Read only the Onyx way; the defaults otherwise.
  onyx_bullet_type::BulletTypeExtRules onyx_ext;

  // Drawing, from the image state and the art state.
  std::optional<std::string> image;
  std::vector<object_image::ObjectImageLoad> shp_loads;
  std::optional<std::string> voxel_load;
  bool theater = false;
  bool new_theater = false;
  bool voxel = false;
  std::int32_t color_scheme_index = 0;
  bool degenerates = false;
  bool inviso = false;
  bool inverse_rotates = true;
  bool flat = false;
  bool anim_palette = false;
  std::int32_t anim_low = 0;
  std::int32_t anim_high = 0;
  std::int32_t anim_rate = 0;
  std::int32_t spawn_delay = 3;
  std::optional<std::string> trailer;
  bool use_line_trail = false;
  std::array<std::uint8_t, 3> line_trail_color{128, 128, 128};
  std::int32_t line_trail_color_decrement = 16;

  friend bool operator==(const ProjectileType&, const ProjectileType&) = default;

  // The projectile's keys in the retail order with the retail defaults, then
  // its drawing settings from the optional art section; nothing fails.
  static ProjectileType from_ini_section(std::string_view name, const ini_parser::IniSection& rules,
                                         const ini_parser::IniSection* art);
  // The projectile of shots whose own is missing: an invisible one that hits
  // ground targets, built once.
  static const ProjectileType& fallback();

  // Whether the projectile bursts in the air.
  bool airburst_arm() const { return airburst; }
  std::int32_t color_scheme() const { return color_scheme_index; }
  // The voxel load name when the image is a voxel.
  std::optional<std::string_view> voxel_image_load() const;
  // Never set: projectiles fall with the global gravity.
  std::optional<util::native_x87::NativeF64Bits> gravity() const { return std::nullopt; }
};

}  // namespace rules::projectile_type
