#include "rules/voxel_frame_catalog.h"

#include "util/ascii.h"

namespace rules::voxel_frame_catalog {

BuildingVoxelNames building_voxel_pair_names(std::string_view turret_name,
                                             const std::optional<std::string>& barrel_name) {
  std::string turret = util::ascii::uppercase(turret_name);
  if (turret.size() >= 4) {
    const std::size_t at = turret.find("TUR", 4);
    if (at != std::string::npos) {
      std::string barrel = turret.substr(0, at) + "BARL";
      return {std::move(turret), std::move(barrel)};
    }
  }
  if (barrel_name) return {std::nullopt, util::ascii::uppercase(*barrel_name)};
  return {std::nullopt, std::move(turret)};
}

}  // namespace rules::voxel_frame_catalog
