#pragma once

// The art registry: the art INI read into one entry per section, the
// case-insensitive name tables, the per-name side tables and the animation
// runtime configurations, with the lookups, object art and cameo rules and
// picture resolution that every consumer reads it through. Also the native
// checksum of the art INI, which leaves out the system's own picture and
// model keys so that adding art does not change it.

#include <array>
#include <atomic>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/picture_file.h"
#include "rules/art_data/anim_type_runtime_config.h"
#include "rules/art_data/building_anim.h"
#include "rules/ini_parser.h"
#include "rules/object_image.h"
#include "rules/object_type/hidden_occupancy.h"
#include "util/error.h"
#include "util/lookup_hasher.h"

namespace assets::asset_manager {
class AssetStore;
}

namespace rules::art_data {

// The keys the checksum leaves out.
inline constexpr std::array<std::string_view, 7> kArtCrcSkippedKeys = {
    "Picture", "PictureSize", "CameoPicture", "AltCameoPicture", "Model", "ModelSize", "ModelVoxels"};

// crc_engine over the SHA-1 of the canonical text without those keys.
std::int32_t art_native_crc(const ini_parser::IniFile& art);

// A section of at least one entry whose every written line has one of those
// keys (exact case): the system's own pictures, never read for play.
bool tilm_only_section(const ini_parser::IniSection& section);
// The art INI's section of that name unless it is missing or picture-only.
const ini_parser::IniSection* sim_art_section(const ini_parser::IniFile& art, std::string_view name);

// The log target of the art registry.
inline constexpr std::string_view kLogTarget = "tilmark_rules::rules::art_data";

inline constexpr std::int32_t kMaxPictureSize = 4096;
inline constexpr std::int32_t kMaxModelSize = 1536;
inline constexpr std::uint32_t kMaxPictureFrames = 32767;

using Size2 = std::array<std::int32_t, 2>;
using Coord3 = std::array<std::int32_t, 3>;
using object_type::OccupyOffset;

struct PictureDecl {
  std::string file;
  std::optional<Size2> size;
  friend bool operator==(const PictureDecl&, const PictureDecl&) = default;
};

struct ModelDecl {
  std::string file;
  std::int32_t size = 0;  // leptons, 1 to 1536
  std::optional<std::array<std::uint8_t, 2>> voxels;
  friend bool operator==(const ModelDecl&, const ModelDecl&) = default;
};

struct DamageFireOffset {
  Size2 pixels{};
  Size2 leptons{};
  friend bool operator==(const DamageFireOffset&, const DamageFireOffset&) = default;
};

// DeployingAnim, RoofDeployingAnim, UnderDoorAnim, UnderRoofDoorAnim.
struct FactoryDoorArt {
  std::array<std::optional<std::string>, 4> anims;
  // The present names in that order.
  std::vector<std::string_view> names() const;
  friend bool operator==(const FactoryDoorArt&, const FactoryDoorArt&) = default;
};

struct ArtEntry {
  std::optional<std::string> image;
  std::optional<PictureDecl> picture;
  std::optional<Size2> picture_size;
  std::optional<ModelDecl> model;
  std::optional<std::string> cameo;
  std::optional<std::string> alt_cameo;
  std::optional<std::string> cameo_pcx;
  std::optional<std::string> alt_cameo_pcx;
  std::optional<std::string> cameo_picture;
  std::optional<std::string> alt_cameo_picture;
  std::optional<std::string> cameo_palette;
  bool new_theater = false;
  bool theater = false;
  bool scorch = false;
  bool crater = false;
  bool force_big_craters = false;
  bool voxel = false;
  Coord3 turret_offset{};
  std::int32_t y_draw_offset = 0;
  std::int32_t x_draw_offset = 0;
  std::vector<BuildingAnimConfig> building_anims;
  std::optional<std::uint8_t> foundation;
  std::optional<std::string> bib_shape;
  std::optional<std::string> palette;
  std::optional<std::string> sequence;
  std::optional<std::uint16_t> deploy_frames;
  std::optional<std::uint16_t> undeploy_frames;
  std::optional<std::uint16_t> deployed_fire_frames;
  Coord3 second_spawn_offset{};
  std::optional<Size2> primary_fire_pixel_offset;
  std::optional<Size2> secondary_fire_pixel_offset;
  bool primary_fire_dual_offset = false;
  bool is_anim_delayed_fire = false;
  std::int32_t delayed_fire_delay = 0;
  std::optional<std::uint16_t> walk_frames;
  std::optional<std::uint16_t> firing_frames;
  std::optional<std::uint16_t> standing_frames;
  std::uint8_t facings = 8;
  std::int32_t extra_light = 0;
  Size2 queueing_cell{};
  std::vector<Coord3> docking_offsets;
  std::vector<DamageFireOffset> damage_fire_offsets;
  std::int32_t height = 2;
  std::array<Size2, 10> muzzle_flash{};
  std::array<std::optional<OccupyOffset>, 8> add_occupy{};
  std::array<std::optional<OccupyOffset>, 8> remove_occupy{};
  Size2 z_shape_point_move{};
  std::int32_t normal_z_adjust = 0;
  BuildingAnimPowerTable power_flags{};
  std::int32_t gate_stages = 9;
  std::array<Coord3, 4> anim_frame_ranges{};
  std::optional<std::string> buildup;
  FactoryDoorArt factory_door;
  bool silo_damage = false;
  bool terrain_palette = false;
  bool use_buffer = false;
  bool disable_voxel_cache = false;
  bool disable_shadow_cache = false;
  bool can_be_hidden = true;
  bool double_thick = false;
  std::array<std::uint16_t, 2> frame_dims = {30, 30};

  // The whole offset under the extended switch; else its first component.
  Coord3 effective_turret_offset(bool extended) const;
  bool declares_picture() const { return picture.has_value(); }
  friend bool operator==(const ArtEntry&, const ArtEntry&) = default;
};

using AnimConfigHandle = std::uint32_t;

// A fresh value of the process-wide serial counter (the first is 1).
std::uint64_t next_anim_configs_serial();

// The animation configurations in insertion order, with a handle per name.
class AnimConfigs {
 public:
  AnimConfigs() : serial_(next_anim_configs_serial()) {}

  // Adds the configuration under a new handle and takes a new serial; fails
  // when every 32-bit handle is taken.
  std::expected<AnimConfigHandle, util::Error> add(std::string name, AnimTypeRuntimeConfig config);
  // Replaces the configuration of a known name in place, else adds it.
  std::expected<AnimConfigHandle, util::Error> insert(std::string name, AnimTypeRuntimeConfig config);
  const AnimTypeRuntimeConfig* get(std::string_view name) const;
  AnimTypeRuntimeConfig* get_mut(std::string_view name);
  std::optional<AnimConfigHandle> handle(std::string_view name) const;
  // A handle past the end is a broken invariant.
  const AnimTypeRuntimeConfig& by_handle(AnimConfigHandle handle) const;

  std::size_t size() const { return configs_.size(); }
  std::uint64_t serial() const { return serial_; }
  // Every name with its configuration, in no particular order.
  template <class Visit>
  void for_each(Visit&& visit) const {
    for (const auto& [name, handle] : handles_) visit(std::string_view(name), configs_[handle]);
  }

 private:
  std::vector<AnimTypeRuntimeConfig> configs_;
  util::lookup_hasher::LookupMap<std::string, AnimConfigHandle, std::equal_to<>> handles_;
  std::uint64_t serial_;
};

// The art one type shows: its image section's upper-cased name, the image
// that section redirects to, and the entry that describes it.
struct ResolvedObjectArt {
  std::string image_id;
  std::string art_id;
  const ArtEntry* entry = nullptr;
};

struct PictureHeaderInfo {
  std::string name;  // the candidate (or its WebP twin) that was found
  std::array<std::uint32_t, 2> size{};
  std::uint32_t frames = 0;
};

// The game-folder files that decided an animation's measured frame count
// or extent, and its measured frame height, where they differ from the
// retail copies.
struct AnimFolderFiles {
  std::set<std::string, std::less<>> frame_count_files;
  std::set<std::string, std::less<>> frame_height_files;
  friend bool operator==(const AnimFolderFiles&, const AnimFolderFiles&) = default;
};

struct ArtRegistry {
  template <class V>
  using NameMap = util::lookup_hasher::LookupMap<std::string, V, std::equal_to<>>;

  AnimConfigs anim_configs;
  NameMap<ArtEntry> entries;
  NameMap<std::string> folded_names;
  NameMap<ArtEntry> secondary_entries;
  NameMap<std::string> secondary_folded_names;
  NameMap<bool> hide_flags;
  NameMap<std::int32_t> occupy_heights;
  NameMap<object_image::ObjectImageState> anim_image_loads;
  NameMap<std::pair<bool, bool>> theater_flags;  // (Theater, NewTheater)
  util::lookup_hasher::LookupSet<std::string, std::equal_to<>> anim_types_affecting_play;
  std::set<std::string, std::less<>> scheduler_anim_types;
  std::set<std::string, std::less<>> anim_frame_dims;
  std::map<std::string, AnimFolderFiles, std::less<>> anim_folder_files;

  // Every table empty, a fresh configuration serial.
  static ArtRegistry empty() { return ArtRegistry(); }
  // Reads every section of the art INI. Malformed values are logged and
  // reported as art problems; the only failure is a configuration table
  // that runs out of handles.
  static std::expected<ArtRegistry, util::Error> from_ini(const ini_parser::IniFile& art);

  // --- Lookups ----------------------------------------------------------------

  // Folded: the upper-cased name through `folded_names`.
  const ArtEntry* get(std::string_view name) const;
  const ArtEntry* exact_entry(std::string_view name) const;
  // Folded in the main tables, then in the secondary ones.
  std::optional<std::pair<std::string_view, const ArtEntry*>> declared_entry(std::string_view name) const;
  // Every main entry, in the order of `folded_names`.
  std::vector<std::pair<std::string_view, const ArtEntry*>> iter_entries() const;
  bool use_buffer(std::string_view name) const;
  bool can_be_hidden(std::string_view name) const;
  Size2 draw_offsets(std::string_view name) const;
  std::optional<Size2> picture_size(std::string_view name) const;
  bool declares_picture(std::string_view name) const;
  bool declares_any_picture() const;
  bool can_hide_things(std::string_view name) const;
  std::int32_t occupy_height(std::string_view name) const;
  std::optional<AnimConfigHandle> anim_config_handle(std::string_view name) const;
  const AnimTypeRuntimeConfig* anim_runtime_config(std::string_view name) const;
  std::uint64_t anim_configs_serial() const { return anim_configs.serial(); }
  // The SHP loads stored for the animation (ASCII upper-cased name).
  const std::vector<object_image::ObjectImageLoad>* anim_image_loads_of(std::string_view name) const;

  // --- Object art and cameos ---------------------------------------------------

  ResolvedObjectArt resolve_object_art(std::string_view type_name, std::string_view image_name) const;
  const ArtEntry* resolve_metadata_entry(std::string_view type_name, std::string_view image_name) const;
  std::string resolve_effective_image_id(std::string_view type_name, std::string_view image_name) const;
  std::optional<std::pair<std::string_view, const PictureDecl*>> resolve_declared_picture(
      std::string_view type_name, std::string_view image_name) const;
  std::optional<std::string> resolve_declared_cameo_id(std::string_view type_name, std::string_view image_name) const;
  std::optional<std::string> resolve_declared_alt_cameo_id(std::string_view type_name,
                                                           std::string_view image_name) const;
  std::pair<std::optional<std::string>, std::optional<std::string>> resolve_declared_pcx_cameos(
      std::string_view type_name, std::string_view image_name) const;
  std::pair<std::optional<std::string>, std::optional<std::string>> resolve_declared_cameo_pictures(
      std::string_view type_name, std::string_view image_name) const;
  std::optional<std::string> resolve_declared_cameo_palette(std::string_view type_name,
                                                            std::string_view image_name) const;

  // --- Pictures ---------------------------------------------------------------

  // The names the picture `file` of section `name` is looked for under.
  std::vector<std::string> picture_candidates(std::string_view name, std::string_view file,
                                              object_image::ImageTheater theater) const;
  // The first candidate (or its WebP twin) the lookup finds, with its value.
  template <class Lookup>
  auto find_picture(std::string_view name, std::string_view file, object_image::ImageTheater theater,
                    Lookup&& lookup) const
      -> std::optional<std::pair<std::string, typename std::invoke_result_t<Lookup&, std::string_view>::value_type>>;
  // The declared picture's header from the store; none (with a warning and
  // an art problem) when it is missing or unreadable.
  std::optional<PictureHeaderInfo> picture_header(std::string_view name, const PictureDecl& decl,
                                                  const assets::asset_manager::AssetStore& store,
                                                  object_image::ImageTheater theater) const;
  // The SHP names an object image load of the entry would try.
  std::vector<std::string> shp_load_names(std::string_view name, const ArtEntry& entry,
                                          std::string_view theater_extension, object_image::ImageTheater theater) const;

  // --- Buildings --------------------------------------------------------------

  object_type::BuildingHiddenOccupancyProfile building_hidden_occupancy_profile(std::string_view type_name,
                                                                                std::string_view image_name) const;
  BuildingAnimConfig building_power_up_config(std::uint8_t slot,
                                              const building_upgrade::BuildingPowerUpArt& power_up) const;

  // --- Adoption ---------------------------------------------------------------

  // Takes over the picture declarations of the game folder's loose art INI
  // for sections without SHP art of their own; gives the adopted names in
  // byte order.
  std::expected<std::vector<std::string>, util::Error> adopt_game_folder_pictures(
      const ini_parser::IniFile& folder_art, std::string_view theater_extension, object_image::ImageTheater theater,
      const assets::asset_manager::AssetStore& store);
};

// The stored section name of a folded-names table for the upper-cased name.
std::optional<std::string_view> folded_entry_name(const ArtRegistry::NameMap<std::string>& folded,
                                                  std::string_view name);

}  // namespace rules::art_data

template <class Lookup>
auto rules::art_data::ArtRegistry::find_picture(std::string_view name, std::string_view file,
                                                object_image::ImageTheater theater, Lookup&& lookup) const
    -> std::optional<std::pair<std::string, typename std::invoke_result_t<Lookup&, std::string_view>::value_type>> {
  for (const std::string& candidate : picture_candidates(name, file, theater)) {
    if (auto found = assets::picture_file::find_picture(candidate, lookup)) {
      return std::pair{std::string(found->name.view()), std::move(found->value)};
    }
  }
  return std::nullopt;
}
