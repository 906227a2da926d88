/*
 * Checks the fall of an object frame by frame, its landing, and the damage of a death fall. A
 * World holds the simulation, the rules and one object; fall() runs a single frame of it. The fake
 * services answer from fields that a test sets beforehand and write their calls to a log, so the
 * expected logs also fix the order of the steps. Most tests compare the height, the rate and that
 * log; the death-fall tests call falling_damage directly and also compare the recorded
 * detonations.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "path_grid_support.h"
#include "sim/world_movers/object_falling.h"
#include "track_marks_support.h"

namespace {

using namespace track_marks_support;
using sim::movement::parachute_descent::ParachuteType;
using sim::world::frame_effects::FrameEffects;
using sim::world::frame_error::FrameAdvanceError;
using sim::world::frame_hosts::StepResult;
using sim::world::frame_inputs::FrameInputs;
using util::native_x87::NativeF64Bits;
namespace of = sim::world::object_falling;

// The id is also written out in the expected logs, as in "submit 5 2" and "kill 5", so the two
// must change together.
constexpr std::uint64_t kFaller = 5;

// Copies the bits unchanged, so that NaN and infinity reach the code under test exactly as
// written.
NativeF64Bits f64(double value) { return NativeF64Bits::from_bits(std::bit_cast<std::uint64_t>(value)); }

// Records the calls that matter in order; answers come from its fields.
class FakeFallServices final : public of::ObjectFallingServices {
 public:
  std::vector<std::string> log;
  // The limits are the lowest rates a fall may reach: -3 under a parachute and -6 without one.
  of::FallRules rules{.parachute_limit = -3, .free_fall_limit = -6, .type_fall_rates = false, .onyx_form = false};
  of::FallingDamageRules damage_rules;
  std::optional<ParachuteType> type;
  std::uint8_t arrival_flag = 0;
  std::optional<std::string> arrival_error;
  bool arrival_limbos = false;
  std::optional<std::uint8_t> layer_before;
  std::optional<std::uint8_t> layer_after;
  // Tells the layer query before the fall step from the one after it. It is mutable because the
  // query is const, and it is not reset, so each layer case needs a new World.
  mutable bool seen_layer = false;
  std::pair<std::int32_t, std::int32_t> size{1, 1};
  std::vector<of::FallDetonation> detonations;
  // Answers by order of detonation; a detonation beyond the end of the list counts as no hit.
  std::vector<bool> hits;

  of::FallRules fall_rules(const FrameInputs&) const override { return rules; }
  of::FallingDamageRules falling_damage_rules(const FrameInputs&) const override { return damage_rules; }
  std::optional<ParachuteType> parachute_type(const Simulation&, std::uint64_t) const override { return type; }
  // Logs the height at the moment of the call, which shows whether a mark was lifted or put down
  // before or after the object moved.
  void mark(Simulation& world, std::uint64_t id, bool on) override {
    log.push_back(fmt::format("mark {} at {}", on, *world.substrate.store.get(id)->position.exact_z_leptons));
  }
  // The arrival is logged before the error or the limbo takes effect, so the log shows it even
  // when the step fails.
  StepResult<std::uint8_t> per_cell_process(Simulation& world, FrameInputs&, std::uint64_t id) override {
    log.push_back(fmt::format("arrival at {}", *world.substrate.store.get(id)->position.exact_z_leptons));
    if (arrival_error) return std::unexpected(FrameAdvanceError{*arrival_error});
    if (arrival_limbos) world.substrate.store.get_mut(id)->lifecycle.in_limbo = true;
    return arrival_flag;
  }
  void clear_parachute_flag(Simulation&, std::uint64_t animation) override {
    log.push_back(fmt::format("clear anim {}", animation));
  }
  std::optional<std::uint8_t> entity_display_layer(const Simulation&, std::uint64_t) const override {
    const bool first = !seen_layer;
    seen_layer = true;
    return first ? layer_before : layer_after;
  }
  void remove_from_display(Simulation&, std::uint64_t id) override { log.push_back(fmt::format("remove {}", id)); }
  void submit_to_display(Simulation&, std::uint64_t id, std::uint8_t layer) override {
    log.push_back(fmt::format("submit {} {}", id, layer));
  }
  // Only records the hit and leaves the health alone, so the object is still in the store when the
  // step goes on. The flags are printed as digits: "11" means that both are set.
  void commit_direct_damage_receiver(Simulation& world, const RuleSet&, const DirectDamage& hit) override {
    log.push_back(fmt::format("hit {} {} {} source {} flags {}{}", hit.receiver, hit.damage,
                              world.interner.name(hit.warhead), hit.source.has_value(), int{hit.first_flag},
                              int{hit.second_flag}));
  }
  std::pair<std::int32_t, std::int32_t> foundation(const Simulation&, std::uint64_t) const override { return size; }
  void record_manipulated_kill(Simulation&, FrameInputs&, std::uint64_t id) override {
    log.push_back(fmt::format("kill {}", id));
  }
  StepResult<bool> detonate(Simulation&, FrameInputs&, const of::FallDetonation& detonation) override {
    log.push_back(fmt::format("detonate {}", detonation.warhead));
    detonations.push_back(detonation);
    // The detonation is already in the list, so its index is the size minus one; the size check
    // keeps a short list from being read past its end.
    const bool hit = hits.size() >= detonations.size() && hits[detonations.size() - 1];
    return hit;
  }
  void uninit(Simulation& world, FrameInputs&, std::uint64_t id) override {
    log.push_back(fmt::format("uninit {}", id));
    // Really removes the object, so code that reads it after this call would find nothing.
    world.substrate.store.remove(id);
  }
};

struct World {
  Simulation world = Simulation::construct({.seed = 7});
  RuleSet rules;
  FakeFallServices services;
  // Uses rules in its initializer, so rules must stay declared above it. Tests go on changing
  // rules after this point and expect the fall to see the change.
  FrameInputs inputs{.rules = rules, .effects = FrameEffects{}, .tick_ms = 0, .frame_entities = {}};

  World() {
    // Level 0 everywhere but the cell (2, 2), at level 2.
    world.install_resolved_terrain_for_new_map(
        path_grid_support::grid_from_rows({"........", "........", "..2.....", "........"}));
    // The name comes back in the bomb's hit and in the second detonation of a death fall, where no
    // test passes it in.
    add_c4_warhead(rules, "BLAST");
  }

  // A falling object of the category at the cell centre and exact height.
  GameEntity& add(std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t rate,
                  EntityCategory category = EntityCategory::Unit) {
    // A cell is 256 wide, so adding 128 gives its centre: cell 2 lies at 640.
    GameEntity e = object_at(kFaller, category, x * 256 + 128, y * 256 + 128, z);
    // The expected damages rest on this value: 40 for the bomb, and 40 * 0.5 = 20 for the death
    // fall.
    e.health.current = 40;
    auto& fall = e.fall.write();
    fall.falling = true;
    fall.rate = rate;
    world.substrate.store.insert_with_hot(std::move(e), sim::entity_store::HotRow{});
    return entity();
  }
  // Looks the object up again on each call and needs it to be present, so it must not be used
  // before add or after uninit.
  GameEntity& entity() { return *world.substrate.store.get_mut(kFaller); }
  std::int32_t height() { return *entity().position.exact_z_leptons; }
  StepResult<of::FallStep> fall() { return of::object_ai_fall(world, inputs, kFaller, services); }
};

// A free fall takes 1.4 from the rate and truncates: 5 gives 3.6 and so 3, then 1.6 and 1, then
// -0.4 and 0. Under a parachute the rate drops by a whole 1, so 2 gives 1. The start height of
// 5000 is far enough above the ground that no case lands.
TEST(ObjectFalling, RateFollowsTheGravityStepAndMovesTheHeight) {
  struct Case {
    bool parachuted;
    bool onyx_form;
    std::int32_t start;
    std::vector<std::int32_t> rates;
  };
  const Case cases[] = {
      // Truncation toward zero: each step is 1 from 0 down, then the limit.
      {false, false, 0, {-1, -2, -3, -4, -5, -6, -6}}, {false, false, 5, {3, 1, 0, -1, -2, -3, -4}},
      {true, false, 0, {-1, -2, -3, -3, -3}},          {true, false, 2, {1, 0, -1, -2, -3}},
      {false, true, 0, {-1, -2, -3, -4, -5, -6, -6}},
  };
  for (const Case& c : cases) {
    World w;
    w.add(4, 1, 5000, c.start).fall.write().parachuted = c.parachuted;
    w.services.rules.onyx_form = c.onyx_form;
    std::int32_t height = 5000;
    std::int32_t rate = c.start;
    for (const std::int32_t expected : c.rates) {
      EXPECT_EQ(w.fall(), of::FallStep{}) << c.start;
      // The height moves by the rate from before the gravity step. Starting at rate 0, the first
      // frame leaves the object at 5000 although its rate is already -1.
      height += rate;
      EXPECT_EQ(w.height(), height) << c.start;
      EXPECT_EQ(w.entity().fall->rate, expected) << c.start << " parachuted " << c.parachuted;
      rate = expected;
    }
  }
}

TEST(ObjectFalling, TypeFallRatesNeedTheSwitchAndAType) {
  struct Case {
    bool type_switch;
    bool has_type;
    std::int32_t rate;
  };
  for (const Case c : {Case{true, true, -12}, Case{false, true, -1}, Case{true, false, -1}}) {
    World w;
    w.add(4, 1, 5000, 0);
    w.services.rules.type_fall_rates = c.type_switch;
    // The default limit of -6 would hide the type's step of 12, so the limit is moved well below
    // the expected -12.
    w.services.rules.free_fall_limit = -100;
    if (c.has_type) {
      ParachuteType type;
      type.fall_rate.free_fall_step = 12;
      w.services.type = type;
    }
    ASSERT_TRUE(w.fall());
    EXPECT_EQ(w.entity().fall->rate, c.rate) << c.type_switch << c.has_type;
  }
}

TEST(ObjectFalling, LandingSetsTheObjectDownRunsTheArrivalAndStepsTheRateOnce) {
  World w;
  // 30 above the level-2 ground of (2, 2); the step takes it 10 below.
  w.add(2, 2, 238, -40).fall.write().parachute_animation = 77;
  // Without this flag the two mark calls are not made; the other landing tests leave it unset and
  // log no marks.
  w.entity().lifecycle.cell_marked = true;
  w.services.arrival_flag = 3;

  EXPECT_EQ(w.fall(), (of::FallStep{.landed = true, .arrival = 3}));
  // The step reaches 238 - 40 = 198, which is below the ground at 208, so the object is lifted
  // back to 208.
  EXPECT_EQ(w.height(), 208);
  EXPECT_FALSE(w.entity().fall->falling);
  // The landing step takes the rate once more: trunc(-40 - 1.4).
  EXPECT_EQ(w.entity().fall->rate, -6);
  // The mark goes down at 198, before the height is corrected, while the arrival already sees 208.
  // The parachute animation is cleared after the arrival.
  EXPECT_EQ(w.services.log,
            (std::vector<std::string>{"mark false at 238", "mark true at 198", "arrival at 208", "clear anim 77"}));
  // Landed: the next frame does nothing.
  EXPECT_EQ(w.fall(), of::FallStep{});
  EXPECT_EQ(w.height(), 208);
}

// The height is set to the ground before the arrival runs, so it stays at 0 after the error. The
// rate step comes later and is not reached, which leaves -40.
TEST(ObjectFalling, AnArrivalErrorEndsTheStepAndKeepsTheHeight) {
  World w;
  w.add(4, 1, 5, -40);
  w.services.arrival_error = "vanished mover";
  const auto step = w.fall();
  ASSERT_FALSE(step);
  EXPECT_EQ(step.error().cause, "vanished mover");
  EXPECT_EQ(w.height(), 0);
  EXPECT_EQ(w.entity().fall->rate, -40);
  EXPECT_EQ(w.services.log, (std::vector<std::string>{"arrival at 0"}));
}

// The object is submitted only if it has a layer after the fall that differs from the one before;
// no layer afterwards means no call. An arrival that puts it in limbo removes it from the display
// instead, even with an unchanged layer.
TEST(ObjectFalling, DisplayLayersFollowTheFall) {
  struct Case {
    std::optional<std::uint8_t> before;
    std::optional<std::uint8_t> after;
    bool limbo_on_arrival;
    std::vector<std::string> log;
  };
  const Case cases[] = {
      {std::nullopt, 2, false, {"arrival at 0", "submit 5 2"}},
      {3, 2, false, {"arrival at 0", "submit 5 2"}},
      {2, 2, false, {"arrival at 0"}},
      {2, std::nullopt, false, {"arrival at 0"}},
      {2, 2, true, {"arrival at 0", "remove 5"}},
  };
  for (const Case& c : cases) {
    World w;
    w.add(4, 1, 5, -40);
    w.services.layer_before = c.before;
    w.services.layer_after = c.after;
    w.services.arrival_limbos = c.limbo_on_arrival;
    ASSERT_TRUE(w.fall());
    EXPECT_EQ(w.services.log, c.log);
    // In limbo the landing rate step is skipped.
    EXPECT_EQ(w.entity().fall->rate, c.limbo_on_arrival ? -40 : -6);
  }
}

// The hit comes after the arrival, deals exactly the current health and names no source. It needs
// the bomb flag, a warhead in the rules and health above 0.
TEST(ObjectFalling, ABombIsDestroyedWhereItLands) {
  struct Case {
    std::int32_t health;
    bool bomb;
    bool warhead;
    std::vector<std::string> log;
  };
  const Case cases[] = {
      {1, true, true, {"arrival at 0", "hit 5 1 BLAST source false flags 11"}},
      {40, true, true, {"arrival at 0", "hit 5 40 BLAST source false flags 11"}},
      {0, true, true, {"arrival at 0"}},
      {40, false, true, {"arrival at 0"}},
      {40, true, false, {"arrival at 0"}},
  };
  for (const Case& c : cases) {
    World w;
    // Drops the reference that the World constructor set, so the rules no longer name a warhead
    // for the bomb.
    if (!c.warhead) w.rules.type_references.pointers = {};
    w.add(4, 1, 5, -40).fall.write().dropped_as_bomb = c.bomb;
    w.entity().health.current = c.health;
    ASSERT_TRUE(w.fall());
    EXPECT_EQ(w.services.log, c.log) << c.health << c.bomb;
  }

  // Still in the air: no damage.
  World high;
  high.add(4, 1, 500, -40).fall.write().dropped_as_bomb = true;
  EXPECT_EQ(high.fall(), of::FallStep{});
  EXPECT_TRUE(high.services.log.empty());
}

// The first call runs before any object is added. The second object has a rate of -40 but is not
// falling, so its height stays at 500.
TEST(ObjectFalling, NothingHappensForAnAbsentOrStandingObject) {
  World w;
  EXPECT_EQ(w.fall(), of::FallStep{});
  w.add(4, 1, 500, -40).fall.write().falling = false;
  EXPECT_EQ(w.fall(), of::FallStep{});
  EXPECT_EQ(w.height(), 500);
  EXPECT_TRUE(w.services.log.empty());
}

TEST(ObjectFalling, FallingDamageIsTheStrengthTimesTheStoredMultiplier) {
  struct Case {
    std::int32_t strength;
    double multiplier;
    std::int32_t damage;
  };
  // Negative results become 0. For 3 * 1e9 the low word reads as -1294967296 and ends as 0 too,
  // while 5 * 1e9 minus 4294967296 leaves 705032704. NaN and infinity also give 0.
  const Case cases[] = {
      {100, 1.0, 100},
      {100, 0.5, 50},
      // 1.3 stored as a single lies below 1.3: 12.99999... truncates to 12.
      {10, 1.3, 12},
      {-5, 1.0, 0},
      // Beyond the 32-bit range the conversion keeps the low word.
      {3, 1e9, 0},
      {5, 1e9, 705032704},
      // An overflowing double stores as the largest single; the product
      // leaves the 64-bit range and converts to 0.
      {100, 1e300, 0},
      {100, std::bit_cast<double>(0x7FF8000000000000ull), 0},
      {100, std::bit_cast<double>(0x7FF0000000000000ull), 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(of::falling_damage_amount(c.strength, f64(c.multiplier)), c.damage) << c.strength << " " << c.multiplier;
  }
}

// The damage rules name no impact weapon, so nothing detonates and the answer is false. The kill
// is recorded while the object still exists, and only then is it removed.
TEST(ObjectFalling, ADeathFallWithoutAnImpactWeaponOnlyRecordsTheKill) {
  World w;
  w.add(4, 1, 600, -40);
  const auto hit = of::falling_damage(w.world, w.inputs, kFaller, "BLAST", w.services);
  ASSERT_TRUE(hit);
  EXPECT_FALSE(*hit);
  EXPECT_EQ(w.services.log, (std::vector<std::string>{"kill 5", "uninit 5"}));
  EXPECT_FALSE(w.world.substrate.store.contains(kFaller));

  // An absent object: nothing.
  w.services.log.clear();
  EXPECT_EQ(of::falling_damage(w.world, w.inputs, kFaller, "BLAST", w.services), false);
  EXPECT_TRUE(w.services.log.empty());
}

// The damage is 40 * 0.5 = 20 from the current health, or 300 * 0.5 = 150 from the type's
// strength. The answer is true if either detonation hits, and the second runs even after a first
// hit.
TEST(ObjectFalling, ADeathFallWithAnImpactWeaponDetonatesTwice) {
  struct Case {
    EntityCategory category;
    bool current_strength;
    std::vector<bool> hits;
    std::int32_t x;
    std::int32_t y;
    std::int32_t damage;
    bool answer;
  };
  const Case cases[] = {
      {EntityCategory::Unit, true, {false, false}, 2 * 256 + 128, 2 * 256 + 128, 20, false},
      {EntityCategory::Unit, true, {false, true}, 2 * 256 + 128, 2 * 256 + 128, 20, true},
      {EntityCategory::Unit, false, {true, false}, 2 * 256 + 128, 2 * 256 + 128, 150, true},
      // A building detonates over the centre of its 3 by 2 foundation.
      {EntityCategory::Structure, true, {false, false}, 2 * 256 + 128 + 256, 2 * 256 + 128 + 128, 20, false},
  };
  for (const Case& c : cases) {
    World w;
    add_type(w.rules, c.category == EntityCategory::Unit ? ObjectCategory::Vehicle : ObjectCategory::Building, "CART")
        .role.strength = 300;
    w.add(2, 2, 700, -40, c.category).type_ref = w.world.interner.intern("CART");
    // Units get this foundation too but are not shifted, so the category decides. For the building
    // the centre moves by (3 - 1) * 128 = 256 and (2 - 1) * 128 = 128.
    w.services.size = {3, 2};
    w.services.damage_rules.impact_weapon = "DROP";
    w.services.damage_rules.multiplier = f64(0.5);
    w.services.damage_rules.current_strength_damage = c.current_strength;
    w.services.hits = c.hits;

    const auto hit = of::falling_damage(w.world, w.inputs, kFaller, "SPLASH", w.services);
    ASSERT_TRUE(hit);
    EXPECT_EQ(*hit, c.answer);
    EXPECT_EQ(w.services.log, (std::vector<std::string>{"detonate SPLASH", "kill 5", "detonate BLAST", "uninit 5"}));
    // The first detonation uses the warhead passed in and sits on the ground at 208, the second
    // uses the rules' warhead at the object's own height of 700. The building's shifted point lies
    // over a level 0 cell, yet 208 is expected, so the ground height is that of the object's own
    // cell.
    EXPECT_EQ(w.services.detonations,
              (std::vector<of::FallDetonation>{
                  {.weapon = "DROP", .warhead = "SPLASH", .damage = c.damage, .at = {c.x, c.y, 208}},
                  {.weapon = "DROP", .warhead = "BLAST", .damage = c.damage, .at = {c.x, c.y, 700}}}));
  }
}

}  // namespace
