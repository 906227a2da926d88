// Destruction effects without an animation store: the death animation
// pick and the debris animation's native id and request.

#include "sim/combat/destruction_effects.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/rng/sim_rng.h"
#include "sim/session/native_identity.h"

namespace {

namespace de = sim::combat::destruction_effects;

class Admitted final : public de::ExplosionAdmission {
 public:
  std::vector<de::ExplosionRequest> requests;
  void admit(const de::ExplosionRequest& request) override { requests.push_back(request); }
};

// The pick is one raw draw modulo the list's length; a list of one still
// draws.
TEST(DestructionEffects, PickDrawsOnceFromTheGenerator) {
  const std::vector<std::string> three{"BLASTA", "BLASTB", "BLASTC"};
  const std::vector<std::string> one{"BLASTA"};
  for (std::uint64_t seed = 1; seed < 6; ++seed) {
    sim::rng::SimRng generator(seed);
    sim::rng::SimRng copy = generator;
    EXPECT_EQ(de::pick_death_anim(generator, three), three[copy.next_u32() % 3]) << seed;
    EXPECT_TRUE(generator.same_state_as(copy));
    EXPECT_EQ(de::pick_death_anim(generator, one), "BLASTA");
    EXPECT_FALSE(generator.same_state_as(copy));
  }
}

// Debris animations take consecutive native ids; a call without a name
// still takes one. The request splits the point and clamps its level.
TEST(DestructionEffects, DebrisTakesANativeIdEvenWithoutAName) {
  sim::intern::StringInterner interner;
  std::optional<sim::native_identity::NativeUniqueIdCursor> cursor = sim::native_identity::NativeUniqueIdCursor{};
  cursor->value = 40;
  Admitted admitted;
  de::emit_debris_anim(cursor, interner, "DEBRIS1", {1000, 2100, 20000}, admitted);
  de::emit_debris_anim(cursor, interner, std::nullopt, {0, 0, 0}, admitted);
  de::emit_debris_anim(cursor, interner, "DEBRIS1", {300, 300, -1}, admitted);
  EXPECT_EQ(cursor->value, 43);
  ASSERT_EQ(admitted.requests.size(), 2u);
  const de::ExplosionRequest& first = admitted.requests[0];
  EXPECT_EQ(first.native_id, 41);
  EXPECT_EQ(first.cell_x, 3);
  EXPECT_EQ(first.lepton_x, 232 * 65536);
  EXPECT_EQ(first.cell_y, 8);
  EXPECT_EQ(first.lepton_y, 52 * 65536);
  EXPECT_EQ(first.height_level, 192);
  EXPECT_EQ(first.z_adjust, -15);
  EXPECT_EQ(interner.name(first.anim), "DEBRIS1");
  EXPECT_EQ(admitted.requests[1].native_id, 43);
  EXPECT_EQ(admitted.requests[1].height_level, 0);
  EXPECT_EQ(de::explosion_at({0, 0, 30000}, first.anim).height_level, 255);
}

}  // namespace
