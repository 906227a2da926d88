// The tunnel locomotor's decisions and state handlers.

#include "sim/movement/tunnel_process.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "sim/entity_store/entity_store.h"
#include "sim/game_entity/game_entity.h"
#include "util/ascii.h"
#include "util/direction_tables/native_angle.h"
#include "util/lepton.h"
#include "util/log.h"
#include "util/native_x87.h"
#include "util/panic.h"

namespace sim::movement::tunnel_process {
namespace {

// Runs a burrowing unit through a state machine, one step per call of tunnel_process. A move order
// stores the destination and starts the cycle: PreDigIn turns the unit, DiggingIn waits on a
// timer, DugIn sinks it, Digging travels through the host, PreDigOut raises it, and DiggingOut
// waits again before the state returns to Idle. Stopping redirects the cycle according to the
// state it finds. The state, destination and dig timer live in the entity's TunnelRuntime, which
// handlers look up by id, in places again after a host call.
constexpr std::string_view kLogTarget = "sim::movement::tunnel_process";
constexpr std::int32_t kExpireAtOnce = std::numeric_limits<std::int32_t>::min();
// A world z, not a depth below the local ground: a unit that starts at z 208 sinks 464 leptons to
// reach it.
constexpr std::int32_t kDepth = -256;

bool is_zero(const DriveCoord& c) { return c.x == 0 && c.y == 0 && c.z == 0; }

std::int64_t shl64(std::int64_t v, int by) { return static_cast<std::int64_t>(static_cast<std::uint64_t>(v) << by); }

// 2^38 / (ROT << 16), truncated; none when the wrapped divisor is 0 (a ROT
// that is a multiple of 65536).
std::optional<std::int64_t> dig_quotient(std::int32_t rot) {
  // The shift keeps the low 16 bits of ROT as a signed value. The smallest nonzero divisor is
  // therefore 65536 in size, the quotient stays within 2^22 either way, and the callers' casts to
  // 32 bits lose nothing.
  const auto a = static_cast<std::int32_t>(static_cast<std::uint32_t>(rot) << 16);
  if (a == 0) return std::nullopt;
  return (std::int64_t{1} << 38) / a;
}

// Division truncates toward zero, so x = 384 gives cell 1 and x = -100 gives cell 0, not -1.
Cell cell_of(std::int32_t x, std::int32_t y) {
  return {static_cast<std::int16_t>(x / 256), static_cast<std::int16_t>(y / 256)};
}

// The timer and the rate must be set together, because dig_timer_expired reads both.
void start_dig_timer(TunnelRuntime& runtime, std::int32_t frame, std::int32_t duration) {
  runtime.dig_timer = timer::CdTimer::started(frame, duration);
  runtime.dig_timer_rate = duration;
}

}  // namespace

std::int32_t vertical_step(std::int32_t current_speed, std::int32_t tunnel_speed) {
  std::int32_t fixed = 0;
  // Beyond the signed 16-bit range the shift by 16 would overflow, so the speed saturates instead.
  if (current_speed > 32767) {
    fixed = std::numeric_limits<std::int32_t>::max();
  } else if (current_speed < -32768) {
    fixed = std::numeric_limits<std::int32_t>::min();
  } else {
    fixed = static_cast<std::int32_t>(static_cast<std::uint32_t>(current_speed) << 16);
  }
  const std::int64_t product = std::int64_t{fixed} * tunnel_speed;
  const auto middle = static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(product) >> 16));
  // With TunnelSpeed 32768 (one half), a speed of 20 gives a step of 10, and a speed of 8 gives 4,
  // raised to 5. Without the floor a unit of speed 0 would stay in DugIn or PreDigOut, since both
  // wait for a height to be reached.
  return std::max(middle >> 16, 5);
}

// A ROT that is a multiple of 65536 divides by 0 in the retail arithmetic;
// it takes the sentinel of a ROT of 0.
std::int32_t dig_in_duration(std::int32_t rot, std::int32_t tunnel_speed) {
  if (rot == 0 || tunnel_speed == 0) return kExpireAtOnce;
  const auto q = dig_quotient(rot);
  if (!q) return kExpireAtOnce;
  // ROT 5 gives the quotient 838860. A TunnelSpeed of 65536 leaves it unchanged, for 12 frames
  // after the final shift; 32768 doubles it to 1677720, for 25 frames.
  const std::int64_t scaled = shl64(static_cast<std::int32_t>(*q), 16) / tunnel_speed;
  return static_cast<std::int32_t>(scaled) >> 16;
}

// TunnelSpeed plays no part here: ROT 5 gives 838860 >> 16 = 12 frames whatever its value.
std::int32_t dig_out_duration(std::int32_t rot) {
  if (rot == 0) return kExpireAtOnce;
  const auto q = dig_quotient(rot);
  if (!q) return kExpireAtOnce;
  return static_cast<std::int32_t>(*q) >> 16;
}

// A rate of 0 counts as expired without asking the timer. It arises when the duration truncates to
// nothing, as with ROT 100, where 64 / 100 gives 0.
bool dig_timer_expired(const TunnelRuntime& runtime, std::int32_t frame) {
  return runtime.dig_timer_rate == 0 || runtime.dig_timer.time_left(frame) == 0;
}

const TunnelRuntime* tunnel_runtime(const entity_store::EntityStore& store, std::uint64_t object) {
  const game_entity::GameEntity* e = store.get(object);
  if (e == nullptr || !e->locomotor) return nullptr;
  return e->locomotor->tunnel_runtime();
}

// The read-only lookup comes first, so the entity is fetched for writing only when it has a tunnel
// runtime.
TunnelRuntime* tunnel_runtime_mut(entity_store::EntityStore& store, std::uint64_t object) {
  if (tunnel_runtime(store, object) == nullptr) return nullptr;
  return store.get_mut(object)->locomotor->runtime_payload.get_if<TunnelRuntime>();
}

void tunnel_set_state(entity_store::EntityStore& store, std::uint64_t object, TunnelState state) {
  if (TunnelRuntime* t = tunnel_runtime_mut(store, object)) t->state = state;
}

void tunnel_set_speed_fraction(entity_store::EntityStore& store, std::uint64_t object, bool full) {
  if (tunnel_runtime(store, object) == nullptr) return;
  store.get_mut(object)->foot_speed.set_speed_fraction(full ? 65536 : 0);
}

void tunnel_end_move(entity_store::EntityStore& store, std::uint64_t object) {
  if (tunnel_runtime(store, object) == nullptr) return;
  game_entity::GameEntity* e = store.get_mut(object);
  e->locomotor->runtime_payload.get_if<TunnelRuntime>()->state = TunnelState::Idle;
  e->navigation.nav_com.reset();
}

void tunnel_move_to(TunnelWorld& world, std::uint64_t id, const DriveCoord& destination) {
  if (tunnel_runtime(world.store, id) == nullptr || world.host.move_refused(id)) return;
  const std::int32_t ground = world.host.ground_surface_z_at(destination.x, destination.y);
  TunnelRuntime* t = tunnel_runtime_mut(world.store, id);
  t->destination = {destination.x, destination.y, std::max(destination.z, ground)};
  // The state is copied before the host calls below, and the choice of branch rests on this copy.
  // In a state that neither branch handles, the order changes the destination and nothing else.
  const TunnelState state = t->state;
  const bool free_state = state == TunnelState::Idle || state == TunnelState::Digging || state == TunnelState::DugOut;
  // An all-zero destination means none, so it does not send a buried unit travelling.
  if (!is_zero(t->destination) && free_state && world.host.height(id) < 0) {
    world.host.remove_occupation_marks(id);
    TunnelRuntime* still = tunnel_runtime_mut(world.store, id);
    if (still == nullptr) util::invariant_failed("checked Tunnel");
    still->state = TunnelState::Digging;
    return;
  }
  // An idle unit gets here at or above the surface, or with a zero destination.
  if (state == TunnelState::Idle) t->state = TunnelState::PreDigIn;
}

// The order of the tests matters: a unit below ground, an uncovered mask or an unreachable target
// means digging even to an adjacent cell. The distance and cost tests settle just the remaining
// cases.
bool tunnel_should_dig(TunnelWorld& world, std::uint32_t mask, Cell source, Cell target, std::uint64_t id) {
  if (world.host.height(id) < 0) return true;
  if (!world.host.zone_context_covers(mask)) return true;
  if (!world.host.normal_reachable(source, target)) return true;
  // The distance is the larger of the two axis differences: from (10, 10) to (13, 18) it is 8. At
  // 0 or 1 the unit drives and from 12 up it digs; between them the playfield and the path cost
  // decide, and a missing estimate counts as too costly.
  const std::int32_t d =
      std::max(std::abs(std::int32_t{source.x} - target.x), std::abs(std::int32_t{source.y} - target.y));
  if (d <= 1) return false;
  if (d > 11) return true;
  if (!world.host.cell_in_playfield(source) || !world.host.cell_in_playfield(target)) return true;
  const auto cost = world.host.estimate_zone_cost(source, target);
  return !cost || *cost > 15;
}

void unit_tunnel_arm(TunnelWorld& world, std::uint64_t id, const NavTargetRef& target) {
  const game_entity::GameEntity* e = world.store.get(id);
  const TunnelRuntime* t = tunnel_runtime(world.store, id);
  // A tunnel runtime implies that the entity exists, so testing t first also covers the use of e.
  if (t == nullptr || e->category != map::entities::EntityCategory::Unit || t->state != TunnelState::Idle) return;
  if (world.host.height(id) != 0) return;
  const auto to = world.host.target_coords(target);
  if (!to) return;
  const auto at = world.host.location(id);
  if (!at) return;
  const Cell source = cell_of(at->x, at->y);
  const Cell dest = cell_of(to->x, to->y);
  // Digging needs every one of these conditions. Returning leaves the tunnel locomotor in charge;
  // if one fails, control falls through to the Drive piggyback.
  if (!world.host.cell_has_bridge(dest) && !world.host.foot_should_be_on_bridge(id) &&
      world.host.cell_allows_burrowing(source) && world.host.cell_allows_burrowing(dest) &&
      tunnel_should_dig(world, 1, source, dest, id)) {
    return;
  }
  game_entity::GameEntity* driver = world.store.get_mut(id);
  if (driver == nullptr || !driver->locomotor) return;
  driver->locomotor->begin_piggyback(rules::locomotor_type::LocomotorKind::Drive, world.frame);
}

void tunnel_pre_dig_in(TunnelWorld& world, std::uint64_t id) {
  const game_entity::GameEntity* e = world.store.get(id);
  const TunnelRuntime* t = tunnel_runtime(world.store, id);
  if (t == nullptr) return;
  const auto& facing = e->body_facing;
  // A turn still in progress is left to finish before the facing is compared or set again.
  if (static_cast<std::int16_t>(facing.rot_per_frame) > 0 && facing.time_left(world.frame) > 0) {
    return;
  }
  // With the destination cleared there is nothing to dig toward. DugOut ends the move once the dig
  // timer has expired.
  if (world.onyx_form && is_zero(t->destination)) {
    tunnel_set_state(world.store, id, TunnelState::DugOut);
    return;
  }
  const auto at = world.host.location(id);
  if (!at) return;
  game_entity::GameEntity* owner = world.store.get_mut(id);
  if (owner == nullptr) util::invariant_failed("same owner");
  TunnelRuntime& runtime = *owner->locomotor->runtime_payload.get_if<TunnelRuntime>();
  // The differences are taken unsigned so that far-apart coordinates wrap instead of overflowing a
  // signed value.
  const auto toward = static_cast<std::uint16_t>(util::direction_tables::native_angle::facing16_from_delta(
      static_cast<std::int32_t>(static_cast<std::uint32_t>(runtime.destination.x) - static_cast<std::uint32_t>(at->x)),
      static_cast<std::int32_t>(static_cast<std::uint32_t>(runtime.destination.y) -
                                static_cast<std::uint32_t>(at->y))));
  // Digging starts on an exact match of the 16-bit facing; otherwise the turn is set below and a
  // later call checks again.
  if (owner->body_facing.reached(world.frame) == toward) {
    runtime.state = TunnelState::DiggingIn;
    const std::int32_t rot = world.host.type_rot(id).value_or(0);
    // An unresolved ROT becomes 0, whose sentinel duration is expired at once, so the unit does
    // not hang in DiggingIn.
    start_dig_timer(runtime, world.frame, dig_in_duration(rot, world.tunnel_speed));
    tunnel_dig_effects(world, id, true, true);
    return;
  }
  if (owner->body_facing.current != toward) owner->body_facing.set(toward, world.frame);
}

void tunnel_dug_in(TunnelWorld& world, std::uint64_t id) {
  if (tunnel_runtime(world.store, id) == nullptr) return;
  auto at = world.host.location(id);
  if (!at) return;
  // The depth is tested before the step, so the change to Digging comes one call after arrival.
  // From z 0 with a step of 100, the calls give -100, -200 and -256, and the fourth changes the
  // state.
  if (at->z <= kDepth) {
    world.host.remove_occupation_marks(id);
    tunnel_set_state(world.store, id, TunnelState::Digging);
    return;
  }
  const std::int32_t step = vertical_step(world.host.current_speed(id), world.tunnel_speed);
  // The 64-bit subtraction cannot overflow, and the clamp makes the unit stop at exactly kDepth.
  at->z = static_cast<std::int32_t>(std::max<std::int64_t>(std::int64_t{at->z} - step, kDepth));
  world.host.set_location_marked(id, *at);
}

void tunnel_pre_dig_out(TunnelWorld& world, std::uint64_t id) {
  if (tunnel_runtime(world.store, id) == nullptr) return;
  auto at = world.host.location(id);
  if (!at) return;
  const std::int32_t ground = world.host.supported_ground_z_at(at->x, at->y);
  if (at->z < ground) {
    const std::int32_t before = world.host.height(id);
    const std::int32_t step = vertical_step(world.host.current_speed(id), world.tunnel_speed);
    at->z = static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{at->z} + step, ground));
    world.host.set_location_marked(id, *at);
    // Comparing the height before and after the move fires the effects on the one step that
    // crosses -49. With a step of 30, going from -70 to -40 fires them and the next step does not.
    if (before < -49 && world.host.height(id) >= -49) tunnel_dig_effects(world, id, false, true);
    return;
  }
  // The unit has reached the supported ground: the dig-out timer starts, and its speed fraction
  // stays 0 while it emerges.
  world.host.reveal_sight(id);
  const std::int32_t rot = world.host.type_rot(id).value_or(0);
  if (TunnelRuntime* t = tunnel_runtime_mut(world.store, id)) {
    start_dig_timer(*t, world.frame, dig_out_duration(rot));
    t->state = TunnelState::DiggingOut;
  }
  tunnel_set_speed_fraction(world.store, id, false);
}

// An object without a location counts as standing at (0, 0), in cell (0, 0).
void tunnel_stop_moving(TunnelWorld& world, std::uint64_t id) {
  TunnelRuntime* t = tunnel_runtime_mut(world.store, id);
  if (t == nullptr) return;
  switch (t->state) {
    case TunnelState::Idle:
      return;
    case TunnelState::PreDigIn:
    case TunnelState::PreDigOut:
    case TunnelState::DiggingOut:
    case TunnelState::DugOut:
      t->destination = {};
      return;
    // The dig timer is left running, so DugOut ends the move when the dig-in time is over.
    case TunnelState::DiggingIn:
      t->state = TunnelState::DugOut;
      t->destination = {};
      return;
    // The unit is already sinking, so it has to rise again through PreDigOut rather than simply
    // halt.
    case TunnelState::DugIn:
      t->state = TunnelState::PreDigOut;
      t->destination = {};
      return;
    // A travelling unit cannot halt where it is; the code below looks for a cell to surface in and
    // keeps the state at Digging.
    case TunnelState::Digging:
      break;
  }
  const DriveCoord destination = t->destination;
  const DriveCoord at = world.host.location(id).value_or(DriveCoord{});
  // When the destination is not beyond this distance, the unit keeps it and finishes the trip.
  if (!locomotion::tunnel_movement::beyond_cell_diagonal({at.x, at.y}, {destination.x, destination.y})) return;
  const Cell around = cell_of(at.x, at.y);
  // The unit's own ground zone is tried first, then the search is repeated without that limit. If
  // both fail, the unit is queued for destruction.
  auto found = world.host.nearby_surfacing_cell(around, true);
  if (!found) found = world.host.nearby_surfacing_cell(around, false);
  if (!found) {
    world.host.queue_destroy(id);
    return;
  }
  // The new destination is the middle of the cell: cell 10 gives 10 * 256 + 128 = 2688.
  if (TunnelRuntime* still = tunnel_runtime_mut(world.store, id))
    still->destination = {found->x * 256 + 128, found->y * 256 + 128, 0};
}

void tunnel_dig_effects(TunnelWorld& world, std::uint64_t id, bool dig_in, bool with_animation) {
  if (tunnel_runtime(world.store, id) == nullptr) return;
  std::string sound(world.dig_sound);
  std::string anim(world.dig_anim);
  if (world.onyx_form) {
    if (const auto names = world.host.onyx_dig_names(id, dig_in)) {
      // An absent outer value keeps the general name, while a present but empty inner one becomes
      // an empty string and so silences the effect. The sound and the animation are decided
      // separately.
      if (names->first) sound = names->first->value_or("");
      if (names->second) anim = names->second->value_or("");
    }
  }
  if (!sound.empty()) world.host.play_sound(id, sound);
  if (!with_animation || anim.empty()) return;
  const auto at = world.host.location(id);
  if (!at) return;
  const auto x = util::lepton::split_lepton_axis(at->x);
  const auto y = util::lepton::split_lepton_axis(at->y);
  // Floor division: a height below the ground gives level 0.
  const std::int32_t level =
      at->z >= 0 ? at->z / 104 : static_cast<std::int32_t>(-((-std::int64_t{at->z} + 103) / 104));
  const std::string name = util::ascii::uppercase(anim);
  // A z of 250 gives level 2. A z of -1 floors to -1, which the clamp turns into 0 before the
  // narrowing to 8 bits.
  const auto spawned = world.host.spawn_anim(name, x.cell, y.cell, x.fraction, y.fraction,
                                             static_cast<std::uint8_t>(std::clamp(level, 0, 255)));
  if (!spawned)
    util::log::debug(kLogTarget, "Tunnel dig anim [{}] did not construct: {}", anim, spawned.error().message());
}

// Health over a Strength of 0 is +infinity for positive health (above any
// ConditionYellow) and NaN otherwise (above none).
void tunnel_damage_smoke(TunnelWorld& world, std::uint64_t id) {
  const game_entity::GameEntity* e = world.store.get(id);
  if (e == nullptr || tunnel_runtime(world.store, id) == nullptr) return;
  using util::native_x87::X87Chop53;
  const std::int32_t health = e->health.current;
  const std::int32_t strength = world.host.type_strength(id).value_or(0);
  bool above = false;
  if (strength == 0) {
    above = health > 0;
  } else {
    const auto ratio = X87Chop53::div(X87Chop53::load_i32(health), X87Chop53::load_i32(strength));
    const auto yellow = X87Chop53::load_f64(world.condition_yellow);
    if (!ratio || !yellow) util::invariant_failed("finite health ratio and ConditionYellow");
    // The comparison is strict: with a ConditionYellow of 0.5, health 50 of 100 is not above it
    // and 51 is.
    above = X87Chop53::compare(*ratio, *yellow) == std::strong_ordering::greater;
  }
  // More than 10 leptons below ground the smoke is retired whatever the health.
  if (above || world.host.height(id) < -10) world.host.retire_damage_smoke(id);
}

util::Result<void> tunnel_process(TunnelWorld& world, std::uint64_t id) {
  const TunnelRuntime* t = tunnel_runtime(world.store, id);
  if (t == nullptr || t->state == TunnelState::Idle) return {};
  const std::int32_t height = world.host.height(id);
  switch (t->state) {
    case TunnelState::Idle:
      break;
    case TunnelState::PreDigIn:
      // A unit already below the surface skips the turn and the dig-in timer and goes straight to
      // sinking.
      if (height < 0) {
        tunnel_set_state(world.store, id, TunnelState::DugIn);
      } else {
        tunnel_pre_dig_in(world, id);
      }
      break;
    case TunnelState::DiggingIn:
      if (height < 0) {
        tunnel_set_state(world.store, id, TunnelState::DugIn);
      } else if (dig_timer_expired(*t, world.frame)) {
        // The speed fraction is made full before the sinking begins; tunnel_pre_dig_out sets it
        // back to 0 at the surface.
        tunnel_set_speed_fraction(world.store, id, true);
        tunnel_set_state(world.store, id, TunnelState::DugIn);
        tunnel_dig_effects(world, id, true, true);
        world.host.detach_all(id);
      }
      break;
    case TunnelState::DugIn:
      tunnel_dug_in(world, id);
      break;
    case TunnelState::Digging:
      // This error leaves at once, so the deselection and the smoke rule are skipped for the turn.
      if (auto dug = world.host.tunnel_digging(id); !dug) return dug;
      break;
    case TunnelState::PreDigOut:
      tunnel_pre_dig_out(world, id);
      break;
    case TunnelState::DiggingOut:
      if (dig_timer_expired(*t, world.frame)) {
        // A failed cell entry is logged and the unit still finishes its move, unlike an error from
        // the travel step.
        if (const auto entered = world.host.per_cell_process(id); !entered)
          util::log::debug(kLogTarget, "tunnel unit {} cell entry: {}", id, entered.error().message());
        tunnel_stop_moving(world, id);
        // While a follow-up is pending the move is not ended here, and the state and NavCom are
        // left as they stand.
        if (!world.host.frame_follow_up_pending()) tunnel_end_move(world.store, id);
      }
      break;
    case TunnelState::DugOut:
      if (dig_timer_expired(*t, world.frame)) tunnel_end_move(world.store, id);
      break;
  }
  // These two also run on the turn in which a handler has just brought the state to Idle.
  world.host.deselect_if_shrouded(id);
  tunnel_damage_smoke(world, id);
  return {};
}

}  // namespace sim::movement::tunnel_process
