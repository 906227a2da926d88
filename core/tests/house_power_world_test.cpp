// A house's power account in a running match: built by the composition
// root, marked dirty as its buildings leave the map, take damage or change
// hands, and reassessed in the late region of the frame.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "live_object_support.h"
#include "path_grid_support.h"
#include "rules/ruleset/rule_set.h"
#include "sim/game_entity/game_entity.h"
#include "sim/house/houses.h"
#include "sim/house/power_system.h"
#include "sim/house/power_world.h"
#include "sim/lifecycle/uninit.h"
#include "sim/lifecycle/uninit_context.h"
#include "sim/match/match.h"
#include "sim/parallel/worker_pool.h"
#include "sim/roles/houses.h"
#include "sim/world/simulation.h"
#include "util/save_codec/save_codec.h"
#include "util/state_hasher.h"

namespace {

using sim::entity_store::EntityCategory;
using sim::house::HouseState;
using sim::house::power_system::PowerState;
using sim::house::power_system::PowerStates;
using sim::intern::InternedId;

constexpr std::uint64_t kPlant = 1;
constexpr std::uint64_t kRadar = 2;

// Records each value the frame passes to the interface. Since a call adds an entry even when the
// value is unchanged, the length of the list also shows how often radar was reassessed for the
// local player.
class RadarSpy final : public sim::world::frame_effects::TacticalRadarBoundary {
 public:
  void set_available(const sim::world::frame_effects::ClientWorld&, const rules::ruleset::RuleSet&,
                     bool available) override {
    told.push_back(available);
  }
  std::vector<bool> told;
};

void add_building_type(rules::ruleset::RuleSet& rules, std::string_view name, std::int32_t power, bool radar) {
  // Taken before the push, so it is the position the new type will have. Both name lookups below
  // must hold a handle to this same position.
  const auto index = static_cast<std::uint32_t>(rules.objects.size());
  rules::object_type::ObjectType type;
  type.category = rules::object_type::ObjectCategory::Building;
  type.id = std::string(name);
  type.name = std::string(name);
  // Matches the health that place() gives, so a freshly placed building works at full power.
  type.role.strength = 1000;
  type.ownership.power = power;
  type.building_services.radar = radar;
  rules.objects.push_back(std::move(type));
  rules.category_index.insert(static_cast<std::uint32_t>(rules::object_type::ObjectCategory::Building),
                              std::string(name), rules.issue<rules::ruleset::TypeHandle>(index));
  rules.type_handles.insert_or_assign(std::string(name), rules.issue<rules::ruleset::TypeHandle>(index));
}

// ALPHA, the local player, holds a plant of 200 and a radar that drains
// 100; BRAVO holds nothing.
struct PowerMatch {
  // Members are initialised in the order they are declared: the match needs the rules, the world
  // reference needs the match, and the interned names need the world. Moving one of them up would
  // read a member that does not exist yet.
  std::shared_ptr<rules::ruleset::RuleSet> rules = [] {
    auto r = std::make_shared<rules::ruleset::RuleSet>();
    add_building_type(*r, "PLANT", 200, false);
    add_building_type(*r, "DISH", -100, true);
    return r;
  }();
  std::unique_ptr<sim::match::Match> match = sim::match::build_match_on_terrain(
      rules, path_grid_support::grid_from_rows({"....", "....", "...."}), {0, -100, -1, 1000, 1000}, {.seed = 1});
  sim::world::Simulation& world = match->world();
  InternedId alpha = world.interner.intern("ALPHA");
  InternedId bravo = world.interner.intern("BRAVO");
  RadarSpy radar;

  PowerMatch() {
    for (const InternedId id : {alpha, bravo}) {
      EXPECT_TRUE(sim::house::add_house(world, HouseState::fresh(id, 0, std::nullopt, id == alpha, 0, 1)));
    }
    world.match_outcome.current_house = alpha;
    place(kPlant, "PLANT");
    place(kRadar, "DISH");
  }
  // The world reference points into the match this object owns. Declaring the copy constructor
  // also suppresses the implicit move, so a fixture stays where it was built.
  PowerMatch(const PowerMatch&) = delete;

  // A building on the map, marked on its cells and taking turns.
  void place(std::uint64_t id, std::string_view type) {
    // Power depends on nearly all of these fields: the type name must match the rules, health
    // scales the output, and a building that is not marked on its cells does not qualify. Joining
    // the logic list gives it the turns in which it notices damage.
    auto& e = live_object::add(world, id, EntityCategory::Structure, alpha);
    e.type_ref = world.interner.intern(type);
    e.health.current = 1000;
    e.lifecycle.cell_marked = true;
    e.building.write() = sim::game_entity::BuildingPart::for_structure();
    world.logic.join(id);
  }
  void frame() {
    sim::world::frame_effects::FrameEffects effects;
    // The effects are built anew for each frame, so the spy has to be attached each time.
    effects.tactical_radar_override = &radar;
    auto ran = world.advance_app_frame({}, *rules, 0, false, effects);
    // A failed assertion leaves just this helper, not the test that called it, so later checks
    // still run after a failed frame.
    ASSERT_TRUE(ran) << ran.error().cause;
  }
  // Runs the world's own removal, which marks the owner's account dirty but does not recompute it.
  // Call frame() before reading new totals.
  void remove(std::uint64_t id) {
    sim::world::lifecycle::UninitContext context{.rules = rules.get()};
    sim::world::lifecycle::uninit_with_context(world, id, context);
  }
  // The house must have an account, as the pointer is not checked. The result refers to the live
  // account, not to a snapshot.
  const PowerState& power(InternedId house) const { return *world.power_states.get(house); }
};

TEST(HousePowerWorld, EveryHouseJoinsWithADirtyAccountThatTheLateRegionAssesses) {
  PowerMatch m;
  for (const InternedId id : {m.alpha, m.bravo}) {
    ASSERT_NE(m.world.power_states.get(id), nullptr);
    // Equality with a default state covers the dirty flags too, so joining must not assess
    // anything.
    EXPECT_EQ(m.power(id), PowerState{});
  }
  m.frame();
  const PowerState& alpha = m.power(m.alpha);
  EXPECT_EQ(alpha.total_output, 200);
  EXPECT_EQ(alpha.total_drain, 100);
  EXPECT_FALSE(alpha.is_low_power);
  EXPECT_TRUE(alpha.radar_available);
  EXPECT_FALSE(alpha.power_dirty);
  EXPECT_FALSE(alpha.radar_dirty);
  // The house with no buildings has neither power nor radar; only the local
  // player's radar reaches the interface.
  EXPECT_EQ(m.power(m.bravo).total_drain, 0);
  EXPECT_FALSE(m.power(m.bravo).radar_available);
  EXPECT_EQ(m.radar.told, std::vector<bool>{true});
  // Nothing dirty: the next frame reassesses nothing.
  m.frame();
  EXPECT_EQ(m.radar.told, std::vector<bool>{true});
}

// Without the plant the radar's drain of 100 stands against an output of 0, so low power follows,
// and that switches off the radar although the building itself is untouched.
TEST(HousePowerWorld, APlantThatLeavesTheMapCostsPowerAndRadarAtTheNextLateRegion) {
  PowerMatch m;
  m.frame();
  m.remove(kPlant);
  // The account waits for the late region.
  EXPECT_TRUE(m.power(m.alpha).power_dirty);
  EXPECT_EQ(m.power(m.alpha).total_output, 200);
  EXPECT_TRUE(m.power(m.alpha).radar_available);
  m.frame();
  const PowerState& alpha = m.power(m.alpha);
  EXPECT_EQ(alpha.total_output, 0);
  EXPECT_EQ(alpha.total_drain, 100);
  EXPECT_TRUE(alpha.is_low_power);
  EXPECT_FALSE(alpha.radar_available);
  EXPECT_EQ(m.radar.told, (std::vector<bool>{true, false}));
  EXPECT_FALSE(m.world.substrate.store.contains(kPlant));
  // The radar leaving too leaves nothing drained and no low power.
  m.remove(kRadar);
  m.frame();
  EXPECT_EQ(m.power(m.alpha).total_drain, 0);
  EXPECT_FALSE(m.power(m.alpha).is_low_power);
  EXPECT_FALSE(m.power(m.alpha).radar_available);
}

// The test writes health directly, without a damage event, so the building's own turn has to find
// the change and mark the account.
TEST(HousePowerWorld, ABuildingsTurnSamplesItsDamageAndTheOutputFollowsItsHealth) {
  PowerMatch m;
  m.frame();
  // Frames until the building's turn has sampled its health and the late
  // region has reassessed; the account is never left dirty at a frame's end.
  const auto settle = [&m](std::int32_t output) {
    // The limit keeps a missing update from looping forever; the output check after each call then
    // reports it.
    for (int frame = 0; frame < 60 && m.power(m.alpha).total_output != output; ++frame) {
      m.frame();
      EXPECT_FALSE(m.power(m.alpha).power_dirty);
    }
  };
  // A third of its strength gives 66 (truncated), below the drain of 100.
  m.world.substrate.store.get_mut(kPlant)->health.current = 333;
  settle(66);
  EXPECT_EQ(m.power(m.alpha).total_output, 66);
  EXPECT_TRUE(m.power(m.alpha).is_low_power);
  EXPECT_FALSE(m.power(m.alpha).radar_available);
  m.world.substrate.store.get_mut(kPlant)->health.current = 1000;
  settle(200);
  EXPECT_EQ(m.power(m.alpha).total_output, 200);
  EXPECT_TRUE(m.power(m.alpha).radar_available);
  // Back at full health the output of 200 covers the drain again, so the interface hears on, off
  // and on, with no repeats in between.
  EXPECT_EQ(m.radar.told, (std::vector<bool>{true, false, true}));
}

// Each case changes one fact of the placed radar in a match of its own, so changes cannot add up.
// A failing fact makes the building not qualify, while a queued sale leaves it qualified and just
// sets the selling flag.
TEST(HousePowerWorld, TheReaderTakesEachBuildingsStandingFromTheWorld) {
  using sim::house::power_system::PowerBuilding;
  struct Case {
    const char* name;
    // The plant's name is passed in because interned ids belong to one match, and each case builds
    // a new one.
    void (*change)(sim::entity_store::GameEntity&, InternedId plant);
    bool qualifies;
    std::vector<std::int32_t> upgrades;
    bool selling;
  };
  const Case cases[] = {
      {"as placed", [](auto&, InternedId) {}, true, {}, false},
      {"offline",
       [](auto& e, InternedId) {
         e.building.write().building_online.online = sim::building_power::OnlineLatch::Offline;
       },
       false,
       {},
       false},
      {"offline since placement",
       [](auto& e, InternedId) {
         e.building.write().building_online.online = sim::building_power::OnlineLatch::OfflineSincePlacement;
       },
       false,
       {},
       false},
      {"in limbo", [](auto& e, InternedId) { e.lifecycle.in_limbo = true; }, false, {}, false},
      {"not on its cells", [](auto& e, InternedId) { e.lifecycle.cell_marked = false; }, false, {}, false},
      {"unknown type", [](auto& e, InternedId) { e.type_ref = {}; }, false, {}, false},
      {"two upgrades in three slots",
       [](auto& e, InternedId plant) {
         // The count of 2 does not limit which slots are read: the third slot is used and the
         // empty middle one is skipped, giving 200 twice. In the next case a type is set but the
         // count is not, and no upgrade is reported.
         e.building.write().building_upgrades = {{plant, std::nullopt, plant}, 2};
       },
       true,
       {200, 200},
       false},
      {"upgrades without a count",
       [](auto& e, InternedId plant) { e.building.write().building_upgrades.types[0] = plant; },
       true,
       {},
       false},
      {"selling queued", [](auto& e, InternedId) { e.mission.queued = 19; }, true, {}, true},
  };
  for (const Case& c : cases) {
    PowerMatch m;
    sim::entity_store::GameEntity& e = *m.world.substrate.store.get_mut(kRadar);
    c.change(e, m.world.interner.intern("PLANT"));
    const PowerBuilding b = sim::house::power_world::building_facts(m.world, *m.rules, e, m.alpha);
    EXPECT_EQ(b.qualifies, c.qualifies) << c.name;
    EXPECT_EQ(b.upgrade_powers, c.upgrades) << c.name;
    EXPECT_EQ(b.selling, c.selling) << c.name;
    // What the reader fills in for a building that does not qualify is left open, so callers must
    // look at qualifies first.
    if (c.qualifies) {
      EXPECT_EQ(b.power, -100) << c.name;
      EXPECT_TRUE(b.radar) << c.name;
      EXPECT_EQ(b.strength, 1000) << c.name;
    }
    // Ownership is judged against the house passed in, so the same radar is not BRAVO's in any of
    // the cases.
    EXPECT_FALSE(sim::house::power_world::building_facts(m.world, *m.rules, e, m.bravo).owned_by_house) << c.name;
  }
}

TEST(HousePowerWorld, ABlackoutEndsWithAReassessmentOnItsLastFrameWithoutAnyOtherEvent) {
  PowerMatch m;
  m.frame();
  PowerState& alpha = m.world.power_states.house_mut(m.alpha);
  // Starts at the current frame with 3 to go, so the four frames see 3, 2 and 1 left and then
  // none. The third already counts as over.
  alpha.blackout_timer = {static_cast<std::int32_t>(m.world.session.binary_frame), 3};
  // Setting the timer by hand does not mark the account, so the start of the blackout needs this.
  // Its end does not.
  alpha.power_dirty = true;
  std::vector<std::int32_t> outputs;
  for (int frame = 0; frame < 4; ++frame) {
    m.frame();
    outputs.push_back(m.power(m.alpha).total_output);
  }
  // Two frames dark, then back on the frame where one frame remained.
  EXPECT_EQ(outputs, (std::vector<std::int32_t>{0, 0, 200, 200}));
  EXPECT_EQ(m.power(m.alpha).blackout_remaining(static_cast<std::int32_t>(m.world.session.binary_frame)), 0);
  EXPECT_EQ(m.radar.told, (std::vector<bool>{true, false, true}));
}

// The hooks run in the order of a real transfer: begin must agree, finish marks the old owner's
// account, and the addition then charges the new owner. No frame runs in between, so the checks
// see what the hooks did by themselves.
TEST(HousePowerWorld, AnOwnerChangeMovesTheDrainAtOnceAndAsksTheOldOwnerToReassess) {
  PowerMatch m;
  m.frame();
  sim::roles::Houses& houses = *m.match->frame_roles().houses;
  ASSERT_TRUE(houses.begin_house_removed_from_game(m.world, kRadar, m.alpha));
  houses.finish_house_removed_from_game(m.world, kRadar, m.alpha);
  EXPECT_TRUE(m.power(m.alpha).power_dirty);
  EXPECT_FALSE(m.power(m.alpha).radar_dirty);
  // The new owner's drain grows before any reassessment: no output, low power.
  houses.house_added_to_game(m.world, kRadar, m.bravo);
  EXPECT_EQ(m.power(m.bravo).total_drain, 100);
  EXPECT_TRUE(m.power(m.bravo).is_low_power);
  // The drain of 100 was added straight to the totals and low power was set with it, so this
  // account is not waiting for a reassessment.
  EXPECT_FALSE(m.power(m.bravo).power_dirty);
  // A house that is not registered gets no account.
  const InternedId stranger = m.world.interner.intern("STRANGER");
  houses.house_added_to_game(m.world, kPlant, stranger);
  houses.finish_house_removed_from_game(m.world, kPlant, stranger);
  // Neither hook may create an account on demand; one made for an unregistered house would be
  // hashed and saved with the rest.
  EXPECT_EQ(m.world.power_states.get(stranger), nullptr);
}

TEST(HousePowerWorld, TheHashAndTheSaveCarryTheAccounts) {
  PowerMatch m;
  // A world without houses folds no power at all.
  auto bare = sim::match::build_match_on_terrain(m.rules, path_grid_support::grid_from_rows({"...."}),
                                                 {0, -100, -1, 1000, 1000}, {.seed = 1});
  // The digest equals that of a hasher that was fed nothing. The position 15 is fixed here, and
  // the name check below confirms that it is the power entry, so a new owner placed before it
  // breaks this test.
  EXPECT_EQ(bare->world().state_hash_owners()[15].digest, util::state_hasher::StateHasher().finish());
  m.frame();
  const auto owners = m.world.state_hash_owners();
  ASSERT_EQ(owners[15].name, "power");
  const std::uint64_t before = m.world.state_hash();
  // Changing one total of one house must show both in the hash of the whole world and in the power
  // digest, which is what lets a mismatch be traced to this owner.
  m.world.power_states.house_mut(m.bravo).total_drain = 7;
  EXPECT_NE(m.world.state_hash(), before);
  EXPECT_NE(m.world.state_hash_owners()[15].digest, owners[15].digest);
  // A clone holds the same accounts.
  EXPECT_EQ(m.world.clone().power_states, m.world.power_states);

  const auto bytes = util::save_codec::serialize(m.world.power_states);
  // Both steps of the round trip can fail, so each result is asserted before it is dereferenced.
  ASSERT_TRUE(bytes) << bytes.error().message();
  const auto back = util::save_codec::deserialize<PowerStates>(*bytes);
  ASSERT_TRUE(back) << back.error().message();
  EXPECT_EQ(back->value, m.world.power_states);
}

// Plays the same match with no helpers, one and three, and compares the hash after every frame. A
// result that depended on the order in which workers finish would show at the first differing
// frame.
TEST(HousePowerWorld, TheHashSequenceIsTheSameOnEveryRunAndWorkerCount) {
  const auto play = [](std::size_t helpers) {
    std::vector<std::uint64_t> hashes;
    // The pool is built with at least one thread even for a run without helpers; the override
    // below passes on the real number, 0 included.
    auto pool = sim::parallel::WorkerPool::build({.threads = std::max<std::size_t>(helpers, 1)});
    EXPECT_TRUE(pool);
    if (!pool) return hashes;
    // Declared before the match, so it covers building the match and is released after the match
    // is destroyed.
    sim::parallel::PoolOverride use(**pool, helpers, sim::parallel::Dispatch::Always);
    PowerMatch m;
    hashes.push_back(m.world.state_hash());
    for (int frame = 0; frame < 12; ++frame) {
      // Both kinds of change fall inside the run: at half health the plant would give 100, just
      // enough for the drain, and its removal three frames later brings low power.
      if (frame == 3) m.world.substrate.store.get_mut(kPlant)->health.current = 500;
      if (frame == 6) m.remove(kPlant);
      m.frame();
      hashes.push_back(m.world.state_hash());
    }
    // Makes sure the events had an effect; equal hashes of a match in which nothing happened would
    // prove little.
    EXPECT_TRUE(m.power(m.alpha).is_low_power);
    return hashes;
  };
  const auto once = play(0);
  // One hash before the first frame and one after each of the 12 frames. A pool that could not be
  // built returns an empty list and fails here.
  ASSERT_EQ(once.size(), 13u);
  EXPECT_EQ(play(0), once);
  EXPECT_EQ(play(1), once);
  EXPECT_EQ(play(3), once);
}

}  // namespace
