#pragma once

// The plan of voxel model loads of the rules.

#include <array>
#include <compare>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "rules/object_image.h"
#include "util/save_codec/forms.h"
#include "util/state_hasher.h"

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

// One file the voxel library is asked to load: ordered by kind, then by the
// image's bytes.
struct LibraryRequest {
  LibraryKind kind = LibraryKind::Vxl;
  std::string image;  // ASCII upper-cased, without extension

  static constexpr std::string_view kSavedName = "LibraryRequest";
  template <class V>
  void fields(V& v) {
    v.field("kind", kind);
    v.field("image", image);
  }
  friend bool operator==(const LibraryRequest&, const LibraryRequest&) = default;
  friend auto operator<=>(const LibraryRequest&, const LibraryRequest&) = default;
};

struct NoPayload {
  friend bool operator==(NoPayload, NoPayload) = default;
  friend auto operator<=>(NoPayload, NoPayload) = default;
};

// A formula over facts about art files, by variant index: 0 False, 1 True,
// 2 Present(request), 3 Valid(request), 4 Not(operand), 5 And(left, right),
// 6 Or(left, right). Operands are condition indices.
using Condition = std::variant<NoPayload, NoPayload, LibraryRequest, LibraryRequest, std::uint32_t,
                               std::pair<std::uint32_t, std::uint32_t>, std::pair<std::uint32_t, std::uint32_t>>;
enum ConditionKind : std::size_t { kFalse, kTrue, kPresent, kValid, kNot, kAnd, kOr };

// A decision tree over conditions, by variant index: 0 Null, 1
// Allocation(index), 2 Select(condition, then, else).
using Reference = std::variant<NoPayload, std::uint32_t, std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>>;
enum ReferenceKind : std::size_t { kNull, kAllocation, kSelect };

// One library slot and the condition under which it was released again.
struct Allocation {
  LibraryRequest request;
  std::uint32_t retired = 0;

  static constexpr std::string_view kSavedName = "Allocation";
  template <class V>
  void fields(V& v) {
    v.field("request", request);
    v.field("retired", retired);
  }
  friend bool operator==(const Allocation&, const Allocation&) = default;
};

inline constexpr std::uint32_t kFalseCondition = 0;
inline constexpr std::uint32_t kTrueCondition = 1;
inline constexpr std::uint32_t kNullReference = 0;

// Source index to target index, per list, of one copy between plans.
struct PlanCopies {
  std::map<std::uint32_t, std::uint32_t> conditions;
  std::map<std::uint32_t, std::uint32_t> references;
  std::map<std::uint32_t, std::uint32_t> allocations;
};

// Model pair slots that optional_pair loads into.
enum class PairSlot : std::uint8_t { Main, Auxiliary, Barrel };

// Every load the retail engine would make into its voxel library, as
// interned conditions, references and allocations. Condition 0 is False,
// condition 1 True, reference 0 Null. Interning makes equal values share an
// index; the indices follow the order of interning.
struct VoxelModelPlan {
  std::vector<Condition> conditions{Condition(std::in_place_index<kFalse>), Condition(std::in_place_index<kTrue>)};
  std::vector<Reference> references{Reference(std::in_place_index<kNull>)};
  std::vector<Allocation> allocations;
  // Value to index, rebuilt from the lists whenever their sizes differ.
  std::map<Condition, std::uint32_t> condition_index;
  std::map<Reference, std::uint32_t> reference_index;

  static constexpr std::string_view kSavedName = "VoxelModelPlan";
  template <class V>
  void fields(V& v) {
    v.field("conditions", conditions);
    v.field("references", references);
    v.field("allocations", allocations);
  }
  // The lookup maps are a cache and do not count.
  friend bool operator==(const VoxelModelPlan& a, const VoxelModelPlan& b) {
    return a.conditions == b.conditions && a.references == b.references && a.allocations == b.allocations;
  }

  // The index of an equal entry, appended when there is none.
  static std::uint32_t condition(VoxelModelPlan& plan, const Condition& value);
  static std::uint32_t reference(VoxelModelPlan& plan, const Reference& value);
  static std::uint32_t negate(VoxelModelPlan& plan, std::uint32_t c);
  // The conjunction (or disjunction) of two conditions, flattened, without
  // repeats, contradictions or absorbed terms, as a left-deep chain over the
  // surviving indices in ascending order.
  static std::uint32_t combine(VoxelModelPlan& plan, std::uint32_t a, std::uint32_t b, bool conjunctive);
  // The reference simplified where it tests exactly condition c.
  static std::uint32_t assuming(VoxelModelPlan& plan, std::uint32_t r, std::uint32_t c, bool value);

  // A fresh library slot for the image (upper-cased); gives its reference.
  static std::uint32_t allocate(VoxelModelPlan& plan, LibraryKind kind, std::string_view image);
  // Whatever the reference shows is released under the condition.
  static void retire(VoxelModelPlan& plan, std::uint32_t reference, std::uint32_t condition);

  // Copies one entry of `source` into `target`, memoised in `copies`.
  static std::uint32_t copy_condition(const VoxelModelPlan& source, std::uint32_t c, VoxelModelPlan& target,
                                      PlanCopies& copies);
  static std::uint32_t copy_reference(const VoxelModelPlan& source, std::uint32_t r, VoxelModelPlan& target,
                                      PlanCopies& copies);

  // Every request of the plan: each allocation's in list order, then each
  // Present and Valid condition's in list order (repeats kept).
  static std::vector<LibraryRequest> requests(const VoxelModelPlan& plan);
  // The plan is internally consistent.
  static bool validate(const VoxelModelPlan& plan);
  // The fold of the rules configuration hash: each list's length, then its
  // entries' variant indexes (or kinds) and payloads in list order.
  void hash(util::state_hasher::StateHasher& hasher) const;
  // A type's model slots (at most 18) all refer to valid entries.
  static bool valid_slots(const VoxelModelPlan& plan, const object_image::ModelSlots& slots);
  // Retires the slots' models and loads the generic set of the request.
  static void load_generic(VoxelModelPlan& plan, object_image::ModelSlots& slots, const GenericVoxelRequest& request);
  // A building's voxel turret into the auxiliary slot and its voxel barrel
  // into the barrel slot; a failure releases nothing else.
  static void load_building(VoxelModelPlan& plan, object_image::ModelSlots& slots,
                            std::optional<std::string_view> turret, std::optional<std::string_view> barrel);
  // Loads one named pair (the name upper-cased) into a slot: under True when
  // `first_flag`, else under False; `second_flag` retires the old pair.
  static void optional_pair(VoxelModelPlan& plan, object_image::ModelSlots& slots, PairSlot slot, std::string_view name,
                            bool first_flag, bool second_flag);
  // Copies every model the walked slots reference into a fresh plan, in walk
  // order, rewrites their references, and replaces the plan.
  static void compact(VoxelModelPlan& plan,
                      const std::function<void(const std::function<void(object_image::ModelSlots&)>&)>& walk);
};

}  // namespace rules::voxel_model_plan

template <>
struct util::save_codec::EnumForm<rules::voxel_model_plan::LibraryKind> {
  static constexpr std::string_view kName = "LibraryKind";
  static constexpr std::array<std::string_view, 2> kVariants = {"Vxl", "Hva"};
};

template <>
struct util::save_codec::VariantForm<rules::voxel_model_plan::Condition> {
  static constexpr std::string_view kName = "Condition";
  static constexpr std::array<VariantInfo, 7> kVariants = {{{"False", VariantKind::Unit},
                                                            {"True", VariantKind::Unit},
                                                            {"Present", VariantKind::Newtype},
                                                            {"Valid", VariantKind::Newtype},
                                                            {"Not", VariantKind::Newtype},
                                                            {"And", VariantKind::Tuple},
                                                            {"Or", VariantKind::Tuple}}};
};

template <>
struct util::save_codec::VariantForm<rules::voxel_model_plan::Reference> {
  static constexpr std::string_view kName = "Reference";
  static constexpr std::array<VariantInfo, 3> kVariants = {
      {{"Null", VariantKind::Unit}, {"Allocation", VariantKind::Newtype}, {"Select", VariantKind::Tuple}}};
};
