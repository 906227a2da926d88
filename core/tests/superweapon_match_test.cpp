// Superweapons on a small match built by the composition root: charged by
// the house pass, saved mid-charge and read back, fired by a launch order
// and resolved on the field.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "frame_match_support.h"
#include "rules/superweapon_type.h"
#include "sim/command/command.h"
#include "sim/command/due_commands.h"
#include "sim/house/house_state.h"
#include "sim/house/houses.h"
#include "sim/match/world_super_weapons.h"
#include "sim/snapshot/simulation_saved.h"
#include "sim/superweapon/charge.h"
#include "sim/superweapon/invulnerability.h"
#include "sim/superweapon/registry.h"
#include "sim/world/map_stores.h"
#include "simulation_saved_support.h"
#include "track_marks_support.h"
#include "wall_field_builders.h"

namespace {

namespace ss = sim::snapshot::simulation_saved;
using frame_match::Match;
using rules::superweapon_type::SuperWeaponKind;
using sim::intern::InternedId;

constexpr std::int32_t kRecharge = 30;
constexpr std::int32_t kCurtain = 200;

// A match of one tank of a human house that owns an iron curtain and a
// lightning storm, granted for good at the match's first frame.
struct CurtainMatch {
  Match match;
  InternedId house;
  InternedId curtain;

  explicit CurtainMatch(const std::function<void(rules::ruleset::RuleSet&)>& more_rules = {}) {
    rules::superweapon_type::SuperWeaponType type;
    type.name = "Curtain";
    type.kind = SuperWeaponKind::IronCurtain;
    type.recharge_time = kRecharge;
    match.rules.super_weapon_names = {"Storm", "Curtain"};
    match.rules.super_weapons["Curtain"] = type;
    type.name = "Storm";
    type.kind = SuperWeaponKind::LightningStorm;
    match.rules.super_weapons["Storm"] = type;
    match.rules.general.iron_curtain_duration = kCurtain;
    if (more_rules) more_rules(match.rules);
    sim::world::Simulation& world = match.world;
    house = world.interner.intern("ALPHA");
    EXPECT_TRUE(world.houses.register_house(sim::house::HouseState::fresh(house, 0, std::nullopt, true, 0, 10)));
    sim::superweapon::registry::construct_house_supers(world.interner, std::nullopt, world.map_stores->super_weapons, 0,
                                                       match.rules, house);
    curtain = *world.interner.get("Curtain");
    // Granted for good, as a trigger does: no building provides them.
    for (const char* name : {"Curtain", "Storm"}) {
      EXPECT_TRUE(sim::superweapon::charge::trigger_grant_super(
          world.interner, world.map_stores->super_weapons, match.rules, {house}, *world.interner.get(name), false, 0));
    }
    match.add_tank({4, 4});
    world.substrate.store.change_owner(frame_match::kTank, house);
    // Control grants, so that a save keeps the generators.
    world.session.control_authority.delegated = sim::session::ControlGrantTable{{}, 2};
  }
  const sim::superweapon::registry::SuperWeaponInstance& instance(InternedId type) const {
    return *match.world.map_stores->super_weapons.instance(house, type);
  }
  bool frame(const std::vector<sim::world::EncodedCommand>& commands = {}) {
    auto ran = match.world.advance_app_frame(commands, match.rules, 0, false, {});
    EXPECT_TRUE(ran) << ran.error().message();
    if (ran) sounds = ran->sound_events;
    return ran.has_value();
  }
  // The sound events of the last frame.
  std::vector<sim::world::frame_effects::SimSoundEvent> sounds;
  // A launch order of the type at the cell, due on the next frame.
  sim::world::EncodedCommand launch(std::uint32_t type, std::uint16_t x, std::uint16_t y) const {
    return {
        sim::command::encode({house.value, match.world.session.tick + 1, sim::command::LaunchSuperWeapon{type, x, y}})};
  }
  bool curtained(std::uint64_t id = frame_match::kTank) const {
    const auto& state = match.world.substrate.store.get(id)->invulnerability;
    return sim::superweapon::invulnerability::is_invulnerable(
        state, static_cast<std::int32_t>(match.world.session.binary_frame));
  }
  std::size_t events_of_kind(std::uint8_t kind) const {
    return static_cast<std::size_t>(
        std::ranges::count_if(sounds, [kind](const auto& event) { return event.kind == kind; }));
  }
};

TEST(SuperWeaponMatch, TheHousePassChargesASuperweaponToReadiness) {
  CurtainMatch m;
  const std::uint64_t fresh = m.match.world.state_hash();
  bool ready = false;
  for (int f = 0; f < kRecharge + 5 && !ready; ++f) {
    ASSERT_TRUE(m.frame());
    ready = m.instance(m.curtain).is_ready;
    // Both superweapons are announced in the frame they become ready.
    EXPECT_EQ(m.events_of_kind(sim::superweapon::charge::kSuperReadyEvent), ready ? 2u : 0u) << f;
  }
  ASSERT_TRUE(ready);
  EXPECT_EQ(m.instance(m.curtain).ready_tick, kRecharge);
  EXPECT_NE(m.match.world.state_hash(), fresh);
}

TEST(SuperWeaponMatch, AMatchSavedMidChargeReadsBackAndChargesWithTheSameHashes) {
  CurtainMatch original;
  for (int f = 0; f < kRecharge / 2; ++f) ASSERT_TRUE(original.frame()) << f;
  ASSERT_FALSE(original.instance(original.curtain).is_ready);
  auto bytes = simulation_saved_support::save(original.match.world);
  ASSERT_TRUE(bytes) << bytes.error().message();
  auto read = simulation_saved_support::load(*bytes);
  ASSERT_TRUE(read) << read.error().message();

  Match restored;
  restored.rules.super_weapon_names = original.match.rules.super_weapon_names;
  restored.rules.super_weapons = original.match.rules.super_weapons;
  ASSERT_TRUE(ss::adopt(restored.world, std::move(read->sim), restored.rules));
  ASSERT_EQ(restored.world.map_stores->super_weapons, original.match.world.map_stores->super_weapons);
  ASSERT_EQ(restored.world.state_hash(), original.match.world.state_hash());
  for (int f = 0; f < kRecharge; ++f) {
    ASSERT_TRUE(original.frame());
    ASSERT_TRUE(restored.world.advance_app_frame({}, restored.rules, 0, false, {}));
    ASSERT_EQ(restored.world.state_hash(), original.match.world.state_hash()) << f;
  }
  EXPECT_TRUE(restored.world.map_stores->super_weapons.instance(original.house, original.curtain)->is_ready);
}

TEST(SuperWeaponMatch, ASavedLaunchCountWithoutALastFrameIsRefused) {
  CurtainMatch original;
  original.match.world.map_stores->super_weapons.instance_mut(original.house, original.curtain)->onyx_launch_count = 1;
  auto bytes = simulation_saved_support::save(original.match.world);
  ASSERT_TRUE(bytes) << bytes.error().message();
  auto read = simulation_saved_support::load(*bytes);
  ASSERT_FALSE(read);
  EXPECT_NE(read.error().message().find("nonzero successful-launch count without a last frame"), std::string::npos)
      << read.error().message();
}

TEST(SuperWeaponMatch, ALaunchOrderCurtainsTheTargetBlockAndRechargesTheCurtain) {
  CurtainMatch m;
  // Before it is ready the order is refused and changes nothing.
  ASSERT_TRUE(m.frame({m.launch(m.curtain.value, 4, 4)}));
  ASSERT_TRUE(m.frame());
  EXPECT_FALSE(m.curtained());
  while (!m.instance(m.curtain).is_ready) ASSERT_TRUE(m.frame());

  // An order naming an id this world never issued, and one of a kind that
  // does not launch yet, are refused without stopping the match.
  const std::uint32_t storm = m.match.world.interner.get("Storm")->value;
  while (!m.instance(InternedId{storm}).is_ready) ASSERT_TRUE(m.frame());
  const auto* commands = dynamic_cast<const sim::command::due_commands::DueCommands*>(m.match.roles().commands);
  ASSERT_NE(commands, nullptr);
  const std::uint64_t dropped = commands->dropped();
  ASSERT_TRUE(m.frame({m.launch(999'999, 4, 4), m.launch(storm, 4, 4)}));
  // Both are dropped; the unissued id already where the command is read.
  EXPECT_EQ(commands->dropped(), dropped + 2);
  EXPECT_EQ(commands->last_refusal(),
            "refused a LaunchSuperWeapon: it names the superweapon id 999999, which this match never issued");
  ASSERT_TRUE(m.frame());
  EXPECT_TRUE(m.instance(InternedId{storm}).is_ready);

  // A fire at the cell beside the tank still covers it: the block is 3 by 3.
  const auto ordered_at = static_cast<std::int32_t>(m.match.world.session.binary_frame);
  ASSERT_TRUE(m.frame({m.launch(m.curtain.value, 5, 3)}));
  std::size_t launched = m.events_of_kind(sim::match::world_super_weapons::kSuperLaunchedEvent);
  ASSERT_TRUE(m.frame());
  launched += m.events_of_kind(sim::match::world_super_weapons::kSuperLaunchedEvent);
  EXPECT_EQ(launched, 1u);
  EXPECT_TRUE(m.curtained());
  EXPECT_EQ(m.match.world.substrate.store.get(frame_match::kTank)->invulnerability->timer.duration, kCurtain);
  const auto& after = m.instance(m.curtain);
  EXPECT_FALSE(after.is_ready);
  EXPECT_TRUE(after.is_active);
  EXPECT_EQ(after.charge_duration, kRecharge);
  EXPECT_GE(after.charge_start_tick, ordered_at);

  // A fire whose block misses the tank leaves it alone.
  CurtainMatch far;
  while (!far.instance(far.curtain).is_ready) ASSERT_TRUE(far.frame());
  ASSERT_TRUE(far.frame({far.launch(far.curtain.value, 7, 4)}));
  ASSERT_TRUE(far.frame());
  EXPECT_FALSE(far.curtained());
  EXPECT_FALSE(far.instance(far.curtain).is_ready);
}

TEST(SuperWeaponMatch, ABuildingGrantsItsSuperweaponWhichGoesWithIt) {
  CurtainMatch m([](rules::ruleset::RuleSet& rules) {
    auto& silo = wall_field::add_type(rules, rules::object_type::ObjectCategory::Building, "SILO", 500, 0);
    silo.building_services.super_weapon = "Nuke";
    rules::superweapon_type::SuperWeaponType nuke;
    nuke.name = "Nuke";
    nuke.kind = SuperWeaponKind::MultiMissile;
    nuke.recharge_time = 40;
    rules.super_weapon_names.push_back("Nuke");
    rules.super_weapons["Nuke"] = nuke;
  });
  sim::world::Simulation& world = m.match.world;
  const InternedId nuke = *world.interner.get("Nuke");
  ASSERT_TRUE(m.frame());
  EXPECT_FALSE(m.instance(nuke).is_active);

  auto entity = track_marks_support::object_at(40, sim::entity_store::EntityCategory::Structure, 2 * 256 + 128,
                                               2 * 256 + 128, 0, m.house.value);
  entity.health.current = 500;
  entity.type_ref = world.interner.intern("SILO");
  world.substrate.store.insert_with_hot(std::move(entity), sim::entity_store::HotRow{});
  ASSERT_TRUE(m.frame());
  EXPECT_TRUE(m.instance(nuke).is_active);
  EXPECT_EQ(m.instance(nuke).charge_duration, 40);
  EXPECT_GE(m.instance(nuke).charge_start_tick, 0);

  // Off line, the silo suspends the charge; back on line it resumes.
  const auto set_online = [&](sim::building_power::OnlineLatch latch) {
    world.substrate.store.get_mut(40)->building.write().building_online.online = latch;
  };
  set_online(sim::building_power::OnlineLatch::Offline);
  world.houses.at_mut(m.house).tech_recheck = false;
  ASSERT_TRUE(m.frame());
  EXPECT_TRUE(m.instance(nuke).is_suspended);
  EXPECT_EQ(m.instance(nuke).charge_start_tick, -1);
  EXPECT_TRUE(world.houses.get(m.house)->tech_recheck);
  set_online(sim::building_power::OnlineLatch::Online);
  ASSERT_TRUE(m.frame());
  EXPECT_FALSE(m.instance(nuke).is_suspended);
  EXPECT_NE(m.instance(nuke).charge_start_tick, -1);

  // Without its building the house loses it; the permanent grants stay.
  // The paid selection it held goes with it: the source's placement
  // animation is released and the destination announced once, after the
  // loss's own state change.
  auto& held = *world.map_stores->super_weapons.instance_mut(m.house, nuke);
  held.paid_selection = sim::superweapon::registry::PaidSuperWeaponSelection{m.curtain, nuke, 1};
  world.map_stores->super_weapons.instance_mut(m.house, m.curtain)->placement_anim = 77;
  world.substrate.store.remove(40);
  ASSERT_TRUE(m.frame());
  EXPECT_FALSE(m.instance(nuke).is_active);
  EXPECT_FALSE(m.instance(nuke).paid_selection);
  EXPECT_TRUE(m.instance(m.curtain).is_active);
  EXPECT_FALSE(m.instance(m.curtain).placement_anim);
  const sim::world::frame_effects::SuperWeaponAnnounced announced{static_cast<std::int32_t>(m.house.value), nuke};
  EXPECT_EQ(std::ranges::count_if(m.sounds,
                                  [&](const auto& event) {
                                    return event.kind == sim::superweapon::charge::kSuperStateChangedEvent &&
                                           event.payload == decltype(event.payload){announced};
                                  }),
            2);
}

}  // namespace
