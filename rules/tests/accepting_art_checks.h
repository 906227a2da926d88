#pragma once

// Art state checks that accept everything, for tests that do not look at art.

#include <cstddef>
#include <optional>

#include "rules/native_processing/processed_layers.h"

namespace rules_test {

class AcceptingChecks final : public rules::native_processing::processed_layers::ArtStateChecks {
 public:
  bool model_plan_valid(const rules::voxel_model_plan::VoxelModelPlan&) const override { return true; }
  bool model_slots_valid(const rules::voxel_model_plan::VoxelModelPlan&,
                         const rules::object_image::ModelSlots&) const override {
    return true;
  }
  std::optional<rules::RulesError> object_image_error(const rules::object_image::ObjectImageState&) const override {
    return std::nullopt;
  }
  bool tiberium_image_valid(const rules::tiberium_type::TiberiumImageState&, std::size_t) const override {
    return true;
  }
};

}  // namespace rules_test
