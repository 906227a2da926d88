// Onyx abduction on the tank field: whom an abductor weapon may take, who
// resists psionic effects, and the detonation commit's part: a shot that
// takes its target deals no damage and leaves the other Onyx effects out.

#include "sim/strikes/abduction.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "live_object_support.h"
#include "rules/weapon_type.h"
#include "shell_landing.h"
#include "sim/combat/damage_area.h"
#include "sim/combat/detonation.h"
#include "sim/combat/onyx_attach_effects.h"
#include "sim/combat/onyx_warhead_effects.h"
#include "sim/combat/receiver_run.h"
#include "sim/projectile/store.h"
#include "sim/superweapon/invulnerability.h"
#include "tank_field_support.h"

namespace {

namespace abduction = sim::abduction;
namespace projectile = sim::projectile;
using rules::object_type::ObjectCategory;
using sim::entity_store::GameEntity;
using sim::world::Simulation;

// The ids are kept distinct so that objects, riders and the shot cannot be confused. Riders count
// up from kRider, so a hold of two contains 30 and 31.
constexpr std::uint64_t kAbductor = 5;
constexpr std::uint64_t kTarget = 20;
constexpr std::uint64_t kRider = 30;
constexpr std::uint64_t kShot = 90;

using tank_field::centre;

// Sets up one abductor and one target that the default rules admit, so a case can change a single
// condition and see its effect. The helpers are public because the set-up functions in the case
// table receive the fixture from outside the class.
class AbductionTest : public tank_field::TankFieldTest {
 protected:
  // The "SAUCER" carries up to 4 by size and takes sizes up to 3; the
  // cannon abducts targets at up to half strength.
  void build_abductor(const std::function<void(rules::ruleset::RuleSet&)>& edit = {}) {
    // Changes the rules while the field is being built; the objects are placed afterwards, so a
    // case's edit is in force before they exist.
    build({}, [&](rules::ruleset::RuleSet& rules) {
      rules.onyx_plays = true;
      auto& saucer = wall_field::add_type(rules, ObjectCategory::Vehicle, "SAUCER", 300, 8);
      saucer.transport.passengers = 4;
      saucer.transport.size_limit = tank_field::real(3.0);
      wall_field::add_type(rules, ObjectCategory::Building, "PLANT", 300, 0);
      // Index 0 has to be the weapon that beam() fetches by the name "Cannon", or these settings
      // would not reach the weapon under test.
      rules.weapons[0].onyx_abductor.abductor = true;
      rules.weapons[0].onyx_abductor.abduct_below_percent = tank_field::real(0.5);
      // The edit runs last so that it can override any of the defaults above; an empty function is
      // skipped, as calling it would throw.
      if (edit) edit(rules);
    });
    // The abductor is placed as an ordinary tank and then given the SAUCER type, which brings the
    // hold and size limit with it.
    tank(kAbductor, {3, 3}, "Alpha").type_ref = match_->world().interner.intern("SAUCER");
    // A strength of 150 is exactly half of a tank's 300, the highest share the default weapon
    // setting admits.
    tank(kTarget, {10, 10}, "Beta", 150);
  }

 public:
  // For the cases' set-ups.
  Simulation& world() { return match_->world(); }
  // The id must be in the store, since the pointer is dereferenced without a test; cases that
  // remove an object do not fetch it again through this.
  GameEntity& get(std::uint64_t id) { return *match_->world().substrate.store.get_mut(id); }
  const rules::weapon_type::WeaponType& beam() { return *match_->rules().weapon("Cannon"); }
  bool admits() {
    return abduction::onyx_abduction_admits(match_->world(), match_->rules(), kAbductor, kTarget, beam());
  }

  // The abductor's hold with riders of the sizes.
  void carrying(const std::vector<double>& sizes) {
    // Builds a whole new hold and puts it in place of the present role, so earlier cargo does not
    // add up. The id and size lists are filled in step, since entry i of one belongs to entry i of
    // the other.
    sim::passenger::Transport hold;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
      hold.cargo.passengers.push_back(kRider + i);
      hold.cargo.passenger_sizes.push_back(tank_field::real(sizes[i]));
    }
    get(kAbductor).passenger_role.write().role = hold;
  }
};

// Walks a table in which each row starts from the admitted default and departs from it by a rule
// edit, a world set-up or both.
TEST_F(AbductionTest, AdmitsByTypeHouseCurtainStrengthSizeAndRoom) {
  using Edit = std::function<void(rules::ruleset::RuleSet&)>;
  using Setup = std::function<void(AbductionTest&)>;
  // The edit changes the rules during the build and the setup changes the world after it; either
  // may be left empty.
  struct Case {
    std::string_view name;
    Edit edit;
    Setup setup;
    bool admitted;
  };
  const auto type_of_target = [](std::string_view type) {
    return [type](AbductionTest& t) { t.get(kTarget).type_ref = t.world().interner.intern(type); };
  };
  // Takes hit points and not a percentage: 153 of 300 is the 51 per cent row, just over the limit.
  const auto strength = [](std::int32_t health) {
    return [health](AbductionTest& t) { t.get(kTarget).health.current = health; };
  };
  // The timer runs for 100 frames from start and the world stands at frame 100. A start of 50
  // leaves 50 frames, so the target is still protected; a start of 0 leaves none, though the state
  // itself is still present.
  const auto curtain = [](std::int32_t start) {
    return [start](AbductionTest& t) {
      sim::superweapon::invulnerability::InvulnerabilityState state;
      state.timer = sim::timer::CdTimer::started(start, 100);
      t.get(kTarget).invulnerability = state;
      t.world().session.binary_frame = 100;
    };
  };
  const auto rides = [](std::vector<double> sizes) { return [sizes](AbductionTest& t) { t.carrying(sizes); }; };
  // Switches the SAUCER from adding up sizes to counting heads and lowers its room to 2, so that
  // one rider leaves a place and two do not.
  const auto by_count = [](rules::ruleset::RuleSet& rules) {
    for (auto& type : rules.objects) {
      if (type.id == "SAUCER") {
        type.combat.passengers_by_size = false;
        type.transport.passengers = 2;
      }
    }
  };
  // Changes the size of the TANK type, which is the target's type; the SAUCER's own size is left
  // alone.
  const auto sized = [](double size) {
    return [size](rules::ruleset::RuleSet& rules) {
      for (auto& type : rules.objects) {
        if (type.id == "TANK") type.transport.size = tank_field::real(size);
      }
    };
  };
  // The hold takes 4 by size. Riders of 1 and 2 use up 3, so a target of size 1 makes 4 and fits,
  // while size 2 makes 5 and does not. Size 3.5 would fit the empty hold, so that row is refused
  // by the limit of 3.0 alone.
  const std::vector<Case> cases{
      {"at exactly half strength", {}, {}, true},
      {"at 51 per cent", {}, strength(153), false},
      {"no strength limit at MaxHealth 0",
       [](rules::ruleset::RuleSet& r) { r.weapons[0].onyx_abductor.abduct_below_percent = tank_field::real(1.0); },
       strength(300), true},
      {"MaxHealth 100 at 100", [](rules::ruleset::RuleSet& r) { r.weapons[0].onyx_abductor.max_health = 100; },
       strength(100), true},
      {"MaxHealth 100 at 101", [](rules::ruleset::RuleSet& r) { r.weapons[0].onyx_abductor.max_health = 100; },
       strength(101), false},
      {"curtained with time left", {}, curtain(50), false},
      {"a curtain whose time is used up", {}, curtain(0), true},
      {"two aboard of two", by_count, rides({1, 1}), false},
      {"one aboard of two", by_count, rides({1}), true},
      {"size 1 into 4 with 3 carried", {}, rides({1, 2}), true},
      {"size 2 into 4 with 3 carried", sized(2), rides({1, 2}), false},
      {"larger than the size limit", sized(3.5), {}, false},
      {"immune to abduction",
       [](rules::ruleset::RuleSet& r) {
         // The comparison sets the flag on TANK and clears it on the other types, so the target is
         // immune and the abductor is not.
         for (auto& type : r.objects) type.combat.immune_to_abduction = type.id == "TANK";
       },
       {},
       false},
      {"the owner's own, owner excluded",
       [](rules::ruleset::RuleSet& r) { r.warheads[0].onyx_combat_rules.emplace().affects_owner = false; },
       [](AbductionTest& t) { t.get(kTarget).owner = t.get(kAbductor).owner; }, false},
      {"a structure",
       {},
       [](AbductionTest& t) {
         Simulation& world = t.world();
         // The tank is removed first because the structure is stored under the same id, which
         // admits() always asks about.
         world.substrate.store.remove(kTarget);
         auto& plant = live_object::add(world, kTarget, sim::entity_store::EntityCategory::Structure);
         plant.type_ref = world.interner.intern("PLANT");
         // One hit point is far below half strength, so the strength limit cannot be what refuses
         // the structure.
         plant.health.current = 1;
       },
       false},
      {"a type that does not resolve", {}, type_of_target("Nowhere"), false},
      {"no abductor", {}, [](AbductionTest& t) { t.world().substrate.store.remove(kAbductor); }, false},
  };
  for (const Case& c : cases) {
    // Rebuilds the field for each row, so that edits and set-ups from the row before do not carry
    // over. The setup has to come after it, as it works on the objects placed here.
    build_abductor(c.edit);
    if (c.setup) c.setup(*this);
    EXPECT_EQ(admits(), c.admitted) << c.name;
  }
}

// Checks which of two sources decides: the module value when one is given, otherwise the type's
// own flag.
TEST_F(AbductionTest, PsionicsImmunityByTypeAndModuleOverride) {
  struct Case {
    std::string_view name;
    bool type_immune;
    std::uint64_t target;
    std::optional<std::int32_t> module;
    bool immune;
  };
  // For an override only the lowest bit counts: 3 is binary 11 and makes a plain tank immune,
  // while 2 is binary 10 and lifts the immunity of an immune type. Id 99 is not stored and is
  // expected to count as immune.
  const std::vector<Case> cases{
      {"a plain tank", false, kTarget, std::nullopt, false},
      {"ImmuneToPsionics", true, kTarget, std::nullopt, true},
      {"a module override with the lowest bit", false, kTarget, 3, true},
      {"a module override without it", true, kTarget, 2, false},
      {"not stored", false, 99, std::nullopt, true},
  };
  for (const Case& c : cases) {
    build_abductor([&](rules::ruleset::RuleSet& rules) {
      // Sets the flag on TANK alone and clears it on other types, so the abductor's type does not
      // take part in the result.
      for (auto& type : rules.objects) type.combat.immune_to_psionics = c.type_immune && type.id == "TANK";
    });
    EXPECT_EQ(abduction::onyx_psionics_immune(match_->world(), match_->rules(), c.target, c.module), c.immune)
        << c.name;
  }
}

// Records the abductions asked and answers each with `takes`.
class FakeAbductions final : public sim::combat::onyx_warhead_effects::Abductions {
 public:
  // Set before the shot lands; false stands for an abduction that was asked for but refused.
  bool takes = true;
  std::vector<std::string> calls;
  bool conduct(Simulation&, const rules::ruleset::RuleSet&, std::uint64_t firer, std::uint64_t target,
               const rules::weapon_type::WeaponType& weapon) override {
    // Recorded before the answer is given, so a refused request shows up too. The entry reads
    // weapon, firer, target, as in "Cannon 5>20".
    calls.push_back(weapon.name + " " + std::to_string(firer) + ">" + std::to_string(target));
    return takes;
  }
};

// Counts the attached-effect detonations, one of the effects an abduction
// leaves out.
class CountedEffects final : public sim::combat::onyx_attach_effects::OnyxAttachEffects {
 public:
  int detonations = 0;
  void detonate(Simulation&, const rules::ruleset::RuleSet&, const rules::warhead_type::WarheadType&,
                const sim::combat::onyx_attach_effects::Impact&, std::optional<sim::intern::InternedId>) override {
    ++detonations;
  }
  void update(Simulation&, const rules::ruleset::RuleSet&, std::uint64_t) override {}
};

// Hands the two fakes to the landing code through the neighbour interface. It keeps references, so
// both fakes have to outlive it; the test declares them first.
class Neighbours final : public sim::combat::damage_area::AreaDamageNeighbours {
 public:
  Neighbours(FakeAbductions& abductions, CountedEffects& effects) : abductions_(abductions), effects_(effects) {}
  // An owner is allied with itself alone, which makes Alpha and Beta enemies.
  bool allied(const Simulation&, sim::intern::InternedId a, sim::intern::InternedId b) override { return a == b; }
  void queue_deletion(Simulation&, std::uint8_t, std::uint64_t) override {}
  sim::combat::onyx_warhead_effects::Abductions* abductions() override { return &abductions_; }
  sim::combat::onyx_attach_effects::OnyxAttachEffects* attach_effects() override { return &effects_; }

 private:
  FakeAbductions& abductions_;
  CountedEffects& effects_;
};

// The commit asks for the abduction only for an abductor shot that reached
// its object target without the temporal form; a taken target leaves the
// stored shot without damage and the other effects unasked.
TEST_F(AbductionTest, TheCommitAsksForTheTargetAndATakenOneDealsNoDamage) {
  // Here lands_at_cell is the x cell of the impact, with y fixed at 10; asked is the expected call
  // list, and neutered says whether the shot should end up without damage.
  struct Case {
    std::string_view name;
    bool temporal;
    int lands_at_cell;
    bool takes;
    std::vector<std::string> asked;
    bool neutered;
  };
  // The target stands in cell (10, 10), so 10 is a hit and 12 is two cells away. Just the first
  // row both asks and is granted; the second shows that asking alone does not take the damage
  // away.
  const std::vector<Case> cases{
      {"taken", false, 10, true, {"Cannon 5>20"}, true},
      {"refused", false, 10, false, {"Cannon 5>20"}, false},
      {"the temporal form", true, 10, true, {}, false},
      {"landed two cells off", false, 12, true, {}, false},
  };
  for (const Case& c : cases) {
    build_abductor([&](rules::ruleset::RuleSet& rules) { rules.weapons[0].onyx_abductor.temporal = c.temporal; });
    Simulation& world = match_->world();
    // Fresh fakes for each row keep the call list and the detonation count from adding up across
    // rows.
    FakeAbductions abductions;
    abductions.takes = c.takes;
    CountedEffects effects;
    Neighbours neighbours(abductions, effects);
    // The returned shot is kept because its multiplier is the value the stored shot should still
    // have when nothing was abducted.
    const projectile::Projectile p = shell_landing::land(world, match_->rules(),
                                                         {.id = kShot,
                                                          .source = kAbductor,
                                                          .target = kTarget,
                                                          .x = centre(c.lands_at_cell),
                                                          .y = centre(10),
                                                          .weapon = "Cannon",
                                                          .payload_damage = 50},
                                                         neighbours);
    EXPECT_EQ(abductions.calls, c.asked) << c.name;
    const projectile::Projectile* stored = world.substrate.projectiles.get(kShot);
    // An ASSERT and not an EXPECT, as the pointer is dereferenced next; a failure ends the whole
    // test, not just this row.
    ASSERT_NE(stored, nullptr) << c.name;
    EXPECT_EQ(stored->payload.base_damage, c.neutered ? 0 : 50) << c.name;
    EXPECT_EQ(stored->payload.damage_multiplier, c.neutered ? 0 : p.payload.damage_multiplier) << c.name;
    // The effects should be left out just when the target was taken; the refused, temporal and
    // off-target rows each expect exactly one detonation.
    EXPECT_EQ(effects.detonations, c.neutered ? 0 : 1) << c.name;
    // The target takes the shot's damage unless it was taken.
    EXPECT_EQ(get(kTarget).health.current < 150, !c.neutered && c.lands_at_cell == 10) << c.name;
  }
}

}  // namespace
