/*
 * Turns a wish for an infantry animation (a Doing) into an accepted, substituted or dropped
 * change. The reactions pick a Doing and go through infantry_do_action_from, which looks up the
 * type and hands over to apply_infantry_do_action, where the Doing is written. Nothing is kept
 * between calls: state is read and written through InfantryActionHost, so the order of host calls
 * decides what a later step sees. plan_pure_infantry_do_action repeats the same decisions without
 * a host and refuses the cases that need side effects. The remaining functions play sounds tied to
 * a stage and drop a navigation target that can't be reached.
 */
#include "sim/game_entity/motion/infantry_action.h"

#include <algorithm>

#include "rules/animation_sequence.h"
#include "sim/rng/sim_rng.h"
#include "sim/subsystem_records/building_construction.h"
#include "util/log.h"

namespace sim::movement::infantry_action {

namespace {

constexpr std::string_view kLogTarget = "tilmark_core::sim::movement::infantry_action";

using rules::locomotor_type::MovementZone;
using util::native_x87::NativeF64Bits;
using util::native_x87::X87Chop53;

// 0.1 as a double.
constexpr std::uint64_t kMovingSpeedFloor = 0x3FB999999999999AULL;
constexpr std::uint64_t kF64PositiveInfinity = 0x7FF0000000000000ULL;

// speed > 0.1 as an ordered comparison: a NaN is never above it, an infinity
// by its sign.
bool above_moving_floor(NativeF64Bits speed) {
  // load_f64 gives no value for an infinity or a NaN, so the raw bits settle those: positive
  // infinity is above the floor, negative infinity and NaN are not.
  const auto value = X87Chop53::load_f64(speed.bits());
  if (!value) return speed.bits() == kF64PositiveInfinity;
  // Strictly greater: a speed of exactly 0.1 doesn't count as moving.
  return X87Chop53::compare(*value, *X87Chop53::load_f64(kMovingSpeedFloor)) == std::strong_ordering::greater;
}

bool has_frames(const rules::animation_sequence::SequenceSet& set, std::int32_t d) {
  return doing_frame_count(set, d) != 0;
}

// The Doing an amphibious infantry in water plays instead.
std::int32_t wet_doing(std::int32_t d, bool water_prone) {
  switch (d) {
    case doing::kReady:
    case doing::kProne:
      return doing::kTread;
    case doing::kWalk:
    case doing::kCrawl:
      return doing::kSwim;
    case doing::kFireUp:
    case doing::kFireProne:
      return doing::kWetAttack;
    case doing::kDown:
      // Lying down in water becomes treading only when the rules' water-prone switch is on;
      // otherwise Down stays and can still set the prone flag.
      return water_prone ? doing::kTread : doing::kDown;
    case doing::kIdle1:
      return doing::kWetIdle1;
    case doing::kIdle2:
      return doing::kWetIdle2;
    case doing::kDie1:
      return doing::kWetDie1;
    case doing::kDie2:
      return doing::kWetDie2;
    // Doings without a wet counterpart pass through unchanged, for example Carry or Deploy.
    default:
      return d;
  }
}

bool rate_follows_game_speed(std::int32_t d) {
  return d == doing::kIdle1 || d == doing::kIdle2 || d == doing::kWetIdle1 || d == doing::kWetIdle2 ||
         d == doing::kHover || d == doing::kCheer;
}

// A Doing without a record gets rate 0; the idle, hover and cheer rates are scaled by game speed,
// the others are used as recorded.
std::int32_t doing_rate(std::int32_t d, std::int32_t game_speed) {
  const auto record = rules::infantry_sequence::action_record(d);
  const std::int32_t rate = record ? record->rate : 0;
  return rate_follows_game_speed(d) ? building_construction::speed_normalize(rate, game_speed) : rate;
}

// Logs a failed reaction; the reaction is otherwise dropped.
template <class T>
void log_failure(const util::Result<T>& result, std::string_view what, std::uint64_t id) {
  if (!result) util::log::debug(kLogTarget, "infantry {} {}: {}", id, what, result.error().message());
}

}  // namespace

std::int32_t doing_frame_count(const rules::animation_sequence::SequenceSet& set, std::int32_t d) {
  // An action entry wins even when its own frame count is 0, in which case the art sequence isn't
  // consulted and the Doing counts as having no frames.
  if (const auto* entry = set.infantry_action(d)) return entry->frames_per_facing;
  const auto kind = rules::infantry_sequence::action_kind(d);
  if (!kind) return 0;
  const auto* sequence = set.get(*kind);
  return sequence == nullptr ? 0 : sequence->count;
}

bool hover_starts_past_zero(const rules::animation_sequence::SequenceSet* set) {
  if (set == nullptr) return false;
  if (const auto* entry = set->infantry_action(doing::kHover)) return entry->start_frame > 0;
  const auto* sequence = set->get(rules::infantry_sequence::SequenceKind::Hover);
  return sequence != nullptr && sequence->start != 0;
}

util::Result<bool> apply_infantry_do_action(InfantryActionHost& host, const DoActionRequest& request,
                                            const InfantryTypeFacts& type) {
  // Starts as the requested Doing and may be replaced several times below; the tests after the
  // substitutions look at the final value.
  std::int32_t d = request.doing;
  const std::uint64_t id = request.id;
  if (d == doing::kNone) return false;
  // A number without a record is an error, whereas None or a Doing without frames is a quiet "no
  // change".
  if (!rules::infantry_sequence::action_record(d)) {
    return util::fail("Do_Action request {} has no native action record", d);
  }
  const rules::animation_sequence::SequenceSet* set = host.sequence_set(type);
  if (set == nullptr || !has_frames(*set, d)) return false;
  if (!host.exists(id)) return util::fail("retired Do_Action receiver");
  const std::optional<std::int32_t> leaf = host.doing(id);
  if (!leaf) return util::fail("Do_Action requires Infantry Doing");
  const std::int32_t current = *leaf;

  // A falling paratrooper keeps Paradrop even against a forced request.
  if (current == doing::kParadrop && host.falling(id)) return false;
  if (d == doing::kDown && !type.crawls) return false;

  // Comes before the water step: a full slave's Walk is already Carry there, which has no wet
  // form, so it doesn't turn into Swim.
  if (d == doing::kWalk) {
    const std::optional<bool> full = host.slave_load_full(id);
    if (full && *full) d = doing::kCarry;
  }

  if (type.movement_zone == MovementZone::AmphibiousDestroyer) {
    const std::int32_t land = host.land_type(id);
    // A bridge over water counts as land.
    const bool in_water = (land == kLandWater || land == kLandBeach) && !host.on_bridge(id);
    if (in_water) d = wet_doing(d, host.water_prone());
    const std::int32_t was = host.water_state(id);
    // A sound plays only on a crossing: state 1 with the infantry now in water is an entry, state
    // 0 with it now on land an exit. Other states are unknown and stay silent. The state is stored
    // before the tests below, so it is updated even when the Doing ends up unchanged.
    if (was == 1 && in_water) host.play_water_sound(id, true);
    if (was == 0 && !in_water) host.play_water_sound(id, false);
    host.set_water_state(id, in_water ? 0 : 1);
  }

  // Sees the Doing after the water step, so a Ready that became Tread no longer turns into Hover,
  // nor a Walk that became Swim into Panic.
  if (d == doing::kReady && host.high_flying(id) && !host.on_bridge(id) && hover_starts_past_zero(set)) {
    d = doing::kHover;
  } else if (d == doing::kWalk && host.fear_level(id).value_or(0) > 199) {
    d = doing::kPanic;
  }

  // Force doesn't get past this: asking for the Doing already playing leaves its stage running
  // instead of restarting it.
  if (d == current) return false;
  if (!request.force && current != doing::kNone) {
    const auto record = rules::infantry_sequence::action_record(current);
    if (!record) return util::fail("Do_Action has no native action record");
    if (!record->interruptible) return false;
  }

  const std::int32_t rate = doing_rate(d, host.game_speed());
  // Runs before the write, so a failure here leaves the old Doing in place.
  if (auto sound = host.emit_deploy_action_sound(id, d); !sound) return std::unexpected(std::move(sound.error()));

  std::int32_t start = 0;
  if (request.random_start) {
    const std::int32_t frames = doing_frame_count(*set, d);
    // The range is inclusive, so 6 frames give a start of 0 to 5; the floor of 1 keeps the range
    // valid at 0 to 0 when the final Doing has no frames.
    start = host.generator().next_range_i32_inclusive(0, std::max(frames, 1) - 1);
  }

  if (d < doing::kNone || d > doing::kStruggle) return util::fail("Do_Action wrote an invalid Doing: {}", d);
  host.write_doing(id, d, {host.frame(), rate, start, rate});

  // The Doing is already written by now, so a failed stop is only logged and the call still
  // reports a change.
  if (host.strength(id) == 0) log_failure(host.stop_driver(id), "Do_Action Stop_Driver", id);

  // Tests that the infantry runtime exists, not that the infantry is prone.
  if (host.prone(id)) {
    if (d == doing::kDown) host.set_prone(id, true);
    if (d == doing::kUp || d == doing::kDeploy) host.set_prone(id, false);
  }
  return true;
}

util::Result<bool> infantry_do_action_from(InfantryActionHost& host, std::uint64_t id, std::int32_t d, bool force,
                                           bool random_start) {
  if (!host.exists(id)) return util::fail("retired Do_Action receiver");
  const std::optional<InfantryTypeFacts> type = host.infantry_type(id);
  if (!type) return util::fail("Do_Action requires the Infantry type");
  return apply_infantry_do_action(host, {id, d, force, random_start}, *type);
}

void infantry_cheer(InfantryActionHost& host, std::uint64_t id, bool force) {
  if (!force) {
    const std::int32_t mission = host.mission(id);
    if (mission != kMissionGuard && mission != kMissionAreaGuard) return;
    const std::optional<std::int32_t> current = host.doing(id);
    if (!current) return;
    if (*current != doing::kReady && *current != doing::kIdle1 && *current != doing::kIdle2 &&
        *current != doing::kCheer) {
      return;
    }
  }
  // `force` skips only the mission and Doing tests above; the request itself is unforced, so an
  // uninterruptible Doing still blocks the cheer.
  log_failure(infantry_do_action_from(host, id, doing::kCheer, false, false), "Cheer", id);
}

ArmRequest default_arm_request(const DefaultArmFacts& facts, std::int32_t current) {
  // Tested first, so a standing designator with a target keeps its secondary fire Doing instead of
  // falling back to a resting one.
  if ((current == doing::kSecondaryFire || current == doing::kSecondaryProne) && facts.airstrike_designation &&
      facts.has_target && !facts.moving) {
    return {0, facts.prone ? doing::kSecondaryProne : doing::kSecondaryFire};
  }
  if (facts.moving && above_moving_floor(facts.foot_speed)) {
    return {1, facts.prone ? doing::kCrawl : doing::kWalk};
  }
  // Comes before the prone test: any Doing from Deploy to DeployedIdle ends in Deployed, prone or
  // not.
  if (deploy_doing(current)) return {1, doing::kDeployed};
  return {1, facts.prone ? doing::kProne : doing::kReady};
}

void infantry_default_action(InfantryActionHost& host, std::uint64_t id, std::int32_t current) {
  const ArmRequest request = default_arm_request(host.default_arm_facts(id), current);
  const auto result = infantry_do_action_from(host, id, request.doing, true, false);
  if (request.kind == 0) {
    log_failure(result, "designation repeat", id);
    // The latch is released whether or not the request succeeded.
    host.clear_firing_latch(id);
  } else if (!result) {
    util::log::debug(kLogTarget, "infantry {} action {} completion: {}", id, request.doing, result.error().message());
  }
}

void foot_play_idle_animation(InfantryActionHost& host, std::uint64_t id, std::int32_t idle_number) {
  const std::int32_t d = idle_number == 1 ? doing::kIdle2 : doing::kIdle1;
  log_failure(infantry_do_action_from(host, id, d, false, false), "PlayIdleAnim", id);
}

void infantry_crash_impact(InfantryActionHost& host, std::uint64_t id) {
  const std::optional<InfantryTypeFacts> type = host.infantry_type(id);
  if (!type || !host.crashable(id)) return;
  if (host.has_map_cells()) {
    if (const std::optional<std::int32_t> deck = host.cell_deck_level(id)) {
      // An absolute height, 104 leptons to a level: deck level 4 gives 416. The unsigned product
      // wraps instead of overflowing.
      host.set_object_z(id, static_cast<std::int32_t>(static_cast<std::uint32_t>(*deck) * 104u));
    } else {
      // A height rather than an absolute Z: 416 is four levels of 104, the rise of a high bridge
      // deck.
      host.set_object_height(id, host.cell_bridge_flag(id) ? 416 : 0);
    }
  }
  log_failure(infantry_do_action_from(host, id, doing::kAirDeathFinish, true, false), "AirDeathFinish", id);
}

void infantry_fire_refused_action(InfantryActionHost& host, std::uint64_t id) {
  const std::optional<std::int32_t> current = host.doing(id);
  if (!current) return;
  host.clear_firing_latch(id);
  std::int32_t rest = doing::kReady;
  // Prone wins over deployed here; infantry_target_change_action tests them the other way round.
  if (host.prone(id).value_or(false)) {
    rest = doing::kProne;
  } else if (deploy_doing(*current)) {
    rest = doing::kDeployed;
  }
  log_failure(infantry_do_action_from(host, id, rest, false, false), "refused fire action", id);
}

bool infantry_target_change_action(InfantryActionHost& host, std::uint64_t id) {
  if (!host.exists(id) || host.strength(id) <= 0) return false;
  const std::optional<std::int32_t> current = host.doing(id);
  if (!current) return false;
  host.clear_firing_latch(id);
  std::int32_t rest = doing::kReady;
  if (deploy_doing(*current)) {
    rest = doing::kDeployed;
  } else if (host.prone(id).value_or(false)) {
    rest = doing::kProne;
  }
  log_failure(infantry_do_action_from(host, id, rest, false, false), "target change action", id);
  return true;
}

void infantry_sequence_sounds(InfantryActionHost& host, std::uint64_t id) {
  const std::optional<std::int32_t> current = host.doing(id);
  const std::optional<InfantryTypeFacts> type = host.infantry_type(id);
  if (!current || *current == doing::kNone || !type) return;
  const rules::animation_sequence::SequenceSet* set = host.sequence_set(*type);
  std::int32_t frames = 1;
  if (set != nullptr) {
    if (const auto* entry = set->infantry_action(*current); entry != nullptr && entry->frames_per_facing >= 2) {
      frames = entry->frames_per_facing;
    }
  }
  // `frames` is at least 1, so the remainder is defined. With 6 frames, stage 14 maps to 2 and
  // sounds set for frame 2 play.
  const std::int32_t stage = host.stage(id) % frames;
  for (const auto& sound : host.sequence_sounds(id)) {
    if (static_cast<std::int32_t>(sound.action) == *current && sound.frame == stage) {
      host.play_sound(id, sound.sound_name);
    }
  }
}

util::Result<bool> blocked_entry_keeps_nav_com(InfantryActionHost& host, std::uint64_t id) {
  const std::optional<bool> blocked = host.cell_entry_blocked(id);
  // An unblocked infantry, or one without the runtime, answers before any map cell is needed.
  if (!blocked || !*blocked) return false;
  if (!host.has_map_cells()) return util::fail("the recovery requires map cells");
  auto cell = host.navigation_cell(id);
  if (!cell) return std::unexpected(std::move(cell.error()));
  auto answer = host.infantry_can_enter(id, *cell);
  if (!answer) return std::unexpected(std::move(answer.error()));
  return *answer == 3;
}

util::Result<void> infantry_drop_unreachable_nav_com(InfantryActionHost& host, std::uint64_t id) {
  if (!host.has_nav_com(id)) return {};
  // Only checks that the coordinate can be read; a failure ends the call before anything is
  // queued.
  if (auto coordinate = host.nav_com_coordinate(id); !coordinate) {
    return std::unexpected(std::move(coordinate.error()));
  }
  auto keeps = blocked_entry_keeps_nav_com(host, id);
  if (!keeps) return std::unexpected(std::move(keeps.error()));
  if (*keeps) return {};
  // A target is dropped only for an infantry that stands still, untethered, inside the playfield.
  if (host.moving(id) || host.tethered(id) || !host.in_playfield(id)) return {};
  auto reach = host.can_reach_navigation_cell(id);
  if (!reach) return std::unexpected(std::move(reach.error()));
  // Infiltrators and infantry on the Enter mission keep a target they can't reach.
  if (!*reach && !host.infiltrates(id) && host.mission(id) != kMissionEnter) host.queue_null_destination(id);
  return {};
}

// Mirrors the tests of apply_infantry_do_action on passed-in values, so a rule changed there must
// change here too. NoChange matches its quiet false; Refused leaves errors and side effects to it.
PurePlan plan_pure_infantry_do_action(const PureInfantryView& infantry, std::int32_t current,
                                      const rules::animation_sequence::SequenceSet* set,
                                      rules::locomotor_type::MovementZone movement_zone, bool crawls,
                                      std::uint16_t fear_level, const DoActionRequest& request) {
  using Kind = PurePlan::Kind;
  std::int32_t d = request.doing;
  if (d == doing::kNone) return {};
  if (!rules::infantry_sequence::action_record(d)) return {Kind::Refused};
  if (set == nullptr || !has_frames(*set, d)) return {};
  if (current == doing::kParadrop && infantry.falling) return {};
  if (d == doing::kDown && !crawls) return {};
  // The serial path may play water sounds and writes the water state here, which a read-only plan
  // can't do.
  if (movement_zone == MovementZone::AmphibiousDestroyer) return {Kind::Refused};
  // Whether this becomes Carry depends on the slave's load, which the view doesn't hold.
  if (d == doing::kWalk && infantry.slave_with_master) return {Kind::Refused};
  if (d == doing::kReady && infantry.high_flying && !infantry.on_bridge && hover_starts_past_zero(set)) {
    if (current == doing::kHover) return {};
    d = doing::kHover;
  } else if (d == doing::kWalk && fear_level > 199) {
    d = doing::kPanic;
  }
  if (d == current) return {};
  if (current != doing::kNone && !request.force) {
    // A current Doing without a record is left to the serial Do_Action,
    // which reports it.
    const auto record = rules::infantry_sequence::action_record(current);
    if (!record) return {Kind::Refused};
    if (!record->interruptible) return {};
  }
  // Zero strength stops the driver, Down, Up and Deploy can write the prone flag, and Deploy and
  // Undeploy have sounds, so these go to the serial path, as does Hover.
  if (infantry.strength == 0 || d == doing::kDown || d == doing::kUp || d == doing::kHover || d == doing::kDeploy ||
      d == doing::kUndeploy) {
    return {Kind::Refused};
  }
  return {Kind::Set, d, doing_rate(d, infantry.game_speed)};
}

}  // namespace sim::movement::infantry_action
