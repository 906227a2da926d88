/*
 * Checks two stages in the life of a simulation world: construction from a session, and binding to
 * a rule set. The first tests compare generator states and restore seeds between worlds built from
 * equal or differing sessions, since equal input has to give equal state. The later ones pass a
 * small hand-filled rule set through interning of type ids, resolving of handles and resolving of
 * animation lists, then look object types up by interned id. The world's interner is the state
 * these steps share, so the checks often read its size, names or ids.
 */
#include "sim/world/simulation.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "rules/ruleset/rule_set.h"
#include "sim/rng/native_random.h"

namespace {

using rules::object_type::ObjectCategory;
using sim::intern::InternedId;
using sim::scenario_session::ScenarioSession;
using sim::world::Simulation;
using Handle = std::optional<std::uint32_t>;

TEST(Simulation, FreshWorld) {
  const Simulation world = Simulation::construct(ScenarioSession{.seed = 77, .map_width = 40, .map_height = 30});
  EXPECT_EQ(world.session.seed, 77u);
  EXPECT_EQ(world.session.map_width, 40u);
  EXPECT_EQ(world.hash_interval, 1u);
  EXPECT_EQ(world.input_delay_ticks, 15u);
  EXPECT_EQ(world.current_revision(), 0u);
  EXPECT_FALSE(world.quit_requested);
  EXPECT_FALSE(world.frame_continuation.has_value());
  EXPECT_FALSE(world.native_unique_ids.has_value());
  EXPECT_FALSE(world.rule_handles.has_value());
  EXPECT_TRUE(world.rule_animation_lists[0].empty() && world.rule_animation_lists[1].empty());
  EXPECT_FALSE(world.authored_tiberium_value_total.has_value());
  EXPECT_FALSE(world.separate_turn_streams_on);
  EXPECT_EQ(world.interner.size(), 0u);
  EXPECT_TRUE(world.entities().empty());
  EXPECT_FALSE(world.trigger_movie_waiting());
  // Read as an IEEE 754 double this pattern is 1.0; comparing bits demands the exact value, with
  // no tolerance.
  for (const auto factor : world.terrain_speed_factors) EXPECT_EQ(factor.bits(), 0x3FF0000000000000u);
  for (const std::uint8_t byte : world.command_admission) EXPECT_EQ(byte, 0);
}

TEST(Simulation, GeneratorsAreSeededFromTheSession) {
  const Simulation a = Simulation::construct(ScenarioSession{.seed = 0x1234});
  const Simulation b = Simulation::construct(ScenarioSession{.seed = 0x1234});
  const Simulation other = Simulation::construct(ScenarioSession{.seed = 99});
  EXPECT_EQ(a.rng_state(), b.rng_state());
  EXPECT_EQ(a.rng_state().scenario.words, sim::rng::native_random::seeded_words(0x1234));
  // Two generators start in the same state from one seed, and differ only once one of them is
  // drawn from.
  EXPECT_EQ(a.rng_state().scenario, a.rng_state().process_main);
  EXPECT_EQ(a.rng_state().scenario.index_a, 0);
  EXPECT_EQ(a.rng_state().scenario.index_b, 103);
  EXPECT_EQ(a.rng_state().scenario.disabled, 0);
  // The map generator starts from seed 0 whatever the session's seed.
  EXPECT_EQ(a.rng_state().mapgen, other.rng_state().mapgen);
  EXPECT_EQ(a.rng_state().mapgen.words, sim::rng::native_random::seeded_words(0));
  EXPECT_NE(a.rng_state().scenario, other.rng_state().scenario);
}

TEST(Simulation, ReseedingLeavesTheMapGenerator) {
  Simulation world = Simulation::construct(ScenarioSession{.seed = 5});
  // Both generators are moved off their seeded state first. Without the map draw, a reseed that
  // wrongly reset the map generator to seed 0 would go unnoticed.
  world.scenario_rng.next_u32();
  world.mapgen_rng.next_u32();
  const auto mapgen = world.rng_state().mapgen;
  world.initialize_random_number_system(808);
  EXPECT_EQ(world.session.seed, 808u);
  EXPECT_EQ(world.rng_state().scenario, world.rng_state().process_main);
  // Equality with a fresh generator shows that the earlier draw leaves no trace after reseeding.
  EXPECT_EQ(world.rng_state().scenario, sim::rng::SimRng(808).logical_state());
  EXPECT_EQ(world.rng_state().mapgen, mapgen);
}

TEST(Simulation, RestoreSeedComesFromTheSavedState) {
  const Simulation a = Simulation::construct(ScenarioSession{.seed = 5, .tick = 90});
  const Simulation b = Simulation::construct(ScenarioSession{.seed = 5, .tick = 90});
  EXPECT_EQ(a.restore_seed(), b.restore_seed());
  // Only the tick differs here, and only one draw differs below, so each is shown to change the
  // restore seed by itself while the session seed stays 5.
  Simulation later = Simulation::construct(ScenarioSession{.seed = 5, .tick = 91});
  EXPECT_NE(later.restore_seed(), a.restore_seed());
  Simulation drawn = Simulation::construct(ScenarioSession{.seed = 5, .tick = 90});
  drawn.scenario_rng.next_u32();
  EXPECT_NE(drawn.restore_seed(), a.restore_seed());
}

TEST(Simulation, RngViewsShowTheThreeGenerators) {
  Simulation world = Simulation::construct(ScenarioSession{.seed = 5});
  world.scenario_rng.next_u32();
  world.mapgen_rng.set_disabled(1);
  const auto views = world.rng_views();
  // Comparing addresses, not contents, shows that the view points into the generator's own table;
  // it must not outlive the world.
  EXPECT_EQ(views.scenario.words.data(), world.scenario_rng.table().data());
  EXPECT_EQ(views.scenario.index_a, world.scenario_rng.index_a());
  EXPECT_EQ(views.mapgen.disabled, 1);
  EXPECT_EQ(views.process_main, world.process_main_rng.logical_state());
  EXPECT_EQ(world.clone_scenario_rng().logical_state(), world.scenario_rng.logical_state());
}

struct FakeObject {
  std::string name;
};

// Rules of a few types, with the lookups the world's bindings use.
struct FakeRules {
  std::uint64_t serial_value = 11;
  // Indexed by the category's numeric value. TANK is listed under two categories, so interning
  // meets a repeated name.
  std::array<std::vector<std::string>, 4> arrays{
      std::vector<std::string>{"GUARD", "MEDIC"}, {"TANK"}, {"JET"}, {"DEPOT", "TANK"}};
  std::vector<std::string> super_weapons{"STORM"};
  // A type's position here is its handle: GUARD 0, TANK 1, DEPOT 2. MEDIC, JET and STORM have
  // names to intern but no object behind them.
  std::vector<FakeObject> object_list{{"GUARD"}, {"TANK"}, {"DEPOT"}};
  std::optional<std::string> general_name{"ECHO"};
  std::vector<std::string> explosions{"BANG", "POP", "BANG"};
  std::vector<std::string> fallout;

  struct Art {
    Handle anim_config_handle(std::string_view) const { return std::nullopt; }
    std::uint64_t anim_configs_serial() const { return 1; }
  };
  std::uint64_t serial() const { return serial_value; }
  Art art() const { return {}; }
  const std::vector<FakeObject>& objects() const { return object_list; }
  std::optional<std::string_view> drop_zone_anim() const { return std::nullopt; }
  // Three entries but two distinct names, so interning them adds two ids.
  std::array<std::string_view, 3> fixed_warhead_names() const { return {"BLAST", "CRUSH", "BLAST"}; }
  // Linear search by exact spelling; the index of the first match is the handle, and an unknown
  // name gives nullopt.
  Handle type_handle(std::string_view name) const {
    for (std::uint32_t i = 0; i < object_list.size(); ++i) {
      if (object_list[i].name == name) return i;
    }
    return std::nullopt;
  }
  // The category is ignored, so a name resolves to the same handle whichever category is asked
  // for.
  Handle type_handle_in_category(ObjectCategory, std::string_view name) const { return type_handle(name); }
  Handle type_array_index(ObjectCategory, std::string_view name) const { return type_handle(name); }
  Handle projectile_handle(std::string_view) const { return std::nullopt; }
  Handle weapon_handle(std::string_view) const { return std::nullopt; }
  Handle warhead_handle(std::string_view) const { return std::nullopt; }
  // The category is cast straight to an index, so its value must lie in 0 to 3.
  const std::vector<std::string>& type_array_ids(ObjectCategory category) const {
    return arrays[static_cast<std::size_t>(category)];
  }
  const std::vector<std::string>& super_weapon_type_names() const { return super_weapons; }
  std::optional<std::string_view> general_type_name() const { return general_name; }
  const std::vector<std::string>& bridge_explosion_anims() const { return explosions; }
  const std::vector<std::string>& bridge_fallout_anims() const { return fallout; }
};

TEST(SimulationBindings, InterningTypeIdsFollowsTheCategoriesAndIsIdempotent) {
  Simulation world = Simulation::construct({});
  // Interned in lower case beforehand, so that the rules' JET has to match it regardless of case.
  world.interner.intern("jet");
  const FakeRules rules;
  world.intern_rule_type_ids(rules);
  // A name already present keeps its id and its spelling.
  const std::vector<std::string> expected{"jet", "GUARD", "MEDIC", "TANK", "DEPOT", "STORM"};
  EXPECT_EQ(world.interner.names(), expected);
  world.intern_rule_type_ids(rules);
  EXPECT_EQ(world.interner.names(), expected);
}

TEST(SimulationBindings, BindingTheRuleSetAsItStands) {
  // No rule fills the fixed warheads, the fallout animations or the general
  // type name yet: nothing is interned for them and no handle resolves.
  Simulation world = Simulation::construct({});
  const rules::ruleset::RuleSet rules;
  world.intern_rule_type_ids(rules);
  world.resolve_rule_animation_lists(rules);
  EXPECT_FALSE(sim::type_handle_table::ResolvedRuleHandles::resolve(rules, world.interner).has_value());
  // Checked while compiling, so a rule set that stops satisfying this condition breaks the build
  // instead of quietly changing which names get interned.
  static_assert(sim::world::sim_construction::NamesGeneralType<rules::ruleset::RuleSet>);
  EXPECT_EQ(rules.general_type_name(), std::nullopt);
  EXPECT_EQ(world.interner.size(), 0u);
  EXPECT_TRUE(world.rule_animation_lists[0].empty());
  EXPECT_TRUE(world.rule_animation_lists[1].empty());
}

TEST(SimulationBindings, ResolvingHandlesBindsTheInterner) {
  Simulation world = Simulation::construct({});
  FakeRules rules;
  world.intern_rule_type_ids(rules);
  world.resolve_type_handles(rules);
  // The interner remembers the serial of the rules it was bound to; ObjectTypeLookup later changes
  // that serial to break the match.
  EXPECT_EQ(world.interner.types_part()->rules_serial, 11u);
  ASSERT_TRUE(world.rule_handles.has_value());
  EXPECT_EQ(world.interner.name(world.rule_handles->area_damage_warhead), "BLAST");
  // Both handles are the id of BLAST, which the rules return twice: a repeated name shares one id.
  EXPECT_EQ(world.rule_handles->kept_warhead, world.rule_handles->area_damage_warhead);
  EXPECT_TRUE(world.interner.get("ECHO").has_value());

  // An empty general name is not interned.
  Simulation quiet = Simulation::construct({});
  rules.general_name = "";
  quiet.resolve_type_handles(rules);
  // This world skipped intern_rule_type_ids, so the two names are BLAST and CRUSH, interned by
  // resolve_type_handles itself.
  EXPECT_EQ(quiet.interner.size(), 2u);
}

TEST(SimulationBindings, AnimationListsKeepOrderAndRepeats) {
  Simulation world = Simulation::construct({});
  // A leftover entry, so that the empty fallout list has to clear it and not merely add nothing.
  world.rule_animation_lists[1] = {InternedId{0}};
  const FakeRules rules;
  world.resolve_rule_animation_lists(rules);
  const auto bang = world.interner.get("BANG");
  const auto pop = world.interner.get("POP");
  ASSERT_TRUE(bang && pop);
  // Three entries from two interned names: the list keeps the second BANG, while the interner
  // stores it once.
  EXPECT_EQ(world.rule_animation_lists[0], (std::vector{*bang, *pop, *bang}));
  EXPECT_TRUE(world.rule_animation_lists[1].empty());
  EXPECT_EQ(world.interner.size(), 2u);
}

TEST(SimulationBindings, ObjectTypeLookup) {
  Simulation world = Simulation::construct({});
  FakeRules rules;
  world.intern_rule_type_ids(rules);
  world.resolve_type_handles(rules);
  const InternedId tank = *world.interner.get("TANK");
  // An id equal to the number of names belongs to none of them, and the lookup answers null.
  EXPECT_EQ(world.object_type(InternedId{static_cast<std::uint32_t>(world.interner.size())}, rules), nullptr);
  ASSERT_NE(world.object_type(tank, rules), nullptr);
  EXPECT_EQ(world.object_type(tank, rules)->name, "TANK");
  // Bound to another rule set: the name lookup still finds the type.
  rules.serial_value = 12;
  // The interner still holds serial 11 while the rules now report 12, so handles from the earlier
  // binding no longer apply.
  ASSERT_NE(world.object_type(tank, rules), nullptr);
  EXPECT_EQ(world.object_type(tank, rules)->name, "TANK");
  // STORM is interned as a super weapon, but no object has that name, so a valid id can still give
  // null.
  EXPECT_EQ(world.object_type(*world.interner.get("STORM"), rules), nullptr);
}

}  // namespace
