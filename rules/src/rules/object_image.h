#pragma once

// A type's image settings from art: the image name, its flags, the image
// loads recorded for it and its voxel model slots.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rules/error.h"
#include "rules/ini_parser.h"
#include "util/state_hasher.h"

namespace rules::object_image {

// The image theater a theater name stands for.
struct ImageTheater {
  // 0 unknown, 1 Temperate, 2 Snow, 3 Urban, 4 Desert, 5 NewUrban, 6 Lunar.
  std::uint8_t value = 0;
  friend bool operator==(const ImageTheater&, const ImageTheater&) = default;

  static ImageTheater from_name(std::string_view name);
  // The theater a map's [Map] Theater names (TEMPERATE when it names none).
  static ImageTheater from_map(const ini_parser::IniFile& map);
};

// The map's [Map] Theater (at most 127 characters, trimmed), TEMPERATE when
// absent, upper-cased.
std::string read_map_theater(const ini_parser::IniFile& map);

// One SHP load of an object image.
struct ObjectImageLoad {
  std::string image;
  bool theater = false;
  bool new_theater = false;
  bool generic_retry = false;

  // The file names of the load: the plain or theater-letter name, then with
  // a generic retry the generic-letter name.
  std::vector<std::string> shp_names(std::string_view theater_extension, ImageTheater theater) const;

  static constexpr std::string_view kSavedName = "ObjectImageLoad";
  template <class V>
  void fields(V& v) {
    v.field("image", image);
    v.field("theater", theater);
    v.field("new_theater", new_theater);
    v.field("generic_retry", generic_retry);
  }
  friend bool operator==(const ObjectImageLoad&, const ObjectImageLoad&) = default;
};

// A voxel and its motion file, as references into the voxel model plan.
struct ModelPair {
  std::uint32_t vxl = 0;
  std::uint32_t hva = 0;

  static constexpr std::string_view kSavedName = "ModelPair";
  template <class V>
  void fields(V& v) {
    v.field("vxl", vxl);
    v.field("hva", hva);
  }
  friend bool operator==(const ModelPair&, const ModelPair&) = default;
};

// The turret and barrel of one gun slot.
struct ModelGunSlots {
  ModelPair turret;
  ModelPair barrel;

  static constexpr std::string_view kSavedName = "ModelGunSlots";
  template <class V>
  void fields(V& v) {
    v.field("turret", turret);
    v.field("barrel", barrel);
  }
  friend bool operator==(const ModelGunSlots&, const ModelGunSlots&) = default;
};

struct ModelSlots {
  ModelPair main;
  ModelPair auxiliary;
  ModelPair barrel;
  std::vector<ModelGunSlots> indexed;

  static constexpr std::string_view kSavedName = "ModelSlots";
  template <class V>
  void fields(V& v) {
    v.field("main", main);
    v.field("auxiliary", auxiliary);
    v.field("barrel", barrel);
    v.field("indexed", indexed);
  }
  friend bool operator==(const ModelSlots&, const ModelSlots&) = default;
};

struct ObjectImageState {
  std::string image;
  bool alternate_arctic_art = false;
  bool alternate_theater_art = false;
  bool arctic_applied = false;
  bool theater = false;
  bool new_theater = false;
  bool voxel = false;
  std::vector<ObjectImageLoad> shp_loads;
  std::optional<std::vector<ObjectImageLoad>> anim_bounds_loads;
  std::optional<std::vector<ObjectImageLoad>> anim_theater_bounds_loads;
  std::optional<std::string> voxel_load;
  std::optional<std::string> image_swap;
  ModelSlots model_slots;

  // `image_swap` when present, else `image`.
  const std::string& effective_image() const { return image_swap ? *image_swap : image; }

  static constexpr std::string_view kSavedName = "ObjectImageState";
  template <class V>
  void fields(V& v) {
    v.field("image", image);
    v.field("alternate_arctic_art", alternate_arctic_art);
    v.field("alternate_theater_art", alternate_theater_art);
    v.field("arctic_applied", arctic_applied);
    v.field("theater", theater);
    v.field("new_theater", new_theater);
    v.field("voxel", voxel);
    v.field("shp_loads", shp_loads);
    v.field("anim_bounds_loads", anim_bounds_loads);
    v.field("anim_theater_bounds_loads", anim_theater_bounds_loads);
    v.field("voxel_load", voxel_load);
    v.field("image_swap", image_swap);
    v.field("model_slots", model_slots);
  }
  friend bool operator==(const ObjectImageState&, const ObjectImageState&) = default;

  // The loads the retail animation constructor makes for an animation named
  // `name`: one generic-retry load of the name when no SHP load is recorded
  // yet, and exactly that load as the animation bounds loads.
  static void load_du2_anim_constructor(ObjectImageState& state, std::string_view name);

  // Load kinds of load_unowned_shp.
  static constexpr std::uint8_t kPlainObjectLoad = 0;
  static constexpr std::uint8_t kAnimationLoad = 1;
  static constexpr std::uint8_t kTerrainLoad = 2;

  // Reads `Image` and `AlternateArcticArt` from the rules section and
  // `Theater`, `NewTheater` and `Voxel` from the image's art section (unless
  // it is picture-only), then loads the image as the kind asks. Gives the art
  // section it read, or none.
  static const ini_parser::IniSection* read_ini(ObjectImageState& state, const ini_parser::IniSection& section,
                                                const ini_parser::IniFile& art, std::uint8_t load_kind,
                                                ImageTheater theater);
  static void load_unowned_shp(ObjectImageState& state, std::uint8_t load_kind, ImageTheater theater,
                               const ini_parser::IniFile* ini);
  // One plain load of the effective image.
  static void load_plain_shp(ObjectImageState& state);
  static void load_saved_anim_theater_shp(ObjectImageState& state, std::string_view name);
  static void load_anim_shp(ObjectImageState& state, std::string_view name, ImageTheater theater, bool theater_art);
  static void init_anim_theater(ObjectImageState& state, std::string_view name, ImageTheater theater);
  static void append_saved_overlay_shp(ObjectImageState& state);
  static void init_overlay_theater(ObjectImageState& state);
  // The fold of the rules configuration hash: the image, the six flags,
  // the loads, the two bounds lists, the voxel load, the swap and the model
  // slots.
  void hash(util::state_hasher::StateHasher& hasher) const;

  // When the image's own art section gives an `Image`, its first 24
  // characters replace the image for loading.
  static void apply_helios_art_image_swap(ObjectImageState& state, const ini_parser::IniFile& art);
  // Nothing, or "invalid retained ObjectType image name": an image name past
  // 24 characters or holding a NUL, or a load list past two loads.
  static std::optional<RulesError> validate_saved_state(const ObjectImageState& state);
};

// A building's voxel turret and barrel names ("TurretAnimIsVoxel",
// "BarrelAnimIsVoxel", "TurretAnim", "VoxelBarrelFile"): absent unless one of
// the two flags is set.
std::optional<std::pair<std::optional<std::string>, std::string>> building_voxel_read_names(
    const ini_parser::IniSection& section);

}  // namespace rules::object_image
