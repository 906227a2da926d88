#pragma once

// The overlay types of a rule set indexed by their one-byte overlay id: the
// names, flag records, alpha images and image states, and what an overlay
// imposes on its cell.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rules/art_data.h"
#include "rules/ini_parser.h"
#include "rules/ini_value.h"
#include "rules/native_processing/processed_layers.h"
#include "rules/object_image.h"
#include "rules/terrain_rules.h"
#include "rules/tiberium_type.h"
#include "util/native_x87.h"
#include "util/state_hasher.h"

namespace rules::overlay_types {

using terrain_rules::LandType;

struct OverlayTypeFlags {
  std::optional<std::string> crush_sound;
  std::optional<std::string> cell_anim;  // upper case
  std::optional<terrain_rules::SpeedCostProfile> land_speed_costs;
  std::optional<ini_value::Rgb> radar_color;
  std::int32_t strength = 1;
  std::int32_t damage_levels = 1;
  bool tiberium = false;
  bool chain_reaction = false;
  bool explodes = false;
  bool wall = false;
  bool draw_flat = true;
  bool wood_armor = false;
  bool legal_target = true;
  bool is_veins = false;
  bool is_veinhole_monster = false;
  bool gate = false;
  bool crushable = false;
  bool crate = false;
  bool crate_trigger = false;
  bool overrides = false;
  bool is_rubble = false;
  bool is_a_rock = false;
  bool wheel_blocked = false;
  bool bridge_index = false;
  bool no_use_tile_land_type = true;
  bool ground_blocked = false;
  LandType land = LandType::Clear;

  // -12 for tiberium, walls and crates, else 0; one further down on a
  // railroad.
  util::native_x87::NativeF32Bits y_draw_offset() const;

  friend bool operator==(const OverlayTypeFlags&, const OverlayTypeFlags&) = default;
};

// 24, 25, 237 and 238.
bool is_high_bridge_index(std::uint8_t id);
// The high bridge indices, 74 to 101, 122 to 125 and 205 to 236.
bool is_bridge_overlay_index(std::uint8_t id);
// The land the overlay leaves on a cell of the given ramp type (0 flat).
std::optional<LandType> retained_overlay_land(const OverlayTypeFlags& flags, std::uint8_t slope);
bool clears_tiberium_on_slope(const OverlayTypeFlags& flags, std::uint8_t slope);
// Walls, railroads and overlays that keep their own land.
bool uses_early_recalc_land_branch(const OverlayTypeFlags& flags);
// -1 for a crate, 1 for tiberium land, else 0.
std::int32_t native_mark_overlay_data(const OverlayTypeFlags& flags);
// For ids 127 to 138 and 147 to 158 the second and third colour bytes swap;
// the top byte is always cleared.
std::uint32_t overlay_radar_channel_order(std::uint8_t id, std::uint32_t color);

// A tiberium type as the tiberium lookups see it: its id, its image (no
// base overlay: no image) and whether its image may be used at all.
struct TiberiumTypeImage {
  tiberium_type::TiberiumTypeId id;
  tiberium_type::TiberiumImageState image;
  bool usable = true;
};

template <class T>
using TiberiumResult = std::expected<T, tiberium_type::TiberiumImageError>;

class OverlayTypeRegistry {
 public:
  static OverlayTypeRegistry empty() { return OverlayTypeRegistry(); }
  // From the processed Overlay family, in allocation order, with the
  // processed rules INI and its terrain rules.
  static OverlayTypeRegistry from_processed_rules(
      const native_processing::processed_layers::ProcessedRulesLayers& layers,
      const terrain_rules::TerrainRules& terrain);
  // Runs a processing of its own over a copy of the rules as the only layer,
  // with the given art (null: an empty art INI), then from_processed_rules.
  // Rules that do not process are logged and read as an empty INI: never
  // fails.
  static OverlayTypeRegistry from_ini(const ini_parser::IniFile& rules, const ini_parser::IniFile* art);
  // The same from the processed types' values directly.
  static OverlayTypeRegistry from_states(std::span<const native_processing::processed_layers::OverlayTypeState> states,
                                         const ini_parser::IniFile& rules, const terrain_rules::TerrainRules& terrain);

  std::size_t len() const { return names_.size(); }
  // None out of range or for an empty name.
  std::optional<std::string_view> name(std::uint8_t id) const;
  const OverlayTypeFlags* flags(std::uint8_t id) const { return id < flags_.size() ? &flags_[id] : nullptr; }
  const std::vector<std::string>& alpha_images() const { return alpha_images_; }
  const std::vector<object_image::ObjectImageState>& images() const { return images_; }
  // The first type of that name, ASCII case ignored; none past id 255.
  std::optional<std::uint8_t> id_for_name(std::string_view name) const;
  // The first type of exactly that name.
  const OverlayTypeFlags* flags_by_name(std::string_view name) const;
  // The SHP names of each of the type's image loads, in order.
  std::vector<std::string> shp_candidates(std::string_view name, std::string_view theater_extension,
                                          object_image::ImageTheater theater) const;
  // The art entry's name and its picture declaration, if it declares one.
  std::optional<std::pair<std::string_view, const art_data::PictureDecl*>> declared_picture(
      std::string_view name, const art_data::ArtRegistry& art) const;
  const std::optional<terrain_rules::LandTypeSemantics>& cliff_back_rock() const { return cliff_back_rock_; }
  std::uint8_t cliff_back_impassability() const { return cliff_back_impassability_; }

  void hash_configuration(util::state_hasher::StateHasher& hasher) const;

  friend bool operator==(const OverlayTypeRegistry&, const OverlayTypeRegistry&) = default;

  // The tiberium type whose image holds an ore overlay; type 0 when none
  // does; none for an overlay that is no tiberium.
  TiberiumResult<std::optional<tiberium_type::TiberiumTypeId>> tiberium_type_for_overlay(
      std::span<const TiberiumTypeImage> types, std::uint8_t id) const;
  // The overlay that draws an ore cell, by the cell's coordinates and ramp.
  TiberiumResult<std::optional<std::uint8_t>> tiberium_display_overlay_id(std::span<const TiberiumTypeImage> types,
                                                                          std::uint8_t id, std::int32_t x,
                                                                          std::int32_t y, std::uint8_t slope) const;
  // The overlay ids of a type's image, clamped to the overlay list.
  std::pair<std::uint32_t, std::uint32_t> tiberium_display_variant_ids(const TiberiumTypeImage& type) const;
  TiberiumResult<std::uint8_t> tiberium_placement_overlay_id(const TiberiumTypeImage& type,
                                                             std::uint32_t variant) const;

 private:
  std::optional<std::size_t> index_ignoring_case(std::string_view name) const;
  // An overlay id that names a listed, named overlay.
  bool drawable(std::int64_t id) const;

  std::vector<std::string> names_;
  std::vector<OverlayTypeFlags> flags_;
  std::vector<std::string> alpha_images_;
  std::vector<object_image::ObjectImageState> images_;
  std::optional<terrain_rules::LandTypeSemantics> cliff_back_rock_;
  std::uint8_t cliff_back_impassability_ = 0;
};

}  // namespace rules::overlay_types
