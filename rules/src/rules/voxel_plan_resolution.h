#pragma once

// The voxel model plan resolved against the art files that were looked up,
// and the files that a set of slots may need.

#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <vector>

#include "rules/object_image.h"
#include "rules/voxel_model_plan.h"

namespace rules::voxel_plan_resolution {

// What the lookup of one requested file found.
struct FileFacts {
  bool found = false;
  bool parsed = false;  // parsed as its kind
  friend bool operator==(const FileFacts&, const FileFacts&) = default;
};

using FileLookup = std::map<voxel_model_plan::LibraryRequest, FileFacts>;

// One truth value per condition of a plan, which it refers to and must
// outlive the result.
class ResolvedPlan {
 public:
  // One pass over the conditions in index order; a request missing from the
  // lookup counts as neither found nor parsed. An operand index that is not
  // below its condition's own is a broken invariant.
  static ResolvedPlan resolve(const voxel_model_plan::VoxelModelPlan& plan, const FileLookup& lookup);

  // The allocation a slot reference shows: Select branches followed by their
  // condition's value; none for Null and for a released slot. An index
  // outside the plan is a broken invariant.
  const voxel_model_plan::Allocation* library(std::uint32_t reference) const;

  const std::vector<bool>& values() const { return values_; }
  const voxel_model_plan::VoxelModelPlan& plan() const { return *plan_; }

 private:
  ResolvedPlan(const voxel_model_plan::VoxelModelPlan& plan, std::vector<bool> values)
      : plan_(&plan), values_(std::move(values)) {}
  const voxel_model_plan::VoxelModelPlan* plan_;
  std::vector<bool> values_;
};

inline ResolvedPlan resolve(const voxel_model_plan::VoxelModelPlan& plan, const FileLookup& lookup) {
  return ResolvedPlan::resolve(plan, lookup);
}

// Appends the references of the slots in slot order: main, auxiliary,
// barrel, then each indexed turret and barrel, VXL before HVA.
void gather_references(const object_image::ModelSlots& slots, std::vector<std::uint32_t>& references);
void gather_references(const object_image::ModelPair& pair, std::vector<std::uint32_t>& references);

// Every request reachable from the references: their allocations and the
// files their conditions (Select tests and released-slot conditions) test.
// Indices outside the plan are skipped; each entry is visited once.
std::set<voxel_model_plan::LibraryRequest> slot_requests(const voxel_model_plan::VoxelModelPlan& plan,
                                                         std::span<const std::uint32_t> references);

}  // namespace rules::voxel_plan_resolution
