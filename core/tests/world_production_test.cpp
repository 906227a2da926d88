// Production in a running match: a start order opens a line, the match's
// frames step it and draw its price, the finished unit leaves its weapons
// factory by the land exit, and a game saved mid-way and read back goes on
// with the same state hash.

#include "sim/match/world_production.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "frame_match_support.h"
#include "live_object_support.h"
#include "sim/house/house_state.h"
#include "sim/house/houses.h"
#include "sim/lifecycle/uninit_context.h"
#include "sim/radio/contact_reads.h"
#include "sim/snapshot/simulation_saved.h"
#include "sim/world/map_stores.h"
#include "simulation_saved_support.h"

namespace {

namespace world_production = sim::match::world_production;
namespace ss = sim::snapshot::simulation_saved;
using frame_match::Match;
using rules::object_type::ObjectCategory;
using sim::entity_store::EntityCategory;
using sim::intern::InternedId;
using sim::production::production_category::ProductionCategory;
using sim::production::production_category::ProductionSelection;

constexpr std::uint64_t kFactory = 90;
constexpr std::int32_t kCost = 120;

// A tank type of the given cost in the type arrays, a weapons factory type
// whose exit is one cell and a half east and south, a house with credits,
// and its factory at cell (2, 2).
struct ProductionMatch {
  Match m;
  InternedId red;

  ProductionMatch() {
    auto& tank = wall_field::add_type(m.rules, ObjectCategory::Vehicle, "TANK", 300, 8);
    tank.ownership.cost = kCost;
    m.rules.type_arrays[static_cast<std::size_t>(ObjectCategory::Vehicle)].push_back("TANK");
    m.rules.array_positions.insert(static_cast<std::uint32_t>(ObjectCategory::Vehicle), "TANK", 0);
    auto& weap = wall_field::add_type(m.rules, ObjectCategory::Building, "WORKSHOP", 1000, 0);
    weap.building_services.factory = 40;
    weap.building_services.weapons_factory = true;
    weap.building_services.exit_coord = {{384, 384, 0}};
    red = m.world.interner.intern("RED");
    auto added = sim::house::add_house(m.world, sim::house::HouseState::fresh(red, 0, std::nullopt, true, 1000, 10));
    EXPECT_TRUE(added);
    auto& f = live_object::add(m.world, kFactory, EntityCategory::Structure, red);
    f.type_ref = m.world.interner.intern("WORKSHOP");
    f.health.current = 1000;
    f.position.put_world_xy({2 * 256, 2 * 256});
    f.mission.current = 5;
    // Control grants keep the saved generators.
    m.world.session.control_authority.delegated = sim::session::ControlGrantTable{{}, 2};
  }
  const sim::production::factory::Factory* line() const {
    return m.world.map_stores->production.factories.view(red, ProductionCategory::Vehicle);
  }
  std::int32_t credits() const { return m.world.houses.at(red).economy.credits(); }
  // Lets the finished tank out, placed with the movement's marks.
  std::expected<void, std::uint8_t> place() {
    sim::world::frame_inputs::FrameInputs inputs{m.rules, {}, 0, {}};
    sim::world::movement_wiring::WorldModuleServices services(m.world, inputs, m.root->movement());
    const sim::world::lifecycle::UninitContext context{
        .rules = &m.rules, .marks = &services.foot_mark_host(), .idle = &m.root->reveal_idle()};
    return world_production::place_produced_mobile(m.world, context, red, ProductionCategory::Vehicle);
  }
  std::expected<void, std::uint8_t> order() {
    const auto selection = ProductionSelection::for_type(m.rules, *m.rules.object("TANK"));
    EXPECT_TRUE(selection);
    return world_production::enqueue_selected(m.world, m.rules, red, *selection, false);
  }
};

TEST(WorldProduction, AFactoryBuildsAQueuedUnitThatLeavesByTheLandExit) {
  ProductionMatch p;
  ASSERT_TRUE(p.order());
  ASSERT_TRUE(p.order());  // a second tank waits in the queue
  ASSERT_NE(p.line(), nullptr);
  EXPECT_EQ(p.line()->queue.size(), 1u);
  const std::uint64_t product = *p.line()->object->entity_id;
  // 120 × 0.9 = 108 frames: 2 frames a step.
  EXPECT_EQ(p.line()->step_rate_frames, 2);
  EXPECT_TRUE(p.m.world.substrate.store.get(product)->lifecycle.in_limbo);
  // The finished unit is not let out while the line still builds it.
  EXPECT_EQ(p.place(), std::unexpected(std::uint8_t{8}));

  for (int f = 0; f < 120 && p.line()->progress < 54; ++f) ASSERT_TRUE(p.m.frame()) << f;
  ASSERT_EQ(p.line()->progress, 54);
  EXPECT_EQ(p.credits(), 1000 - kCost);

  ASSERT_TRUE(p.place());
  const auto& unit = *p.m.world.substrate.store.get(product);
  EXPECT_FALSE(unit.lifecycle.in_limbo);
  // The exit: the factory's position plus its exit coordinate.
  EXPECT_EQ(unit.position.rx, 3);
  EXPECT_EQ(unit.position.ry, 3);
  EXPECT_TRUE(p.m.world.substrate.occupancy.contains_entity(3, 3, product));
  const auto& store = p.m.world.substrate.store;
  EXPECT_EQ(sim::radio::contact_reads::first_contact(store, product), kFactory);
  EXPECT_EQ(sim::radio::contact_reads::tether_partner(store, kFactory), product);
  EXPECT_EQ(store.get(kFactory)->mission.queued, 16);
  EXPECT_EQ(p.m.world.houses.at(p.red).last_built_types[1], 0);
  // The queued tank took the line over.
  ASSERT_NE(p.line(), nullptr);
  EXPECT_TRUE(p.line()->queue.empty());
  EXPECT_NE(*p.line()->object->entity_id, product);
}

TEST(WorldProduction, OrdersAreRefusedHeldResumedAndCancelledWithARefund) {
  ProductionMatch p;
  const auto none = ProductionSelection{7, 5, false};
  EXPECT_EQ(world_production::enqueue_selected(p.m.world, p.m.rules, p.red, none, false),
            std::unexpected(world_production::kNoSuchType));
  // Without a factory building of its own a house cannot order.
  const InternedId blue = p.m.world.interner.intern("BLUE");
  ASSERT_TRUE(sim::house::add_house(p.m.world, sim::house::HouseState::fresh(blue, 0, std::nullopt, true, 500, 10)));
  const auto tank = *ProductionSelection::for_type(p.m.rules, *p.m.rules.object("TANK"));
  EXPECT_EQ(world_production::enqueue_selected(p.m.world, p.m.rules, blue, tank, false),
            std::unexpected(world_production::kNoFactory));

  // A product that cannot be constructed (no native ids to draw) refuses
  // the order and leaves no line.
  auto cursor = p.m.world.native_unique_ids;
  p.m.world.native_unique_ids.reset();
  EXPECT_EQ(p.order(), std::unexpected(world_production::kNoSuchType));
  EXPECT_EQ(p.line(), nullptr);
  p.m.world.native_unique_ids = cursor;

  ASSERT_TRUE(p.order());
  for (int f = 0; f < 20; ++f) ASSERT_TRUE(p.m.frame());
  const std::int32_t paid = 1000 - p.credits();
  EXPECT_GT(paid, 0);
  EXPECT_TRUE(world_production::suspend_production(p.m.world, p.red, ProductionCategory::Vehicle));
  EXPECT_FALSE(world_production::suspend_production(p.m.world, p.red, ProductionCategory::Vehicle));
  const auto held = p.line()->progress;
  for (int f = 0; f < 10; ++f) ASSERT_TRUE(p.m.frame());
  EXPECT_EQ(p.line()->progress, held);
  // Ordering the held type resumes it.
  ASSERT_TRUE(p.order());
  EXPECT_TRUE(p.line()->is_running());
  EXPECT_TRUE(p.line()->queue.empty());

  const std::uint64_t product = *p.line()->object->entity_id;
  EXPECT_TRUE(world_production::cancel_production(p.m.world, p.m.rules, p.red, ProductionCategory::Vehicle,
                                                  std::nullopt, false));
  EXPECT_EQ(p.line(), nullptr);
  EXPECT_EQ(p.credits(), 1000);
  EXPECT_EQ(p.m.world.substrate.store.get(product), nullptr);
  EXPECT_FALSE(world_production::cancel_production(p.m.world, p.m.rules, p.red, ProductionCategory::Vehicle,
                                                   std::nullopt, false));
}

TEST(WorldProduction, AGameSavedMidwayReadsBackAndBuildsOnWithTheSameHash) {
  ProductionMatch original;
  original.m.world.map_stores->build_time_scales[original.red] = 3 * 65536 / 2;
  ASSERT_TRUE(original.order());
  ASSERT_TRUE(original.order());
  // 108 × 1.5 = 162 frames: 3 frames a step.
  EXPECT_EQ(original.line()->step_rate_frames, 3);
  for (int f = 0; f < 40; ++f) ASSERT_TRUE(original.m.frame());

  auto bytes = simulation_saved_support::save(original.m.world);
  ASSERT_TRUE(bytes) << bytes.error().message();
  auto read = simulation_saved_support::load(*bytes);
  ASSERT_TRUE(read) << read.error().message();
  ProductionMatch restored;
  auto adopted = ss::adopt(restored.m.world, std::move(read->sim), restored.m.rules);
  ASSERT_TRUE(adopted) << adopted.error().message();
  ASSERT_EQ(restored.m.world.state_hash(), original.m.world.state_hash());
  EXPECT_EQ(restored.m.world.map_stores->production, original.m.world.map_stores->production);

  std::vector<std::uint64_t> a;
  std::vector<std::uint64_t> b;
  for (int f = 0; f < 140; ++f) {
    ASSERT_TRUE(original.m.frame() && restored.m.frame()) << f;
    a.push_back(original.m.world.state_hash());
    b.push_back(restored.m.world.state_hash());
  }
  EXPECT_EQ(a, b);
  ASSERT_EQ(original.line()->progress, 54);
  for (ProductionMatch* p : {&original, &restored}) {
    ASSERT_TRUE(p->place());
    ASSERT_TRUE(p->m.frame());
  }
  EXPECT_EQ(restored.m.world.state_hash(), original.m.world.state_hash());
}

}  // namespace
