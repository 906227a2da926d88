// An airfield rearming its docked aircraft one round per visit, releasing
// them when full, and the Onyx visit's per-slot timers.

#include "sim/match/world_airfield.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "frame_match_support.h"
#include "live_object_support.h"
#include "rules/ruleset/rule_set.h"
#include "sim/house/house_state.h"
#include "sim/house/houses.h"
#include "sim/match/world_radio.h"
#include "sim/snapshot/simulation_saved.h"
#include "simulation_saved_support.h"

namespace {

namespace world_airfield = sim::match::world_airfield;
using rules::object_type::ObjectCategory;
using sim::entity_store::EntityCategory;

constexpr std::uint64_t kAirfield = 10;
constexpr std::uint64_t kPlane = 11;

// Passes the double on bit for bit, in the form in which the rules hold their rates.
util::native_x87::NativeF64Bits minutes(double v) {
  return util::native_x87::NativeF64Bits::from_bits(std::bit_cast<std::uint64_t>(v));
}

// An airfield with two pads and a plane asleep on the first, out of
// ammunition (it holds 3 rounds).
struct Airfield {
  rules::ruleset::RuleSet rules;
  sim::world::Simulation world = sim::world::Simulation::construct({});

  Airfield() {
    add_type(ObjectCategory::Building, "AIRPAD").behaviour.unit_reload = true;
    // The reference points into `rules.objects`, and a further `add_type` could move that vector's
    // elements. It holds here because the aircraft is the last type added.
    auto& plane = add_type(ObjectCategory::Aircraft, "JET");
    plane.combat.ammo = 3;
    plane.role.strength = 200;
    auto& pad = live_object::add(world, kAirfield, EntityCategory::Structure);
    pad.type_ref = world.interner.intern("AIRPAD");
    pad.health.current = 500;
    // The contact is kept on both sides: the pad's first slot names the plane and the plane's slot
    // names the airfield. The second pad stays empty.
    pad.seldom->radio_contacts.write().slots = {kPlane, std::nullopt};
    auto& p = live_object::add(world, kPlane, EntityCategory::Aircraft);
    p.type_ref = world.interner.intern("JET");
    p.health.current = 200;
    // Missions are plain numbers in these tests: 0 asleep, 4 retreat, 5 Guard, 19 selling, 20
    // Repair, and -1 for nothing queued.
    p.mission.current = 0;
    p.seldom->ammo = sim::ammo::TechnoAmmo{0, 3, false, kAirfield};
    p.seldom->radio_contacts.write().slots = {kAirfield};
  }
  // Adds the type and enters it under the same index both by category and by name. The name is
  // used as it stands, so it has to match the string interned for the object's type. The returned
  // reference lasts until the next type is added.
  rules::object_type::ObjectType& add_type(ObjectCategory category, const char* name) {
    rules::object_type::ObjectType type;
    type.category = category;
    type.id = name;
    const auto index = static_cast<std::uint32_t>(rules.objects.size());
    rules.objects.push_back(std::move(type));
    rules.category_index.insert(static_cast<std::uint32_t>(category), name,
                                rules.issue<rules::ruleset::TypeHandle>(index));
    rules.type_handles.insert_or_assign(name, rules.issue<rules::ruleset::TypeHandle>(index));
    return rules.objects.back();
  }
  const sim::entity_store::GameEntity& plane() const { return *world.substrate.store.get(kPlane); }
};

TEST(WorldAirfield, EachVisitReloadsARoundAndAFullAircraftIsReleased) {
  Airfield a;
  a.rules.general.reload_rate = minutes(0.016);
  std::vector<std::int32_t> delays;
  std::vector<std::int32_t> rounds;
  std::vector<std::uint64_t> idled;
  // Notes the aircraft the visit lets go, so the test can count releases as well as read missions.
  const world_airfield::EnterIdle enter_idle = [&idled](std::uint64_t id) { idled.push_back(id); };
  for (int visit = 0; visit < 5; ++visit) {
    delays.push_back(world_airfield::reload_visit(a.world, a.rules, kAirfield, enter_idle));
    rounds.push_back(a.plane().seldom->ammo->current);
  }
  // 0.016 × 900 = 14.4 frames while a plane is served.
  EXPECT_EQ(delays, (std::vector<std::int32_t>{14, 14, 14, 3, 3}));
  // The third visit loads the last round and still answers 14, so the aircraft is found full, and
  // released, on the fourth. From then on the visits answer 3.
  EXPECT_EQ(rounds, (std::vector<std::int32_t>{1, 2, 3, 3, 3}));
  // Released on each visit that finds it full: it enters idle mode and
  // takes up Guard.
  EXPECT_EQ(idled, (std::vector<std::uint64_t>{kPlane, kPlane}));
  EXPECT_EQ(a.plane().mission.current, 5);
  // The plane has changed over to Guard at once, with nothing left in its queue, whereas the
  // airfield below has Guard merely queued.
  EXPECT_EQ(a.plane().mission.queued, -1);
  EXPECT_EQ(a.world.substrate.store.get(kAirfield)->mission.queued, 5);

  // A damaged full aircraft is not released by the full-load answer: it
  // is repaired a step a visit while its owner pays, and let go when the
  // owner cannot pay.
  Airfield damaged;
  // With 100 of 200 health and a step of 60, the first paid visit brings the plane to 160. The
  // second can't be paid, so the health stays at 160 and the plane goes to Guard short of full
  // strength.
  damaged.rules.general.repair_step = 60;
  const auto red = damaged.world.interner.intern("RED");
  ASSERT_TRUE(damaged.world.houses.register_house(sim::house::HouseState::fresh(red, 0, std::nullopt, true, 1, 10)));
  auto& hurt = *damaged.world.substrate.store.get_mut(kPlane);
  hurt.owner = red;
  hurt.health.current = 100;
  hurt.seldom->ammo->current = 3;
  // An answer other than 3 shows that the airfield still counts the plane as being served,
  // although its ammunition is full.
  EXPECT_NE(world_airfield::reload_visit(damaged.world, damaged.rules, kAirfield), 3);
  EXPECT_EQ(damaged.plane().health.current, 160);
  EXPECT_EQ(damaged.plane().mission.current, 0);
  EXPECT_NE(world_airfield::reload_visit(damaged.world, damaged.rules, kAirfield), 3);
  EXPECT_EQ(damaged.plane().health.current, 160);
  EXPECT_EQ(damaged.plane().mission.current, 5);
}

TEST(WorldAirfield, AnAwakeAircraftIsPutToSleepAndAnEmptyAirfieldGuards) {
  Airfield a;
  // On Guard and not asleep: the visit queues the sleep mission and loads nothing, so rearming
  // waits until the plane sleeps.
  a.world.substrate.store.get_mut(kPlane)->mission.current = 5;
  EXPECT_NE(world_airfield::reload_visit(a.world, a.rules, kAirfield), 3);
  EXPECT_EQ(a.plane().mission.queued, 0);
  EXPECT_EQ(a.plane().seldom->ammo->current, 0);

  Airfield empty;
  empty.world.substrate.store.get_mut(kAirfield)->seldom->radio_contacts.write().slots = {std::nullopt};
  // With no aircraft in contact the visit answers 3, as it does for a full one, and queues Guard
  // for the airfield.
  EXPECT_EQ(world_airfield::reload_visit(empty.world, empty.rules, kAirfield), 3);
  EXPECT_EQ(empty.world.substrate.store.get(kAirfield)->mission.queued, 5);
  // An airfield on Guard already, or selling, keeps its missions.
  for (const std::int32_t current : {5, 19}) {
    Airfield idle;
    idle.world.substrate.store.get_mut(kAirfield)->seldom->radio_contacts.write().slots = {std::nullopt};
    idle.world.substrate.store.get_mut(kAirfield)->mission.current = current;
    EXPECT_EQ(world_airfield::reload_visit(idle.world, idle.rules, kAirfield), 3);
    EXPECT_EQ(idle.world.substrate.store.get(kAirfield)->mission.queued, -1) << current;
  }

  // A plane on a retreat outside any airstrike is left on it.
  Airfield retreating;
  // The plane is neither put to sleep nor loaded, although it is still in contact and out of
  // ammunition.
  retreating.world.substrate.store.get_mut(kPlane)->mission.current = 4;
  (void)world_airfield::reload_visit(retreating.world, retreating.rules, kAirfield);
  EXPECT_EQ(retreating.plane().mission.current, 4);
  EXPECT_EQ(retreating.plane().mission.queued, -1);
  EXPECT_EQ(retreating.plane().seldom->ammo->current, 0);
}

TEST(WorldAirfield, TheOnyxVisitReloadsOnlyAtEachSlotsDueFrame) {
  Airfield a;
  // 0.1 × 900 gives 90 frames between rounds.
  a.rules.general.reload_rate = minutes(0.1);
  const auto visit_at = [&a](std::uint32_t frame) {
    a.world.session.binary_frame = frame;
    return world_airfield::onyx_reload_visit(a.world, a.rules, kAirfield);
  };
  // The first visit finds no timer, so it sets one for 1000 + 90 = 1090 and loads nothing.
  EXPECT_EQ(visit_at(1000), 1);
  EXPECT_EQ(a.plane().seldom->ammo->current, 0);
  const auto& timers = a.world.substrate.store.get(kAirfield)->seldom->onyx->onyx_dock_reload_timers;
  // One timer for two pads: the empty second pad has none. The reference is read before the next
  // visit, which may write the timers again.
  ASSERT_EQ(timers.size(), 1u);
  EXPECT_EQ(timers[0], 1090);
  EXPECT_EQ(visit_at(1050), 1);
  EXPECT_EQ(a.plane().seldom->ammo->current, 0);
  // The round is loaded because the frame equals the due frame exactly; the visit at 1050 was too
  // early and changed nothing.
  EXPECT_EQ(visit_at(1090), 1);
  EXPECT_EQ(a.plane().seldom->ammo->current, 1);
  // A visit after the due frame only reschedules.
  EXPECT_EQ(visit_at(1200), 1);
  EXPECT_EQ(a.plane().seldom->ammo->current, 1);
  // The late visit counts afresh from its own frame: 1200 + 90 = 1290. The timers are fetched
  // again here instead of going through the earlier reference.
  EXPECT_EQ(a.world.substrate.store.get(kAirfield)->seldom->onyx->onyx_dock_reload_timers[0], 1290);
}

TEST(WorldAirfield, AnAircraftAnswersTheRearmQueriesByItsAmmunitionTargetAndMission) {
  using sim::radio::RadioMessage;
  Airfield a;
  // The aircraft is the last type added, so `back()` is the JET. Six rounds make half a load
  // exactly 3.
  a.rules.objects.back().combat.ammo = 6;
  auto& plane = *a.world.substrate.store.get_mut(kPlane);
  const auto send = [&a](RadioMessage m) {
    return sim::match::world_radio::transmit(a.world, a.rules, kAirfield, kPlane, m);
  };
  // With a target and half its rounds the rearm waits; below half it adds one.
  plane.attack_target.target = sim::combat::attack_target::EntityTarget{kAirfield};
  // Three of six is not below half, so no round is added. The answer is Roger either way, which is
  // why the count is checked after each message.
  plane.seldom->ammo->current = 3;
  EXPECT_EQ(send(RadioMessage::RearmStep), RadioMessage::Roger);
  EXPECT_EQ(a.plane().seldom->ammo->current, 3);
  plane.seldom->ammo->current = 2;
  EXPECT_EQ(send(RadioMessage::RearmStep), RadioMessage::Roger);
  EXPECT_EQ(a.plane().seldom->ammo->current, 3);
  // Full but with a target: not yet fully rearmed.
  plane.seldom->ammo->current = 6;
  EXPECT_EQ(send(RadioMessage::AmmoFull), RadioMessage::Negative);
  plane.attack_target.target.reset();
  // The load hasn't changed since the refusal above, so it was the target alone that held the
  // answer back.
  EXPECT_EQ(send(RadioMessage::AmmoFull), RadioMessage::Roger);
  EXPECT_EQ(send(RadioMessage::ReadyQuery), RadioMessage::Roger);
  // On a retreat it hears nothing, unless it flies in an airstrike.
  plane.mission.current = 4;
  EXPECT_EQ(send(RadioMessage::AmmoFull), RadioMessage::Static);
  EXPECT_EQ(send(RadioMessage::AnimStop), RadioMessage::Static);
  // With an airstrike link the plane answers as usual, though its mission is still the retreat.
  plane.seldom->airstrike.write().link = kAirfield;
  EXPECT_EQ(send(RadioMessage::AmmoFull), RadioMessage::Roger);
}

// An airfield in a match on its Repair mission with an empty plane asleep
// on its pad.
struct AirfieldMatch {
  // Unlike the fixture above, this one runs whole match frames, so the visits come from the
  // airfield's Repair mission and not from direct calls.
  frame_match::Match m;

  AirfieldMatch() {
    m.rules.general.reload_rate = minutes(0.016);
    wall_field::add_type(m.rules, ObjectCategory::Building, "AIRPAD", 500, 0).behaviour.unit_reload = true;
    wall_field::add_type(m.rules, ObjectCategory::Aircraft, "JET", 200, 0).combat.ammo = 3;
    auto& pad = live_object::add(m.world, kAirfield, EntityCategory::Structure);
    pad.type_ref = m.world.interner.intern("AIRPAD");
    pad.health.current = 500;
    // Places the airfield at cell (2, 2), at 256 units to a cell.
    pad.position.put_world_xy({2 * 256, 2 * 256});
    pad.mission.current = 20;
    pad.seldom->radio_contacts.write().slots = {kPlane};
    auto& p = live_object::add(m.world, kPlane, EntityCategory::Aircraft);
    p.type_ref = m.world.interner.intern("JET");
    p.health.current = 200;
    p.mission.current = 0;
    p.seldom->ammo = sim::ammo::TechnoAmmo{0, 3, false, kAirfield};
    p.seldom->radio_contacts.write().slots = {kAirfield};
    // Just the airfield joins the logic list here; the plane is rearmed through the airfield's
    // visits.
    m.world.logic.join(kAirfield);
    // Control grants keep the saved generators.
    m.world.session.control_authority.delegated = sim::session::ControlGrantTable{{}, 2};
  }
  std::int32_t rounds() const { return m.world.substrate.store.get(kPlane)->seldom->ammo->current; }
};

TEST(WorldAirfield, AMatchsAirfieldRearmsItsPlaneAndASaveReadBackGoesOnTheSame) {
  AirfieldMatch original;
  ASSERT_TRUE(original.m.frame());
  EXPECT_EQ(original.rounds(), 1);
  // The first frame already made a visit. Its answer of 14 puts the next one 14 frames on, which
  // brings the second round.
  for (int f = 0; f < 14; ++f) ASSERT_TRUE(original.m.frame());
  EXPECT_EQ(original.rounds(), 2);

  // Saved part-way through the load, at two of three rounds, so the read-back world has to carry
  // on a running delay as well as the counts.
  auto bytes = simulation_saved_support::save(original.m.world);
  ASSERT_TRUE(bytes) << bytes.error().message();
  auto read = simulation_saved_support::load(*bytes);
  ASSERT_TRUE(read) << read.error().message();
  // A complete match of its own, which supplies the rules the saved world is adopted with; its
  // world then takes on the saved state.
  AirfieldMatch restored;
  auto adopted = sim::snapshot::simulation_saved::adopt(restored.m.world, std::move(read->sim), restored.m.rules);
  ASSERT_TRUE(adopted) << adopted.error().message();
  // Checked before either match moves on, so a difference found in the loop comes from running on
  // and not from loading.
  ASSERT_EQ(restored.m.world.state_hash(), original.m.world.state_hash());
  // Forty frames leave room for the third round after 14 and the release after 14 more. Comparing
  // the hashes after every frame names the first one at which the two part.
  for (int f = 0; f < 40; ++f) {
    ASSERT_TRUE(original.m.frame() && restored.m.frame()) << f;
    ASSERT_EQ(restored.m.world.state_hash(), original.m.world.state_hash()) << f;
  }
  EXPECT_EQ(original.rounds(), 3);
  EXPECT_EQ(restored.rounds(), 3);
  // Full: the plane was let go to Guard.
  EXPECT_EQ(restored.m.world.substrate.store.get(kPlane)->mission.current, 5);
}

}  // namespace
