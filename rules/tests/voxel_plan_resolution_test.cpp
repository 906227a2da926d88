/*
 * Checks how a voxel model plan, built without knowing which files will load, is settled against a
 * table of file results. Load calls record allocations and conditions in the plan and write
 * references into a type's slots. resolve then takes the plan and a FileLookup and gives each
 * condition a value, which decides whether a reference shows an image or nothing. The resolved
 * plan points at the plan it was given rather than at a copy, so the plan must outlive it. Other
 * tests check which file requests a plan or a set of slots leads to.
 */
#include "rules/voxel_plan_resolution.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using rules::object_image::ModelSlots;
using rules::voxel_model_plan::GenericVoxelRequest;
using rules::voxel_model_plan::kTrueCondition;
using rules::voxel_model_plan::LibraryKind;
using rules::voxel_model_plan::LibraryRequest;
using rules::voxel_model_plan::VoxelModelPlan;
using namespace rules::voxel_plan_resolution;

// Plans hold image names in upper case, "gun" becoming "GUN", so the tests spell names that way
// here too and their lookup keys match the plan's requests.
LibraryRequest vxl(std::string image) { return {LibraryKind::Vxl, std::move(image)}; }
LibraryRequest hva(std::string image) { return {LibraryKind::Hva, std::move(image)}; }

// Both files of each image, found and parsed.
FileLookup good(std::initializer_list<const char*> images) {
  // An image left out gets no entry at all, which the cases below treat as a file that was not
  // found.
  FileLookup lookup;
  for (const char* image : images) {
    lookup[vxl(image)] = {true, true};
    lookup[hva(image)] = {true, true};
  }
  return lookup;
}

// The image a reference shows, "" for nothing.
std::string shows(const ResolvedPlan& resolved, std::uint32_t reference) {
  // library gives null for reference 0 and for a released allocation. Both become "", so a whole
  // set of slots can be compared as strings.
  const rules::voxel_model_plan::Allocation* allocation = resolved.library(reference);
  return allocation == nullptr ? "" : allocation->request.image;
}

// The expected lists rely on this order: main, auxiliary, barrel, each with its vxl before its
// hva. The auxiliary pair holds the TUR image in some cases and the W image in others.
std::vector<std::string> showing(const ResolvedPlan& resolved, const ModelSlots& slots) {
  return {shows(resolved, slots.main.vxl),      shows(resolved, slots.main.hva),   shows(resolved, slots.auxiliary.vxl),
          shows(resolved, slots.auxiliary.hva), shows(resolved, slots.barrel.vxl), shows(resolved, slots.barrel.hva)};
}

TEST(VoxelPlanResolution, SlotsShowTheFilesTheLoadsLeave) {
  // The two requests differ only in the fourth and fifth fields. With the fifth set the plan asks
  // for GUNTUR and GUNBARL, with the fourth set for CARW.
  const GenericVoxelRequest turreted{"gun", 0, true, false, true, false, false};
  const GenericVoxelRequest vehicle{"car", 0, true, true, false, false, false};
  struct Case {
    const char* what;
    GenericVoxelRequest request;
    FileLookup lookup;
    std::vector<std::string> expected;
  };
  FileLookup turret_without_motion = good({"GUN", "GUNBARL"});
  // Only the vxl is entered, so the turret is present but its hva is not found. That is a failure,
  // unlike a turret with neither file, which merely leaves its slots empty.
  turret_without_motion[vxl("GUNTUR")] = {true, true};
  FileLookup broken_barrel = good({"GUN", "GUNTUR"});
  // Found but not parsed. Presence is enough for the barrel slots to stay filled, while the failed
  // parse still releases body and turret.
  broken_barrel[vxl("GUNBARL")] = {true, false};
  broken_barrel[hva("GUNBARL")] = {true, true};
  const std::vector<Case> cases = {
      {"everything loads",
       turreted,
       good({"GUN", "GUNTUR", "GUNBARL"}),
       {"GUN", "GUN", "GUNTUR", "GUNTUR", "GUNBARL", "GUNBARL"}},
      {"a turret without motion fails body and turret",
       turreted,
       turret_without_motion,
       {"", "", "", "", "GUNBARL", "GUNBARL"}},
      {"a broken barrel fails the body but keeps the slot",
       turreted,
       broken_barrel,
       {"", "", "", "", "GUNBARL", "GUNBARL"}},
      {"no part files", turreted, good({"GUN"}), {"GUN", "GUN", "", "", "", ""}},
      {"a missing body clears the water model", vehicle, good({"CARW"}), {"", "", "", "", "", ""}},
      {"water model", vehicle, good({"CAR", "CARW"}), {"CAR", "CAR", "CARW", "CARW", "", ""}},
      {"nothing looked up", turreted, FileLookup{}, {"", "", "", "", "", ""}},
  };
  for (const Case& c : cases) {
    VoxelModelPlan plan;
    ModelSlots slots;
    VoxelModelPlan::load_generic(plan, slots, c.request);
    const ResolvedPlan resolved = resolve(plan, c.lookup);
    // There is one value per condition, at the condition's own index, which is what lets a later
    // test look up values()[allocation.retired].
    EXPECT_EQ(resolved.values().size(), plan.conditions.size()) << c.what;
    EXPECT_EQ(showing(resolved, slots), c.expected) << c.what;
  }
}

// Both loads write to the same slots, so the second must release what the first left there, but
// only where its own files replace it.
TEST(VoxelPlanResolution, ALaterImageRetiresTheFirstAndCompactionShowsTheSame) {
  VoxelModelPlan plan;
  std::vector<ModelSlots> types(1);
  VoxelModelPlan::load_generic(plan, types[0], {"old", 0, false, false, true, false, false});
  VoxelModelPlan::load_generic(plan, types[0], {"new", 0, false, false, true, false, false});
  const FileLookup every = good({"OLD", "OLDTUR", "OLDBARL", "NEW", "NEWTUR", "NEWBARL"});
  // Without a barrel of its own the later image keeps the earlier barrel.
  const FileLookup no_new_barrel = good({"OLD", "OLDTUR", "OLDBARL", "NEW", "NEWTUR"});
  const std::vector<std::string> shows_new = {"NEW", "NEW", "NEWTUR", "NEWTUR", "NEWBARL", "NEWBARL"};
  const std::vector<std::string> keeps_barrel = {"NEW", "NEW", "NEWTUR", "NEWTUR", "OLDBARL", "OLDBARL"};
  EXPECT_EQ(showing(resolve(plan, every), types[0]), shows_new);
  EXPECT_EQ(showing(resolve(plan, no_new_barrel), types[0]), keeps_barrel);
  // Every allocation of the first pass resolves as released.
  const ResolvedPlan before = resolve(plan, every);
  for (const auto& allocation : plan.allocations) {
    if (allocation.request.image.starts_with("OLD")) {
      // retired is a condition index, not a flag, so whether the allocation is released depends on
      // the lookup the plan was resolved with.
      EXPECT_TRUE(before.values()[allocation.retired]) << allocation.request.image;
    }
  }
  // Compaction changes the plan in place and gets the live slots by mutable reference through this
  // visitor. The plan is resolved afresh afterwards, because earlier results belong to the plan as
  // it was.
  VoxelModelPlan::compact(plan, [&](const std::function<void(ModelSlots&)>& visit) { visit(types[0]); });
  EXPECT_EQ(showing(resolve(plan, every), types[0]), shows_new);
  EXPECT_EQ(showing(resolve(plan, no_new_barrel), types[0]), keeps_barrel);
}

TEST(VoxelPlanResolution, SlotRequestsReachAllocationsAndTheConditionsTheyTest) {
  VoxelModelPlan plan;
  ModelSlots tank;
  ModelSlots other;
  VoxelModelPlan::load_generic(plan, tank, {"tank", 0, true, false, true, false, false});
  VoxelModelPlan::load_generic(plan, other, {"other", 0, false, false, false, false, false});
  std::vector<std::uint32_t> references;
  // Appends to the vector instead of replacing it, which the later calls use to collect both types
  // in one list.
  gather_references(tank.main, references);
  // The body's release depends on the turret and barrel files.
  const std::set<LibraryRequest> expected = {vxl("TANK"), vxl("TANKBARL"), vxl("TANKTUR"),
                                             hva("TANK"), hva("TANKBARL"), hva("TANKTUR")};
  EXPECT_EQ(slot_requests(plan, references), expected);
  // A reference outside the plan is skipped.
  references.push_back(static_cast<std::uint32_t>(plan.references.size()));
  EXPECT_EQ(slot_requests(plan, references), expected);
  EXPECT_TRUE(slot_requests(plan, std::vector<std::uint32_t>{0}).empty());

  // The slots of both types together reach the plan's full request list. Comparing as sets ignores
  // order and repeats.
  std::vector<std::uint32_t> all;
  gather_references(tank, all);
  gather_references(other, all);
  const std::vector<LibraryRequest> listed = VoxelModelPlan::requests(plan);
  EXPECT_EQ(slot_requests(plan, all), std::set<LibraryRequest>(listed.begin(), listed.end()));
}

TEST(VoxelPlanResolution, RequestsListAllocationsBeforeConditions) {
  VoxelModelPlan plan;
  const std::uint32_t present = VoxelModelPlan::condition(
      plan, rules::voxel_model_plan::Condition(std::in_place_index<rules::voxel_model_plan::kPresent>, vxl("B")));
  // Created after the condition on B, yet listed first, since allocations come before conditions.
  // The negation adds no request of its own, so hva C follows vxl B directly.
  VoxelModelPlan::allocate(plan, LibraryKind::Hva, "a");
  VoxelModelPlan::negate(plan, present);
  VoxelModelPlan::condition(
      plan, rules::voxel_model_plan::Condition(std::in_place_index<rules::voxel_model_plan::kValid>, hva("C")));
  EXPECT_EQ(VoxelModelPlan::requests(plan), (std::vector<LibraryRequest>{hva("A"), vxl("B"), hva("C")}));
}

TEST(VoxelPlanResolution, ReleasedAndNullReferencesShowNothing) {
  VoxelModelPlan plan;
  const std::uint32_t kept = VoxelModelPlan::allocate(plan, LibraryKind::Vxl, "kept");
  const std::uint32_t released = VoxelModelPlan::allocate(plan, LibraryKind::Vxl, "gone");
  VoxelModelPlan::retire(plan, released, kTrueCondition);
  // With an empty lookup the kept allocation still shows: what hides an allocation is its retire
  // condition, not a missing file.
  const ResolvedPlan resolved = resolve(plan, {});
  EXPECT_EQ(shows(resolved, kept), "KEPT");
  EXPECT_EQ(shows(resolved, released), "");
  EXPECT_EQ(shows(resolved, 0), "");
  EXPECT_EQ(&resolved.plan(), &plan);
}

}  // namespace
