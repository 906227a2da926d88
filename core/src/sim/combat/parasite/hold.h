#pragma once

// A parasite's hold on its victim on the world: the infection test, the
// attach when its shot hits, the exit (beside the victim, or death), the
// reaction to damage dealt to the victim, the grapple's world steps and the
// release when the victim leaves the world. Simulation thread only; every
// step looks its objects up again and skips what is gone.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "map/entities.h"
#include "sim/game_entity/combat/combat_weapon.h"
#include "sim/lifecycle/uninit_context.h"
#include "sim/roles/forward.h"

namespace rules::object_type {
struct ObjectType;
}
namespace rules::ruleset {
class RuleSet;
}
namespace sim::world {
class Simulation;
}
namespace sim::game_entity {
struct GameEntity;
}
namespace sim::movement::ground_pose {
struct Position;
}

namespace sim::combat::parasite {

// The lifecycle steps a hold takes its parasite through.
class HoldSteps {
 public:
  virtual ~HoldSteps() = default;
  // Takes the object off the map; false when it is not on it.
  virtual bool limbo(world::Simulation& world, std::uint64_t id) = 0;
  // Puts a limboed object at the position facing the 8-direction value;
  // true when it was revealed.
  virtual bool reveal(world::Simulation& world, std::uint64_t id, const movement::ground_pose::Position& at,
                      std::uint8_t direction) = 0;
  // Removes the object from the world.
  virtual void uninit(world::Simulation& world, std::uint64_t id) = 0;
};

// The steps through the lifecycle with one context (its marks, effects and
// teams).
class ContextSteps final : public HoldSteps {
 public:
  explicit ContextSteps(const world::lifecycle::UninitContext& context) : context_(context) {}
  bool limbo(world::Simulation& world, std::uint64_t id) override;
  bool reveal(world::Simulation& world, std::uint64_t id, const movement::ground_pose::Position& at,
              std::uint8_t direction) override;
  void uninit(world::Simulation& world, std::uint64_t id) override;

 private:
  world::lifecycle::UninitContext context_;
};

// Where a frame's lifecycle steps come from: runs the step with steps over
// the frame's inputs (its effects) and the foot marks in use.
class HoldStepsSource {
 public:
  virtual ~HoldStepsSource() = default;
  virtual void with_steps(world::Simulation& world, roles::FrameInputs& inputs,
                          const std::function<void(HoldSteps&)>& step) = 0;
};

struct Hold {
  world::Simulation& world;
  const rules::ruleset::RuleSet& rules;
  HoldSteps& steps;
};

// The type's slot-0 weapon at the object's rank, with its warhead; none
// when either does not resolve.
std::optional<combat_weapon::SelectedWeapon> weapon_zero(const world::Simulation& world,
                                                         const rules::ruleset::RuleSet& rules,
                                                         const game_entity::GameEntity& object);

// Whether an object of the type, category and rank gets a parasite state:
// never a Structure; otherwise when its slot-0 weapon's warhead has
// "Parasite".
bool type_allocates_parasite(const rules::ruleset::RuleSet& rules, const rules::object_type::ObjectType& type,
                             map::entities::EntityCategory category, std::uint16_t rank);

// A grappling parasite's type: "Naval" and "Underwater" both set.
bool grapples(const rules::object_type::ObjectType& type);

// Whether the attacker may infect the target now: a live, placed,
// unhurt-to-zero object that is not a Structure, carries no parasite and
// whose type is "Parasiteable"; a "Naval" attacker also needs the target
// on a water tile when the map has cells.
bool can_infect(const world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t attacker,
                std::uint64_t target);

// The victim's point: cell × 256 plus the whole in-cell offset, its exact
// height or level × 104.
std::array<std::int32_t, 3> victim_point(const game_entity::GameEntity& victim);

// The parasite's shot has hit: it takes the victim when it may, else it is
// put back on the map (or removed when it cannot be).
void attach(Hold& hold, std::uint64_t parasite, std::optional<std::uint64_t> victim);

// Unlinks parasite and victim: the victim's roll goes level, its paralysis
// ends now and its eater is cleared when it names the parasite; the
// parasite's victim is cleared.
void detach(world::Simulation& world, std::uint64_t parasite, std::uint64_t victim);

// The parasite leaves its victim: it comes out beside it facing a quarter
// turn from the victim, or dies when it is suppressed (a non-naval one) or
// finds no place.
void exit_unit(Hold& hold, std::uint64_t parasite);

// A released parasite's orders: its target cleared and, released by force,
// its base-defence archive target too.
void released_owner_orders(Hold& hold, std::uint64_t parasite, bool by_force);

// What a hit on a victim does to its parasite, before the victim takes it:
// a sonic warhead drives the parasite out and clears the attacker's target;
// a hit above the type's threshold by another suppresses the parasite for
// 2 × damage − threshold frames; healing suppresses it for 50 frames and
// drives it out. Nothing for a victim without an eater.
void damage_prefix(Hold& hold, std::uint64_t victim, std::optional<std::uint64_t> attacker, std::int32_t damage,
                   std::string_view warhead);

// One frame of the grapple's stage clock for the parasite; true when the
// phase finished.
bool advance_grapple_stage(world::Simulation& world, std::uint64_t parasite);

// Starts a roll phase (2 or 3, one draw) with its three wakes around the
// victim (two draws each).
void start_grapple_roll(world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t parasite,
                        std::uint64_t victim);

// The victim's sideways rocking angle set to the 16.16 roll (a zero rocking
// state made when it has none).
void write_grapple_roll(world::Simulation& world, std::uint64_t victim, std::int32_t roll);

// The three splashes of the last phase: per splash a side draw and an index
// draw over the rules' splash list.
void grapple_splashes(world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t victim);

// Whether a culling grapple may sink the victim.
bool grapple_cull_admitted(const world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t parasite,
                           std::uint64_t victim);

// Sinks the victim: the parasite gains experience (a trainable one, both
// costs positive), exits, and its grapple is reset.
void grapple_cull(Hold& hold, std::uint64_t parasite, std::uint64_t victim);

// Clears the parasite's grapple.
void reset_grapple(world::Simulation& world, std::uint64_t parasite);

// The pointer-expiry release of the parasite inside `expired` (the holder
// is the expiring victim itself): a suppressed parasite dies with it,
// another is put beside it or dies when it cannot be. Nothing unless the
// victim's eater lives and holds it, and `removing` is set or Onyx is off.
void release_for_expired_victim(Hold& hold, std::uint64_t expired, bool removing, bool onyx);

}  // namespace sim::combat::parasite
