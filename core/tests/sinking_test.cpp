/*
 * Checks how an object starts to sink, through ice or as a living ship, and which sounds follow
 * when the sinking state changes. Each test places one object in a small world, calls the sinking
 * functions with a recording service, and compares the recorded lines, so the order of effects is
 * checked along with their content. The sinking flags on the object carry state between calls:
 * starting sets them, and the sound step compares them with what it has already seen. That step
 * therefore has to run after a start and again after a stop.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "rules/type_sound_references.h"
#include "sim/game_entity/sinking.h"
#include "sim/world/frame_inputs.h"
#include "sim/world/simulation.h"
#include "track_marks_support.h"

namespace {

using namespace track_marks_support;
using sim::world::frame_effects::FrameEffects;
using sim::world::frame_inputs::FrameInputs;
namespace sinking = sim::world::sinking;

constexpr std::uint64_t kShip = 4;

// Turns each request into one line of text in a shared log, so a test can compare both the calls
// and their order.
class FakeSinkingServices final : public sinking::SinkingServices {
 public:
  std::vector<std::string> log;

  void queue_stun(Simulation&, std::uint64_t id) override {
    log.push_back(fmt::format("follow-up {} {}", sinking::kStunKind, id));
  }
  void dispatch_unit_lost_events(Simulation&, std::optional<std::string> eva, sim::intern::InternedId owner,
                                 sim::intern::InternedId, sinking::Cell cell) override {
    // An absent announcement name is written as "unnamed", which keeps it distinct from a default
    // name such as EVA_UnitLost.
    log.push_back(fmt::format("lost {} owner {} at {},{}", eva.value_or("unnamed"), owner.value, cell.x, cell.y));
  }
  void emit_tied_sound(Simulation&, std::uint64_t id, const rules::sound_ini::SoundReference& sound,
                       const sinking::WorldCoord& at) override {
    // The reference is compared with the two names the tests use; another sound shows up as "?"
    // and fails the comparison.
    const char* name = sound == rules::sound_ini::SoundReference::by_name("Glug")      ? "Glug"
                       : sound == rules::sound_ini::SoundReference::by_name("GlugAll") ? "GlugAll"
                                                                                       : "?";
    log.push_back(fmt::format("tied {} {} z {}", id, name, at.z));
  }
  void end_tied_sound(Simulation&, std::uint64_t id) override { log.push_back(fmt::format("end tied {}", id)); }
};

// Members initialise in declaration order, and inputs is built from rules, so rules has to stay
// above it. The tests change rules afterwards and expect the sinking code to see the change
// through inputs.
struct World {
  Simulation world = Simulation::construct({.seed = 3});
  RuleSet rules;
  FakeSinkingServices services;
  FrameInputs inputs{.rules = rules, .effects = FrameEffects{}, .tick_ms = 0, .frame_entities = {}};

  // Finds BOAT or adds it on first use, so repeated calls do not create duplicates.
  rules::object_type::ObjectType& ship_type() {
    for (auto& t : rules.objects) {
      if (t.id == "BOAT") return t;
    }
    auto& type = add_type(rules, ObjectCategory::Vehicle, "BOAT");
    // The sounds run parallel to the objects by index, so the list grows whenever a type is added.
    rules.object_type_sounds.resize(rules.objects.size());
    return type;
  }
  rules::type_sound_references::ObjectTypeSounds& ship_sounds() {
    ship_type();
    // The last entry is BOAT's only while BOAT is the type added last.
    return rules.object_type_sounds.back();
  }
  GameEntity& add(EntityCategory category = EntityCategory::Unit) {
    // With 256 units to a cell, 3 * 256 + 100 lies in cell 3 and 5 * 256 + 40 in cell 5, which
    // gives the "at 3,5" in the logs; the final 6 is the owner.
    GameEntity e = object_at(kShip, category, 3 * 256 + 100, 5 * 256 + 40, 0, 6);
    e.type_ref = world.interner.intern("BOAT");
    world.substrate.store.insert_with_hot(std::move(e), sim::entity_store::HotRow{});
    return ship();
  }
  // Dereferences the lookup directly, so add must have run first.
  GameEntity& ship() { return *world.substrate.store.get_mut(kShip); }
};

TEST(Sinking, IceSinkingMarksTheObjectAndQueuesAStun) {
  World w;
  w.add();
  sinking::begin_ice_sinking(w.world, kShip, w.services);
  EXPECT_TRUE(w.ship().sinking.is_active());
  EXPECT_TRUE(w.ship().sinking.ice);
  EXPECT_EQ(w.services.log, (std::vector<std::string>{"follow-up 20 4"}));
  // No object has the id in this world, so the call does nothing and queues no stun.
  World empty;
  sinking::begin_ice_sinking(empty.world, kShip, empty.services);
  EXPECT_TRUE(empty.services.log.empty());
}

TEST(Sinking, LivingShipsAreAnnouncedAsLostOnlyWhenTheyCount) {
  struct Case {
    const char* what;
    bool announce;
    bool onyx;
    EntityCategory category;
    bool spawned;
    bool dont_score;
    bool named_eva;
    std::vector<std::string> log;
  };
  // A loss is reported for a unit that is not spawned, when announcing is asked for. The
  // don't-score flag suppresses it only under the onyx rules, and only those supply an
  // announcement name. The stun is queued in every row, after any loss.
  const std::vector<Case> cases = {
      {"plain",
       true,
       false,
       EntityCategory::Unit,
       false,
       false,
       false,
       {"lost unnamed owner 6 at 3,5", "follow-up 20 4"}},
      {"no announcement", false, false, EntityCategory::Unit, false, false, false, {"follow-up 20 4"}},
      {"spawned", true, false, EntityCategory::Unit, true, false, false, {"follow-up 20 4"}},
      {"structure", true, false, EntityCategory::Structure, false, false, false, {"follow-up 20 4"}},
      {"onyx default",
       true,
       true,
       EntityCategory::Unit,
       false,
       false,
       false,
       {"lost EVA_UnitLost owner 6 at 3,5", "follow-up 20 4"}},
      {"onyx named",
       true,
       true,
       EntityCategory::Unit,
       false,
       false,
       true,
       {"lost EVA_ShipDown owner 6 at 3,5", "follow-up 20 4"}},
      {"onyx dont score", true, true, EntityCategory::Unit, false, true, false, {"follow-up 20 4"}},
      {"dont score counts without onyx",
       true,
       false,
       EntityCategory::Unit,
       false,
       true,
       false,
       {"lost unnamed owner 6 at 3,5", "follow-up 20 4"}},
  };
  for (const Case& c : cases) {
    World w;
    w.rules.reads_onyx_way = c.onyx;
    // Finish with this reference before the structure branch adds another type, since growing the
    // list may move its elements.
    auto& type = w.ship_type();
    type.building_services.spawned = c.spawned;
    type.ownership.dont_score = c.dont_score;
    if (c.named_eva) type.bound.techno_combat.residual.unit_lost_eva = "EVA_ShipDown";
    if (c.category == EntityCategory::Structure) {
      // A structure's type is looked up among the buildings.
      add_type(w.rules, ObjectCategory::Building, "BOAT");
    }
    w.add(c.category);
    // Set beforehand to show that this start neither clears nor depends on the ice flag.
    w.ship().sinking.ice = true;
    sinking::begin_living_ship_sinking(w.world, w.inputs, kShip, c.announce, w.services);
    EXPECT_EQ(w.services.log, c.log) << c.what;
    EXPECT_TRUE(w.ship().sinking.active) << c.what;
    EXPECT_TRUE(w.ship().sinking.ice) << "left as it was: " << c.what;
  }
}

TEST(Sinking, SoundsPlayOnceAtTheStartAndTheEndOfSoundWhenItStops) {
  World w;
  w.rules.general.sinking_sound = "GlugAll";
  w.ship_sounds().voice_sinking = "Abandon";
  w.add();
  w.ship().position.exact_z_leptons = -20;
  w.ship().sinking.active = true;
  sinking::sinking_edge_sounds(w.world, w.inputs, kShip, w.services);
  // The object is still sinking and the edge is already marked as seen, so this second call must
  // add nothing.
  sinking::sinking_edge_sounds(w.world, w.inputs, kShip, w.services);
  EXPECT_EQ(w.services.log, (std::vector<std::string>{"tied 4 GlugAll z -20"})) << "the rules' default, once";
  ASSERT_EQ(w.world.sound_events.events().size(), 1u);
  EXPECT_EQ(w.world.sound_events.events()[0].sound, rules::sound_ini::SoundReference::by_name("Abandon"));
  EXPECT_EQ(w.world.sound_events.events()[0].height, -20);
  EXPECT_EQ(w.world.sound_events.events()[0].audience, std::nullopt) << "every player hears a sinking";

  w.ship_sounds().sinking_sound = "Glug";
  // Clearing the flag makes the next call treat the sinking as new, so the start sound is chosen
  // again.
  w.ship().sinking.sound_edge_seen = false;
  sinking::sinking_edge_sounds(w.world, w.inputs, kShip, w.services);
  EXPECT_EQ(w.services.log.back(), "tied 4 Glug z -20") << "the type's own sound first";

  w.ship().sinking.active = false;
  sinking::sinking_edge_sounds(w.world, w.inputs, kShip, w.services);
  EXPECT_EQ(w.services.log.back(), "end tied 4");
  // Resetting the flag on the stop lets a later sinking sound again.
  EXPECT_FALSE(w.ship().sinking.sound_edge_seen);
}

TEST(Sinking, IceSinkingsAreSilentButTheEdgeStillFollows) {
  World w;
  w.rules.general.sinking_sound = "GlugAll";
  w.ship_sounds().voice_sinking = "Abandon";
  w.add();
  sinking::begin_ice_sinking(w.world, kShip, w.services);
  // Drops the stun line queued by the start, so that what remains comes from the sound step alone.
  w.services.log.clear();
  sinking::sinking_edge_sounds(w.world, w.inputs, kShip, w.services);
  EXPECT_TRUE(w.services.log.empty());
  EXPECT_TRUE(w.world.sound_events.events().empty());
  // The edge is marked as seen even without sound, so the state is tracked the same way for both
  // kinds of sinking.
  EXPECT_TRUE(w.ship().sinking.sound_edge_seen);
}

}  // namespace
