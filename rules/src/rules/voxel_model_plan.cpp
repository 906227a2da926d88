#include "rules/voxel_model_plan.h"

#include "util/panic.h"

namespace rules::voxel_model_plan {

std::uint32_t VoxelModelPlan::allocate(VoxelModelPlan&, LibraryKind, std::string_view) {
  util::invariant_failed("VoxelModelPlan::allocate is not built yet");
}

void VoxelModelPlan::retire(VoxelModelPlan&, std::uint32_t, std::uint32_t) {
  util::invariant_failed("VoxelModelPlan::retire is not built yet");
}

bool VoxelModelPlan::validate(const VoxelModelPlan&) {
  util::invariant_failed("VoxelModelPlan::validate is not built yet");
}

bool VoxelModelPlan::valid_slots(const VoxelModelPlan&, const object_image::ModelSlots&) {
  util::invariant_failed("VoxelModelPlan::valid_slots is not built yet");
}

void VoxelModelPlan::load_generic(VoxelModelPlan&, object_image::ModelSlots&, const GenericVoxelRequest&) {
  util::invariant_failed("VoxelModelPlan::load_generic is not built yet");
}

void VoxelModelPlan::optional_pair(VoxelModelPlan&, object_image::ModelSlots&, PairSlot, std::string_view, bool, bool) {
  util::invariant_failed("VoxelModelPlan::optional_pair is not built yet");
}

void VoxelModelPlan::compact(VoxelModelPlan&,
                             const std::function<void(const std::function<void(object_image::ModelSlots&)>&)>&) {
  util::invariant_failed("VoxelModelPlan::compact is not built yet");
}

}  // namespace rules::voxel_model_plan
