// A building undeploying into a unit under Onyx passes its EMP on: the
// frames left, and a sparkle of the same animation, or of the unit's own
// default when the building wore its default.

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "quiet_emp.h"
#include "sim/combat/emp_undeploy.h"
#include "sim/combat/onyx_emp.h"
#include "sim/match/world_deploy.h"
#include "sim/world_movers/movement_wiring.h"
#include "tank_field_support.h"

namespace {

namespace onyx_emp = sim::combat::onyx_emp;
using sim::world::Simulation;

// The ids all differ, so a recorded call shows whose sparkle it concerned.
constexpr std::uint64_t kDepot = 30;
constexpr std::uint64_t kUnit = 31;
constexpr std::uint64_t kDepotSparkle = 70;
constexpr std::uint64_t kUnitSparkle = 71;
constexpr std::uint64_t kSpawned = 72;

// Sparkles by animation id; spawns and releases recorded.
class Sparkles final : public quiet_emp::QuietEmp, public sim::combat::emp_undeploy::SparkleTypes {
 public:
  std::map<std::uint64_t, std::string> types;
  std::vector<std::string> calls;

  // A sparkle without an entry has no type name, which is how the row without a sparkle to copy is
  // played.
  std::optional<std::string> type_name(const Simulation&, std::uint64_t anim) const override {
    const auto found = types.find(anim);
    return found != types.end() ? std::optional(found->second) : std::nullopt;
  }
  std::optional<std::uint64_t> spawn_sparkle(Simulation& world, std::uint64_t owner, sim::intern::InternedId anim,
                                             onyx_emp::SparklePlace) override {
    // The name is read back through the interner, which gives it in upper case: "Other" is
    // recorded as OTHER.
    calls.push_back("spawn " + std::to_string(owner) + " " + std::string(world.interner.name(anim)));
    return kSpawned;
  }
  void release_sparkle(Simulation&, std::uint64_t anim) override { calls.push_back("release " + std::to_string(anim)); }
};

class EmpUndeployTest : public tank_field::TankFieldTest {};

TEST_F(EmpUndeployTest, TheUndeployedUnitTakesTheBuildingsEmp) {
  struct Case {
    std::string name;
    std::int32_t depot_frames;
    std::int32_t unit_frames;
    std::optional<std::string> depot_sparkle;  // the type of the depot's sparkle
    bool deploying;
    bool onyx;
    // Compared only when the EMP is passed on; the deploy and retail rows compare with the unit's
    // own frames instead.
    std::int32_t frames;
    std::vector<std::string> calls;
  };
  // The depot's default, matched without regard to case, becomes the tank's default, while a
  // foreign sparkle is copied as it is. Without a type name the 30 frames still pass but nothing
  // is spawned. A depot with 0 frames overwrites the unit's 12 and ends the unit's sparkle 71.
  const std::vector<Case> cases{
      {"the depot's default becomes the tank's", 30, 0, "depotzap", false, true, 30, {"spawn 31 TANKZAP"}},
      {"another sparkle stays", 30, 0, "Other", false, true, 30, {"spawn 31 OTHER"}},
      {"no sparkle to copy", 30, 0, std::nullopt, false, true, 30, {}},
      {"the depot's EMP is over", 0, 12, "DEPOTZAP", false, true, 0, {"release 71"}},
      {"neither under EMP", 0, 0, "DEPOTZAP", false, true, 0, {}},
      {"a deploy passes nothing", 30, 0, "DEPOTZAP", true, true, 0, {}},
      {"the retail rules pass nothing", 30, 0, "DEPOTZAP", false, false, 0, {}},
  };
  for (const Case& c : cases) {
    build({}, [&](rules::ruleset::RuleSet& rules) {
      rules.onyx_plays = c.onyx;
      auto& depot = wall_field::add_type(rules, rules::object_type::ObjectCategory::Building, "DEPOT", 800, 0);
      depot.bound.emp.emplace().sparkles = std::optional<std::string>("DepotZap");
      // The unit's type needs a default of its own, different from the depot's, or the swap would
      // not show.
      for (auto& t : rules.objects) {
        if (t.id == "TANK") t.bound.emp.emplace().sparkles = std::optional<std::string>("TankZap");
      }
    });
    Simulation& world = match_->world();
    auto& depot = live_object::add(world, kDepot, sim::entity_store::EntityCategory::Structure);
    depot.type_ref = world.interner.intern("DEPOT");
    depot.emp.write().remaining = c.depot_frames;
    // The depot holds this id in each row, even with 0 frames; whether it can be copied depends on
    // the type entry filled in below.
    world.substrate.store.hold_emp_sparkle(kDepot, kDepotSparkle);
    tank(kUnit, {10, 10}, "Beta").emp.write().remaining = c.unit_frames;
    // Only a unit already under EMP wears a sparkle, so a release is expected in just the row that
    // starts with 12 frames.
    if (c.unit_frames != 0) world.substrate.store.hold_emp_sparkle(kUnit, kUnitSparkle);
    Sparkles sparkles;
    if (c.depot_sparkle) sparkles.types[kDepotSparkle] = *c.depot_sparkle;

    sim::world::frame_inputs::FrameInputs inputs{match_->rules(), {}, 0, {}};
    sim::world::movement_wiring::WorldModuleServices services(world, inputs, match_->movement());
    // One object plays two roles here: it carries out the sparkle calls and it looks up sparkle
    // types.
    sim::match::world_deploy::WorldDeploy deploy(services, &sparkles, &sparkles);
    deploy.transfer_standing(world, kDepot, kUnit, c.deploying);

    const auto& unit = *world.substrate.store.get(kUnit);
    EXPECT_EQ(unit.emp->remaining, c.deploying || !c.onyx ? c.unit_frames : c.frames) << c.name;
    EXPECT_EQ(sparkles.calls, c.calls) << c.name;
    // The first recorded call tells the outcome: after a spawn the unit must hold the new id 72,
    // otherwise none. The release row thereby also checks that the unit lets go of id 71.
    const bool spawned = !c.calls.empty() && c.calls[0].starts_with("spawn");
    EXPECT_EQ(unit.emp->sparkle, spawned ? std::optional<std::uint64_t>(kSpawned) : std::nullopt) << c.name;
  }
}

}  // namespace
