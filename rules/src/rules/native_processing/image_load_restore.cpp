// The restore of the image and voxel loads of saved processed rules: the
// loads are rebuilt in a fixed order (families by ascending number, types in
// list order) so that the compacted voxel model plan numbers alike on every
// load.

#include "rules/native_processing/processed_layers.h"
#include "rules/onyx_switch.h"
#include "util/du2_launch.h"

namespace rules::native_processing::processed_layers {

namespace {

// Each family that loads_generic_voxel accepts must also be accepted here, or its voxel request is
// never made.
bool restores_images(RulesTypeFamily family) {
  switch (family) {
    case RulesTypeFamily::Overlay:
    case RulesTypeFamily::Terrain:
    case RulesTypeFamily::Building:
    case RulesTypeFamily::Vehicle:
    case RulesTypeFamily::Aircraft:
    case RulesTypeFamily::Infantry:
    case RulesTypeFamily::Animation:
    case RulesTypeFamily::VoxelAnimation:
    case RulesTypeFamily::Projectile:
      return true;
    default:
      return false;
  }
}

bool loads_generic_voxel(RulesTypeFamily family) {
  return family == RulesTypeFamily::Vehicle || family == RulesTypeFamily::Aircraft ||
         family == RulesTypeFamily::Infantry || family == RulesTypeFamily::VoxelAnimation;
}

// The plain kind is the fallback for the other restored families, buildings and overlays among
// them; voxel animations never get this far.
std::uint8_t unowned_load_kind(RulesTypeFamily family) {
  if (family == RulesTypeFamily::Terrain) return object_image::ObjectImageState::kTerrainLoad;
  if (family == RulesTypeFamily::Animation) return object_image::ObjectImageState::kAnimationLoad;
  return object_image::ObjectImageState::kPlainObjectLoad;
}

void restore_type(RulesTypeFamily family, ProcessedType& type, voxel_model_plan::VoxelModelPlan& plan,
                  object_image::ImageTheater theater, ImageLoadHost& loads) {
  object_image::ObjectImageState& image = type.object_image;
  // Set for each type that carries the read state, whatever the save held.
  if (type.terrain_type_read_state) type.terrain_type_read_state->occupy_list_bound = true;
  // The saved slots belong to the numbering of the plan that was replaced, so slots and SHP loads
  // start empty and are filled again below.
  image.model_slots = object_image::ModelSlots{};
  image.shp_loads.clear();
  // The swap image wins over the plain one. A building skips this and keeps the voxel load it was
  // saved with.
  if (family != RulesTypeFamily::Building) image.voxel_load = image.image_swap ? *image.image_swap : image.image;
  if (loads_generic_voxel(family)) {
    voxel_model_plan::GenericVoxelRequest request;
    // A type without a voxel load still makes its request, with an empty name.
    request.name = image.voxel_load.value_or(std::string());
    request.turret_count = type.weapon_slots.turret_count;
    request.vehicle = family == RulesTypeFamily::Vehicle;
    // Compared with the type's stored id, not its image, so another type that borrows the APC
    // image does not match.
    request.apc = type.native_stored_id == "APC";
    request.turret = type.body.read_bool("Turret", false);
    request.gattling = type.is_gattling;
    request.no_spawn_alt = type.body.read_bool("NoSpawnAlt", false);
    loads.load_generic(plan, image.model_slots, request);
  }
  if (family == RulesTypeFamily::VoxelAnimation) return;
  loads.load_unowned_shp(image, unowned_load_kind(family), theater);
  if (family == RulesTypeFamily::Building) {
    // No names means no request at all. With names, the auxiliary one may be missing, while the
    // barrel is requested each time.
    if (auto names = loads.building_voxel_read_names(type.body)) {
      if (names->first)
        loads.optional_pair(plan, image.model_slots, voxel_model_plan::PairSlot::Auxiliary, *names->first);
      loads.optional_pair(plan, image.model_slots, voxel_model_plan::PairSlot::Barrel, names->second);
    }
  }
  if (family == RulesTypeFamily::Animation) {
    // The theater flag is tested first and so wins when both are set; with neither set both loads
    // are skipped, but init_anim_theater still runs.
    if (image.theater) {
      loads.load_saved_anim_theater_shp(image, type.native_stored_id);
    } else if (image.new_theater) {
      loads.load_anim_shp(image, type.native_stored_id, theater);
    }
    loads.init_anim_theater(image, type.native_stored_id, theater);
    if (!image.anim_bounds_loads && util::du2_launch::enabled()) {
      object_image::ObjectImageState::load_du2_anim_constructor(image, type.native_stored_id);
    }
  }
  if (family == RulesTypeFamily::Overlay) {
    loads.append_saved_overlay_shp(image);
    loads.init_overlay_theater(image);
  }
}

}  // namespace

std::expected<void, RulesError> ProcessedRulesLayers::restore_object_image_loads(std::string_view theater_name) {
  return restore_object_image_loads(theater_name, owned_art_state_checks(), owned_image_loads());
}

std::expected<void, RulesError> ProcessedRulesLayers::restore_object_image_loads(std::string_view theater_name,
                                                                                 const ArtStateChecks& checks,
                                                                                 ImageLoadHost& loads) {
  // Checked before anything is changed here, so a rejected state goes back with its error and its
  // loads as they were.
  if (auto valid = validate_saved_state(checks); !valid) return valid;
  NativeRulesRegistryState& r = registry();
  // Held until the return, so that the loads below run under the way the registry was read in.
  const onyx_switch::OnyxWay way(onyx_switch::OnyxWay::mode_of(r.reads_onyx_way));
  const object_image::ImageTheater theater = loads.image_theater(theater_name);
  // One plan is shared by all the types, so it is emptied once, before the first of them.
  r.model_plan = voxel_model_plan::VoxelModelPlan{};
  // The families table is ordered by family number.
  for (auto& [family, list] : r.families) {
    if (!restores_images(family)) continue;
    for (ProcessedType& type : list) restore_type(family, type, r.model_plan, theater, loads);
  }
  // Compacting renumbers the plan, so it must come after the last type and reach each slot that
  // points into it. The visit takes in every family, also those the loop above skipped.
  loads.compact(r.model_plan, [&r](const std::function<void(object_image::ModelSlots&)>& visit) {
    for (auto& [family, list] : r.families) {
      for (ProcessedType& type : list) visit(type.object_image.model_slots);
    }
  });
  return {};
}

}  // namespace rules::native_processing::processed_layers
