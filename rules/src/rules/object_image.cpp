#include "rules/object_image.h"

#include "util/panic.h"

namespace rules::object_image {

ImageTheater ImageTheater::from_name(std::string_view) {
  util::invariant_failed("ImageTheater::from_name is not built yet");
}

ImageTheater ImageTheater::from_map(const ini_parser::IniFile&) {
  util::invariant_failed("ImageTheater::from_map is not built yet");
}

void ObjectImageState::load_du2_anim_constructor(ObjectImageState& state, std::string_view name) {
  const ObjectImageLoad load{std::string(name), false, false, true};
  if (state.shp_loads.empty()) state.shp_loads.push_back(load);
  state.anim_bounds_loads = std::vector<ObjectImageLoad>{load};
}

void ObjectImageState::load_unowned_shp(ObjectImageState&, std::uint8_t, ImageTheater, const ini_parser::IniFile*) {
  util::invariant_failed("ObjectImageState::load_unowned_shp is not built yet");
}

void ObjectImageState::load_saved_anim_theater_shp(ObjectImageState&, std::string_view) {
  util::invariant_failed("ObjectImageState::load_saved_anim_theater_shp is not built yet");
}

void ObjectImageState::load_anim_shp(ObjectImageState&, std::string_view, ImageTheater, bool) {
  util::invariant_failed("ObjectImageState::load_anim_shp is not built yet");
}

void ObjectImageState::init_anim_theater(ObjectImageState&, std::string_view, ImageTheater) {
  util::invariant_failed("ObjectImageState::init_anim_theater is not built yet");
}

void ObjectImageState::append_saved_overlay_shp(ObjectImageState&) {
  util::invariant_failed("ObjectImageState::append_saved_overlay_shp is not built yet");
}

void ObjectImageState::init_overlay_theater(ObjectImageState&) {
  util::invariant_failed("ObjectImageState::init_overlay_theater is not built yet");
}

std::optional<RulesError> ObjectImageState::validate_saved_state(const ObjectImageState&) {
  util::invariant_failed("ObjectImageState::validate_saved_state is not built yet");
}

std::optional<std::pair<std::optional<std::string>, std::string>> building_voxel_read_names(
    const ini_parser::IniSection&) {
  util::invariant_failed("building_voxel_read_names is not built yet");
}

}  // namespace rules::object_image
