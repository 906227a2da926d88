/*
 * Checks what a kill is worth and who gets it, from the rank arithmetic up to kills made through
 * damage. KillAwardTest sets up a match with two houses and a few types; most tests add victims
 * and call record_kill_and_award directly. The last two go through area damage and through the
 * damage kernel instead, so that the award comes out of a real loss of health. Outcomes are read
 * from the victim's kill record, the houses' counts and scores, and the killer's veterancy.
 */
#include "sim/combat/record_kill/award.h"

#include <gtest/gtest.h>

#include <bit>
#include <memory>

#include "live_object_support.h"
#include "path_grid_support.h"
#include "rules/object_type.h"
#include "rules/overlay_types.h"
#include "rules/ruleset/rule_set.h"
#include "rules/warhead_type.h"
#include "sim/combat/veterancy/experience.h"
#include "sim/combat/world_damage.h"
#include "sim/house/alliances.h"
#include "sim/house/houses.h"
#include "sim/match/match.h"
#include "sim/roles/frame_roles.h"
#include "sim/roles/weapons_and_damage.h"
#include "sim/world/frame_inputs.h"
#include "sim/world/simulation.h"
#include "wall_field_builders.h"

namespace {

using sim::combat::record_kill::ExperienceGained;
using sim::combat::record_kill::HouseCredit;
using sim::combat::record_kill::NoCredit;
using sim::combat::record_kill::ObjectCredit;
using sim::combat::record_kill::record_kill_and_award;
using sim::entity_store::EntityCategory;
using sim::house::HouseState;
using sim::intern::InternedId;
using util::native_x87::NativeF32Bits;

// Veterancy is stored as a single's bit pattern, so expected values are turned into bits and
// compared exactly, with no tolerance.
NativeF32Bits single(float v) { return NativeF32Bits::from_bits(std::bit_cast<std::uint32_t>(v)); }

rules::object_type::ObjectType& add_type(rules::ruleset::RuleSet& rules, rules::object_type::ObjectCategory category,
                                         std::string_view name, std::int32_t cost) {
  // The index is taken before push_back, so it is the position the new type will have. Both
  // lookups below get a handle to it, since a type in objects alone could not be found by name.
  const auto index = static_cast<std::uint32_t>(rules.objects.size());
  rules::object_type::ObjectType type;
  type.category = category;
  type.id = std::string(name);
  type.name = std::string(name);
  type.role.strength = 100;
  type.ownership.cost = cost;
  rules.objects.push_back(std::move(type));
  rules.category_index.insert(static_cast<std::uint32_t>(category), std::string(name),
                              rules.issue<rules::ruleset::TypeHandle>(index));
  rules.type_handles.insert_or_assign(std::string(name), rules.issue<rules::ruleset::TypeHandle>(index));
  // The reference points into rules.objects, so the fixture finishes its changes to one type
  // before adding the next.
  return rules.objects.back();
}

TEST(Veterancy, RanksAccumulationAndMoverSpeed) {
  namespace vet = sim::combat::veterancy;
  const auto real = [](double v) {
    return util::native_x87::NativeF64Bits::from_bits(std::bit_cast<std::uint64_t>(v));
  };
  // The rank is the whole part of the experience: 0.99 is still 0 and 1.0 is already 1.
  EXPECT_EQ(vet::rank_level(single(0.99f)), 0);
  EXPECT_EQ(vet::rank_level(single(1.0f)), 1);
  EXPECT_EQ(vet::rank_level(single(2.5f)), 2);
  EXPECT_EQ(vet::rank_level(NativeF32Bits::from_bits(0x7FC00000u)), 0);  // NaN
  // The gain is points over cost times ratio: 1000 / (100 * 3) = 3.33, and 1.5 + 3.33 is held at
  // the cap of 2.0. The next line stays below it with 1500 / (1000 * 3) = 0.5.
  EXPECT_EQ(vet::accumulate(single(1.5f), 100, 1000, real(3.0), real(2.0)), single(2.0f));
  EXPECT_EQ(vet::accumulate(single(0.0f), 1000, 1500, real(3.0), real(2.0)), single(0.5f));
  // The gain is given in hundredths of a rank: 0.75 - 0.5 = 0.25 becomes 25.
  EXPECT_EQ(vet::experience_gain(single(0.5f), single(0.75f)), 25);
  // Speed: 0 stays 0; large speeds saturate; a veteran's speed is scaled.
  EXPECT_EQ(vet::mover_speed_leptons_per_second({.rules_speed = 0, .has_type = true}), 0);
  EXPECT_EQ(vet::mover_speed_leptons_per_second({.rules_speed = 100, .has_type = true, .caller_factor = real(1e6)}),
            INT32_MAX);
  // The product is 9830400, far below the INT32_MAX at which the case above saturates.
  EXPECT_EQ(vet::mover_speed_leptons_per_second({.rules_speed = 4, .has_type = true}), 10 * 15 * 65536);
  const vet::MoverSpeedInput rookie{.rules_speed = 4, .has_type = true};
  const std::int32_t plain = vet::mover_speed_leptons_per_second(rookie);
  EXPECT_GT(plain, 0);
  auto veteran = rookie;
  veteran.veteran_speed = true;
  // A factor below 1 makes the veteran slower than the rookie, so the check can tell that the rule
  // was applied.
  veteran.veteran_speed_rule = real(0.5);
  EXPECT_LT(vet::mover_speed_leptons_per_second(veteran), plain);
  // veteran_speed and its factor of 0.5 stay set, so the equal speed is due to the kind alone.
  veteran.locomotor_kind = 6;  // kinds 3, 6 and 7 keep the rules' speed
  EXPECT_EQ(vet::mover_speed_leptons_per_second(veteran), plain);
}

// Houses ALPHA and BRAVO; a trainable tank of cost 600, a heavy tank of
// cost 1200, an untrainable missile of cost 100 and an insignificant
// building.
class KillAwardTest : public ::testing::Test {
 protected:
  // Members are initialised in the order they are declared: the match needs the rules, world
  // refers into the match, and the two ids come from that world's interner. Moving one above what
  // it uses would break the fixture.
  std::shared_ptr<rules::ruleset::RuleSet> rules = [] {
    auto r = std::make_shared<rules::ruleset::RuleSet>();
    add_type(*r, rules::object_type::ObjectCategory::Vehicle, "TANK", 600);
    add_type(*r, rules::object_type::ObjectCategory::Vehicle, "HEAVY", 1200);
    auto& missile = add_type(*r, rules::object_type::ObjectCategory::Vehicle, "DART", 100);
    // The missile can't gain experience itself, and missile_spawn makes its kills go to the object
    // that launched it.
    missile.ownership.trainable = false;
    missile.combat.missile_spawn = true;
    add_type(*r, rules::object_type::ObjectCategory::Building, "POST", 500).building_services.insignificant = true;
    rules::warhead_type::WarheadType ap;
    ap.name = "AP";
    // Handle 0 must be the position of the warhead pushed on the next line, the first in the list.
    r->warhead_names.insert_or_assign("AP", r->issue<rules::ruleset::WarheadHandle>(0));
    r->warheads.push_back(ap);
    return r;
  }();
  std::unique_ptr<sim::match::Match> match = sim::match::build_match_on_terrain(
      rules, path_grid_support::grid_from_rows({"....", "...."}), {0, -100, -1, 1000, 1000}, {.seed = 1});
  sim::world::Simulation& world = match->world();
  InternedId alpha = world.interner.intern("ALPHA");
  InternedId bravo = world.interner.intern("BRAVO");

  void SetUp() override {
    for (const InternedId id : {alpha, bravo}) {
      // The award and house() look houses up by id, so both have to exist before a test runs. A
      // failed ASSERT here keeps GoogleTest from running the test body.
      ASSERT_TRUE(sim::house::add_house(world, HouseState::fresh(id, 0, std::nullopt, false, 0, 1)));
    }
  }
  sim::entity_store::GameEntity& add(std::uint64_t id, std::string_view type, InternedId owner,
                                     EntityCategory category = EntityCategory::Unit) {
    auto& e = live_object::add(world, id, category, owner);
    e.type_ref = world.interner.intern(type);
    // Objects start with no health because the award is called for victims that are already dead.
    // A test that needs a live object sets its health itself.
    e.health.current = 0;
    return e;
  }
  const HouseState& house(InternedId id) { return world.houses.at(id); }
};

TEST_F(KillAwardTest, ATrainableKillerGainsByTheVictimsValueAndTheHousesCount) {
  auto& killer = add(1, "TANK", alpha);
  add(2, "HEAVY", bravo);
  add(3, "HEAVY", bravo);
  ExperienceGained gained;
  const auto first = record_kill_and_award(world, *rules, 2, ObjectCredit{1}, 1200, false, &gained);
  EXPECT_EQ(first.gainer, 1u);
  EXPECT_EQ(first.points, 1200);
  // 1200 / (600 x 3), stored as a single with truncation.
  EXPECT_EQ(killer.veterancy.raw, single(0.6666666f));
  // 0.6667 of a rank is 66.67 hundredths, cut to 66.
  EXPECT_EQ(gained, (ExperienceGained{{1, 66}}));
  EXPECT_EQ(sim::combat::veterancy::rank_level(killer.veterancy.raw), 0);
  // The list of gains is optional: a null pointer is passed where the caller does not want it.
  record_kill_and_award(world, *rules, 3, ObjectCredit{1}, 1200, false, nullptr);
  // Two kills add up to about 1.33, which lifts the killer to rank 1.
  EXPECT_EQ(sim::combat::veterancy::rank_level(world.substrate.store.get(1)->veterancy.raw), 1);
  const auto* victim = world.substrate.store.get(2);
  EXPECT_TRUE(victim->seldom->kill_record.destruction_recorded);
  EXPECT_EQ(victim->seldom->kill_record.killer_house, alpha);
  // Both victims count with their full 1200, giving 2400.
  EXPECT_EQ(house(alpha).economy.score(), 2400);
  EXPECT_EQ(house(alpha).stats.units_killed, 2u);
  EXPECT_EQ(house(bravo).stats.units_lost, 2u);
}

TEST_F(KillAwardTest, RanksMultiplyThePointsAndTheCapHoldsTheExperience) {
  auto& killer = add(1, "TANK", alpha);
  killer.veterancy.raw = single(1.9f);
  add(2, "HEAVY", bravo).veterancy.raw = single(2.0f);
  add(3, "HEAVY", bravo).veterancy.raw = single(1.0f);
  // Points are multiplied by the victim's rank plus one: rank 2 gives 1000 * 3 = 3000, and rank 1
  // below gives 2000. The killer's own rank plays no part.
  EXPECT_EQ(record_kill_and_award(world, *rules, 2, ObjectCredit{1}, 1000, false, nullptr).points, 3000);
  // 1.9 + 3000 / (600 * 3) would be about 3.57, so the cap of 2.0 takes hold, and the next kill
  // can't raise it further.
  EXPECT_EQ(world.substrate.store.get(1)->veterancy.raw, single(2.0f));
  EXPECT_EQ(record_kill_and_award(world, *rules, 3, ObjectCredit{1}, 1000, false, nullptr).points, 2000);
  EXPECT_EQ(world.substrate.store.get(1)->veterancy.raw, single(2.0f));
}

TEST_F(KillAwardTest, AlliedHouseOnlyAndSpawnedKillsAwardNoExperience) {
  add(1, "TANK", alpha);
  add(2, "TANK", alpha);
  // An allied kill is worth nothing but the loss still counts.
  const auto allied = record_kill_and_award(world, *rules, 2, ObjectCredit{1}, 600, false, nullptr);
  EXPECT_EQ(allied.points, 0);
  EXPECT_EQ(allied.gainer, std::nullopt);
  EXPECT_EQ(house(alpha).stats.units_lost, 1u);
  // A house-only kill scores but nobody gains.
  add(3, "HEAVY", bravo);
  const auto by_house = record_kill_and_award(world, *rules, 3, HouseCredit{alpha}, 1200, false, nullptr);
  EXPECT_EQ(by_house.gainer, std::nullopt);
  // The allied kill before added nothing, so the score is the 1200 of this kill alone.
  EXPECT_EQ(house(alpha).economy.score(), 1200);
  // A missile whose spawner is gone gives nobody experience; one whose
  // spawner is there gives it to the spawner.
  add(4, "DART", alpha).seldom->spawn_owner_id.id = 99;
  add(5, "HEAVY", bravo);
  EXPECT_EQ(record_kill_and_award(world, *rules, 5, ObjectCredit{4}, 1200, false, nullptr).gainer, std::nullopt);
  add(6, "DART", alpha).seldom->spawn_owner_id.id = 1;
  add(7, "HEAVY", bravo);
  // The gainer is the tank 1 that spawned the missile, not the missile 6 named in the credit.
  EXPECT_EQ(record_kill_and_award(world, *rules, 7, ObjectCredit{6}, 1200, false, nullptr).gainer, 1u);
  // No credit: recorded, no house counts a kill.
  add(8, "HEAVY", bravo);
  record_kill_and_award(world, *rules, 8, NoCredit{}, 1200, false, nullptr);
  EXPECT_TRUE(world.substrate.store.get(8)->seldom->kill_record.destruction_recorded);
  // The four are victims 2, 3, 5 and 7. So the allied kill is counted although it earned no
  // points, and so is that of the missile without a spawner; 8 had no credit.
  EXPECT_EQ(house(alpha).stats.units_killed, 4u);
}

TEST_F(KillAwardTest, DontScoreInsignificantAndOwnerChangeVictims) {
  add(1, "TANK", alpha);
  // DontScore records nothing at all.
  add(2, "HEAVY", bravo).seldom->tracking_facts.dont_score = true;
  record_kill_and_award(world, *rules, 2, ObjectCredit{1}, 1200, false, nullptr);
  EXPECT_FALSE(world.substrate.store.get(2)->seldom->kill_record.destruction_recorded);
  // The credit names a valid killer, so the empty score is due to dont_score alone.
  EXPECT_EQ(house(alpha).economy.score(), 0);
  // An insignificant building scores for the killer but counts no loss or
  // kill.
  add(3, "POST", bravo, EntityCategory::Structure);
  record_kill_and_award(world, *rules, 3, ObjectCredit{1}, 500, false, nullptr);
  EXPECT_EQ(house(alpha).economy.score(), 500);
  EXPECT_EQ(house(bravo).stats.buildings_lost, 0u);
  EXPECT_EQ(house(alpha).stats.buildings_killed, 0u);
  // An owner change of a live object with no killer house stays
  // unrecorded.
  auto& changed = add(4, "HEAVY", bravo);
  // Health overrides the zero from add(), and the true passed below marks the call as an owner
  // change rather than a death.
  changed.health.current = 50;
  record_kill_and_award(world, *rules, 4, NoCredit{}, 1200, true, nullptr);
  EXPECT_FALSE(world.substrate.store.get(4)->seldom->kill_record.destruction_recorded);
  // A victim that is gone changes nothing.
  EXPECT_EQ(record_kill_and_award(world, *rules, 77, ObjectCredit{1}, 1200, false, nullptr),
            sim::combat::record_kill::AwardResult{});
}

// Through the world's area damage: a veteran-making kill, the houses'
// counts and the anger of the victim's house.
TEST_F(KillAwardTest, AKillThroughTheAreaDamageCreditsTheKillerAndItsHouse) {
  // This test builds a larger field with a world of its own. Interned ids belong to one world, so
  // the house names are interned again in w instead of reusing the fixture's alpha and bravo.
  auto field = sim::match::build_match_on_terrain(
      rules, path_grid_support::grid_from_rows({"......", "......", "......"}), {0, -100, -1, 1000, 1000}, {.seed = 1});
  sim::world::Simulation& w = field->world();
  for (const InternedId id : {w.interner.intern("ALPHA"), w.interner.intern("BRAVO")}) {
    ASSERT_TRUE(sim::house::add_house(w, HouseState::fresh(id, 0, std::nullopt, false, 0, 1)));
  }
  sim::world::frame_inputs::FrameInputs inputs{field->rules(), {}, 0, {}};
  for (const auto& [id, cell, type, owner] : {std::tuple{1u, wall_field::Cell{1, 1}, "TANK", "ALPHA"},
                                              std::tuple{2u, wall_field::Cell{4, 1}, "HEAVY", "BRAVO"}}) {
    auto& e = wall_field::add_vehicle(w, inputs, field->movement(), id, cell, type, 100,
                                      rules::locomotor_type::LocomotorKind::Drive);
    e.owner = w.interner.intern(owner);
    w.logic.join(id);
  }
  // The centre of cell (4, 1), where the victim stands: x 1152 and y 384. The killer is three
  // cells away.
  const sim::roles::Coord at{4 * 256 + 128, 1 * 256 + 128, 0};
  // The first hit takes 60 of 100 and leaves the victim alive, so the grudge is checked between
  // the hits, before the kill adds to the picture.
  field->frame_roles().weapons->apply_area_damage(w, inputs, at, 60, w.interner.intern("AP"), 1);
  const auto alpha_id = w.interner.intern("ALPHA");
  const auto bravo_id = w.interner.intern("BRAVO");
  // 60 of 100 strength at cost 1200: 0.6 truncated at 53 bits, times 1200,
  // truncates to 719.
  EXPECT_EQ(w.houses.at(bravo_id).grudge_scores.at(alpha_id), 719);
  EXPECT_EQ(w.houses.at(bravo_id).enemy_house, alpha_id);
  field->frame_roles().weapons->apply_area_damage(w, inputs, at, 60, w.interner.intern("AP"), 1);
  const auto* victim = w.substrate.store.get(2);
  // The victim is still in the store after its death, so its kill record can be read.
  ASSERT_NE(victim, nullptr);
  EXPECT_EQ(victim->health.current, 0);
  EXPECT_EQ(victim->seldom->kill_record.killer_house, alpha_id);
  EXPECT_EQ(w.houses.at(alpha_id).stats.units_killed, 1u);
  EXPECT_EQ(w.houses.at(bravo_id).stats.units_lost, 1u);
  // The score is the victim's whole cost, though the second hit had just 40 health left to take.
  EXPECT_EQ(w.houses.at(alpha_id).economy.score(), 1200);
  // 1200 points over 600 x 3.
  EXPECT_EQ(w.substrate.store.get(1)->veterancy.raw, single(0.6666666f));
}

// Supplies what the damage kernel asks of its surroundings. Alliances come from the world's own
// table, deletions are noted without being carried out, and there is no object for incoming
// decisions.
class Neighbours final : public sim::combat::damage_area::AreaDamageNeighbours {
 public:
  bool allied(const sim::world::Simulation& world, InternedId a, InternedId b) override {
    return world.house_alliances.is_allied(world.interner, a, b);
  }
  void queue_deletion(sim::world::Simulation&, std::uint8_t, std::uint64_t id) override { queued.push_back(id); }
  sim::combat::damage_incoming::IncomingDamageDecisions* incoming_decisions() override { return nullptr; }
  std::vector<std::uint64_t> queued;
};

TEST_F(KillAwardTest, TheKernelHostCommitsEntityReceiversInTheCallersRun) {
  // Both objects need health here, since this test wants the damage itself to cause the death.
  add(1, "TANK", alpha).health.current = 100;
  add(2, "HEAVY", bravo).health.current = 30;
  Neighbours neighbours;
  sim::combat::world_damage::WorldDamageKernel kernel(neighbours);
  namespace rr = sim::combat::receiver_run;
  // Builds a receiver hit by the tank 1 of ALPHA at distance 0, so the two receivers differ just
  // in victim and damage.
  const auto hit = [&](std::uint64_t victim, std::int32_t damage) {
    return rr::DamageReceiver{rr::EntityReceiver{victim, rr::DamageFields{.attacker = rr::Attacker{1, alpha},
                                                                          .damage = damage,
                                                                          .warhead = world.interner.intern("AP"),
                                                                          .distance = 0,
                                                                          .flags = 0}}};
  };
  const std::vector<rr::DamageReceiver> receivers = {hit(2, 50), hit(1, 5)};
  rr::ReceiverRun run;
  sim::world::sim_combat_commit::UnderAttackList under_attack;
  // Only the first receiver is counted in.
  const auto overlays = rules::overlay_types::OverlayTypeRegistry::empty();
  // The 1 after receivers is how many of them belong to this run. The hit on 2 is carried out, 50
  // against 30 health; the hit on 1 stays in the list but must not be applied.
  const auto death = kernel.commit_entities(world, run, receivers, 1, false, *rules, overlays, under_attack);
  // The dead object is handed back to the caller in uninit and stays in the store, as the next
  // check reads it there.
  EXPECT_EQ(death.uninit, (std::vector<std::uint64_t>{2}));
  EXPECT_EQ(world.substrate.store.get(2)->health.current, 0);
  // Still 100, not 95: the second receiver was left out.
  EXPECT_EQ(world.substrate.store.get(1)->health.current, 100);
  EXPECT_EQ(house(alpha).stats.units_killed, 1u);
}

}  // namespace
