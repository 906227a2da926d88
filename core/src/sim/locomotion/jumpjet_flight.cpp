// The jumpjet's frame and its landing-cell routines.

#include "sim/locomotion/jumpjet_flight.h"

#include <algorithm>
#include <array>
#include <bit>
#include <compare>
#include <vector>

#include "util/direction_tables/native_angle.h"
#include "util/direction_tables/quantize.h"
#include "util/native_x87/masked.h"
#include "util/native_x87/sqrt_approx.h"
#include "util/panic.h"
#include "util/retail_trig.h"
#include "util/wrapping.h"

namespace sim::locomotion::jumpjet_flight {

namespace {

using movement::facing_class::FacingClass;
using util::native_x87::MaskedX87Chop53;
using util::native_x87::NativeF32Bits;
using util::native_x87::NativeF64Bits;
using util::native_x87::X87Chop53;
using X = X87Chop53;

// The 64-bit words are bit patterns of doubles, which f64 loads into the chopped 53-bit
// arithmetic. kOne is also compared with the speed factor's raw bits in process.
constexpr std::uint64_t kTwoPi = 0x401921FB54442D18ull;
constexpr std::uint64_t kFifteen = 0x402E000000000000ull;
constexpr std::uint64_t kOne = 0x3FF0000000000000ull;
constexpr std::uint64_t kOneAndHalf = 0x3FF8000000000000ull;
constexpr std::uint64_t kThreeQuarters = 0x3FE8000000000000ull;
constexpr std::int32_t kDeckRise = 416;
constexpr std::uint32_t kWater = 2;
constexpr std::uint32_t kBeach = 6;

// Cell offsets in (x, y) order. Both the random scatter and the look-ahead in process index this
// table, and the look-ahead uses the direction from dir_from_facing16, so the order must match
// that numbering.
constexpr std::array<std::array<std::int32_t, 2>, 8> kNeighbours = {
    {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}}};

// Dividing the lowest int32 by -1 overflows in C++, so that divisor becomes a wrapping negation.
// Zero is not handled; the callers here pass 2 or 4.
std::int32_t div_trunc(std::int32_t a, std::int32_t b) { return b == -1 ? util::wrapping::sub(0, a) : a / b; }

// A pattern that load_f32 rejects counts as zero, so the arithmetic below needs no error path for
// parameters.
X87Value f32(NativeF32Bits bits) {
  const auto v = X::load_f32(bits.bits());
  return v ? *v : X87Value::zero();
}
X87Value f64(std::uint64_t bits) { return load_double(NativeF64Bits::from_bits(bits)); }
X87Value i32(std::int32_t v) { return X::load_i32(v); }
bool less(const X87Value& a, const X87Value& b) { return X::compare(a, b) == std::strong_ordering::less; }
bool greater(const X87Value& a, const X87Value& b) { return X::compare(a, b) == std::strong_ordering::greater; }
std::int32_t trunc(const X87Value& v) { return X::ftol_i32_low_masked(v); }

// The retail table's sine and cosine of an angle in radians.
X87Value table_sin(const X87Value& radians) { return util::retail_trig::TrigTable::embedded().sin_from_table(radians); }
X87Value table_cos(const X87Value& radians) { return util::retail_trig::TrigTable::embedded().cos_from_table(radians); }

// Equal current and prev with a zero duration leave no turn in progress, unlike FacingClass::set,
// which works toward a new facing from the given frame.
void snap(FacingClass& f, std::uint16_t value, std::int32_t frame) {
  f.current = value;
  f.prev = value;
  f.start_frame = static_cast<std::uint32_t>(frame);
  f.duration_frames = 0;
}

// The sum wraps at 16 bits: from x = 0 the offset -1 gives 65535, which reads back as -1. The
// index must be below 8.
CellXy neighbour(CellXy cell, std::size_t index) {
  return {
      static_cast<std::int16_t>(static_cast<std::uint16_t>(cell.x) + static_cast<std::uint16_t>(kNeighbours[index][0])),
      static_cast<std::int16_t>(static_cast<std::uint16_t>(cell.y) +
                                static_cast<std::uint16_t>(kNeighbours[index][1]))};
}

bool water_or_beach(std::uint32_t land) { return land == kWater || land == kBeach; }
bool same_cell(const DriveCoord& a, const DriveCoord& b) {
  const CellXy ca = cell_of_point(a.x, a.y);
  const CellXy cb = cell_of_point(b.x, b.y);
  return static_cast<std::uint16_t>(ca.x) == static_cast<std::uint16_t>(cb.x) &&
         static_cast<std::uint16_t>(ca.y) == static_cast<std::uint16_t>(cb.y);
}

// The deck's height over a point: the given one, else the floor + 416.
std::int32_t deck_height(const HighBridgeDeck& deck, std::int32_t floor) {
  // Kind None also answers floor + 416, so a caller must test the kind before it treats the result
  // as a real deck.
  return deck.kind == HighBridgeDeck::Kind::Height ? deck.height : util::wrapping::add(floor, kDeckRise);
}

// The height above the ground, above the deck when over one and not on it
// (subtracted only when the height is at least the deck's offset).
std::int32_t height_over_deck(const JumpjetFlightHost& host, const DriveCoord& at) {
  std::int32_t h = host.height_above_ground();
  const HighBridgeDeck deck = host.high_bridge_deck(at.x, at.y);
  // An owner on the bridge already has its height measured from the deck, so taking the offset off
  // again would count it twice.
  if (deck.kind == HighBridgeDeck::Kind::None || host.on_bridge()) return h;
  const std::int32_t offset = deck.kind == HighBridgeDeck::Kind::GroundPlus416
                                  ? kDeckRise
                                  : util::wrapping::sub(deck.height, host.floor_height(at.x, at.y));
  // With an offset of 416, a height of 500 becomes 84, while 300 is below the deck and stays 300.
  return h >= offset ? util::wrapping::sub(h, offset) : h;
}

// State shared by the phase functions for one process call. The speed already includes the host's
// factor, and saved_marked is the marked byte as it stood before process changed it.
struct Frame {
  JumpjetRuntime& rt;
  JumpjetFlightHost& host;
  std::int32_t now;
  std::int32_t speed;
  bool saved_marked;

  // Takes the mark off, then puts back the byte from the start of the frame, so that mark(false)
  // does not decide the byte's final value.
  void remark() {
    host.mark(false);
    host.replace_marked_byte(saved_marked);
  }
  void set_target_speed(const X87Value& v) { rt.flight.target_speed_bits = store_double(v); }
  void set_current_speed(const X87Value& v) { rt.flight.current_speed_bits = store_double(v); }
  void turn_toward(const DriveCoord& at) { rt.flight.facing.set(desired_facing(rt.destination, at), now); }
  void update_tracker(const DriveCoord& at) {
    if (cell_of_point(at.x, at.y) != host.tracker_cell()) host.aircraft_tracker_update_cell();
  }
};

// Waits for a move order, then prepares the climb: no horizontal speed, cruise height as the
// target, and phase 1 for the next frame.
void phase_grounded(Frame& f) {
  if (!f.rt.moving) return;
  f.host.set_speed_fraction(NativeF64Bits::from_bits(kOne));
  // The flight facing starts from the body's, because process copies the flight facing back to the
  // body in the frames that follow.
  snap(f.rt.flight.facing, f.host.body_facing(), f.now);
  f.set_current_speed(X87Value::zero());
  f.set_target_speed(X87Value::zero());
  f.rt.flight.target_height = f.rt.params.height;
  // The tracker answers (0, 0) for an untracked owner, so this avoids adding one that is already
  // tracked.
  if (f.host.tracker_cell() == CellXy{0, 0}) f.host.aircraft_tracker_add();
  f.rt.phase = 1;
}

// Climbs in two steps. Part of the way up it begins to turn and gain speed; at full height it
// claims the air slot and hovers, or flies on to the neighbour cell that a failed claim chose.
void phase_taking_off(Frame& f) {
  const DriveCoord at = f.host.location();
  f.update_tracker(at);
  const std::int32_t h = height_over_deck(f.host, at);
  const std::int32_t target = f.rt.flight.target_height;
  if (h >= target) {
    const bool claimed = claim_or_scatter(cell_of_point(at.x, at.y), f.rt, f.host);
    if (f.host.has_installed_jumpjet()) {
      f.remark();
      f.rt.phase = claimed ? 2 : 3;
    }
    return;
  }
  const bool half = f.host.owner_kind() == OwnerKind::Unit && f.host.balloon_hover();
  // With a target of 500, forward flight begins above 125, or above 250 for a balloon-hover unit.
  if (h <= div_trunc(target, half ? 2 : 4)) return;
  f.set_target_speed(i32(f.speed));
  f.turn_toward(at);
  f.host.factory_contact_notify(f.rt);
  if (same_cell(f.rt.destination, at) && !f.host.balloon_hover()) {
    // Taking the present height as the target ends the climb when the destination is in this same
    // cell; phase 3 then handles the arrival.
    f.rt.flight.target_height = f.host.height_above_ground();
    f.remark();
    f.rt.phase = 3;
  }
}

// Leaves the hover only on a move order. A destination at another point starts flight; at the same
// point the owner lands, unless a target, a deploy rule or balloon hover keeps it up.
void phase_hovering(Frame& f) {
  if (!f.rt.moving) return;
  const DriveCoord at = f.host.location();
  const CellXy cell = cell_of_point(at.x, at.y);
  if (f.rt.destination.x != at.x || f.rt.destination.y != at.y) {
    f.turn_toward(at);
    // The owner's slot may still be the one of its tracker cell instead of the cell below it, so
    // that one is given up as well before it flies off.
    if (f.host.air_slot_empty_at(cell) && f.host.holds_air_slot_at(f.host.tracker_cell())) {
      f.host.release_air_slot_at(f.host.tracker_cell());
    }
    f.host.release_air_slot_at(cell);
    f.remark();
    f.rt.phase = 3;
    return;
  }
  if (f.host.has_target()) return;
  // A simple deployer that enters this branch is not tested for balloon hover: when the inner test
  // fails, it goes on to land.
  if (f.host.owner_kind() == OwnerKind::Unit && f.host.is_simple_deployer() && !f.host.swap_active()) {
    if (f.host.deploy_to_land() && !f.host.landing_for_deploy()) {
      f.rt.flight.target_height = f.rt.params.height;
      return;
    }
  } else if (f.host.balloon_hover()) {
    f.remark();
    f.host.arrival_notify();
    return;
  }
  // The slot is given up before the descent, so the cell's air space is open to others while this
  // one lands.
  f.host.release_air_slot_at(cell);
  f.host.arrival_notify();
  f.rt.phase = 4;
}

// First looks for another landing cell if the destination has become unusable, then turns toward
// the destination and picks target speed and height by the distance left. These targets take
// effect in the next frame's ramp and climb.
void phase_flying(Frame& f) {
  const DriveCoord at = f.host.location();
  f.update_tracker(at);
  const CellXy owner_cell = cell_of_point(at.x, at.y);
  const CellXy dest_cell = cell_of_point(f.rt.destination.x, f.rt.destination.y);
  const std::int32_t H = f.rt.params.height;
  const std::int32_t S = f.speed;

  if ((f.now & 7) == 0 && f.host.land_nearby() >= 1 && !f.host.mission_is_seven() && !f.host.has_target() &&
      dest_cell != owner_cell) {
    const std::int32_t dx = std::int32_t{dest_cell.x} - owner_cell.x;
    const std::int32_t dy = std::int32_t{dest_cell.y} - owner_cell.y;
    // The limit is four cells in a straight line: offsets (3, 2) give 13 and pass, (4, 1) give 17
    // and do not.
    if (dx * dx + dy * dy <= 16 && !water_or_beach(f.host.cell_land_type(f.rt.destination))) {
      const auto claim = f.host.landing_cell_claimed_by(dest_cell);
      // When two owners want one cell, the lower id keeps it and the higher id looks elsewhere, so
      // they do not both turn away.
      if (f.host.can_enter_cell(dest_cell) > 1 || (claim && *claim < f.host.owner_id())) {
        if (const auto found = nearby_landing_cell(dest_cell, owner_cell, f.host)) {
          f.host.set_destination_cell(*found, f.rt);
          f.rt.phase = 3;
          return;
        }
      }
    }
  }

  const std::uint16_t desired = desired_facing(f.rt.destination, at);
  f.rt.flight.facing.set(desired, f.now);
  // The difference is taken modulo 65536, so a turn across zero stays short: desired 0x0100 less
  // reached 0xFF00 gives 0x0200.
  const std::uint32_t e = util::direction_tables::quantize::round_facing16_to_8(
                              static_cast<std::uint16_t>(desired - f.rt.flight.facing.reached(f.now))) &
                          0xFFu;
  const std::int32_t d = util::native_x87::sqrt_approx_length(std::array<std::int32_t, 2>{
      util::wrapping::sub(at.x, f.rt.destination.x), util::wrapping::sub(at.y, f.rt.destination.y)});
  const bool target = f.host.has_target();
  const std::int32_t turn_rate = f.rt.params.turn_rate;
  // Keeps a slow type moving: a speed of 5 divided by 10 is 0, which would stop it before it
  // arrived.
  auto at_least_one = [](std::int32_t v) { return v >= 1 ? i32(v) : f64(kOne); };

  // Within 20 leptons the owner is put exactly on the destination's X and Y, and the next phase
  // depends on why it came.
  if (d < 20) {
    f.set_current_speed(X87Value::zero());
    f.set_target_speed(X87Value::zero());
    // The marked byte is false during the relocation and gets its old value back, as process does
    // around the move of a hovering or flying owner.
    const bool old = f.host.replace_marked_byte(false);
    f.host.set_location({f.rt.destination.x, f.rt.destination.y, at.z});
    f.host.replace_marked_byte(old);
    if (f.host.swap_active()) {
      f.rt.flight.target_height = 0;
      f.host.piggyback_arrival(f.rt);
      f.rt.phase = 4;
    } else if (target || f.host.balloon_hover()) {
      // A failed claim has already moved the destination to a neighbour cell, so staying in phase
      // 3 flies there and tries again.
      if (claim_or_scatter(dest_cell, f.rt, f.host)) {
        f.remark();
        f.rt.phase = 2;
      } else {
        f.rt.phase = 3;
      }
    } else if (f.host.owner_kind() == OwnerKind::Unit && f.host.is_simple_deployer() && f.host.deploy_to_land()) {
      if (claim_or_scatter(dest_cell, f.rt, f.host)) {
        f.rt.flight.target_height = H;
        f.remark();
        f.rt.phase = 2;
      } else {
        f.rt.phase = 3;
      }
    } else {
      f.rt.flight.target_height = 0;
      f.rt.phase = 4;
      if (f.host.has_installed_jumpjet()) f.host.arrival_notify();
    }
  } else if (d < S) {
    if (!target) f.rt.flight.target_height = div_trunc(H, 2);
    // S is greater than d, which is at least 20 here, so the shift gives 2 or more and needs no
    // lower limit.
    f.set_target_speed(i32(static_cast<std::int32_t>(static_cast<std::uint32_t>(S) >> 3)));
    f.rt.phase = 3;
  } else if (static_cast<std::int64_t>(d) < 2 * static_cast<std::int64_t>(S)) {
    if (!target) f.rt.flight.target_height = div_trunc(H, 2);
    f.set_target_speed(turn_rate >= static_cast<std::int32_t>(e) ? i32(S / 4) : at_least_one(S / 10));
    // The product is widened to 64 bits before the division, and a turn rate of zero skips this
    // band instead of dividing by it.
    f.rt.phase = 3;
  } else if (turn_rate != 0 && static_cast<std::int64_t>(d) < static_cast<std::int64_t>(S) * 50 / turn_rate) {
    if (!target) f.rt.flight.target_height = trunc(X::mul(i32(H), f64(kThreeQuarters)));
    f.set_target_speed(static_cast<std::int64_t>(turn_rate) * 5 >= e ? i32(S / 2) : at_least_one(S / 5));
    f.rt.phase = 3;
  } else {
    f.rt.flight.target_height = H;
    f.set_target_speed(i32(S));
    f.rt.phase = 3;
  }
  // Runs last so that it overrides the lowered heights above, even the 0 set on arrival: these
  // owners, and any bound for water or beach, stay at cruise height.
  if (f.host.has_installed_jumpjet() &&
      (f.host.balloon_hover() || water_or_beach(f.host.cell_land_type(f.rt.destination)) ||
       (f.host.owner_kind() == OwnerKind::Unit && f.host.deploy_to_land()))) {
    f.rt.flight.target_height = H;
  }
}

// Called on each landing frame that has not been diverted. It keeps the target height at 0 and
// does nothing final until the height over ground or deck is exactly 0.
void touchdown_test(Frame& f) {
  if (f.host.owner_kind() == OwnerKind::Unit && f.host.is_simple_deployer() && !f.host.swap_active()) {
    if (const auto facing = f.host.deploy_facing(); facing && *facing != f.host.body_facing()) {
      f.host.turn_body_toward(*facing);
    }
  }
  f.rt.flight.target_height = 0;
  if (height_over_deck(f.host, f.host.location()) != 0) return;
  f.host.set_speed_fraction(NativeF64Bits::from_bits(0));
  // The mark comes off before the relocation and goes back on after it, so the owner is marked at
  // its final place.
  f.host.mark(false);
  if (!f.host.swap_active()) f.host.set_location(f.rt.destination);
  f.host.mark(true);
  // The order is cleared before touchdown is called, so the host sees a runtime that is no longer
  // moving.
  f.rt.destination = {};
  f.rt.moving = false;
  if (f.host.touchdown(f.rt)) {
    f.rt.phase = 0;
    f.host.finish_touchdown(f.rt);
    // Clearing the latch lets the next landing call begin_landing again.
    f.rt.landing_latched = false;
  }
}

void phase_landing(Frame& f) {
  if (f.host.swap_active()) {
    touchdown_test(f);
    return;
  }
  const DriveCoord at = f.host.location();
  const CellXy owner_cell = cell_of_point(at.x, at.y);
  const CellXy dest_cell = cell_of_point(f.rt.destination.x, f.rt.destination.y);
  const bool enter = f.host.mission_is_seven();
  // Water and beach are no landing ground unless mission_is_seven holds, so the owner climbs back
  // to a hover, or flies on when its slot is taken.
  if (water_or_beach(f.host.cell_land_type(f.rt.destination)) && !enter) {
    const bool claimed = claim_or_scatter(owner_cell, f.rt, f.host);
    if (f.host.has_installed_jumpjet()) {
      f.remark();
      if (claimed) f.rt.flight.target_height = f.rt.params.height;
      f.rt.phase = claimed ? 2 : 3;
    }
    return;
  }
  const std::int32_t c = f.host.can_enter_cell(dest_cell);
  const std::int32_t u = sub_cell_of(f.rt.destination);
  const bool b = f.host.cell_high_bridge_at(dest_cell);
  const bool latched = f.rt.landing_latched;
  bool search = false;
  // Either a free outer sub-cell or a landing already begun leads here. The latch makes
  // begin_landing run once, although this phase is repeated each frame of the descent.
  if ((u > 1 && f.host.sub_cell_free(dest_cell, u, b)) || latched) {
    // The blocked cases need a cell without a high bridge.
    if (!enter && !b && (c > 2 || (c == 2 && !latched))) {
      search = true;
    } else if (!latched) {
      f.rt.landing_latched = true;
      f.host.begin_landing(f.rt.destination);
    }
  } else if (enter) {
  } else if (f.host.owner_kind() == OwnerKind::Unit && u == 0 && (c < 2 || b)) {
    f.rt.landing_latched = true;
    f.host.begin_landing(f.rt.destination);
  } else {
    search = true;
  }
  if (search) {
    if (const auto found = nearby_landing_cell(dest_cell, owner_cell, f.host)) {
      f.host.set_destination_cell(*found, f.rt);
      if (f.host.has_installed_jumpjet()) f.remark();
      f.rt.phase = 3;
    } else {
      // With no cell found, stop_moving decides which phase follows.
      f.rt.phase = f.host.stop_moving(f.rt);
    }
    return;
  }
  touchdown_test(f);
}

// Each frame drops the owner by the crash rate, then looks for the surface or a bridge deck passed
// on the way. The fall ends in phase 6, or in phase 4 if a dropped owner can enter the cell.
void phase_crashing(Frame& f) {
  const DriveCoord at = f.host.location();
  const CellXy cell = cell_of_point(at.x, at.y);
  const std::int32_t fallen = trunc(X::sub(i32(at.z), f32(f.rt.params.crash_bits)));
  const bool swap = f.host.swap_active();
  if (swap) {
    f.set_current_speed(X87Value::zero());
    f.set_target_speed(X87Value::zero());
    // The rate grows by one for the next frame, since this frame's drop was computed above: 5,
    // then 6, then 7.
    f.rt.params.crash_bits =
        NativeF32Bits::from_bits(X::store_f32_masked_chop(X::add(f32(f.rt.params.crash_bits), f64(kOne))));
  } else {
    // Spins the falling owner by always aiming 11520 facing units ahead of the reached facing,
    // with a 16-bit wrap: 60000 becomes 5984.
    f.rt.flight.facing.set(static_cast<std::uint16_t>(f.rt.flight.facing.reached(f.now) + 11520), f.now);
  }
  const HighBridgeDeck deck = f.host.high_bridge_deck(at.x, at.y);
  const std::int32_t level = deck_height(deck, f.host.floor_height(at.x, at.y));
  if (f.host.playfield_contains(cell)) f.host.crash_relocate({at.x, at.y, fallen});
  // One drop can pass right through the deck, so both ends are tested: from 420 to 410 with the
  // deck at 416 counts as crossed.
  const bool crossed = deck.kind != HighBridgeDeck::Kind::None && at.z >= level && level > fallen;
  if (!crossed && f.host.fly_height() >= 1) return;

  bool crushed = false;
  bool sank = false;
  if (f.host.dropped_marked()) {
    crushed = f.host.crush_below(f.rt);
    if (!crushed) {
      bool enterable = f.host.can_enter_cell(cell) == 0;
      if (enterable && f.host.owner_kind() == OwnerKind::Aircraft) enterable = f.host.wheel_clear(cell);
      if (enterable && f.host.type_is_jumpjet()) enterable = f.host.wheel_clear(cell);
      // A dropped owner that fits the cell is not destroyed: it gives up its slot and lands
      // through phase 4.
      if (enterable) {
        if (f.host.holds_air_slot_at(cell)) f.host.release_air_slot_at(cell);
        f.rt.phase = 4;
        f.host.null_destination(f.rt);
        return;
      }
      if (f.host.cell_land_type(at) == kWater && !crossed) {
        f.host.sink(f.rt);
        sank = true;
      }
    }
  } else if (f.host.height_above_ground() >= 1 && !crossed) {
    return;
  }
  if (f.host.has_installed_jumpjet()) {
    if (crossed) {
      f.host.set_on_bridge();
    } else if (f.host.height_above_ground() > 0) {
      f.host.clear_drop_credit();
      if (f.host.fly_height() > 0) return;
    }
  }
  // While swap_active holds, the crash is finished here only if something was crushed or the owner
  // sank; otherwise phase 5 runs again.
  if (swap && !crushed && !sank) return;
  if (f.host.holds_air_slot_at(cell)) f.host.release_air_slot_at(cell);
  f.set_target_speed(X87Value::zero());
  f.host.crash_finished();
  f.rt.phase = 6;
}

}  // namespace

// Division toward zero, not a shift, puts -100 in cell 0 along with 100; a shift would give -1.
CellXy cell_of_point(std::int32_t x, std::int32_t y) {
  return {static_cast<std::int16_t>(static_cast<std::uint32_t>(x / 256)),
          static_cast<std::int16_t>(static_cast<std::uint32_t>(y / 256))};
}

// The low byte of each coordinate is the position inside the cell. (200, 40) gives 2, (40, 200)
// gives 3 and (200, 200) gives 4; 1 is never answered, which is why phase_landing tests for more
// than 1.
std::int32_t sub_cell_of(const DriveCoord& c) {
  const std::int32_t a = static_cast<std::int32_t>(static_cast<std::uint32_t>(c.x) & 0xFFu);
  const std::int32_t b = static_cast<std::int32_t>(static_cast<std::uint32_t>(c.y) & 0xFFu);
  if (util::native_x87::sqrt_approx_length(std::array<std::int32_t, 2>{a - 128, b - 128}) < 60) return 0;
  if (a <= 128 && b <= 128) return 0;
  return (a > 128 ? 1 : 0) + (b > 128 ? 2 : 0) + 1;
}

std::uint16_t desired_facing(const DriveCoord& a, const DriveCoord& b) {
  // The two differences have opposite order because map Y grows downward; process likewise
  // subtracts the sine from Y. They are formed in extended arithmetic, so they cannot wrap as
  // int32 would.
  const auto dy = X::store_f32(X::sub(i32(b.y), i32(a.y)));
  const auto dx = X::store_f32(X::sub(i32(a.x), i32(b.x)));
  if (!dy || !dx) util::invariant_failed("differences of i32 coordinates fit finite f32");
  return static_cast<std::uint16_t>(util::direction_tables::native_angle::facing16_from_f32_pair(
      NativeF32Bits::from_bits(*dy), NativeF32Bits::from_bits(*dx)));
}

NativeF64Bits store_double(const X87Value& value) {
  const auto stored = X::store_f64(value);
  return NativeF64Bits::from_bits(stored ? *stored : 0);
}

X87Value load_double(NativeF64Bits bits) {
  const auto loaded = X::load_f64(bits.bits());
  return loaded ? *loaded : X87Value::zero();
}

// A slot that is empty or already the owner's is claimed, so repeated calls are harmless. On false
// the destination has changed, and callers should send the owner flying toward it.
bool claim_or_scatter(CellXy cell, JumpjetRuntime& runtime, JumpjetFlightHost& host) {
  const auto holder = host.air_slot_holder(cell);
  if (holder && *holder != host.owner_id()) {
    // The mask keeps the index inside the eight neighbours. The random number is drawn only when
    // another object holds the slot.
    const auto index = static_cast<std::size_t>(host.random_range(0, 7) & 7);
    host.set_destination_cell(neighbour(cell, index), runtime);
    return false;
  }
  host.set_cell_air_slot(cell, true);
  return true;
}

// Lists the cells in a circle round the centre, without the centre itself, sorts them by distance
// to the target and answers the first that passes every test. A radius of 2 gives 12 candidates.
// The callers pass the owner's cell as target, so the replacement is the one nearest the owner.
std::optional<CellXy> nearby_landing_cell(CellXy centre, CellXy target, const JumpjetFlightHost& host) {
  const std::int32_t r = std::min(host.land_nearby(), 8);
  if (r <= 0) return std::nullopt;
  struct Candidate {
    // Squared distances between 16-bit cells can exceed 32 bits.
    std::int64_t score;
    std::int32_t y;
    std::int32_t x;
    // Members compare in declaration order, so score comes first, then y, then x. No two
    // candidates are equal, so the unstable sort still gives one fixed order.
    auto operator<=>(const Candidate&) const = default;
  };
  std::vector<Candidate> candidates;
  // The largest radius, 8, spans 17 by 17 cells, or 288 without the centre, so the list does not
  // grow again.
  candidates.reserve(288);
  for (std::int32_t dx = -r; dx <= r; ++dx) {
    for (std::int32_t dy = -r; dy <= r; ++dy) {
      if ((dx == 0 && dy == 0) || dx * dx + dy * dy > r * r) continue;
      const std::int32_t x = centre.x + dx;
      const std::int32_t y = centre.y + dy;
      const std::int64_t ox = std::int64_t{x} - target.x;
      const std::int64_t oy = std::int64_t{y} - target.y;
      candidates.push_back({oy * oy + ox * ox, y, x});
    }
  }
  std::sort(candidates.begin(), candidates.end());
  for (const Candidate& c : candidates) {
    // Sums are kept in 32 bits until this check, so a cell past the edge is dropped instead of
    // wrapping to the far side.
    if (c.x < 0 || c.x > 32767 || c.y < 0 || c.y > 32767) continue;
    const CellXy cell{static_cast<std::int16_t>(c.x), static_cast<std::int16_t>(c.y)};
    if (host.can_enter_cell(cell) != 0) continue;
    if (water_or_beach(host.cell_land_type(
            DriveCoord::cell(static_cast<std::uint16_t>(c.x), static_cast<std::uint16_t>(c.y), 0)))) {
      continue;
    }
    if (host.airborne_jumpjet_bound_for(cell)) continue;
    const auto holder = host.air_slot_holder(cell);
    if (holder && *holder != host.owner_id()) continue;
    return cell;
  }
  return std::nullopt;
}

// Moves the owner first, by the phase and targets left from the last frame, and runs the phase
// function afterwards. The local phase keeps the old value for the whole move, while rt.phase may
// change near the end.
std::uint32_t process(JumpjetRuntime& rt, JumpjetFlightHost& host) {
  const std::uint32_t phase = rt.phase;
  if ((phase == 0 || phase == 2) && !rt.moving) return phase;
  const std::int32_t now = host.frame();

  // The extension modules' factor is applied in native double arithmetic.
  std::int32_t speed = rt.params.speed;
  // A factor of exactly one skips the conversion and leaves the integer speed as it is.
  if (const auto factor = host.speed_factor(); factor && factor->bits() != kOne) {
    speed = X::ftol_f64_low_masked(static_cast<double>(speed) * std::bit_cast<double>(factor->bits()));
  }
  Frame f{rt, host, now, speed, host.cell_marked()};
  const bool hover_or_fly = phase == 2 || phase == 3;
  // A hovering or flying owner only has its marked byte cleared during the move, while in other
  // phases its marks are removed. The matching restore after the facings must use the same test.
  if (hover_or_fly) {
    host.replace_marked_byte(false);
  } else {
    host.remove_foot_marks();
  }

  // Speed ramp.
  const X87Value s = i32(speed);
  const X87Value accel = f32(rt.params.accel_bits);
  const X87Value target = load_double(rt.flight.target_speed_bits);
  X87Value current = load_double(rt.flight.current_speed_bits);
  // The two tests run in sequence, so an overshoot is braked in the same frame. With target 10,
  // current 9 and acceleration 4, the speed rises to 13, then falls by 6 to 7.
  if (greater(target, current)) {
    current = X::add(current, accel);
    if (!less(current, s)) current = s;
  }
  if (less(target, current)) {
    current = X::sub(current, X::mul(accel, f64(kOneAndHalf)));
    if (!greater(current, X87Value::zero())) current = X87Value::zero();
  }
  f.set_current_speed(current);
  // Reading the stored value back makes the rest of the frame use exactly what the next frame will
  // load.
  current = load_double(rt.flight.current_speed_bits);
  {
    X87Value fraction = X87Value::zero();
    // A quotient that div cannot give leaves the fraction at 0; otherwise it is held between 0 and
    // 1.
    if (const auto q = X::div(current, s); q && greater(*q, X87Value::zero())) {
      fraction = greater(*q, f64(kOne)) ? f64(kOne) : *q;
    }
    host.set_speed_fraction(store_double(fraction));
  }

  const DriveCoord at = host.location();
  const bool over_destination = same_cell(at, rt.destination);

  // Bob and cruise height.
  if (hover_or_fly && !rt.params.no_wobbles) {
    X87Value step = X87Value::zero();
    // One full bob lasts 15 / wobbles frames: a value of 0.25 gives 60 frames, so each frame
    // advances the phase by a sixtieth of a circle.
    if (const auto q = X::div(f64(kFifteen), f32(rt.params.wobbles_bits))) {
      if (const auto r = X::div(f64(kTwoPi), *q)) step = *r;
    }
    rt.flight.bob_phase_bits = store_double(X::add(load_double(rt.flight.bob_phase_bits), step));
  } else {
    rt.flight.bob_phase_bits = NativeF64Bits::from_bits(0);
  }
  // K is the wanted height above F. A target of 500 with a deviation of 40 swings between about
  // 460 and 540.
  const std::int32_t K =
      trunc(X::add(X::mul(table_sin(load_double(rt.flight.bob_phase_bits)), i32(rt.params.deviation)),
                   i32(rt.flight.target_height)));

  // Floor.
  std::int32_t B = host.floor_height(at.x, at.y);
  const HighBridgeDeck deck = host.high_bridge_deck(at.x, at.y);
  const std::int32_t D = deck_height(deck, B);
  // The deck counts as the floor from one crash step below it: with D = 416 and a rate of 5, a Z
  // of 411 is enough. B is also the lowest Z a descent may reach.
  if (deck.kind != HighBridgeDeck::Kind::None && !less(i32(at.z), X::sub(i32(D), f32(rt.params.crash_bits)))) B = D;
  std::int32_t F = B;
  const bool lifted = phase == 1 || phase == 2 || phase == 3 || phase == 5 || phase == 6;
  // In these phases the height is measured from the cell's top, to clear what stands there. Over
  // the destination the plain floor is used, so the owner can come down, unless it is a balloon
  // hoverer.
  if (lifted && (!over_destination || host.balloon_hover())) {
    F = host.cell_top_height(at.x, at.y);
    if (deck.kind == HighBridgeDeck::Kind::GroundPlus416) F = util::wrapping::add(F, kDeckRise);
    if (deck.kind == HighBridgeDeck::Kind::Height) F = std::max(F, deck.height);
    if (greater(current, X87Value::zero())) {
      const auto dir = util::direction_tables::quantize::dir_from_facing16(rt.flight.facing.reached(now));
      const std::int32_t ax = util::wrapping::add(at.x, kNeighbours[dir][0] * 256);
      const std::int32_t ay = util::wrapping::add(at.y, kNeighbours[dir][1] * 256);
      std::int32_t A = host.cell_top_height(ax, ay);
      const HighBridgeDeck ahead = host.high_bridge_deck(ax, ay);
      if (ahead.kind == HighBridgeDeck::Kind::Height) A = std::max(A, ahead.height);
      if (ahead.kind == HighBridgeDeck::Kind::GroundPlus416) {
        if (deck.kind == HighBridgeDeck::Kind::Height) {
          A = util::wrapping::add(A, kDeckRise);
        } else {
          F = util::wrapping::add(F, kDeckRise);
        }
      }
      // Higher ground ahead counts in full, so the climb starts a cell early; lower ground is
      // averaged in, so 600 here and 200 ahead give 400.
      F = A > F ? A : div_trunc(util::wrapping::add(F, A), 2);
    }
  }

  // Climb or descent.
  std::int32_t h = util::wrapping::sub(at.z, F);
  std::int32_t z = at.z;
  const X87Value climb = f32(rt.params.climb_bits);
  if (h < K) {
    const bool above_deck = deck.kind != HighBridgeDeck::Kind::None && !host.on_bridge() && at.z >= D;
    if ((above_deck ? util::wrapping::sub(at.z, D) : host.fly_height()) == 0) host.grounded_reset();
    // The last step ends exactly at F + K: with K = 500, a climb of 20 from 490 stops at 500 and
    // does not reach 510.
    z = less(i32(K), X::add(i32(h), climb)) ? util::wrapping::add(F, K) : trunc(X::add(i32(at.z), climb));
  } else if (h > K) {
    z = greater(i32(K), X::sub(i32(h), climb)) ? std::max(util::wrapping::add(F, K), B)
                                               : std::max(trunc(X::sub(i32(at.z), climb)), B);
    h = std::max(h, 0);
  }
  // Away from the destination, an owner below half the wanted height stops moving forward until it
  // has climbed: with K = 500, below 250.
  if (!over_destination && (h < div_trunc(K, 4) || h < div_trunc(K, 2))) {
    f.set_current_speed(X87Value::zero());
    current = X87Value::zero();
  }
  if (z != at.z) {
    host.set_object_z(z);
    if (!hover_or_fly) host.remove_foot_marks();
  }

  // Straight move along the flight facing.
  {
    // Only whole leptons are moved, and the fraction is dropped for this frame, although the
    // stored speed keeps it.
    const std::int32_t step = trunc(current);
    const auto radians =
        X::load_f64(util::direction_tables::native_angle::radians_from_facing16(rt.flight.facing.reached(now)).bits());
    if (!radians) util::invariant_failed("a facing word's radians are finite");
    const X87Value st = i32(step);
    host.set_location({trunc(X::add(X::mul(table_cos(*radians), st), i32(at.x))),
                       trunc(X::sub(i32(at.y), X::mul(table_sin(*radians), st))), z});
  }

  // Facings.
  if (!host.swap_active()) {
    std::optional<std::uint16_t> held;
    // Infantry hovering with a target takes the facing the host holds for it, and the flight
    // facing is snapped to match, so later flight starts from there.
    if (phase == 2 && host.owner_kind() == OwnerKind::Infantry && host.has_target()) held = host.hold_target_facing();
    if (held) {
      snap(rt.flight.facing, *held, now);
    } else if (!(phase == 0 && host.smooth_facing())) {
      host.snap_body_facing(rt.flight.facing.reached(now));
    }
  }

  if (hover_or_fly) {
    host.replace_marked_byte(f.saved_marked);
  } else {
    host.mark(true);
  }
  // The host calls above may have ended the owner or its locomotor, so no phase function runs and
  // the starting phase is answered.
  if (!host.has_installed_jumpjet() || !host.object_alive()) return phase;

  // A crash mark in the air starts the fall; a lifted locomotor first goes
  // to its cell's coordinate when it is not there.
  if (phase != 5 && phase != 6 && host.crash_marked() && host.fly_height() >= 1) {
    bool crash = true;
    if (host.swap_active()) {
      const DriveCoord now_at = host.location();
      const DriveCoord coords = host.cell_coords(cell_of_point(now_at.x, now_at.y));
      // The crash waits while the owner is off its cell's coordinate; that point becomes the
      // destination and the normal phase runs this frame.
      if (coords.x != now_at.x || coords.y != now_at.y) {
        rt.destination = coords;
        crash = false;
      }
    }
    if (crash) {
      rt.params.height = -5;
      host.crash_started();
      rt.phase = 5;
    }
  }

  // Selecting by rt.phase lets a crash begun just above take its first fall in this same frame.
  switch (rt.phase) {
    case 0:
      phase_grounded(f);
      break;
    case 1:
      phase_taking_off(f);
      break;
    case 2:
      phase_hovering(f);
      break;
    case 3:
      phase_flying(f);
      break;
    case 4:
      phase_landing(f);
      break;
    case 5:
      phase_crashing(f);
      break;
    // Phase 6 has no function, so a finished crash does not change phase here.
    default:
      break;
  }
  // Tested again because a phase function can end the flight through the host.
  if (host.has_installed_jumpjet()) host.visibility_tail(rt);
  return rt.phase;
}

}  // namespace sim::locomotion::jumpjet_flight
