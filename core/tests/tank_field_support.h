/*
 * Sets up a match in which one tank looks for a target, with steps that depend on each other:
 * SetUp writes the theater and map, build turns a rule set into a match, tank places vehicles in
 * it, and scan asks for the best threat. The match exists only once build has run, so tank and
 * scan must come after it. Calling build again replaces the match and with it every tank placed so
 * far.
 */
#pragma once

// A clear field of 24 x 24 cells and tanks of two houses armed with one
// cannon of five cells' range, built through the composition root, for the
// target acquisition tests.

#include <bit>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <utility>

#include "cannon_rules.h"
#include "clear_field_support.h"
#include "rules/ruleset/rule_set.h"
#include "sim/combat/greatest_threat.h"
#include "sim/match/match.h"
#include "sim/world/frame_inputs.h"
#include "sim/world/simulation.h"
#include "wall_field_builders.h"

namespace tank_field {

using Cell = std::pair<int, int>;
namespace gt = sim::combat::greatest_threat;

// The centre of a cell row or column, in leptons.
inline constexpr std::int32_t centre(int cell) { return cell * 256 + 128; }

inline constexpr std::int32_t kRange = 5 * 256;
// scan works for the entity with this id, so a test has to place a tank under it first.
inline constexpr std::uint64_t kScanner = 3;

inline util::native_x87::NativeF64Bits real(double v) {
  return util::native_x87::NativeF64Bits::from_bits(std::bit_cast<std::uint64_t>(v));
}

struct Coefficients {
  double target_effectiveness = 0;
  double target_strength = 0;
};

class TankFieldTest : public clear_field::ClearFieldTest {
 protected:
  void SetUp() override {
    ClearFieldTest::SetUp();
    write_clear_theater();
    loose("field.map", "[Map]\nSize=0,0,24,24\nLocalSize=0,0,24,24\nTheater=TEMPERATE\n" + clear_cells(24));
  }

  void build(Coefficients c = {}, const std::function<void(rules::ruleset::RuleSet&)>& edit = {}) {
    auto rules = std::make_shared<rules::ruleset::RuleSet>();
    cannon_rules::add_cannon(*rules, {.range_leptons = kRange});
    auto& tank = wall_field::add_type(*rules, rules::object_type::ObjectCategory::Vehicle, "TANK", 300, 8);
    tank.weapon_names[0] = "Cannon";
    tank.projected.weapon_count = 1;
    tank.projected.threat_coefficients.values[1] = real(c.target_effectiveness);
    tank.projected.threat_coefficients.values[3] = real(c.target_strength);
    // The edit runs after the tank and its cannon are complete and before the match is built, so
    // it can override anything set above and the match sees the result.
    if (edit) edit(*rules);
    rules_ = rules;
    auto store = open();
    auto built = sim::match::build_match(rules, store, "field.map", {.seed = 7});
    // A failed assertion here leaves build only, not the calling test, which then goes on with the
    // match it had before, or with none.
    ASSERT_TRUE(built) << built.error().message();
    match_ = std::move(*built);
  }

  sim::entity_store::GameEntity& tank(std::uint64_t id, Cell at, std::string_view owner, std::int32_t health = 300) {
    sim::world::Simulation& world = match_->world();
    sim::world::frame_inputs::FrameInputs inputs{match_->rules(), {}, 0, {}};
    auto& e = wall_field::add_vehicle(world, inputs, match_->movement(), id, at, "TANK", 300,
                                      rules::locomotor_type::LocomotorKind::Drive);
    e.owner = world.interner.intern(owner);
    // The vehicle is created with 300 health whatever is asked for, and the wanted value then
    // replaces its current health.
    e.health.current = health;
    return *world.substrate.store.get_mut(id);
  }

  gt::ThreatScanOutcome scan(gt::ScanRequest request = {}) {
    return gt::greatest_threat_for_entity(match_->world(), match_->rules(), kScanner, request);
  }

  std::shared_ptr<rules::ruleset::RuleSet> rules_;
  std::unique_ptr<sim::match::Match> match_;
};

}  // namespace tank_field
