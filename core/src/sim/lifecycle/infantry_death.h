#pragma once

// An infantry's death in two halves: begin_infantry_receiver_death decides
// at once how it dies (its own Die1 or Die2 sequence, a death animation in
// its place, a crash, a mutation) and starts what must start now; the
// postlude's commit, run after the rest of the death effects, spawns the
// animation and takes the infantry out of the world. leave_dead_body runs
// when a death sequence has played out.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/intern/intern.h"

namespace rules::ruleset {
class RuleSet;
}
namespace sim::world {
class Simulation;
}
namespace sim::world::lifecycle {
struct UninitContext;
}

namespace sim::world::infantry_death {

// Infantry action ids and missions the death uses.
inline constexpr std::int32_t kActionDie1 = 11;
inline constexpr std::int32_t kActionDie2 = 12;
inline constexpr std::int32_t kActionParadrop = 33;
inline constexpr std::int32_t kMissionGuard = 5;
inline constexpr std::int32_t kMissionSelling = 19;
inline constexpr std::int32_t kMissionDeliberate = 28;
// The death value of the virus warhead and of the mutation.
inline constexpr std::int32_t kVirusDeath = 8;
inline constexpr std::int32_t kMutationDeath = 9;

enum class PostludeKind : std::uint8_t { Sequence, KindAnim, Vanish, WaterDeath, JumpjetCrash, Mutate, NamedAnim };

struct InfantryDeathPostlude {
  PostludeKind kind = PostludeKind::Vanish;
  std::int32_t death_value = 0;
  std::optional<intern::InternedId> killer_house{};
  std::uint64_t id = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t z = 0;
  intern::InternedId owner{};
  // NamedAnim only.
  std::string named_anim{};
  friend bool operator==(const InfantryDeathPostlude&, const InfantryDeathPostlude&) = default;
};

enum class ArmKind : std::uint8_t { Water, Jumpjet, NotHuman, Human };

struct InfantryDeathArm {
  ArmKind kind = ArmKind::Human;
  // Jumpjet: the type's Crashable flag.
  bool crashable = false;
  // Human: the death value in force.
  std::int32_t death_value = 0;
  // Water: the splash location.
  std::int32_t x = 0, y = 0, z = 0;
  friend bool operator==(const InfantryDeathArm&, const InfantryDeathArm&) = default;
};

// What the death asks of the world beyond the lifecycle.
class InfantryDeathHost {
 public:
  virtual ~InfantryDeathHost() = default;
  // Stops a flying jumpjet infantry's driver and stuns it.
  virtual void stop_jumpjet(Simulation& world, std::uint64_t id) = 0;
  // Where the infantry dies in water (the splash location); none on land.
  virtual std::optional<std::array<std::int32_t, 3>> water_death_location(const Simulation& world,
                                                                          std::uint64_t id) const = 0;
  // The infantry's current fly height in leptons.
  virtual std::int32_t fly_height(const Simulation& world, std::uint64_t id) const = 0;
  // Starts Die2 (`second`) or Die1 forcibly and applies the follow-ups; the
  // error text of a refused start.
  virtual std::optional<std::string> start_death_sequence(Simulation& world, std::uint64_t id, bool second) = 0;
  // Simulation::foot_crash with no attacker: true when a crash began.
  virtual bool foot_crash(Simulation& world, std::uint64_t id) = 0;
  // Lifts the infantry's raw occupation, tries to place the mutant in its
  // cell and puts the occupation back when it fits: true then.
  virtual bool mutant_fits(Simulation& world, std::uint64_t id) = 0;
  // destruction_effects::admit_death_anim of the named animation with the
  // house (none: no ownership).
  virtual void emit_death_anim(Simulation& world, std::string_view name, std::int32_t x, std::int32_t y, std::int32_t z,
                               std::optional<intern::InternedId> house) = 0;
  // The water splash animations where an infantry died in water: the
  // general splash at the point and the first of the splash list 3 leptons
  // above it, neither owned.
  virtual void emit_water_splash(Simulation& world, std::int32_t x, std::int32_t y, std::int32_t z) = 0;
  // The virus gas left where an infantry died of the virus warhead.
  virtual void emit_virus_particle(Simulation& world, std::int32_t x, std::int32_t y, std::int32_t z,
                                   std::optional<intern::InternedId> killer_house, intern::InternedId owner) = 0;
  // Whether the Onyx extension is in play.
  virtual bool onyx() const = 0;
};

// The classification made first.
InfantryDeathArm infantry_death_arm(const Simulation& world, std::uint64_t id, std::int32_t death_value,
                                    const rules::ruleset::RuleSet& rules, const InfantryDeathHost& host);

// The first half. The dying infantry must be stored.
InfantryDeathPostlude begin_infantry_receiver_death(Simulation& world, std::uint64_t id, std::int32_t death_value,
                                                    std::optional<intern::InternedId> killer_house,
                                                    std::optional<std::string> extension_anim,
                                                    const rules::ruleset::RuleSet& rules, InfantryDeathHost& host);

// The second half: the animation, then the removal (uninit at once, or the
// id appended to `retire` when the context's mode is 2).
void commit(InfantryDeathPostlude postlude, Simulation& world, const rules::ruleset::RuleSet& rules,
            std::vector<std::uint64_t>& retire, lifecycle::UninitContext& context, InfantryDeathHost& host);

// A body animation where the infantry lay; true when one was admitted.
bool leave_dead_body(Simulation& world, std::uint64_t id, const rules::ruleset::RuleSet& rules,
                     InfantryDeathHost& host);

}  // namespace sim::world::infantry_death
