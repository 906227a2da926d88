/*
 * Tests a plan that records model loads before the art files are known. Loads become conditions,
 * allocations and select references, which point to one another by index. The helpers play the
 * later step: Files says what exists, evaluate gives each condition a truth value, and shows and
 * pair_shows follow a slot to the image it ends on. Load tests record first, evaluate next and
 * compare images last. The others treat the plan as data and check its simplification, retirement,
 * compaction, equality, hash, saved form and validation.
 */
#include "rules/voxel_model_plan.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "rules/onyx_switch.h"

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

// Returns the index of the condition that this VXL file exists. Conditions are interned, so asking
// again for the same image gives the same index.
std::uint32_t present(VoxelModelPlan& plan, std::string_view image) {
  return VoxelModelPlan::condition(
      plan, Condition(std::in_place_index<plan_::kPresent>, LibraryRequest{LibraryKind::Vxl, std::string(image)}));
}

using rules::object_image::ModelPair;
using rules::object_image::ModelSlots;
using rules::voxel_model_plan::GenericVoxelRequest;

// The art files that exist; a present file is also parsed unless broken.
struct Files {
  // Keyed by kind and image, so the VXL and the HVA of one image can be present independently.
  // Images must be written in upper case, as the plan's requests are.
  std::set<LibraryRequest> present;
  std::set<LibraryRequest> broken;

  Files& both(std::string_view image) {
    present.insert({LibraryKind::Vxl, std::string(image)});
    present.insert({LibraryKind::Hva, std::string(image)});
    return *this;
  }
  // Adds the model without its motion file. The load tests use this for a pair that is there but
  // cannot be loaded.
  Files& vxl(std::string_view image) {
    present.insert({LibraryKind::Vxl, std::string(image)});
    return *this;
  }
};

// One pass in list order is enough because an operand has a lower index than the condition using
// it. A forward operand would read past the end of the values, which is why validate refuses one.
std::vector<bool> evaluate(const VoxelModelPlan& plan, const Files& files) {
  std::vector<bool> value;
  for (const Condition& c : plan.conditions) {
    switch (c.index()) {
      case plan_::kFalse:
        value.push_back(false);
        break;
      case plan_::kTrue:
        value.push_back(true);
        break;
      case plan_::kPresent:
        value.push_back(files.present.contains(std::get<plan_::kPresent>(c)));
        break;
      case plan_::kValid: {
        const LibraryRequest& q = std::get<plan_::kValid>(c);
        // Valid is stricter than present: the file must exist and also parse.
        value.push_back(files.present.contains(q) && !files.broken.contains(q));
        break;
      }
      case plan_::kNot:
        value.push_back(!value[std::get<plan_::kNot>(c)]);
        break;
      case plan_::kAnd:
        value.push_back(value[std::get<plan_::kAnd>(c).first] && value[std::get<plan_::kAnd>(c).second]);
        break;
      // Handles the disjunction, the one kind left after the cases above.
      default:
        value.push_back(value[std::get<plan_::kOr>(c).first] || value[std::get<plan_::kOr>(c).second]);
    }
  }
  return value;
}

// The image a reference shows once the files are known, or "" for nothing.
std::string shows(const VoxelModelPlan& plan, const std::vector<bool>& value, std::uint32_t r) {
  // Follows selects to a null or an allocation. The walk ends because the branches of a select
  // point to earlier references.
  while (plan.references[r].index() == plan_::kSelect) {
    const auto [c, t, f] = std::get<plan_::kSelect>(plan.references[r]);
    r = value[c] ? t : f;
  }
  if (plan.references[r].index() == plan_::kNull) return "";
  const plan_::Allocation& allocation = plan.allocations[std::get<plan_::kAllocation>(plan.references[r])];
  // The retired member is the index of a condition, not a flag. Where that condition holds, the
  // allocation has been released and shows nothing.
  return value[allocation.retired] ? "" : allocation.request.image;
}

// What each pair shows: its VXL image, or "" when either part shows nothing.
std::string pair_shows(const VoxelModelPlan& plan, const std::vector<bool>& value, const ModelPair& pair) {
  // Both halves of a pair must end on the same image. If they differ the result is a question
  // mark, which no test expects, so a half-replaced pair always fails.
  const std::string vxl = shows(plan, value, pair.vxl);
  return vxl == shows(plan, value, pair.hva) ? vxl : "?";
}

// Adds a reference that stands for t where condition c holds and for f where it does not.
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
  // The rows cover contradiction, tautology, the constants True and False, repetition and
  // absorption. In the last two, x and (x or y) is x, and x or (x and y) is x. Each answer must be
  // an existing index, not merely an equivalent formula.
  for (const Case& c : {Case{x, not_x, true, kFalseCondition}, Case{x, not_x, false, kTrueCondition},
                        Case{x, kTrueCondition, true, x}, Case{x, kFalseCondition, true, kFalseCondition},
                        Case{x, x, true, x}, Case{x, x_or_y, true, x}, Case{x, x_and_y, false, x}}) {
    EXPECT_EQ(VoxelModelPlan::combine(plan, c.a, c.b, c.conjunctive), c.expected) << c.a << " " << c.b;
  }
  // Three groupings and orders of the same conjunction must give one index. Later code can then
  // compare formulas by comparing numbers.
  const std::uint32_t xyz = VoxelModelPlan::combine(plan, x_and_y, z, true);
  EXPECT_EQ(VoxelModelPlan::combine(plan, z, VoxelModelPlan::combine(plan, y, x, true), true), xyz);
  EXPECT_EQ(VoxelModelPlan::combine(plan, VoxelModelPlan::combine(plan, z, x, true), y, true), xyz);
  // Counted after the negation of x exists, so undoing it must find x again and add nothing.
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
  // Under a known condition the select collapses to the branch it would take.
  EXPECT_EQ(VoxelModelPlan::assuming(plan, s, c, true), a);
  EXPECT_EQ(VoxelModelPlan::assuming(plan, s, c, false), b);
  // Retiring a select reaches both branches, each under the condition that leads to it: the first
  // allocation is retired where c holds and the second where it does not. True and c simplifies to
  // c, so the stored index is c itself.
  VoxelModelPlan::retire(plan, s, kTrueCondition);
  EXPECT_EQ(plan.allocations[0].retired, c);
  EXPECT_EQ(plan.allocations[1].retired, VoxelModelPlan::negate(plan, c));
  // Retiring again widens the earlier condition: c or True is True.
  VoxelModelPlan::retire(plan, a, kTrueCondition);
  EXPECT_EQ(plan.allocations[0].retired, kTrueCondition);
}

TEST(VoxelModelPlan, CompactionDropsWhatNoSlotReachesAndAlwaysRetiredSlots) {
  VoxelModelPlan plan;
  // The null reference is 0, so the three allocations get references 1, 2 and 3. The first is
  // retired for good, the second is in no slot, and the third is the one to keep.
  const std::uint32_t dead = VoxelModelPlan::allocate(plan, LibraryKind::Vxl, "old");
  VoxelModelPlan::retire(plan, dead, kTrueCondition);
  VoxelModelPlan::allocate(plan, LibraryKind::Vxl, "unused");
  const std::uint32_t live = VoxelModelPlan::allocate(plan, LibraryKind::Vxl, "live");
  std::vector<rules::object_image::ModelSlots> types(2);
  types[0].main = {dead, live};
  types[1].barrel = {live, 0};
  // Compaction renumbers references, so the callback has to pass it the slots of every type that
  // uses the plan. Slots left out would keep old numbers.
  VoxelModelPlan::compact(plan, [&](const std::function<void(rules::object_image::ModelSlots&)>& visit) {
    for (auto& slots : types) visit(slots);
  });
  ASSERT_EQ(plan.allocations.size(), 1u);
  EXPECT_EQ(plan.allocations[0].request.image, "LIVE");
  // The dead reference 1 becomes the null reference 0, and the live one moves from 3 to 1. The
  // barrel of the other type receives the same new number.
  EXPECT_EQ(types[0].main, (rules::object_image::ModelPair{0, 1}));
  EXPECT_EQ(types[1].barrel, (rules::object_image::ModelPair{1, 0}));
  EXPECT_EQ(plan.references.size(), 2u);
}

TEST(VoxelModelPlan, EqualityIgnoresTheLookupCaches) {
  // The pass processor skips compacting a plan equal to the default one.
  VoxelModelPlan warmed;
  // Asking for True adds no condition but fills the lookup index, which makes the plan differ from
  // a new one in its cache alone.
  EXPECT_EQ(VoxelModelPlan::condition(warmed, Condition(std::in_place_index<plan_::kTrue>)), kTrueCondition);
  EXPECT_FALSE(warmed.condition_index.empty());
  EXPECT_EQ(warmed, VoxelModelPlan{});
  // A new condition is real content, so equality must now fail.
  present(warmed, "X");
  EXPECT_NE(warmed, VoxelModelPlan{});
}

// Hashes one plan from a new state, so digests can be compared with each other.
std::uint64_t digest(const VoxelModelPlan& plan) {
  util::state_hasher::StateHasher h;
  plan.hash(h);
  return h.finish();
}

TEST(VoxelModelPlan, HashFoldsEveryListInOrder) {
  // The default plan: two conditions (False, True), the Null reference and
  // no allocations.
  util::state_hasher::StateHasher expected;
  // Read in order: 2 conditions with tags 0 and 1, 1 reference with tag 0, then 0 allocations.
  // Each list begins with its length, so entries cannot pass from one list into the next
  // unnoticed.
  for (const std::uint64_t word : {2, 0, 1, 1, 0, 0}) expected.write_u64(word);
  EXPECT_EQ(digest(VoxelModelPlan{}), expected.finish());

  // Varies the condition kind, the library kind or the image, one at a time in the list below.
  const auto with_request = [](std::size_t kind, LibraryKind library, std::string image) {
    VoxelModelPlan plan;
    const Condition value = kind == plan_::kPresent
                                ? Condition(std::in_place_index<plan_::kPresent>, LibraryRequest{library, image})
                                : Condition(std::in_place_index<plan_::kValid>, LibraryRequest{library, image});
    VoxelModelPlan::condition(plan, value);
    return plan;
  };
  // The same two operands joined by and or by or, so just the tag of the last condition differs.
  const auto combined = [](bool conjunctive) {
    VoxelModelPlan plan;
    const std::uint32_t a = present(plan, "A");
    const std::uint32_t b = present(plan, "B");
    VoxelModelPlan::combine(plan, a, b, conjunctive);
    return plan;
  };
  // The same allocation with or without retirement, to show that the retired condition is hashed
  // too.
  const auto allocated = [](std::string image, bool retired) {
    VoxelModelPlan plan;
    const std::uint32_t r = VoxelModelPlan::allocate(plan, LibraryKind::Hva, image);
    if (retired) VoxelModelPlan::retire(plan, r, kTrueCondition);
    return plan;
  };
  VoxelModelPlan selected;
  const std::uint32_t a = present(selected, "A");
  const std::uint32_t v = VoxelModelPlan::allocate(selected, LibraryKind::Vxl, "A");
  VoxelModelPlan::reference(selected, Reference(std::in_place_index<plan_::kSelect>, a, v, plan_::kNullReference));
  VoxelModelPlan negated;
  VoxelModelPlan::negate(negated, present(negated, "A"));

  // Many of these plans differ from another in a single detail. If the hash left that detail out,
  // two digests would be equal.
  const std::vector<VoxelModelPlan> plans = {
      VoxelModelPlan{},
      with_request(plan_::kPresent, LibraryKind::Vxl, "A"),
      with_request(plan_::kValid, LibraryKind::Vxl, "A"),
      with_request(plan_::kPresent, LibraryKind::Hva, "A"),
      with_request(plan_::kPresent, LibraryKind::Vxl, "B"),
      combined(true),
      combined(false),
      negated,
      allocated("A", false),
      allocated("A", true),
      allocated("B", false),
      selected,
  };
  std::set<std::uint64_t> seen;
  // The insertion fails on a digest already seen, and the printed index tells which plan collided.
  for (std::size_t i = 0; i < plans.size(); ++i) EXPECT_TRUE(seen.insert(digest(plans[i])).second) << i;

  // The lookup caches are not folded.
  VoxelModelPlan uncached = selected;
  // The indexes can be rebuilt from the lists, so clearing them must leave the digest as it was.
  uncached.condition_index.clear();
  uncached.reference_index.clear();
  EXPECT_EQ(digest(uncached), digest(selected));
}

TEST(VoxelModelPlan, SavedFormRoundTripsWithVariantsByIndex) {
  VoxelModelPlan plan;
  const std::uint32_t x = present(plan, "X");
  const std::uint32_t a = VoxelModelPlan::allocate(plan, LibraryKind::Hva, "x");
  select(plan, VoxelModelPlan::combine(plan, x, VoxelModelPlan::negate(plan, x), false), a, 0);
  // Retired under x and not under True, so the saved allocation carries the index of an ordinary
  // condition.
  VoxelModelPlan::retire(plan, a, x);
  const auto bytes = util::save_codec::serialize(plan);
  ASSERT_TRUE(bytes) << bytes.error().message();
  // False, True, Present(X), Not(X): the disjunction of x and not x is True.
  ASSERT_GE(bytes->size(), 8u);
  // The saved form starts with the number of conditions, 4. A disjunction stored without
  // simplification would make it 5.
  EXPECT_EQ((*bytes)[0], 4);
  auto read = util::save_codec::deserialize<VoxelModelPlan>(*bytes);
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_EQ(read->value, plan);
  // Nothing may be left over, or the data following a plan in a larger save would be read from the
  // wrong place.
  EXPECT_TRUE(read->rest.empty());
}

TEST(VoxelModelPlan, GenericLoadsResolveAgainstTheFilesThatExist) {
  struct Case {
    const char* what;
    GenericVoxelRequest request;
    Files files;
    std::string main, auxiliary, barrel;
  };
  const GenericVoxelRequest vehicle{"body", 0, true, false, false, false, false};
  const GenericVoxelRequest turreted{"body", 0, true, false, true, false, false};
  // Differs from the plain vehicle in one flag, which makes the load ask for the water model, the
  // image with W appended.
  GenericVoxelRequest apc = vehicle;
  apc.apc = true;
  GenericVoxelRequest gattling = turreted;
  // Two turrets are asked for, but the gattling flag keeps the load on the single-turret path, so
  // BODYTUR1 is ignored and no indexed slots are made.
  gattling.turret_count = 2;
  gattling.gattling = true;
  // A missing model file and a failed load are different things. With no turret files the body
  // still shows, but a turret model without its motion file takes down the body and the turret.
  // The barrel is loaded as a separate step after that and remains. A water model that cannot be
  // loaded clears the body in the same way.
  const std::vector<Case> cases = {
      {"vehicle without its body", vehicle, Files{}.both("BODYW"), "", "", ""},
      {"vehicle", vehicle, Files{}.both("BODY").both("BODYW"), "BODY", "", ""},
      {"water model", apc, Files{}.both("BODY").both("BODYW"), "BODY", "BODYW", ""},
      {"broken water model fails the load", apc, Files{}.both("BODY").vxl("BODYW"), "", "", ""},
      {"turret without its animation", turreted, Files{}.both("BODY").vxl("BODYTUR").both("BODYBARL"), "", "",
       "BODYBARL"},
      {"turret and barrel", turreted, Files{}.both("BODY").both("BODYTUR").both("BODYBARL"), "BODY", "BODYTUR",
       "BODYBARL"},
      {"no turret files", turreted, Files{}.both("BODY"), "BODY", "", ""},
      {"gattling loads one turret", gattling, Files{}.both("BODY").both("BODYTUR").both("BODYTUR1"), "BODY", "BODYTUR",
       ""},
  };
  for (const Case& c : cases) {
    VoxelModelPlan plan;
    ModelSlots slots;
    // The load is recorded without looking at any file; the files enter at evaluate. One recorded
    // plan would therefore serve each set of files.
    VoxelModelPlan::load_generic(plan, slots, c.request);
    const std::vector<bool> value = evaluate(plan, c.files);
    EXPECT_EQ(pair_shows(plan, value, slots.main), c.main) << c.what;
    EXPECT_EQ(pair_shows(plan, value, slots.auxiliary), c.auxiliary) << c.what;
    EXPECT_EQ(pair_shows(plan, value, slots.barrel), c.barrel) << c.what;
    EXPECT_TRUE(slots.indexed.empty()) << c.what;
    // Each plan built by a load must also pass the checks that a plan has to pass in the
    // validation test.
    EXPECT_TRUE(VoxelModelPlan::validate(plan)) << c.what;
    EXPECT_TRUE(VoxelModelPlan::valid_slots(plan, slots)) << c.what;
  }
}

TEST(VoxelModelPlan, GenericLoadsAllocateInStepOrderWithUpperCasedNames) {
  VoxelModelPlan plan;
  ModelSlots slots;
  VoxelModelPlan::load_generic(plan, slots, {"tank", 0, true, false, true, false, false});
  std::vector<std::string> images;
  // The order is body, turret, barrel, with the VXL before the HVA each time. It matters because
  // the hash folds the allocations in list order, so the same loads in another order give another
  // digest.
  for (const plan_::Allocation& allocation : plan.allocations)
    images.push_back((allocation.request.kind == LibraryKind::Vxl ? "vxl " : "hva ") + allocation.request.image);
  EXPECT_EQ(images, (std::vector<std::string>{"vxl TANK", "hva TANK", "vxl TANKTUR", "hva TANKTUR", "vxl TANKBARL",
                                              "hva TANKBARL"}));
}

TEST(VoxelModelPlan, MultiTurretLoadStopsAtTheFirstMissingTurret) {
  const GenericVoxelRequest request{"mt", 3, true, false, true, false, false};
  struct Case {
    Files files;
    std::string main;
    std::vector<std::string> turrets, barrels;
  };
  // In the first case just barrel 0 exists, and the missing barrels 1 and 2 are no failure.
  // Turrets are required: one missing turret clears the body and the turrets already loaded.
  const std::vector<Case> cases = {
      {Files{}.both("MT").both("MTTUR").both("MTTUR1").both("MTTUR2").both("MTBARL"),
       "MT",
       {"MTTUR", "MTTUR1", "MTTUR2"},
       {"MTBARL", "", ""}},
      // Turret 2 exists but is never attempted once turret 1 is missing.
      {Files{}.both("MT").both("MTTUR").both("MTTUR2"), "", {"", "", ""}, {"", "", ""}},
      // A present but broken barrel fails the whole load.
      {Files{}.both("MT").both("MTTUR").both("MTTUR1").both("MTTUR2").vxl("MTBARL"), "", {"", "", ""}, {"", "", ""}},
  };
  for (const Case& c : cases) {
    VoxelModelPlan plan;
    ModelSlots slots;
    VoxelModelPlan::load_generic(plan, slots, request);
    // The number of slots follows the request, not the files, so it is the same in each case, even
    // where the load fails.
    ASSERT_EQ(slots.indexed.size(), 3u);
    const std::vector<bool> value = evaluate(plan, c.files);
    EXPECT_EQ(pair_shows(plan, value, slots.main), c.main);
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(pair_shows(plan, value, slots.indexed[i].turret), c.turrets[i]) << i;
      EXPECT_EQ(pair_shows(plan, value, slots.indexed[i].barrel), c.barrels[i]) << i;
    }
  }
  VoxelModelPlan plan;
  ModelSlots slots;
  // A count of 40 is cut to 18, the largest number of indexed slots that valid_slots accepts. The
  // last barrel therefore has number 17.
  VoxelModelPlan::load_generic(plan, slots, {"mt", 40, true, false, true, false, false});
  EXPECT_EQ(slots.indexed.size(), 18u);
  EXPECT_EQ(plan.allocations.back().request.image, "MTBARL17");
  EXPECT_TRUE(VoxelModelPlan::valid_slots(plan, slots));
}

TEST(VoxelModelPlan, SpawnAlternateModelOnlyFailsTheLoadTheOnyxWay) {
  const GenericVoxelRequest request{"sub", 0, true, false, false, false, true};
  // The alternate model exists without its motion file, so it is present but the pair cannot be
  // loaded.
  const Files files = Files{}.both("SUB").vxl("SUBWO");
  for (const bool onyx : {false, true}) {
    // Selects the mode for as long as the object lives, so it must be created before the load and
    // stay in scope during it. Each turn of the loop sets its own mode.
    rules::onyx_switch::OnyxWay way(rules::onyx_switch::OnyxWay::mode_of(onyx));
    VoxelModelPlan plan;
    ModelSlots slots;
    VoxelModelPlan::load_generic(plan, slots, request);
    const std::vector<bool> value = evaluate(plan, files);
    EXPECT_EQ(pair_shows(plan, value, slots.main), "") << onyx;
    // Without the switch the alternate pair is allocated too, giving 2 + 2 = 4. With it just the
    // body's pair is, though a bad alternate still fails the load.
    EXPECT_EQ(plan.allocations.size(), onyx ? 2u : 4u);
    const std::vector<bool> good = evaluate(plan, Files{}.both("SUB").both("SUBWO"));
    EXPECT_EQ(pair_shows(plan, good, slots.main), "SUB") << onyx;
    // Even when both alternate files are good, the auxiliary slot shows SUBWO only without the
    // switch.
    EXPECT_EQ(pair_shows(plan, good, slots.auxiliary), onyx ? "" : "SUBWO") << onyx;
  }
}

TEST(VoxelModelPlan, LaterPassShowsOnlyTheNewImageAndCompactionKeepsWhatSlotsShow) {
  VoxelModelPlan plan;
  std::vector<ModelSlots> types(1);
  VoxelModelPlan::load_generic(plan, types[0], {"old", 0, false, false, true, false, false});
  // Loads into slots that are already filled, as a second rules pass would. The old turret must
  // give way to the new one, although files for both exist.
  VoxelModelPlan::load_generic(plan, types[0], {"new", 0, false, false, true, false, false});
  const Files files = Files{}.both("OLD").both("OLDTUR").both("NEW").both("NEWTUR").both("NEWBARL");
  auto showing = [&] {
    // Evaluated anew on each call, because the truth values match the condition list they were
    // made from and compaction changes that list.
    const std::vector<bool> value = evaluate(plan, files);
    return std::vector<std::string>{pair_shows(plan, value, types[0].main), pair_shows(plan, value, types[0].auxiliary),
                                    pair_shows(plan, value, types[0].barrel)};
  };
  EXPECT_EQ(showing(), (std::vector<std::string>{"NEW", "NEWTUR", "NEWBARL"}));
  VoxelModelPlan::compact(plan, [&](const std::function<void(ModelSlots&)>& visit) { visit(types[0]); });
  EXPECT_EQ(showing(), (std::vector<std::string>{"NEW", "NEWTUR", "NEWBARL"}));
  EXPECT_TRUE(VoxelModelPlan::validate(plan));
  // The replaced body is retired under every condition, so compaction must drop it from the plan.
  for (const plan_::Allocation& allocation : plan.allocations) EXPECT_NE(allocation.request.image, "OLD");
}

TEST(VoxelModelPlan, BuildingTurretAndBarrelFailAlone) {
  VoxelModelPlan plan;
  ModelSlots slots;
  VoxelModelPlan::load_building(plan, slots, std::string_view("GUNTUR"), std::string_view("GUNBARL"));
  // The turret has a model but no motion file, while the barrel has both.
  const std::vector<bool> value = evaluate(plan, Files{}.vxl("GUNTUR").both("GUNBARL"));
  // A broken turret releases neither itself nor the barrel.
  EXPECT_EQ(pair_shows(plan, value, slots.auxiliary), "GUNTUR");
  EXPECT_EQ(pair_shows(plan, value, slots.barrel), "GUNBARL");
  ModelSlots barrel_only;
  // Adds a second set of slots to the same plan. Without a turret name the auxiliary pair keeps
  // its default, and the barrel image is used as given, with no suffix added.
  VoxelModelPlan::load_building(plan, barrel_only, std::nullopt, std::string_view("GUN"));
  EXPECT_EQ(barrel_only.auxiliary, ModelPair{});
  EXPECT_EQ(plan.allocations.back().request.image, "GUN");
}

TEST(VoxelModelPlan, ValidationRefusesBrokenPlansAndSlots) {
  VoxelModelPlan good;
  ModelSlots slots;
  VoxelModelPlan::load_generic(good, slots, {"ok", 0, false, false, true, false, false});
  ASSERT_TRUE(VoxelModelPlan::validate(good));
  std::vector<std::pair<const char*, VoxelModelPlan>> bad;
  // Makes one change to a copy of a plan known to be valid, so a refusal can come only from that
  // change.
  auto add = [&](const char* what, auto change) {
    VoxelModelPlan plan = good;
    change(plan);
    bad.emplace_back(what, plan);
  };
  // False and True must be conditions 0 and 1, since other code uses those numbers as constants.
  add("first conditions swapped", [](VoxelModelPlan& p) { std::swap(p.conditions[0], p.conditions[1]); });
  add("no references", [](VoxelModelPlan& p) { p.references.clear(); });
  // One character above the limit; 512 is accepted further down.
  add("long image", [](VoxelModelPlan& p) { p.allocations[0].request.image = std::string(513, 'A'); });
  // The length 3 is given so that the zero byte stays inside the string; a plain literal would end
  // at A.
  add("zero byte", [](VoxelModelPlan& p) {
    p.conditions.push_back(
        Condition(std::in_place_index<plan_::kValid>, LibraryRequest{LibraryKind::Hva, {"A\0B", 3}}));
  });
  // The size before the push is the index the new condition gets, so it would be the negation of
  // itself.
  add("forward operand", [](VoxelModelPlan& p) {
    p.conditions.push_back(
        Condition(std::in_place_index<plan_::kNot>, static_cast<std::uint32_t>(p.conditions.size())));
  });
  add("missing allocation",
      [](VoxelModelPlan& p) { p.references.push_back(Reference(std::in_place_index<plan_::kAllocation>, 99u)); });
  // The select has itself as the branch taken when condition 1, True, holds. Following it, as
  // shows does, would never end.
  add("forward branch", [](VoxelModelPlan& p) {
    const auto self = static_cast<std::uint32_t>(p.references.size());
    p.references.push_back(Reference(std::in_place_index<plan_::kSelect>, std::tuple{1u, self, 0u}));
  });
  add("retired outside", [](VoxelModelPlan& p) { p.allocations[0].retired = 1000; });
  for (const auto& [what, plan] : bad) EXPECT_FALSE(VoxelModelPlan::validate(plan)) << what;
  VoxelModelPlan edge = good;
  edge.allocations[0].request.image = std::string(512, 'A');
  EXPECT_TRUE(VoxelModelPlan::validate(edge));

  EXPECT_TRUE(VoxelModelPlan::valid_slots(good, slots));
  ModelSlots many = slots;
  // 19 is one above the limit and 18 is exactly on it. The added entries are default slots, so the
  // count is the only thing tested.
  many.indexed.resize(19);
  EXPECT_FALSE(VoxelModelPlan::valid_slots(good, many));
  many.indexed.resize(18);
  EXPECT_TRUE(VoxelModelPlan::valid_slots(good, many));
  // Both references exist, but each now leads to the wrong kind of library: the VXL half to an HVA
  // file and the other way round.
  ModelSlots swapped = slots;
  std::swap(swapped.main.vxl, swapped.main.hva);
  EXPECT_FALSE(VoxelModelPlan::valid_slots(good, swapped));
  ModelSlots outside = slots;
  // Far beyond the plan's list of references, so the slot points at nothing.
  outside.barrel.hva = 5000;
  EXPECT_FALSE(VoxelModelPlan::valid_slots(good, outside));
}

}  // namespace
