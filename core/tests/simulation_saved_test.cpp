// The world's saved form: a running match saved as a whole game and read
// into a fresh match on the same map, the stores that refuse a save, and
// crafted records.

#include "sim/snapshot/simulation_saved.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "frame_match_support.h"
#include "mixed_crowd_support.h"
#include "sim/command/command.h"
#include "sim/game_entity/attach_effect.h"
#include "sim/house/house_state.h"
#include "sim/house/houses.h"
#include "sim/lifecycle/deferred_delete.h"
#include "sim/lifecycle/logic_objects.h"
#include "sim/locomotion/fly_height.h"
#include "sim/locomotion/runtime_payload.h"
#include "sim/snapshot/game_snapshot.h"
#include "sim/strikes/ion_blast.h"
#include "sim/world/map_stores.h"
#include "simulation_saved_support.h"
#include "util/save_codec/entry_points.h"

namespace {

namespace ss = sim::snapshot::simulation_saved;
namespace sc = util::save_codec;
using frame_match::Match;
using sim::world::Simulation;
using simulation_saved_support::load;
using simulation_saved_support::save;
using simulation_saved_support::Snapshot;
using simulation_saved_support::start;

// The comparison runs in three stages: the rewritten bytes show that nothing is lost between read
// and write, the hash after adopt shows that the restored world starts equal, and 100 further
// frames show that it also behaves the same.
TEST(SimulationSaved, AMatchSavedAndReadIntoAFreshMatchHashesAndRunsAsTheOriginal) {
  Match original;
  start(original);
  for (int f = 0; f < 20; ++f) ASSERT_TRUE(original.frame()) << f;

  auto bytes = save(original.world);
  // gtest evaluates the streamed text only when the check fails, so error() is not called on a
  // successful result here or below.
  ASSERT_TRUE(bytes) << bytes.error().message();
  auto read = load(*bytes);
  ASSERT_TRUE(read) << read.error().message();
  // start adds five vehicles to the crowd, one each for Ship, Teleport, Rocket, Tunnel and Mech.
  EXPECT_EQ(read->sim.entities().values().size(), mixed_crowd::crowd().size() + 5);
  // Write, read, write gives the same bytes.
  Snapshot again = std::move(*read);
  // This has to come before adopt, which takes the simulation out of again.
  auto rewritten = sc::serialize(again);
  ASSERT_TRUE(rewritten) << rewritten.error().message();
  EXPECT_EQ(*rewritten, *bytes);

  Match restored;
  // The fresh match is given the types, but start is not run on it, so the crowd it runs later
  // comes from the save.
  mixed_crowd::add_types(restored);
  // If the two already hashed alike, equality after adopt would prove nothing.
  ASSERT_NE(restored.world.state_hash(), original.world.state_hash());
  auto adopted = ss::adopt(restored.world, std::move(again.sim), restored.rules);
  ASSERT_TRUE(adopted) << adopted.error().message();
  ASSERT_EQ(restored.world.state_hash(), original.world.state_hash());
  std::vector<std::uint64_t> original_hashes;
  std::vector<std::uint64_t> restored_hashes;
  for (int f = 0; f < 100; ++f) {
    ASSERT_TRUE(original.frame() && restored.frame()) << f;
    original_hashes.push_back(original.world.state_hash());
    restored_hashes.push_back(restored.world.state_hash());
  }
  EXPECT_EQ(restored_hashes, original_hashes);
  // Equal hashes of a crowd that stood still would say little, so at least 10 are required to have
  // moved.
  EXPECT_GE(mixed_crowd::moved(original), 10);
}

// The match's radiation step ages a site every frame and takes its level off
// the cells step by step; saved mid-life, the site goes on decaying in the
// restored match exactly as in the original.
TEST(SimulationSaved, ARadiationSiteDecaysAfterALoadAsInTheOriginal) {
  // adopt is handed the restored match's own rules, so both matches need the same delays set, or
  // the site would decay differently in each.
  auto radiation_rules = [](rules::ruleset::RuleSet& rules) {
    rules.radiation.level_delay = 10;
    rules.radiation.light_delay = 10;
    rules.radiation.duration_multiple = 1;
  };
  Match original;
  radiation_rules(original.rules);
  start(original);
  sim::vision::radiation::RadDetonation blast;
  blast.cell = {3, 3};
  blast.level = 60;
  blast.spread = 1;
  std::vector<sim::vision::radiation::RadSiteLight> lights;
  // A reference into the running match: it follows the frames below, so the checks at the end see
  // the radiation as it is by then.
  auto& radiation = original.world.map_stores->radiation;
  // As the damage code would in the object pass of the frame just run.
  ASSERT_TRUE(original.frame());
  // After a frame has run, binary_frame already stands at the next one; subtracting 1 dates the
  // blast to the frame just finished.
  radiation.apply_detonation(blast, static_cast<std::int32_t>(original.world.session.binary_frame) - 1, "TEMPERATE",
                             original.rules, original.world.resolved_terrain_grid(), lights);
  for (int f = 0; f < 15; ++f) ASSERT_TRUE(original.frame()) << f;
  ASSERT_EQ(radiation.sites().size(), 1u);
  // The site starts with 60 frames, level 60 with a duration multiple of 1, and 15 have passed: 60
  // - 15 = 45.
  EXPECT_EQ(radiation.sites().begin()->second.remaining, 45);

  auto bytes = save(original.world);
  ASSERT_TRUE(bytes) << bytes.error().message();
  auto read = load(*bytes);
  ASSERT_TRUE(read) << read.error().message();
  Match restored;
  radiation_rules(restored.rules);
  mixed_crowd::add_types(restored);
  ASSERT_TRUE(ss::adopt(restored.world, std::move(read->sim), restored.rules));
  EXPECT_TRUE(restored.world.map_stores->radiation == radiation);
  // Fifty frames outlast the 45 that remain, so both matches also go through the site's removal.
  for (int f = 0; f < 50; ++f) {
    ASSERT_TRUE(original.frame() && restored.frame()) << f;
    ASSERT_EQ(restored.world.state_hash(), original.world.state_hash()) << f;
  }
  EXPECT_TRUE(radiation.sites().empty());
  EXPECT_EQ(radiation.damaging_level(3, 3, 1000), 0);
  EXPECT_TRUE(restored.world.map_stores->radiation.sites().empty());
}

TEST(SimulationSaved, StoresWithoutASavedFormRefuseTheSaveWhileTheyHoldAnything) {
  // The first of each pair is the exact phrase the error uses for the store; the expected message
  // is built around it.
  const std::vector<std::pair<std::string, std::function<void(Simulation&)>>> cases = {
      {"planted bombs", [](Simulation& w) { w.bombs[3]; }},
      {"queued deletions",
       [](Simulation& w) {
         w.substrate.pending_delete.append({sim::world::lifecycle::DeferredDeleteKind::Object, 3});
       }},
      {"a frame continuation",
       [](Simulation& w) { w.frame_continuation = sim::world::frame_completion::FrameContinuation{}; }},
  };
  for (const auto& [store, change] : cases) {
    // A fresh match for each case leaves the other listed stores as they start, so the refusal
    // names the store just filled.
    Match match;
    change(match.world);
    auto bytes = save(match.world);
    ASSERT_FALSE(bytes) << store;
    EXPECT_EQ(bytes.error().message(), "the world holds " + store + ", which its saved form cannot keep yet");
  }
}

// A match of one tank of a human house, ordered by command across the field.
struct OrderedMatch {
  Match match;
  sim::intern::InternedId house;
  OrderedMatch() {
    house = match.world.interner.intern("ALPHA");
    // gtest's ASSERT macros return from the function they stand in and cannot be used in a
    // constructor, so this is an EXPECT.
    EXPECT_TRUE(match.world.houses.register_house(sim::house::HouseState::fresh(house, 0, std::nullopt, true, 0, 10)));
    match.add_tank({0, 0});
    match.world.substrate.store.change_owner(frame_match::kTank, house);
  }
  // A frame handed the envelopes.
  bool frame(const std::vector<sim::world::EncodedCommand>& commands = {}) {
    auto ran = match.world.advance_app_frame(commands, match.rules, 0, false, {});
    // ASSERT needs a function returning void, so the failure is reported here and also returned
    // for the caller to assert on.
    EXPECT_TRUE(ran) << ran.error().message();
    return ran.has_value();
  }
};

TEST(SimulationSaved, CommandsWaitingForALaterFrameAreSavedAndCarriedOut) {
  OrderedMatch original;
  ASSERT_TRUE(original.frame());
  // An order due ten frames on, and a blast that moves nothing.
  const std::uint64_t due = original.match.world.session.tick + 10;
  ASSERT_TRUE(original.frame(
      {{sim::command::encode({original.house.value, due, sim::command::Move{frame_match::kTank, 9, 9}})}}));
  sim::world::ion_blast::add_dominator_ion_blast(original.match.world.ion_blast_list, {256, 256, 0});
  ASSERT_TRUE(original.frame());
  // The frame that brought the order and one more have run, and it is still waiting, so the save
  // is taken with it in the queue.
  ASSERT_EQ(original.match.world.pending_commands.entries().size(), 1u);

  auto bytes = save(original.match.world);
  ASSERT_TRUE(bytes) << bytes.error().message();
  auto read = load(*bytes);
  ASSERT_TRUE(read) << read.error().message();
  // A plain Match, not an OrderedMatch: the house, the tank and its owner all have to come out of
  // the save.
  Match restored;
  auto adopted = ss::adopt(restored.world, std::move(read->sim), restored.rules);
  ASSERT_TRUE(adopted) << adopted.error().message();
  EXPECT_EQ(restored.world.pending_commands.entries(), original.match.world.pending_commands.entries());
  EXPECT_EQ(restored.world.ion_blast_list, original.match.world.ion_blast_list);

  // Hides the support function start; from here on the name means the tank's cell before the order
  // is carried out.
  const frame_match::Cell start = original.match.cell();
  // The tank's way, frame by frame.
  std::vector<frame_match::Cell> original_cells;
  // Comparing the cell of each frame catches a late start or a different route that ends at the
  // same place.
  std::vector<frame_match::Cell> restored_cells;
  for (int f = 0; f < 40; ++f) {
    ASSERT_TRUE(original.frame() && restored.frame().has_value()) << f;
    original_cells.push_back(original.match.cell());
    restored_cells.push_back(restored.cell());
  }
  EXPECT_EQ(restored_cells, original_cells);
  // The order was carried out after the restore.
  EXPECT_NE(original.match.cell(), start);
  EXPECT_EQ(restored.cell(), original.match.cell());
  EXPECT_TRUE(restored.world.pending_commands.entries().empty());
}

TEST(SimulationSaved, AStagedLocalCommandThatDoesNotDecodeRefusesTheSave) {
  Match match;
  // Two bytes that do not decode as a command. The save itself checks staged commands and does not
  // leave the failure to the load.
  match.world.local_commands.push_back({{1, 2}});
  auto bytes = save(match.world);
  ASSERT_FALSE(bytes);
  EXPECT_NE(bytes.error().message().find("the world holds a staged local command that does not decode"),
            std::string::npos)
      << bytes.error().message();
  // One that decodes is saved and read back as it was.
  match.world.local_commands = {{sim::command::encode({0, 4, sim::command::Cheer{}})}};
  bytes = save(match.world);
  ASSERT_TRUE(bytes) << bytes.error().message();
  auto read = load(*bytes);
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_EQ(read->sim.local_commands, match.world.local_commands);
}

TEST(SimulationSaved, AnOnyxLoadChecksTheAttachedStatistics) {
  Match original;
  original.add_tank({2, 3});
  // The name is interned, but the test adds no warhead of that name to the restored rules, which
  // is what the checked load finds.
  const auto unknown = original.world.interner.intern("UNKNOWNWH");
  original.world.substrate.store.get_mut(frame_match::kTank)
      ->seldom->onyx.write()
      .attach_effects.entries.push_back(
          {sim::game_entity::attach_effect::EffectOrigin::warhead(unknown), std::nullopt, 5, std::nullopt});
  auto bytes = save(original.world);
  ASSERT_TRUE(bytes) << bytes.error().message();
  // The same bytes are loaded anew for each pass because adopt consumes the simulation it is
  // given. Only the rules differ: with reads_onyx_way off the unknown warhead is accepted, with it
  // on the load is refused.
  for (const bool onyx : {false, true}) {
    auto read = load(*bytes);
    ASSERT_TRUE(read) << read.error().message();
    Match restored;
    restored.rules.reads_onyx_way = onyx;
    const std::uint64_t before = restored.world.state_hash();
    auto adopted = ss::adopt(restored.world, std::move(read->sim), restored.rules);
    if (!onyx) {
      EXPECT_TRUE(adopted) << adopted.error().message();
      continue;
    }
    ASSERT_FALSE(adopted);
    EXPECT_EQ(adopted.error().message(), "saved object 3: attachment descriptor is absent from restored rules");
    EXPECT_EQ(restored.world.state_hash(), before);
  }
}

// A damage fire names an animation of the save: one that names a missing
// animation is refused, one that names a saved animation is linked back.
TEST(SimulationSaved, ADamageFireNamingAMissingAnimationIsALoadError) {
  for (const bool held : {false, true}) {
    Match original;
    original.add_tank({2, 3});
    // Only the tank's side of the link is written here; the test does not set the animation's
    // damage_fire_slot. The final check, object 3 and slot 2, thus shows that the load rebuilt it.
    original.world.substrate.store.get_mut(frame_match::kTank)->damage_fires.write().anim_ids[2] = 900;
    if (held) {
      sim::anim_class::object::AnimObject fire;
      fire.stable_id = 900;
      original.world.substrate.anims.insert(fire);
    }
    auto bytes = save(original.world);
    ASSERT_TRUE(bytes) << bytes.error().message();
    auto read = load(*bytes);
    ASSERT_TRUE(read) << read.error().message();
    Match restored;
    auto adopted = ss::adopt(restored.world, std::move(read->sim), restored.rules);
    if (!held) {
      ASSERT_FALSE(adopted);
      EXPECT_EQ(adopted.error().message(),
                "saved object 3: damage fire 2 names animation 900, which the save does not hold");
      continue;
    }
    ASSERT_TRUE(adopted) << adopted.error().message();
    const auto* fire = restored.world.substrate.anims.get(900);
    ASSERT_NE(fire, nullptr);
    EXPECT_EQ(fire->damage_fire_slot, (sim::anim_class::object::BuildingLink{3, 2}));
  }
}

// Logic membership is not saved with the animations and particle systems:
// the load marks the members of the saved logic list again.
TEST(SimulationSaved, LoadedAnimationsAndParticleSystemsRejoinTheLogic) {
  Match original;
  sim::anim_class::object::AnimObject anim;
  anim.stable_id = 900;
  original.world.substrate.anims.insert(anim);
  sim::particles::records::ParticleSystem system;
  system.stable_id = 901;
  original.world.substrate.particle_systems.put(system);
  for (const std::uint64_t id : {900, 901})
    sim::world::lifecycle::logic_objects::register_logic_object(original.world, id);
  // Registration has set the flag in the original, which is the state the restored world has to
  // reach again.
  ASSERT_TRUE(original.world.substrate.particle_systems.get(901)->in_logic_vector);
  auto bytes = save(original.world);
  ASSERT_TRUE(bytes) << bytes.error().message();
  auto read = load(*bytes);
  ASSERT_TRUE(read) << read.error().message();
  Match restored;
  auto adopted = ss::adopt(restored.world, std::move(read->sim), restored.rules);
  ASSERT_TRUE(adopted) << adopted.error().message();
  EXPECT_TRUE(restored.world.substrate.anims.get(900)->in_logic_vector);
  EXPECT_TRUE(restored.world.substrate.particle_systems.get(901)->in_logic_vector);
  EXPECT_TRUE(restored.world.logic.membership(901));
}

// A saved real reads back bit for bit; the load refuses a Fly speed the
// flight step cannot take.
TEST(SimulationSaved, ANonFiniteFlySpeedIsKeptByTheSaveAndRefusedByTheLoad) {
  Match original;
  start(original);
  ASSERT_TRUE(original.frame());
  std::uint64_t flyer = 0;
  // Only the first flyer found is changed; objects without a locomotor are passed over before
  // their payload is read.
  for (sim::game_entity::GameEntity* e : original.world.substrate.store.values_mut()) {
    if (!e->locomotor) continue;
    if (auto* fly = e->locomotor->runtime_payload.get_if<sim::locomotion::fly_height::FlyRuntime>()) {
      // The bits are those of a quiet NaN with a payload of 0x11, so a save that kept just any NaN
      // would be caught.
      fly->current_speed_bits = rules::saved_real::Real64::from_bits(0x7FF8000000000011ull);
      flyer = e->stable_id;
      break;
    }
  }
  // flyer stays 0 when the crowd holds no flyer, and the test would then check nothing.
  ASSERT_NE(flyer, 0u);
  auto bytes = save(original.world);
  ASSERT_TRUE(bytes) << bytes.error().message();
  auto read = load(*bytes);
  ASSERT_TRUE(read) << read.error().message();
  // Bits are compared below because a NaN never equals itself. kept refers into read->sim, so it
  // has to be used before the simulation is moved into adopt.
  const auto& kept = *read->sim.substrate.store.get(flyer);
  EXPECT_EQ(
      kept.locomotor->runtime_payload.get_if<sim::locomotion::fly_height::FlyRuntime>()->current_speed_bits.bits(),
      0x7FF8000000000011ull);
  Match restored;
  mixed_crowd::add_types(restored);
  auto adopted = ss::adopt(restored.world, std::move(read->sim), restored.rules);
  ASSERT_FALSE(adopted);
  EXPECT_EQ(adopted.error().message(), "saved object " + std::to_string(flyer) + ": a Fly speed is not finite");
}

// capture turns the world into its saved record, which the test alters before put writes it back.
// A refusal must leave the world untouched, as the hash at the end shows for both.
TEST(SimulationSaved, CraftedRecordsAreRefusedAndLeaveTheWorldAsItWas) {
  Match match;
  match.add_tank({2, 3}, 3);
  const std::uint64_t before = match.world.state_hash();
  // Two records under one id; a logic list naming an object twice.
  ss::SimulationSaved twice = ss::capture(match.world);
  twice.substrate.read_entities.resize(2);
  // Record ids and map keys are all set to 9, because a key that differs from its record's id is
  // an error of its own and would hide the duplicate.
  twice.substrate.read_entities[0].second.entity.stable_id = 9;
  twice.substrate.read_entities[1].second.entity.stable_id = 9;
  twice.substrate.read_entities[0].first = 9;
  twice.substrate.read_entities[1].first = 9;
  auto refused = ss::put(match.world, std::move(twice));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "the saved entity map holds a second record for id 9");
  // put has consumed the first record, so the second case starts from a new capture.
  ss::SimulationSaved doubled = ss::capture(match.world);
  doubled.substrate.logic = {3, 3};
  refused = ss::put(match.world, std::move(doubled));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "the saved logic list holds id 3 twice");
  EXPECT_EQ(match.world.state_hash(), before);
}

}  // namespace
