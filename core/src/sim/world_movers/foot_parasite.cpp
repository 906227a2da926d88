/*
 * Runs an object's pending building entry and then the attack of the parasite inside it, as one
 * step per call. The entry point at the bottom picks between a bite, paced by a damage timer, and
 * a grapple, paced by a numbered phase. No state is kept here: timers, phases and rolls live
 * behind the host and are read afresh on each call.
 */
#include "sim/world_movers/foot_parasite.h"

#include "util/direction_tables/native_angle.h"
#include "util/direction_tables/quantize.h"
#include "util/native_x87.h"
#include "util/panic.h"
#include "util/retail_trig.h"

namespace sim::world::foot_parasite {

using util::native_x87::X87Chop53;

std::array<std::int32_t, 2> rocking_push_point(std::int32_t x, std::int32_t y, std::uint16_t body_facing,
                                               std::int32_t draw) {
  const std::int32_t s = draw == 1 ? -2 : 2;
  // The 16-bit cast wraps, so a facing of 0 becomes 0xC001 and not a negative angle.
  const auto facing = static_cast<std::uint16_t>(body_facing - 0x3FFF);
  const auto radians = util::native_x87::load_f64_or_stop(
      util::direction_tables::native_angle::radians_from_facing16(facing), "a facing's angle is finite");
  const auto& trig = util::retail_trig::TrigTable::embedded();
  const auto side = X87Chop53::load_i32(s);
  // The arithmetic stays in X87Chop53 up to the final conversion; ordinary rounding could shift a
  // result by one. With a cosine of 1 and x = 1000, a draw of 0 gives 1002 and a draw of 1 gives
  // 998.
  const auto px = X87Chop53::add(X87Chop53::load_i32(x), X87Chop53::mul(trig.cos_from_table(radians), side));
  const auto py = X87Chop53::sub(X87Chop53::load_i32(y), X87Chop53::mul(trig.sin_from_table(radians), side));
  return {X87Chop53::ftol_i32_low_masked(px), X87Chop53::ftol_i32_low_masked(py)};
}

namespace {

void bite(ParasiteHost& host, std::uint64_t victim, std::uint64_t eater) {
  const auto weapon = host.weapon_zero(eater);
  if (!weapon) return;
  const std::int32_t frame = host.frame();
  if (host.damage_timer(eater).time_left(frame) > 0) return;
  // Both timers start before the victim's facts are read, so a bite that finds no facts still uses
  // up its interval.
  host.set_damage_timer(eater, timer::CdTimer::started(frame, weapon->rof));
  host.set_paralysis(victim, timer::CdTimer::started(frame, weapon->paralyzes));
  const auto facts = host.victim(victim);
  if (!facts) return;
  if (facts->infantry) {
    // Infantry lose their whole current health, whatever the weapon's damage: 125 health means 125
    // damage.
    host.commit_damage(victim, eater, facts->health, weapon->warhead, true);
    return;
  }
  host.spawn_sparks(facts->position);
  host.spawn_weapon_anim(eater, util::direction_tables::quantize::dir_from_facing16(facts->body_facing),
                         facts->position);
  // Only this path draws from the world's generator, so moving or repeating the draw would shift
  // later random results.
  const auto push =
      rocking_push_point(facts->position[0], facts->position[1], facts->body_facing, host.draw_rock_side());
  host.rock(victim, facts->position, push);
  host.commit_damage(victim, eater, weapon->damage, weapon->warhead, false);
}

void grapple(ParasiteHost& host, std::uint64_t victim, std::uint64_t eater) {
  const auto weapon = host.weapon_zero(eater);
  if (!weapon) return;
  const std::int32_t frame = host.frame();
  // On land the grapple ends at once. The eater gets a zero-length paralysis, and the victim's own
  // is left alone.
  if (host.victim_on_land(victim)) {
    host.parasite_exit(eater);
    host.set_paralysis(eater, timer::CdTimer::started(frame, 0));
    return;
  }
  host.set_paralysis(victim, timer::CdTimer::started(frame, weapon->paralyzes));
  const auto phase = host.grapple_phase(eater);
  if (!phase) util::invariant_failed("a grappling parasite keeps its grapple state");
  switch (*phase) {
    case 0:
      host.set_victim_grapple_roll(victim, 0);
      host.hold_anim_at_victim(eater, victim, "SQDG");
      host.advance_grapple_stage(eater);
      break;
    case 1:
      if (host.advance_grapple_stage(eater)) host.start_grapple_roll(eater);
      break;
    case 2:
    case 3: {
      if (host.advance_grapple_stage(eater)) {
        // The phase was copied above, so phase 4 is first handled on the next call; this one still
        // rolls by the old direction, using the reset stage.
        host.set_grapple_step(eater, 4, 0, 0);
        host.advance_grapple_stage(eater);
      }
      const auto stage = host.grapple_stage(eater);
      if (!stage) util::invariant_failed("a grappling parasite keeps its grapple state");
      // The negation goes through unsigned, so the smallest 32-bit value cannot overflow.
      const std::int32_t roll = host.grapple_roll(*stage);
      // Phase 2 rolls the other way.
      host.set_victim_grapple_roll(
          victim, *phase == 2 ? static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(roll)) : roll);
      break;
    }
    case 4:
      host.set_victim_grapple_roll(victim, 0);
      host.grapple_splashes(eater);
      if (weapon->culling && host.grapple_cull_admitted(eater, victim)) {
        host.grapple_cull(eater, victim);
        break;
      }
      {
        const auto facts = host.victim(victim);
        host.commit_damage(victim, eater, weapon->damage, weapon->warhead, facts && facts->infantry);
      }
      // Asked after the damage, which may have ended the hold.
      if (host.holds_victim(eater, victim)) {
        host.start_grapple_roll(eater);
      } else {
        host.reset_parasite_grapple(eater);
      }
      break;
    default:
      host.parasite_exit(eater);
      break;
  }
  host.hand_held_anim_to_victim(eater, victim);
}

}  // namespace

void foot_pending_entry_and_parasite(ParasiteHost& host, std::uint64_t id, bool quiet) {
  if (quiet) return;
  // A warp only holds back the entry; the parasite still attacks.
  if (!host.held_by_warp(id) && host.has_pending_entry(id)) host.retry_pending_entry(id);
  const auto eater = host.attacking_eater(id);
  if (!eater) return;
  if (host.grappling(*eater)) {
    grapple(host, id, *eater);
  } else {
    bite(host, id, *eater);
  }
}

}  // namespace sim::world::foot_parasite
