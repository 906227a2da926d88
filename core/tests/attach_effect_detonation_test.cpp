// The attached effects of Onyx warheads on the tank field: the detonation
// commit hands the impact point and the firer's house to the effects, and in
// a running match the shells' effect lands on the tank they hit, counts down
// in its turns and hashes the same at every worker count.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "forced_workers.h"
#include "rules/warhead_type.h"
#include "shell_landing.h"
#include "sim/combat/damage_area.h"
#include "sim/combat/detonation.h"
#include "sim/combat/onyx_attach_effects.h"
#include "sim/combat/receiver_run.h"
#include "sim/game_entity/attach_effect.h"
#include "sim/projectile/store.h"
#include "tank_field_support.h"

namespace {

namespace projectile = sim::projectile;
namespace detonation = sim::combat::detonation;
namespace onyx_attach_effects = sim::combat::onyx_attach_effects;
using sim::world::Simulation;

constexpr std::uint64_t kShot = 90;
constexpr std::uint64_t kFirer = 5;
constexpr std::uint64_t kVictim = 20;
constexpr std::uint64_t kFar = 22;
constexpr std::int32_t kDuration = 30;

using tank_field::centre;

// Records each detonation as "warhead@x,y,z by house".
class RecordingEffects final : public onyx_attach_effects::OnyxAttachEffects {
 public:
  std::vector<std::string> calls;
  void detonate(Simulation& world, const rules::ruleset::RuleSet&, const rules::warhead_type::WarheadType& warhead,
                const onyx_attach_effects::Impact& at, std::optional<sim::intern::InternedId> house) override {
    calls.push_back(warhead.name + "@" + std::to_string(at.x) + "," + std::to_string(at.y) + "," +
                    std::to_string(at.z) + " by " + (house ? std::string(world.interner.name(*house)) : "none"));
  }
  void update(Simulation&, const rules::ruleset::RuleSet&, std::uint64_t) override {}
};

class Neighbours final : public sim::combat::damage_area::AreaDamageNeighbours {
 public:
  explicit Neighbours(onyx_attach_effects::OnyxAttachEffects& effects) : effects_(effects) {}
  bool allied(const Simulation&, sim::intern::InternedId a, sim::intern::InternedId b) override { return a == b; }
  void queue_deletion(Simulation&, std::uint8_t, std::uint64_t) override {}
  onyx_attach_effects::OnyxAttachEffects* attach_effects() override { return &effects_; }

 private:
  onyx_attach_effects::OnyxAttachEffects& effects_;
};

class AttachEffectDetonationTest : public tank_field::TankFieldTest {
 protected:
  // The cannon's warhead doubles the firepower of what its one-cell spread
  // reaches for 30 frames.
  void build_effect(bool onyx) {
    build({}, [&](rules::ruleset::RuleSet& rules) {
      rules.onyx_plays = onyx;
      for (auto& w : rules.warheads) {
        if (w.name != "AP") continue;
        w.cell_spread = tank_field::real(1.0);
        auto& effect = w.onyx_combat_rules.emplace().attach_effect;
        effect.duration = kDuration;
        effect.firepower = tank_field::real(2.0);
      }
    });
  }

  const sim::entity_store::GameEntity& get(std::uint64_t id) { return *match_->world().substrate.store.get(id); }

  // A shell of the firer lands on the victim.
  void detonate_at_victim(Neighbours& neighbours) {
    shell_landing::land(match_->world(), match_->rules(),
                        {.id = kShot, .source = kFirer, .target = kVictim, .x = centre(10), .y = centre(10)},
                        neighbours);
  }
};

// The effects get the impact point and the house of a live firer; without
// the firer no house is credited, and without Onyx nothing is asked.
TEST_F(AttachEffectDetonationTest, TheCommitHandsTheImpactAndTheFirersHouseToTheEffects) {
  const std::string at = "AP@" + std::to_string(centre(10)) + "," + std::to_string(centre(10)) + ",0";
  struct Case {
    std::string_view name;
    bool onyx;
    bool firer;
    std::vector<std::string> calls;
  };
  const std::vector<Case> cases{
      {"a live firer", true, true, {at + " by Alpha"}},
      {"no firer", true, false, {at + " by none"}},
      {"without Onyx", false, true, {}},
  };
  for (const Case& c : cases) {
    build_effect(c.onyx);
    if (c.firer) tank(kFirer, {3, 3}, "Alpha");
    tank(kVictim, {10, 10}, "Beta");
    RecordingEffects effects;
    Neighbours neighbours(effects);
    detonate_at_victim(neighbours);
    EXPECT_EQ(effects.calls, c.calls) << c.name;
  }
}

// An Alpha tank keeps shooting at a Beta tank: every shell gives the victim
// the effect again (one entry, its firepower doubled), the victim's turns
// count it down between the shells, a bystander two cells off stays without,
// and the frames hash the same at every worker count.
class AttachEffectFightTest : public AttachEffectDetonationTest {
 protected:
  sim::entity_store::GameEntity& fighter(std::uint64_t id, tank_field::Cell at, std::string_view owner) {
    auto& e = tank(id, at, owner);
    e.mission.current = 5;
    e.in_playfield.value = true;
    match_->world().logic.join(id);
    return e;
  }

  struct Seen {
    std::int32_t most = 0;
    std::int32_t least = kDuration;
    std::size_t most_entries = 0;
    bool doubled = true;
  };

  std::vector<std::uint64_t> fight(std::size_t workers, Seen& seen) {
    build_effect(true);
    const ForcedWorkers use(workers);
    match_->world().native_unique_ids.emplace();
    fighter(kFirer, {10, 7}, "Alpha").attack_target.target = sim::combat::attack_target::EntityTarget{kVictim};
    fighter(kVictim, {10, 10}, "Beta");
    fighter(kFar, {14, 10}, "Beta");
    seen = {};
    std::vector<std::uint64_t> hashes;
    for (std::uint32_t i = 0; i < 90; ++i) {
      auto advanced = match_->world().advance_app_frame({}, match_->rules(), 0, false, {});
      EXPECT_TRUE(advanced) << advanced.error().message();
      hashes.push_back(match_->world().state_hash());
      if (const auto* victim = match_->world().substrate.store.get(kVictim)) {
        const auto& entries = victim->seldom->onyx->attach_effects.entries;
        seen.most_entries = std::max(seen.most_entries, entries.size());
        for (const auto& entry : entries) {
          seen.most = std::max(seen.most, entry.remaining);
          seen.least = std::min(seen.least, entry.remaining);
          EXPECT_EQ(entry.source_house, match_->world().interner.intern("Alpha"));
        }
        if (!entries.empty()) {
          seen.doubled = seen.doubled && victim->seldom->onyx->attached_firepower == tank_field::real(2.0);
        }
      }
      EXPECT_TRUE(get(kFar).seldom->onyx->attach_effects.entries.empty());
    }
    return hashes;
  }
};

TEST_F(AttachEffectFightTest, TheSameAtEveryWorkerCount) {
  Seen seen;
  const std::vector<std::uint64_t> serial = fight(0, seen);
  EXPECT_EQ(seen.most_entries, 1u);
  EXPECT_GT(seen.most, 0);
  EXPECT_LE(seen.most, kDuration);
  EXPECT_LT(seen.least, seen.most);
  EXPECT_TRUE(seen.doubled);
  EXPECT_EQ(fight(1, seen), serial);
  EXPECT_EQ(fight(3, seen), serial);
}

}  // namespace
