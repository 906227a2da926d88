#pragma once

// The plan of voxel model loads of the rules.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "rules/object_image.h"

namespace rules::voxel_model_plan {

// The generic voxel set a type asks for.
struct GenericVoxelRequest {
  std::string name;
  std::int32_t turret_count = 0;
  bool vehicle = false;
  bool apc = false;
  bool turret = false;
  bool gattling = false;
  bool no_spawn_alt = false;
  friend bool operator==(const GenericVoxelRequest&, const GenericVoxelRequest&) = default;
};

// The kind of file a library slot loads.
enum class LibraryKind : std::uint8_t { Vxl, Hva };

// Condition 1 always holds.
inline constexpr std::uint32_t kTrueCondition = 1;

// Model pair slots that optional_pair loads into.
enum class PairSlot : std::uint8_t { Main, Auxiliary, Barrel };

struct VoxelModelPlan {
  static constexpr std::string_view kSavedName = "VoxelModelPlan";
  template <class V>
  void fields(V&) {}
  friend bool operator==(const VoxelModelPlan&, const VoxelModelPlan&) = default;

  // A fresh library slot for the image (upper-cased); gives its reference.
  static std::uint32_t allocate(VoxelModelPlan& plan, LibraryKind kind, std::string_view image);
  // Whatever the reference shows is released under the condition.
  static void retire(VoxelModelPlan& plan, std::uint32_t reference, std::uint32_t condition);

  // The plan is internally consistent.
  static bool validate(const VoxelModelPlan& plan);
  // A type's model slots (at most 18) all refer to valid entries.
  static bool valid_slots(const VoxelModelPlan& plan, const object_image::ModelSlots& slots);
  // Retires the slots' models and loads the generic set of the request.
  static void load_generic(VoxelModelPlan& plan, object_image::ModelSlots& slots, const GenericVoxelRequest& request);
  // Loads one named pair (the name upper-cased) into a slot.
  static void optional_pair(VoxelModelPlan& plan, object_image::ModelSlots& slots, PairSlot slot, std::string_view name,
                            bool first_flag, bool second_flag);
  // Copies every model the walked slots reference into a fresh plan, in walk
  // order, rewrites their references, and replaces the plan.
  static void compact(VoxelModelPlan& plan,
                      const std::function<void(const std::function<void(object_image::ModelSlots&)>&)>& walk);
};

}  // namespace rules::voxel_model_plan
