#include "rules/voxel_model_plan.h"

#include <gtest/gtest.h>

#include <vector>

#include "util/save_codec/save_codec.h"

namespace {

using rules::voxel_model_plan::Condition;
using rules::voxel_model_plan::kFalseCondition;
using rules::voxel_model_plan::kTrueCondition;
using rules::voxel_model_plan::LibraryKind;
using rules::voxel_model_plan::LibraryRequest;
using rules::voxel_model_plan::Reference;
using rules::voxel_model_plan::VoxelModelPlan;
namespace plan_ = rules::voxel_model_plan;

std::uint32_t present(VoxelModelPlan& plan, std::string_view image) {
  return VoxelModelPlan::condition(
      plan, Condition(std::in_place_index<plan_::kPresent>, LibraryRequest{LibraryKind::Vxl, std::string(image)}));
}

std::uint32_t select(VoxelModelPlan& plan, std::uint32_t c, std::uint32_t t, std::uint32_t f) {
  return VoxelModelPlan::reference(plan, Reference(std::in_place_index<plan_::kSelect>, std::tuple{c, t, f}));
}

TEST(VoxelModelPlan, CombineSimplifiesAndInternsEqualFormulasOnce) {
  VoxelModelPlan plan;
  const std::uint32_t x = present(plan, "X");
  const std::uint32_t y = present(plan, "Y");
  const std::uint32_t z = present(plan, "Z");
  const std::uint32_t not_x = VoxelModelPlan::negate(plan, x);
  const std::uint32_t x_or_y = VoxelModelPlan::combine(plan, x, y, false);
  const std::uint32_t x_and_y = VoxelModelPlan::combine(plan, x, y, true);
  struct Case {
    std::uint32_t a, b;
    bool conjunctive;
    std::uint32_t expected;
  };
  for (const Case& c : {Case{x, not_x, true, kFalseCondition}, Case{x, not_x, false, kTrueCondition},
                        Case{x, kTrueCondition, true, x}, Case{x, kFalseCondition, true, kFalseCondition},
                        Case{x, x, true, x}, Case{x, x_or_y, true, x}, Case{x, x_and_y, false, x}}) {
    EXPECT_EQ(VoxelModelPlan::combine(plan, c.a, c.b, c.conjunctive), c.expected) << c.a << " " << c.b;
  }
  const std::uint32_t xyz = VoxelModelPlan::combine(plan, x_and_y, z, true);
  EXPECT_EQ(VoxelModelPlan::combine(plan, z, VoxelModelPlan::combine(plan, y, x, true), true), xyz);
  EXPECT_EQ(VoxelModelPlan::combine(plan, VoxelModelPlan::combine(plan, z, x, true), y, true), xyz);
  const std::size_t conditions = plan.conditions.size();
  EXPECT_EQ(VoxelModelPlan::negate(plan, not_x), x);
  EXPECT_EQ(plan.conditions.size(), conditions);
}

TEST(VoxelModelPlan, RetireFollowsSelectBranchesUnderTheirConditions) {
  VoxelModelPlan plan;
  const std::uint32_t c = present(plan, "C");
  const std::uint32_t a = VoxelModelPlan::allocate(plan, LibraryKind::Vxl, "body");
  const std::uint32_t b = VoxelModelPlan::allocate(plan, LibraryKind::Hva, "body");
  EXPECT_EQ(plan.allocations[0].request, (LibraryRequest{LibraryKind::Vxl, "BODY"}));
  const std::uint32_t s = select(plan, c, a, b);
  EXPECT_EQ(VoxelModelPlan::assuming(plan, s, c, true), a);
  EXPECT_EQ(VoxelModelPlan::assuming(plan, s, c, false), b);
  VoxelModelPlan::retire(plan, s, kTrueCondition);
  EXPECT_EQ(plan.allocations[0].retired, c);
  EXPECT_EQ(plan.allocations[1].retired, VoxelModelPlan::negate(plan, c));
  VoxelModelPlan::retire(plan, a, kTrueCondition);
  EXPECT_EQ(plan.allocations[0].retired, kTrueCondition);
}

TEST(VoxelModelPlan, CompactionDropsWhatNoSlotReachesAndAlwaysRetiredSlots) {
  VoxelModelPlan plan;
  const std::uint32_t dead = VoxelModelPlan::allocate(plan, LibraryKind::Vxl, "old");
  VoxelModelPlan::retire(plan, dead, kTrueCondition);
  VoxelModelPlan::allocate(plan, LibraryKind::Vxl, "unused");
  const std::uint32_t live = VoxelModelPlan::allocate(plan, LibraryKind::Vxl, "live");
  std::vector<rules::object_image::ModelSlots> types(2);
  types[0].main = {dead, live};
  types[1].barrel = {live, 0};
  VoxelModelPlan::compact(plan, [&](const std::function<void(rules::object_image::ModelSlots&)>& visit) {
    for (auto& slots : types) visit(slots);
  });
  ASSERT_EQ(plan.allocations.size(), 1u);
  EXPECT_EQ(plan.allocations[0].request.image, "LIVE");
  EXPECT_EQ(types[0].main, (rules::object_image::ModelPair{0, 1}));
  EXPECT_EQ(types[1].barrel, (rules::object_image::ModelPair{1, 0}));
  EXPECT_EQ(plan.references.size(), 2u);
}

TEST(VoxelModelPlan, EqualityIgnoresTheLookupCaches) {
  // The pass processor skips compacting a plan equal to the default one.
  VoxelModelPlan warmed;
  EXPECT_EQ(VoxelModelPlan::condition(warmed, Condition(std::in_place_index<plan_::kTrue>)), kTrueCondition);
  EXPECT_FALSE(warmed.condition_index.empty());
  EXPECT_EQ(warmed, VoxelModelPlan{});
  present(warmed, "X");
  EXPECT_NE(warmed, VoxelModelPlan{});
}

TEST(VoxelModelPlan, SavedFormRoundTripsWithVariantsByIndex) {
  VoxelModelPlan plan;
  const std::uint32_t x = present(plan, "X");
  const std::uint32_t a = VoxelModelPlan::allocate(plan, LibraryKind::Hva, "x");
  select(plan, VoxelModelPlan::combine(plan, x, VoxelModelPlan::negate(plan, x), false), a, 0);
  VoxelModelPlan::retire(plan, a, x);
  const auto bytes = util::save_codec::serialize(plan);
  ASSERT_TRUE(bytes) << bytes.error().message();
  // False, True, Present(X), Not(X): the disjunction of x and not x is True.
  ASSERT_GE(bytes->size(), 8u);
  EXPECT_EQ((*bytes)[0], 4);
  auto read = util::save_codec::deserialize<VoxelModelPlan>(*bytes);
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_EQ(read->value, plan);
  EXPECT_TRUE(read->rest.empty());
}

}  // namespace
