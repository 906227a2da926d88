#pragma once

// An infantry's sub-cell spot, and its Doing: the one place a Doing changes
// (Do_Action) with the reactions that ask for one, and the read-only plan of
// a Do_Action for the worker pool.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rules/infantry_sequence.h"
#include "rules/locomotor_type.h"
#include "util/error.h"
#include "util/native_x87.h"
#include "util/save_codec/forms.h"

namespace rules::animation_sequence {
struct SequenceSet;
}
namespace sim::rng {
class SimRng;
}

namespace sim::movement::infantry_action {

// Saved, shown and described as the optional spot number: a spot that is
// not held is saved as none and reads back as the default spot.
struct InfantrySpot {
  bool held = false;
  std::uint8_t spot = 2;
  friend bool operator==(const InfantrySpot&, const InfantrySpot&) = default;
};

// Doings: -1 for none, then the infantry sequence names in their order.
namespace doing {
inline constexpr std::int32_t kNone = -1;
inline constexpr std::int32_t kReady = 0;
inline constexpr std::int32_t kGuard = 1;
inline constexpr std::int32_t kProne = 2;
inline constexpr std::int32_t kWalk = 3;
inline constexpr std::int32_t kFireUp = 4;
inline constexpr std::int32_t kDown = 5;
inline constexpr std::int32_t kCrawl = 6;
inline constexpr std::int32_t kUp = 7;
inline constexpr std::int32_t kFireProne = 8;
inline constexpr std::int32_t kIdle1 = 9;
inline constexpr std::int32_t kIdle2 = 10;
inline constexpr std::int32_t kDie1 = 11;
inline constexpr std::int32_t kDie2 = 12;
inline constexpr std::int32_t kDie3 = 13;
inline constexpr std::int32_t kDie4 = 14;
inline constexpr std::int32_t kDie5 = 15;
inline constexpr std::int32_t kTread = 16;
inline constexpr std::int32_t kSwim = 17;
inline constexpr std::int32_t kWetIdle1 = 18;
inline constexpr std::int32_t kWetIdle2 = 19;
inline constexpr std::int32_t kWetDie1 = 20;
inline constexpr std::int32_t kWetDie2 = 21;
inline constexpr std::int32_t kWetAttack = 22;
inline constexpr std::int32_t kHover = 23;
inline constexpr std::int32_t kFly = 24;
inline constexpr std::int32_t kTumble = 25;
inline constexpr std::int32_t kFireFly = 26;
inline constexpr std::int32_t kDeploy = 27;
inline constexpr std::int32_t kDeployed = 28;
inline constexpr std::int32_t kDeployedFire = 29;
inline constexpr std::int32_t kDeployedIdle = 30;
inline constexpr std::int32_t kUndeploy = 31;
inline constexpr std::int32_t kCheer = 32;
inline constexpr std::int32_t kParadrop = 33;
inline constexpr std::int32_t kAirDeathStart = 34;
inline constexpr std::int32_t kAirDeathFalling = 35;
inline constexpr std::int32_t kAirDeathFinish = 36;
inline constexpr std::int32_t kPanic = 37;
inline constexpr std::int32_t kShovel = 38;
inline constexpr std::int32_t kCarry = 39;
inline constexpr std::int32_t kSecondaryFire = 40;
inline constexpr std::int32_t kSecondaryProne = 41;
inline constexpr std::int32_t kStruggle = 42;
}  // namespace doing

// Deploy to DeployedIdle.
constexpr bool deploy_doing(std::int32_t d) { return d >= doing::kDeploy && d <= doing::kDeployedIdle; }

inline constexpr std::int32_t kMissionGuard = 5;
inline constexpr std::int32_t kMissionEnter = 7;
inline constexpr std::int32_t kMissionAreaGuard = 11;
// Land types that count as water for an amphibious infantry.
inline constexpr std::int32_t kLandWater = 2;
inline constexpr std::int32_t kLandBeach = 6;

struct DoActionRequest {
  std::uint64_t id = 0;
  std::int32_t doing = doing::kNone;
  // Accept even when the current Doing is not interruptible.
  bool force = false;
  // Begin at a random stage of the sequence.
  bool random_start = false;
};

// Facts of the infantry's type, gathered before a request is applied.
struct InfantryTypeFacts {
  std::int32_t type_index = 0;
  rules::locomotor_type::MovementZone movement_zone = rules::locomotor_type::MovementZone::Infantry;
  // Whether the type may lie down.
  bool crawls = false;
};

// The animation stage restarted with a Doing.
struct StageStart {
  std::int32_t frame = 0;
  std::int32_t period = 0;
  std::int32_t stage = 0;
  std::int32_t rate = 0;
  friend bool operator==(const StageStart&, const StageStart&) = default;
};

// What the default action reads of an infantry.
struct DefaultArmFacts {
  bool airstrike_designation = false;
  bool has_target = false;
  bool moving = false;
  util::native_x87::NativeF64Bits foot_speed;
  // is_prone of the infantry runtime; false without one.
  bool prone = false;
};

// Kind 1 is a completion request, kind 0 a designation repeat.
struct ArmRequest {
  std::int32_t kind = 1;
  std::int32_t doing = doing::kReady;
  friend bool operator==(const ArmRequest&, const ArmRequest&) = default;
};

// The world as the infantry actions see it: the infantry's records, its
// cell, the sound channel, the world's generator and follow-ups. Writes take
// effect at once, except the null-destination follow-up, which the world
// applies after the calling operation returns.
class InfantryActionHost {
 public:
  virtual ~InfantryActionHost() = default;
  virtual bool exists(std::uint64_t id) const = 0;
  // None when the object's type is not an infantry type.
  virtual std::optional<InfantryTypeFacts> infantry_type(std::uint64_t id) const = 0;
  // The type's sequence set; null without one.
  virtual const rules::animation_sequence::SequenceSet* sequence_set(const InfantryTypeFacts& type) const = 0;
  // The Doing of the infantry mission leaf; none without that leaf.
  virtual std::optional<std::int32_t> doing(std::uint64_t id) const = 0;
  // Writes the leaf's Doing (the caller passes only -1 to 42) and restarts
  // the animation stage.
  virtual void write_doing(std::uint64_t id, std::int32_t doing, const StageStart& stage) = 0;
  // The leaf's water state: 0 in water, 1 on land or a bridge, other values
  // not yet known.
  virtual std::int32_t water_state(std::uint64_t id) const = 0;
  virtual void set_water_state(std::uint64_t id, std::int32_t state) = 0;
  virtual void clear_firing_latch(std::uint64_t id) = 0;
  // The `falling` flag of the fall state.
  virtual bool falling(std::uint64_t id) const = 0;
  // None unless the infantry is a slave with a master; else whether the
  // slave's load is full.
  virtual std::optional<bool> slave_load_full(std::uint64_t id) const = 0;
  // The land type of the infantry's cell (its coordinate divided by 256,
  // truncating toward zero).
  virtual std::int32_t land_type(std::uint64_t id) const = 0;
  virtual bool on_bridge(std::uint64_t id) const = 0;
  // Plays the type's EnterWaterSound or LeaveWaterSound at the infantry;
  // nothing when the type names none.
  virtual void play_water_sound(std::uint64_t id, bool entering) = 0;
  virtual bool high_flying(std::uint64_t id) const = 0;
  // The infantry runtime's fear level; none without the runtime.
  virtual std::optional<std::uint16_t> fear_level(std::uint64_t id) const = 0;
  // is_prone of the infantry runtime; none without the runtime.
  virtual std::optional<bool> prone(std::uint64_t id) const = 0;
  // Writes is_prone; nothing without the runtime.
  virtual void set_prone(std::uint64_t id, bool prone) = 0;
  // The general rules' water-prone switch.
  virtual bool water_prone() const = 0;
  // The game speed that rates are normalised to.
  virtual std::int32_t game_speed() const = 0;
  // The deploy-action sound of a Doing (a sound only for Deploy and
  // Undeploy).
  virtual util::Result<void> emit_deploy_action_sound(std::uint64_t id, std::int32_t doing) = 0;
  virtual rng::SimRng& generator() = 0;
  virtual std::int32_t frame() const = 0;
  virtual std::int32_t strength(std::uint64_t id) const = 0;
  virtual util::Result<void> stop_driver(std::uint64_t id) = 0;
  // The current mission, else the queued one.
  virtual std::int32_t mission(std::uint64_t id) const = 0;
  virtual DefaultArmFacts default_arm_facts(std::uint64_t id) const = 0;
  // The type's Crashable flag.
  virtual bool crashable(std::uint64_t id) const = 0;
  virtual bool has_map_cells() const = 0;
  // The corrected high-bridge deck level of the infantry's cell, when it has
  // one.
  virtual std::optional<std::int32_t> cell_deck_level(std::uint64_t id) const = 0;
  // Bit 8 of the infantry's cell flags.
  virtual bool cell_bridge_flag(std::uint64_t id) const = 0;
  virtual void set_object_z(std::uint64_t id, std::int32_t z) = 0;
  virtual void set_object_height(std::uint64_t id, std::int32_t height) = 0;
  // The current animation stage.
  virtual std::int32_t stage(std::uint64_t id) const = 0;
  // The type's sequence sounds.
  virtual std::vector<rules::infantry_sequence::SequenceSound> sequence_sounds(std::uint64_t id) const = 0;
  virtual void play_sound(std::uint64_t id, const std::string& sound) = 0;
  // cell_entry_blocked of the infantry runtime; none without the runtime.
  virtual std::optional<bool> cell_entry_blocked(std::uint64_t id) const = 0;
  // The infantry's navigation coordinate, as a cell.
  virtual util::Result<std::pair<std::int16_t, std::int16_t>> navigation_cell(std::uint64_t id) const = 0;
  // The entry code's answer for the infantry entering the cell.
  virtual util::Result<std::int32_t> infantry_can_enter(std::uint64_t id,
                                                        std::pair<std::int16_t, std::int16_t> cell) const = 0;
  virtual bool has_nav_com(std::uint64_t id) const = 0;
  // The NavCom's coordinate.
  virtual util::Result<void> nav_com_coordinate(std::uint64_t id) const = 0;
  virtual bool moving(std::uint64_t id) const = 0;
  virtual bool tethered(std::uint64_t id) const = 0;
  virtual bool in_playfield(std::uint64_t id) const = 0;
  virtual util::Result<bool> can_reach_navigation_cell(std::uint64_t id) const = 0;
  // The type's infiltrate flag.
  virtual bool infiltrates(std::uint64_t id) const = 0;
  virtual void queue_null_destination(std::uint64_t id) = 0;
};

// The frame count of a Doing: its action entry's frames, else the frames of
// the art sequence of its kind, else 0.
std::int32_t doing_frame_count(const rules::animation_sequence::SequenceSet& set, std::int32_t d);

// Whether the Hover action entry starts past frame 0 (without one, the art
// Hover sequence's start); false without a sequence set.
bool hover_starts_past_zero(const rules::animation_sequence::SequenceSet* set);

// The Do_Action proper: true when the Doing changed.
util::Result<bool> apply_infantry_do_action(InfantryActionHost& host, const DoActionRequest& request,
                                            const InfantryTypeFacts& type);

// Looks the infantry up and runs the Do_Action.
util::Result<bool> infantry_do_action_from(InfantryActionHost& host, std::uint64_t id, std::int32_t d, bool force,
                                           bool random_start);

// Cheer, never forced. Unless `force`, only in Guard or AreaGuard from
// Ready, Idle1, Idle2 or Cheer.
void infantry_cheer(InfantryActionHost& host, std::uint64_t id, bool force);

ArmRequest default_arm_request(const DefaultArmFacts& facts, std::int32_t current);

// The forced action that follows a finished sequence.
void infantry_default_action(InfantryActionHost& host, std::uint64_t id, std::int32_t current);

// Idle2 for idle number 1, else Idle1.
void foot_play_idle_animation(InfantryActionHost& host, std::uint64_t id, std::int32_t idle_number);

// Sets a crashing infantry down on the ground or deck under it and plays
// AirDeathFinish.
void infantry_crash_impact(InfantryActionHost& host, std::uint64_t id);

// The resting Doing after a refused shot.
void infantry_fire_refused_action(InfantryActionHost& host, std::uint64_t id);
// The resting Doing after a change of target; answers whether it acted.
bool infantry_target_change_action(InfantryActionHost& host, std::uint64_t id);

// Plays the sequence sounds of the current Doing and stage.
void infantry_sequence_sounds(InfantryActionHost& host, std::uint64_t id);

// Whether a blocked infantry keeps its NavCom: its entry answer for its own
// navigation cell is 3.
util::Result<bool> blocked_entry_keeps_nav_com(InfantryActionHost& host, std::uint64_t id);

// Queues a null destination for an infantry that can no longer reach its
// NavCom.
util::Result<void> infantry_drop_unreachable_nav_com(InfantryActionHost& host, std::uint64_t id);

// The read-only view of the worker plan.
struct PureInfantryView {
  std::int32_t strength = 0;
  bool slave_with_master = false;
  bool falling = false;
  bool high_flying = false;
  bool on_bridge = false;
  std::int32_t game_speed = 0;
};

struct PurePlan {
  enum class Kind : std::uint8_t { NoChange, Set, Refused };
  Kind kind = Kind::NoChange;
  std::int32_t doing = doing::kNone;
  std::int32_t rate = 0;
  friend bool operator==(const PurePlan&, const PurePlan&) = default;
};

// The worker-pool plan of a Do_Action: no change, a Doing with its rate, or
// refused (the serial Do_Action runs instead).
PurePlan plan_pure_infantry_do_action(const PureInfantryView& infantry, std::int32_t current,
                                      const rules::animation_sequence::SequenceSet* set,
                                      rules::locomotor_type::MovementZone movement_zone, bool crawls,
                                      std::uint16_t fear_level, const DoActionRequest& request);

}  // namespace sim::movement::infantry_action

template <>
struct util::save_codec::ProxyForm<sim::movement::infantry_action::InfantrySpot> {
  using Proxy = std::optional<std::uint8_t>;
  static Proxy to_proxy(const sim::movement::infantry_action::InfantrySpot& spot) {
    return spot.held ? Proxy(spot.spot) : std::nullopt;
  }
  static void from_proxy(sim::movement::infantry_action::InfantrySpot& spot, Proxy&& saved) {
    spot = saved ? sim::movement::infantry_action::InfantrySpot{true, *saved}
                 : sim::movement::infantry_action::InfantrySpot{};
  }
};
