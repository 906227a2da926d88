// A harvester unloading at a refinery: the hold drains one ore kind at a
// time at the dump rate, and the refinery's owner is paid the ore's value
// with the purifier bonus.

#include "sim/match/world_harvest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "live_object_support.h"
#include "rules/ini_parser/file.h"
#include "rules/native_processing/processed_layers.h"
#include "rules/ruleset/rule_set.h"
#include "sim/house/house_state.h"
#include "sim/house/houses.h"
#include "sim/subsystem_records/miner.h"

namespace {

namespace world_harvest = sim::match::world_harvest;
using rules::object_type::ObjectCategory;
using sim::entity_store::EntityCategory;
using sim::intern::InternedId;
using sim::miner::CargoBale;
using Drained = std::optional<std::pair<std::uint8_t, std::int32_t>>;

// The bales differ in their kind alone, so comparing two holds compares the kinds and their order.
std::vector<CargoBale> bales(std::vector<std::uint8_t> kinds) {
  std::vector<CargoBale> out;
  for (const std::uint8_t kind : kinds) out.push_back({kind, sim::miner::ResourceType::Ore, 0});
  return out;
}

// Each drain gives the kind and the number of bales taken. A hold of 2, 0, 2, 1 gives one bale of
// kind 0, one of kind 1, both of kind 2, and then nullopt for the empty hold.
TEST(WorldHarvest, TheHoldDrainsTheSmallestKindFirstAllAtOnce) {
  struct Case {
    std::vector<std::uint8_t> hold;
    std::vector<Drained> drains;
  };
  const std::vector<Case> cases = {
      {{2, 0, 2, 1}, {std::pair{0, 1}, std::pair{1, 1}, std::pair{2, 2}, std::nullopt}},
      {{3, 1, 3, 1, 2}, {std::pair{1, 2}, std::pair{2, 1}, std::pair{3, 2}, std::nullopt}},
      {{}, {std::nullopt}},
  };
  for (const Case& c : cases) {
    // One hold is carried through all drains of a case, so each drain sees what the one before it
    // left.
    auto hold = bales(c.hold);
    for (const Drained& expected : c.drains) EXPECT_EQ(world_harvest::drain_first_slot(hold), expected);
  }
  auto hold = bales({3, 1, 3, 1, 2});
  (void)world_harvest::drain_first_slot(hold);
  // The bales that stay keep their order: taking kind 1 out of 3, 1, 3, 1, 2 leaves 3, 3, 2.
  EXPECT_EQ(hold, bales({3, 3, 2}));
}

constexpr std::uint64_t kRefinery = 10;
constexpr std::uint64_t kHarvester = 11;

// Ore of value 25 (kind 0) and gems of value 50 (kind 1); a house's
// refinery at cell (4, 5) and its harvester docked east of it.
struct Dock {
  rules::ruleset::RuleSet rules;
  // The world must be declared before red, because members are initialised in this order and red
  // is interned in the world.
  sim::world::Simulation world = sim::world::Simulation::construct({});
  InternedId red = world.interner.intern("RED");

  explicit Dock(std::int32_t purifiers) {
    rules::native_processing::processed_layers::ProcessedRulesLayers layers;
    layers.ini_ = rules::ini_parser::IniFile::load_plain("[ORE]\nValue=25\n[GEMS]\nValue=50\n");
    // The order of the names fixes the kind numbers used by the tests: ORE is pushed first and
    // becomes kind 0, GEMS becomes kind 1.
    for (const char* name : {"ORE", "GEMS"}) {
      rules::native_processing::processed_type::ProcessedType type;
      type.native_stored_id = name;
      layers.registry().tiberiums.push_back(type);
    }
    rules.tiberiums = rules::tiberium_type_registry::TiberiumTypeRegistry::from_processed_rules(layers);
    add_type(ObjectCategory::Building, "PURIFIER").combat.ore_purifier = true;
    add_type(ObjectCategory::Vehicle, "GATHERER");
    EXPECT_TRUE(world.houses.register_house(sim::house::HouseState::fresh(red, 0, std::nullopt, true, 0, 10)));
    auto& refinery = live_object::add(world, kRefinery, EntityCategory::Structure, red);
    refinery.health.current = 500;
    world.substrate.occupancy.add(4, 5, kRefinery, sim::movement::locomotor::MovementLayer::Ground, std::nullopt, true);
    for (std::int32_t i = 0; i < purifiers; ++i) {
      // Ids from 20 upwards keep the purifiers clear of the refinery (10) and the harvester (11).
      auto& p = live_object::add(world, 20 + static_cast<std::uint64_t>(i), EntityCategory::Structure, red);
      p.type_ref = world.interner.intern("PURIFIER");
    }
    auto& h = live_object::add(world, kHarvester, EntityCategory::Unit, red);
    h.type_ref = world.interner.intern("GATHERER");
    h.health.current = 300;
    // A cell is 256 units wide, so 5 * 256 + 128 = 1408 on both axes is the middle of cell (5, 5).
    h.position.put_world_xy({5 * 256 + 128, 5 * 256 + 128});
    h.body_facing.snap(0x4000, 0);
    h.miner = sim::game_entity::Boxed<sim::miner::Miner>(sim::miner::Miner{});
    h.miner->capacity_bales = 40;
    h.mission.current = 16;
    h.mission_leaf = sim::mission::leaf::UnitMissionLeaf{};
    // The contact in the first slot ties the harvester to its refinery; a later test empties this
    // slot to break the unloading off.
    h.seldom->radio_contacts.write().slots = {kRefinery};
  }
  rules::object_type::ObjectType& add_type(ObjectCategory category, const std::string& name) {
    rules::object_type::ObjectType type;
    type.category = category;
    type.id = name;
    // The index is taken before the push, so it names the new entry; both lookup tables below get
    // a handle for it.
    const auto index = static_cast<std::uint32_t>(rules.objects.size());
    rules.objects.push_back(std::move(type));
    rules.category_index.insert(static_cast<std::uint32_t>(category), name,
                                rules.issue<rules::ruleset::TypeHandle>(index));
    rules.type_handles.insert_or_assign(name, rules.issue<rules::ruleset::TypeHandle>(index));
    // The reference points into objects, so use it before the next add_type call, whose push may
    // move the elements.
    return rules.objects.back();
  }
  void load(std::vector<std::uint8_t> kinds) {
    for (const std::uint8_t kind : kinds) world.substrate.add_storage_bales(kHarvester, CargoBale{kind, {}, 0}, 1);
  }
  const sim::economy::Economy& economy() const { return world.houses.at(red).economy; }
  const sim::miner::Miner& miner() const { return *world.substrate.store.get(kHarvester)->miner; }
  // Runs the mission frame by frame until the hold is empty and the latch
  // is back; the frames at which the credits rose.
  std::vector<std::pair<std::uint32_t, std::int32_t>> unload(std::uint32_t frames) {
    std::vector<std::pair<std::uint32_t, std::int32_t>> paid;
    // The mission returns the number of frames to wait. After a 15 at frame 3, the countdown
    // reaches 0 at frame 18 and the mission runs again. Each call of unload starts from wait 0 and
    // frame 1, so it runs the mission in its first frame.
    std::int32_t wait = 0;
    for (std::uint32_t frame = 1; frame <= frames; ++frame) {
      world.session.binary_frame = frame;
      // The stage advances on waiting frames too, before the check that may skip the mission.
      world.substrate.store.stage_mut(kHarvester)->advance(static_cast<std::int32_t>(frame));
      if (--wait > 0) continue;
      const std::int32_t before = economy().credits();
      wait = world_harvest::mission_unload(world, rules, kHarvester);
      if (economy().credits() != before) paid.emplace_back(frame, economy().credits() - before);
    }
    return paid;
  }
};

TEST(WorldHarvest, UnloadingPaysEachKindAtTheDumpRateAndSendsTheHarvesterBack) {
  Dock d(0);
  d.load({1, 0, 0});
  ASSERT_EQ(d.miner().cargo.size(), 3u);
  const auto paid = d.unload(80);
  // Two ore bales (25 each) first, the gem (50) a dump later.
  ASSERT_EQ(paid.size(), 2u);
  // Both payments come to 50: two ore bales at 25, then one gem at 50, which adds up to the 100
  // credits below.
  EXPECT_EQ(paid[0].second, 50);
  EXPECT_EQ(paid[1].second, 50);
  EXPECT_GE(paid[1].first - paid[0].first, 15u);
  EXPECT_EQ(d.economy().credits(), 100);
  EXPECT_EQ(d.economy().score(), 15);
  EXPECT_TRUE(d.miner().cargo.empty());
  EXPECT_FALSE(d.miner().unload_active);
  const auto& harvester = *d.world.substrate.store.get(kHarvester);
  EXPECT_EQ(harvester.mission.current, 10);
  EXPECT_FALSE(harvester.seldom->display_type_override);
  EXPECT_EQ(harvester.seldom->radio_contacts->slots.front(), std::nullopt);
}

TEST(WorldHarvest, PurifiersPayABonusOnEveryDump) {
  struct Case {
    std::int32_t purifiers;
    std::int32_t bales;
    std::int32_t credits;
  };
  // Two purifiers at 0.25: half a load again; 20 ore bales pay 500 and 250.
  const std::vector<Case> cases = {{0, 20, 500}, {1, 20, 625}, {2, 20, 750}, {2, 1, 37}};
  // The bonus is a quarter of the load for each purifier and the fraction is dropped: one bale is
  // worth 25, two purifiers add 12.5, and 37 is paid.
  for (const Case& c : cases) {
    Dock d(c.purifiers);
    world_harvest::pay_refinery_owner(d.world, d.rules, kRefinery, 0, c.bales);
    EXPECT_EQ(d.economy().credits(), c.credits) << c.purifiers << " " << c.bales;
    EXPECT_EQ(world_harvest::effective_purifier_count(d.world, d.rules, d.red), c.purifiers);
  }
  // Refinery 99 does not exist, so there is no owner to pay, although the house has two purifiers.
  Dock gone(2);
  world_harvest::pay_refinery_owner(gone.world, gone.rules, 99, 0, 20);
  EXPECT_EQ(gone.economy().credits(), 0);
}

TEST(WorldHarvest, AHarvesterWithoutItsContactOrRefineryStopsUnloading) {
  Dock lost(0);
  lost.load({0});
  (void)lost.unload(2);
  // Two frames are enough to start the unloading but not to drain a bale, so the losses below hit
  // a harvester that is still full.
  ASSERT_TRUE(lost.miner().unload_active);
  lost.world.substrate.store.get_mut(kHarvester)->seldom->radio_contacts.write().slots = {std::nullopt};
  (void)lost.unload(1);
  // One run without the contact clears the latch and leaves the bale in the hold.
  EXPECT_FALSE(lost.miner().unload_active);
  EXPECT_EQ(lost.miner().cargo.size(), 1u);

  Dock moved(0);
  moved.load({0});
  (void)moved.unload(2);
  // This puts the harvester in cell (8, 5), away from the refinery at (4, 5), while its radio
  // contact is still in place.
  moved.world.substrate.store.get_mut(kHarvester)->position.put_world_xy({8 * 256, 5 * 256});
  (void)moved.unload(40);
  EXPECT_EQ(moved.economy().credits(), 0);
  // Harvest was queued with the contact closed; the next run, without a
  // contact, lets it commence.
  EXPECT_EQ(moved.world.substrate.store.get(kHarvester)->mission.current, 10);
  EXPECT_TRUE(moved.world.substrate.store.get(kHarvester)->seldom->radio_contacts->slots.front() == std::nullopt);
}

}  // namespace
