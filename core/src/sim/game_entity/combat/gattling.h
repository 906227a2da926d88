#pragma once

// Gattling spin: a gattling type's spin value rises while it fires and
// falls while it does not; each stage threshold crossed moves it to the
// next stage, whose weapon pair (stage x 2 and stage x 2 + 1) it uses. While
// it spins it plays a looping report, addressed by the object's id with bit
// 61 set.

#include <cstdint>
#include <string_view>
#include <utility>

namespace rules::gattling_type {
struct GattlingStages;
}
namespace rules::object_type {
struct ObjectType;
}
namespace rules::ruleset {
class RuleSet;
}
namespace sim::rng {
class SimRng;
}
namespace sim::world {
class Simulation;
}

namespace sim::combat::gattling {

inline constexpr std::uint64_t kLoopBit = std::uint64_t{1} << 61;

// Sound event kinds of the frame sound channel.
inline constexpr std::uint8_t kReportSound = 13;
inline constexpr std::uint8_t kStopLoopSound = 15;

// The gattling loop's address for an object.
constexpr std::uint64_t gattling_loop_address(std::uint64_t id) { return id | kLoopBit; }
// (whether bit 61 is set, the id without it).
constexpr std::pair<bool, std::uint64_t> gattling_sound_techno(std::uint64_t value) {
  return {(value & kLoopBit) != 0, value & ~kLoopBit};
}

// Where the loop's events go.
class GattlingSounds {
 public:
  virtual ~GattlingSounds() = default;
  virtual void stop_loop(std::uint64_t address) = 0;
  virtual void report(std::uint64_t address, std::string_view sound) = 0;
};

// What a spin-up step reports: the stage moved, and the report loop to
// start (the weapon index and its report entry).
struct IncreaseResult {
  bool stage_changed = false;
  bool play = false;
  std::int32_t weapon_index = 0;
  std::uint32_t report_index = 0;
  friend bool operator==(const IncreaseResult&, const IncreaseResult&) = default;
};

// The report count of the object's weapon at an index (0 without one).
class WeaponReports {
 public:
  virtual ~WeaponReports() = default;
  virtual std::uint32_t report_count(std::int32_t weapon_index) const = 0;
};

// The cycle mode of spinning up: the type's Onyx Gattling.Cycle (0 or 1)
// when Onyx plays, else 2 (the retail mode).
inline constexpr std::int32_t kRetailCycle = 2;

// An object without the component reads as stage 0, value 0. The report
// latch (a loop plays) is not saved.
struct GattlingState {
  std::int32_t stage = 0;
  std::int32_t value = 0;
  bool report_latch = false;

  // One spin-up step of `count` RateUps, with at most one stage up.
  IncreaseResult increase(const rules::gattling_type::GattlingStages& stages, bool elite, std::int32_t count,
                          std::int32_t cycle_mode, const WeaponReports& weapons, GattlingSounds& sounds,
                          std::uint64_t address, rng::SimRng& generator);
  // Stops the loop and decays by `amount` RateDowns, with at most one stage
  // down; the latch as it was.
  bool update(const rules::gattling_type::GattlingStages& stages, bool elite, std::int32_t amount,
              GattlingSounds& sounds, std::uint64_t address);
  // One RateDown of decay without any sound.
  void idle_decay(const rules::gattling_type::GattlingStages& stages, bool elite);
  // Stops the loop; stage and value stay. The latch as it was.
  bool limbo(GattlingSounds& sounds, std::uint64_t address);

  bool is_zero() const { return stage == 0 && value == 0 && !report_latch; }

  friend bool operator==(const GattlingState&, const GattlingState&) = default;

  static constexpr std::string_view kSavedName = "GattlingState";
  template <class V>
  void fields(V& v) {
    v.field("stage", stage);
    v.field("value", value);
  }
};

// The same steps on the object in the entity store, its state written back
// (the component dropped when all is zero). Nothing for an object gone or
// without a type.
void gattling_increase(world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t id,
                       std::int32_t count, GattlingSounds& sounds);
void gattling_update(world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t id,
                     std::int32_t amount, GattlingSounds& sounds);
void gattling_limbo(world::Simulation& world, std::uint64_t id, GattlingSounds& sounds);
// A selling building's loop stops.
void gattling_stop_sale_loop(world::Simulation& world, std::uint64_t id, GattlingSounds& sounds);

// The per-frame gattling step of a firing unit: spin up on Ok, Facing,
// Rearm or Rotating, decay otherwise; then the slot wake-up of an object
// that fired or still spins.
void unit_fire_update_tail(world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t id,
                           std::int32_t fire_error, GattlingSounds& sounds);

// The loop's events into the world's frame sound channel, at the object.
class WorldGattlingSounds final : public GattlingSounds {
 public:
  explicit WorldGattlingSounds(world::Simulation& world) : world_(world) {}
  void stop_loop(std::uint64_t address) override;
  void report(std::uint64_t address, std::string_view sound) override;

 private:
  world::Simulation& world_;
};

}  // namespace sim::combat::gattling
