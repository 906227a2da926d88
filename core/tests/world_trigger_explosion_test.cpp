// A trigger explosion's world answers: the rules' weapons and warheads, the
// animation chosen with the world's interner and generator, and its spawn.
#include "sim/match/world_trigger_explosion.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fly_world_support.h"
#include "rules/warhead_type.h"
#include "rules/weapon_type.h"
#include "sim/combat/detonation_anim.h"

namespace {

using namespace fly_world_support;
using sim::match::world_trigger_explosion::WorldExplosionAnswers;
namespace detonation_anim = sim::combat::detonation_anim;

// Keeps the effects in the order of their spawning and leaves the simulation untouched.
struct Spawned final : detonation_anim::ExplosionEffects {
  std::vector<detonation_anim::PlacedEffect> effects;
  void spawn(Simulation&, const detonation_anim::PlacedEffect& effect) override { effects.push_back(effect); }
};

// The world's answers with the two follow-ups left out.
struct Answers final : WorldExplosionAnswers {
  using WorldExplosionAnswers::WorldExplosionAnswers;
  // Both overrides do nothing, so the tests see the lookups and the spawn without light or damage
  // entering the world.
  void queue_combat_light(std::optional<std::uint64_t>, std::int32_t, const std::string&,
                          const sim::world::trigger_explosion::Coord&) override {}
  void queue_area_damage(const sim::world::trigger_explosion::Coord&, std::int32_t, std::optional<std::uint64_t>,
                         const std::string&) override {}
};

struct ExplosionWorld : FlyWorld {
  Spawned spawned;
  ExplosionWorld() {
    warhead("AP", false, {"boom"});
    warhead("PULSE", true, {"spark_a", "spark_b", "spark_c"});
    weapon("Cannon", 60, "AP");
    weapon("Zapper", 40, "PULSE");
    // Stray names a warhead that is not registered and Bare names none. The two must stay
    // distinguishable: the first still answers with its name, the second with nothing.
    weapon("Stray", 30, "NOWHERE");
    weapon("Bare", 20, std::nullopt);
  }
  void warhead(const std::string& name, bool em_effect, std::vector<std::string> anims) {
    rules::warhead_type::WarheadType w;
    w.name = name;
    w.em_effect = em_effect;
    w.anim_list = std::move(anims);
    // The handle is issued from the size before the push below, which is the index the new warhead
    // is about to get. Swapping the two steps would make each name point one past its entry.
    rules.warhead_names.insert_or_assign(
        name, rules.issue<rules::ruleset::WarheadHandle>(static_cast<std::uint32_t>(rules.warheads.size())));
    rules.warheads.push_back(std::move(w));
  }
  // A weapon's array index is its place in the order of these calls, so Cannon is 0 and Bare is 3.
  // The table in the test relies on that.
  void weapon(const std::string& name, std::int32_t damage, std::optional<std::string> warhead) {
    rules::weapon_type::WeaponType w;
    w.name = name;
    w.damage = damage;
    w.warhead = std::move(warhead);
    rules.weapons.push_back(std::move(w));
  }
};

TEST(WorldTriggerExplosion, WeaponsWarheadsAndTheAnimationComeFromTheWorld) {
  ExplosionWorld g;
  Answers answers(g.world, g.rules, g.spawned);

  // With four weapons, index 4 is the first one past the end and -1 lies before the start; both
  // must give no weapon instead of reading outside the array.
  const struct {
    std::int32_t index;
    std::optional<std::uint32_t> slot;
    std::optional<std::int32_t> damage;
    std::optional<std::string> warhead;
  } weapons[] = {
      {0, 0, 60, "AP"},         {1, 1, 40, "PULSE"}, {2, 2, 30, "NOWHERE"},
      {3, 3, 20, std::nullopt}, {4, {}, {}, {}},     {-1, {}, {}, {}},
  };
  for (const auto& c : weapons) {
    const auto weapon = answers.weapon_by_array_index(c.index);
    ASSERT_EQ(weapon.has_value(), c.slot.has_value()) << c.index;
    if (!weapon) continue;
    EXPECT_EQ(weapon->index, *c.slot);
    EXPECT_EQ(weapon->damage, *c.damage);
    EXPECT_EQ(answers.warhead(*weapon), c.warhead) << c.index;
  }

  // Only the EMEffect warhead draws, once; the chosen name is interned
  // upper-cased in the world's interner.
  const sim::world::trigger_explosion::Coord at{centre(3), centre(4), 0};
  // AP has an animation but loses it at zero damage, and an unknown warhead gives none. PULSE has
  // three to choose from, which is why one number is drawn.
  const struct {
    std::string warhead;
    std::int32_t damage;
    bool anim;
    std::uint64_t draws;
  } anims[] = {{"AP", 100, true, 0}, {"AP", 0, false, 0}, {"NOWHERE", 100, false, 0}, {"PULSE", 100, true, 1}};
  for (const auto& c : anims) {
    // The clone makes the expected draws while the world's own generator serves the call, so equal
    // states prove the exact count, including none when there is no animation.
    auto expected_rng = g.world.clone_scenario_rng();
    for (std::uint64_t i = 0; i < c.draws; ++i) expected_rng.next_range_i32_inclusive(0, 2);
    const auto anim = answers.detonation_anim(at, c.warhead, c.damage);
    EXPECT_EQ(anim.has_value(), c.anim) << c.warhead << " " << c.damage;
    EXPECT_EQ(g.world.scenario_rng.state(), expected_rng.state()) << c.warhead << " " << c.damage;
    if (c.warhead == "AP" && anim) {
      // Interning the same text again yields the id it already has, so this compares with the name
      // the answer stored.
      EXPECT_EQ(*anim, g.world.interner.intern("BOOM").value);
    }
  }

  answers.spawn_explosion_anim(7, 3, 4, 64, 192, 2);
  ASSERT_EQ(g.spawned.effects.size(), 1u);
  const auto& placed = g.spawned.effects[0];
  EXPECT_EQ(placed.anim.value, 7u);
  EXPECT_EQ(placed.cell_x, 3);
  EXPECT_EQ(placed.cell_y, 4);
  // The cell and the offset within it join into 3 * 256 + 64 = 832 and 4 * 256 + 192 = 1216. Level
  // 2 becomes a height of 208, that is 104 for each level.
  EXPECT_EQ(placed, detonation_anim::placed_effect(sim::intern::InternedId{7}, {3 * 256 + 64, 4 * 256 + 192, 208}));
  EXPECT_EQ(placed.level, 2);
}

}  // namespace
