#pragma once

// The step of an object's turn after its movement: the retry of a pending
// entry into a building, and the attack of a parasite inside the object
// (a biting parasite's periodic damage, or a grappling parasite's phases).

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "sim/components/timer.h"

namespace sim::world::foot_parasite {

using Coord = std::array<std::int32_t, 3>;

// The parasite's weapon for its veterancy.
struct ParasiteWeapon {
  std::string warhead;
  std::int32_t damage = 0;
  std::int32_t rof = 0;
  // The warhead's "Paralyzes" in frames and its "Culling".
  std::int32_t paralyzes = 0;
  bool culling = false;
};

// What the victim shows of itself.
struct VictimFacts {
  Coord position{};
  std::uint16_t body_facing = 0;
  bool infantry = false;
  std::int32_t health = 0;
};

// The world's parts this step reaches. Ids that no longer exist answer
// none or false.
class ParasiteHost {
 public:
  virtual ~ParasiteHost() = default;
  virtual std::int32_t frame() const = 0;

  // A teleport state active with time left, or a non-zero chrono warp mark
  // (the object's own, else the first stashed teleport locomotor's).
  virtual bool held_by_warp(std::uint64_t id) const = 0;
  virtual bool has_pending_entry(std::uint64_t id) const = 0;
  // Retries the entry and applies the follow-ups when any are queued.
  virtual void retry_pending_entry(std::uint64_t id) = 0;

  // The eater inside the object when it exists and holds a victim.
  virtual std::optional<std::uint64_t> attacking_eater(std::uint64_t victim) const = 0;
  virtual bool grappling(std::uint64_t eater) const = 0;
  // The eater's weapon for its veterancy; none without a warhead.
  virtual std::optional<ParasiteWeapon> weapon_zero(std::uint64_t eater) const = 0;
  virtual std::optional<VictimFacts> victim(std::uint64_t id) const = 0;
  virtual timer::CdTimer damage_timer(std::uint64_t eater) const = 0;
  virtual void set_damage_timer(std::uint64_t eater, timer::CdTimer timer) = 0;
  virtual void set_paralysis(std::uint64_t id, timer::CdTimer timer) = 0;
  // One draw in [0, 1] from the world's generator.
  virtual std::int32_t draw_rock_side() = 0;

  // Bite effects on a victim that is not infantry.
  virtual void spawn_sparks(const Coord& at) = 0;
  // The weapon's animation for the direction, when its list reaches it.
  virtual void spawn_weapon_anim(std::uint64_t eater, std::uint8_t direction, const Coord& at) = 0;
  // Rocks the victim towards the push point; nothing when the rules do not
  // hold the victim's type.
  virtual void rock(std::uint64_t victim, const Coord& from, const std::array<std::int32_t, 2>& push) = 0;
  virtual void commit_damage(std::uint64_t victim, std::uint64_t eater, std::int32_t damage, const std::string& warhead,
                             bool infantry) = 0;

  // The grapple path.
  virtual bool victim_on_land(std::uint64_t victim) const = 0;
  virtual void parasite_exit(std::uint64_t eater) = 0;
  // The grapple's phase and stage; none is a broken invariant once the
  // path began.
  virtual std::optional<std::int32_t> grapple_phase(std::uint64_t eater) const = 0;
  virtual std::optional<std::int32_t> grapple_stage(std::uint64_t eater) const = 0;
  // Phase, stage and delay together.
  virtual void set_grapple_step(std::uint64_t eater, std::int32_t phase, std::int32_t stage, std::int32_t delay) = 0;
  // Whether the stage advanced.
  virtual bool advance_grapple_stage(std::uint64_t eater) = 0;
  virtual void start_grapple_roll(std::uint64_t eater) = 0;
  virtual std::int32_t grapple_roll(std::int32_t stage) const = 0;
  virtual void set_victim_grapple_roll(std::uint64_t victim, std::int32_t roll) = 0;
  // Spawns the named animation at the victim (flags 0x600) for the eater to
  // hold, when the rules know the name.
  virtual void hold_anim_at_victim(std::uint64_t eater, std::uint64_t victim, const std::string& name) = 0;
  virtual void grapple_splashes(std::uint64_t eater) = 0;
  virtual bool grapple_cull_admitted(std::uint64_t eater, std::uint64_t victim) const = 0;
  virtual void grapple_cull(std::uint64_t eater, std::uint64_t victim) = 0;
  virtual bool holds_victim(std::uint64_t eater, std::uint64_t victim) const = 0;
  virtual void reset_parasite_grapple(std::uint64_t eater) = 0;
  // Gives a held animation not yet owned by the victim to the victim.
  virtual void hand_held_anim_to_victim(std::uint64_t eater, std::uint64_t victim) = 0;
};

// The point the rocking push aims at: s is -2 for a draw of 1, else 2, a is
// the angle of (facing - 0x3FFF); (x + cos(a) s, y - sin(a) s) from the
// retail table, each truncated to an i32.
std::array<std::int32_t, 2> rocking_push_point(std::int32_t x, std::int32_t y, std::uint16_t body_facing,
                                               std::int32_t draw);

// The step for one object; nothing while quiet (the movement batch's row
// flag).
void foot_pending_entry_and_parasite(ParasiteHost& host, std::uint64_t id, bool quiet);

}  // namespace sim::world::foot_parasite
