#include "rules/terrain_object_type.h"

#include "util/panic.h"

namespace rules::terrain_object_type {

std::optional<TerrainObjectType> from_retained(std::string_view, const ini_parser::IniSection&,
                                               const TerrainTypeReadState&, const object_image::ObjectImageState&) {
  util::invariant_failed("TerrainObjectType::from_retained is not built yet");
}

}  // namespace rules::terrain_object_type
