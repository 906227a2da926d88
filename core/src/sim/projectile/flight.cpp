/*
 * Computes one frame of flight for one projectile: aim, fuse, motion, collision, proximity, and
 * finally the point and kind of a detonation. advance_after_head_local does the work in a fixed
 * order of numbered steps, changing the record it is given and reporting the other effects in its
 * result; advance_after_head runs the same step on the stored record. World queries go through the
 * interfaces in FlightInputs, and resolve_impact_coord, projectile_final_snap_admitted and
 * nuke_impact settle where and how the flight ends. Many early returns depend on that order, so
 * moving a step changes which effect wins.
 */
#include "sim/projectile/flight.h"

#include <algorithm>
#include <cmath>

#include "sim/projectile/homing.h"
#include "util/ascii.h"
#include "util/panic.h"
#include "util/wrapping.h"

namespace sim::projectile {

namespace {

using util::native_x87::X87Chop53;
using util::native_x87::X87Value;

ProjectileCoord minus(const ProjectileCoord& a, const ProjectileCoord& b) {
  return {util::wrapping::sub(a.x, b.x), util::wrapping::sub(a.y, b.y), util::wrapping::sub(a.z, b.z)};
}

// The integer part of the magnitude of three integer components in the
// order given.
std::int32_t magnitude_of(std::int32_t a, std::int32_t b, std::int32_t c) {
  return magnitude_int(ProjectileVelocity::from_ints(a, b, c));
}

// A set explodes_airburst wins even when it is false; the plain airburst flag counts only when the
// other is absent.
bool airburst_of(const ProjectileCollisionPolicy& c) { return c.explodes_airburst ? *c.explodes_airburst : c.airburst; }

ProjectileCoord impact_query(const Projectile& p, const FlightInputs& in, const ProjectileCoord& at, bool collided) {
  const std::optional<ImpactProbeAnswer> answer = in.world->impact_probe(p, at);
  const ImpactInput input{at,
                          p.proximity_reference,
                          collided,
                          p.collision.inaccurate,
                          airburst_of(p.collision),
                          p.collision.arcing,
                          p.tracks_target};
  return resolve_impact_coord(input, answer);
}

// The payload is copied, so the detonation stays usable after the projectile has been retired.
ProjectileDetonation detonation_of(const Projectile& p, const ProjectileCoord& at, std::uint8_t kind) {
  return {p.payload, p.target, p.id, p.source_id, at, kind};
}

bool is_nuke_name(std::string_view name) { return name.size() == 4 && util::ascii::equals_ignore_case(name, "NUKE"); }

}  // namespace

// Later rules overwrite earlier ones: the flight point, then the found object's anchor, then the
// proximity reference, then the object's own aim or body point. An inaccurate projectile keeps its
// point whatever was found, and an airburst one is not moved either.
ProjectileCoord resolve_impact_coord(const ImpactInput& input, const std::optional<ImpactProbeAnswer>& answer) {
  ProjectileCoord result = input.point;
  if (input.inaccurate) return input.point;
  if (answer) {
    const ProjectileCoord& a = answer->anchor;
    const std::int32_t m =
        magnitude_of(util::wrapping::sub(input.point.x, a.x), util::wrapping::sub(input.point.z, a.z),
                     util::wrapping::sub(input.point.y, a.y));
    // The magnitude is cut to an integer, so an offset of 20, 24 and 0 leptons (about 31.2) still
    // snaps to the anchor.
    if (m <= 31 && !input.airburst) result = a;
  }
  if ((answer && answer->keep_point) || input.airburst) return result;
  if (!input.collided && !input.arcing && !input.tracks_target && input.reference != ProjectileCoord{}) {
    // Reached only by a shot that neither collided, arcs nor tracks. A reference with all three
    // coordinates zero counts as not set.
    result = input.reference;
  }
  if (!answer) return result;
  if (answer->high_flying && !answer->in_air) {
    // A high flyer that is not in the air is judged by this wider limit alone: at distance 200 the
    // result so far stands, and the 42 lepton test is not tried.
    if (answer->distance <= 127) result = answer->aim;
  } else if (answer->distance < 42) {
    result = answer->offset_aim ? answer->aim : answer->body;
  }
  return result;
}

bool projectile_final_snap_admitted(const ProjectileCoord& n, const ProjectileCoord& aim,
                                    const ProjectileVelocity& velocity, std::int32_t verdict, bool snap) {
  if (verdict == 1) return true;
  // The sum is taken in 64 bits so that two large heights cannot overflow. Using the midpoint
  // halves the height difference: at 300 against an aim of 100, it counts as 100.
  const std::int32_t half = static_cast<std::int32_t>((std::int64_t{n.z} + aim.z) / 2);
  std::int32_t l =
      magnitude_of(util::wrapping::sub(n.x, aim.x), util::wrapping::sub(half, aim.z), util::wrapping::sub(n.y, aim.y));
  // A snap asked for by the motion probe triples the reach. A distance of 600 becomes 200, which a
  // speed of 100 admits (2 * 100 >= 200); without the snap it would be refused.
  if (snap) l /= 3;
  // max(2 |v|, 128.0) >= l, in the register.
  const X87Value twice =
      X87Chop53::mul(native_math::load(projectile_velocity_magnitude_double(velocity)), X87Chop53::load_i32(2));
  const X87Value floor = X87Chop53::load_i32(128);
  const X87Value larger = X87Chop53::compare(twice, floor) > 0 ? twice : floor;
  return X87Chop53::compare(larger, X87Chop53::load_i32(l)) >= 0;
}

// None means no nuke, and the caller detonates as usual. When an extension query is installed its
// answer is final, and the warhead's name is not looked at.
std::optional<ProjectileNukeImpact> nuke_impact(Projectile& p, const NukeHost& host, const ProjectileTerrain& terrain,
                                                const ProjectileCoord& flight_point) {
  auto raise_to_surface = [&] {
    const std::int32_t surface = terrain.surface_z(p.position, p.on_bridge);
    if (p.position.z < surface) p.position.z = surface;
  };
  auto await_ball = [&] {
    // The wait begins with no animation named. While that is so, compute_bullet_one refuses the
    // projectile and it takes its serial visit.
    p.awaiting_anim = true;
    p.awaited_anim.reset();
    p.previous_cell = CellPair::of(flight_point);
  };
  if (host.has_extension_nuke_query()) {
    const std::optional<NukeAnswer> answer = host.extension_nuke(p.payload.warhead, p.onyx_nuke_sw);
    if (!answer) return std::nullopt;
    if (answer->is_nuke) raise_to_surface();
    // An answer that is no nuke is still reported when its kind is not 0 or when it asks for the
    // ball.
    if (!answer->is_nuke && answer->kind == 0 && !answer->await_ball) return std::nullopt;
    if (answer->await_ball) await_ball();
    return ProjectileNukeImpact{p.id, *answer, answer->await_ball};
  }
  if (!is_nuke_name(host.warhead_name(p.payload.warhead))) return std::nullopt;
  raise_to_surface();
  const bool ball = host.nuke_ball_exists();
  if (ball) await_ball();
  NukeAnswer answer;
  // Only the kind is filled on this route; whether the projectile waits is carried by awaits_anim,
  // not by the answer's await_ball.
  answer.kind = 2;
  return ProjectileNukeImpact{p.id, answer, ball};
}

// Changes to the record made before an early return stay in it, such as a new velocity or a
// lowered range. A caller that may reject the result has to pass a copy.
ProjectileAdvanceResult advance_after_head_local(Projectile& p, const ProjectileVisitHead& head,
                                                 const FlightInputs& in) {
  ProjectileAdvanceResult result;
  const std::uint64_t id = head_id(head);
  // 1.
  if (std::holds_alternative<VisitWaiting>(head)) return result;
  if (std::holds_alternative<VisitReleased>(head)) {
    result.detonations.push_back(detonation_of(p, impact_query(p, in, p.position, false), 6));
    return result;
  }
  // 2. The aim point.
  ProjectileCoord aim;
  if (object_target_id(p.target)) {
    const std::optional<ProjectileCoord> seen = in.world->target_coordinate(p.target, p.tracks_target ? 2 : 1);
    // A lost target ends the flight before the fuse or any movement, and the detonation at the
    // last known point skips the impact probe.
    if (!seen) {
      if (p.target_expiry == TargetExpiryPolicy::Expire) {
        result.removals.push_back(id);
      } else {
        result.detonations.push_back(detonation_of(p, p.last_target_position, 3));
      }
      return result;
    }
    // Only a tracking projectile follows its target. Others keep the stored point as their aim,
    // though the target still has to exist.
    if (p.tracks_target) p.last_target_position = *seen;
    aim = p.last_target_position;
  } else if (const auto* cell = std::get_if<CellTarget>(&p.target)) {
    aim = in.terrain->cell_target_coord(cell->rx, cell->ry);
  } else if (std::holds_alternative<DummyCellTarget>(p.target)) {
    aim = in.terrain->dummy_cell_target_coord();
  }
  // 3. Timed fuse.
  if (p.fuse_frames_remaining) {
    // Tested before counting down: a fuse of 2 flies on this frame and the next, then detonates on
    // the third visit without moving.
    if (*p.fuse_frames_remaining == 0) {
      result.detonations.push_back(detonation_of(p, p.position, 1));
      return result;
    }
    --*p.fuse_frames_remaining;
  }
  // 4.
  const ProjectileCoord p0 = p.position;
  // Position and velocity at the start of the frame are kept, since the branches below overwrite
  // the record while the probes and the range still need the old values.
  const ProjectileVelocity v0 = p.velocity;
  bool detonate = false;
  bool snap = false;
  std::uint8_t kind = 2;
  ProjectileCoord next;
  std::optional<ProjectileCollisionMotion> motion;
  std::optional<ProjectileVelocity> ballistic_after;
  // 5. Motion.
  if (in.motion_override) {
    // The velocity goes in first, because an override without a position moves the projectile by
    // it.
    if (in.motion_override->velocity) p.velocity = *in.motion_override->velocity;
    detonate = in.motion_override->detonate;
    next = in.motion_override->position ? *in.motion_override->position : moved_by(p0, p.velocity);
    motion = ProjectileCollisionMotion{v0, as_doubles(next), p.velocity};
  } else if (p.guidance) {
    const homing::StepAnswer guided =
        homing::step(p, aim, in.frame, in.homing_direct, in.homing_height_limit, *in.terrain);
    // Guided flight leaves motion empty, so the motion probe below is skipped for it.
    next = guided.position;
    kind = guided.kind;
    detonate = guided.detonate;
  } else if (std::holds_alternative<StraightTrajectory>(p.trajectory)) {
    next = step_toward(p0, aim, p.speed_leptons_per_frame);
    const ProjectileCoord d = minus(next, p0);
    // The velocity is derived from the whole-number step really taken, so the two agree.
    p.velocity = ProjectileVelocity::from_ints(d.x, d.y, d.z);
    motion = ProjectileCollisionMotion{v0, as_doubles(next), p.velocity};
  } else if (std::holds_alternative<BallisticTrajectory>(p.trajectory)) {
    auto [candidate, after] = ordinary_motion_candidate(p0, v0, in.gravity, p.collision.floater);
    next = quantized(candidate);
    // The new velocity is held back: the motion probe still sees the old one in the record, and
    // this one is stored only if the probe makes no adjustment.
    ballistic_after = after;
    motion = ProjectileCollisionMotion{v0, candidate, after};
  } else {
    const auto& vertical = std::get<VerticalTrajectory>(p.trajectory);
    p.velocity = vertical_velocity_ramp(p.velocity, vertical.acceleration, vertical.max_speed);
    p.speed_leptons_per_frame = speed_of(p.velocity);
    next = moved_by(p0, p.velocity);
    if (next.z > vertical.detonation_altitude) {
      detonate = true;
    } else if (p0.z < in.terrain->ground_z(p0)) {
      detonate = true;
    } else if (const auto [found, deck] = bridge_surface_z(*in.terrain, p0, next); found) {
      // Detonates when the step crosses the deck in either direction: from 100 to 160 with the
      // deck at 150 does, from 160 to 200 does not.
      detonate = (p0.z < deck) != (next.z < deck);
    }
    motion = ProjectileCollisionMotion{p.velocity, as_doubles(next), p.velocity};
  }
  // 6. Motion probe.
  if (motion) {
    if (const std::optional<MotionAdjustment> adjusted = in.world->motion_probe(p, next, *motion)) {
      p.velocity = adjusted->velocity;
      next = adjusted->position;
      if (adjusted->remove) {
        result.removals.push_back(id);
        return result;
      }
      // The probe can add a detonation but cannot cancel one already decided.
      detonate = detonate || adjusted->detonate;
      snap = adjusted->snap;
    } else if (ballistic_after) {
      p.velocity = *ballistic_after;
    }
  }
  // 7. Limited range.
  if (p.payload.onyx_range) {
    // Range is used up by the distance moved. With 300 left, a step of 120, 0 and 160 costs 200
    // and leaves 100; the same step again brings it to -100 and detonates.
    const ProjectileCoord d = minus(next, p0);
    // Native double square root of the integer squares.
    const double sum = static_cast<double>(d.x) * d.x + static_cast<double>(d.y) * d.y + static_cast<double>(d.z) * d.z;
    const std::int32_t moved = X87Chop53::ftol_f64_low_masked(std::sqrt(sum));
    *p.payload.onyx_range = util::wrapping::sub(*p.payload.onyx_range, moved);
    if (*p.payload.onyx_range < 1) detonate = true;
  }
  // 8. Settle probe.
  p.position = next;
  // Asked after the record has its new position and before any hit is handled: a projectile taken
  // here is removed without a detonation, even if one was due.
  if (in.world->settle_probe(p, next)) {
    result.consumed = true;
    result.removals.push_back(id);
    return result;
  }
  // 9. Hit test.
  bool hit = detonate;
  ProjectileCoord impact = next;
  // A detonation already decided keeps its point, and the cell probe is not asked.
  if (!detonate) {
    const CellProbeAnswer cell = in.world->cell_probe(p, next);
    switch (cell.kind) {
      case CellProbeKind::CellImpact:
        hit = true;
        impact = cell.at;
        break;
      case CellProbeKind::Clear:
      case CellProbeKind::None:
        break;
      case CellProbeKind::Other:
        util::invariant_failed("internal error: entered unreachable code: only the shared probe answers here");
    }
  }
  // 10.
  if (hit) {
    // Raises a hit below the surface and leaves a higher one alone. Only impact changes; next
    // stays the true flight point for the tests below.
    const std::int32_t surface = in.terrain->surface_z(impact, p.on_bridge);
    if (impact.z < surface) impact.z = surface;
  }
  // 11. Proximity verdict.
  std::int32_t verdict = 0;
  if (p.ranged_fuse && p.arm_timer.has_run_out(in.frame)) {
    // Half distances under 32 count as a hit. From 32 to 255 the projectile is passing once the
    // value grows: 120, 90, 110 gives verdict 2 at 110, because 90 was remembered. From 256 up the
    // value is only stored.
    const std::int32_t half = proximity_check_distance(next, p.proximity_reference) / 2;
    if (half < 32) {
      verdict = 1;
    } else if (half < 256 && half > p.last_distance_half) {
      verdict = 2;
    } else {
      p.last_distance_half = half;
    }
    // An unpromoted verdict 2 still ends the flight, unless the projectile is dropping, but does
    // not by itself earn the final snap.
    if (verdict == 2 && in.passing_counts_as_hit) verdict = 1;
  }
  // 12. Flies on.
  if (!hit && (verdict == 0 || p.collision.dropping)) {
    // Damage falls by one for each frame flown and stops at 5: 8 becomes 7, 6, 5 and then stays.
    if (in.degenerates && p.payload.base_damage > 5) --p.payload.base_damage;
    p.position = next;
    p.previous_cell = CellPair::of(next);
    return result;
  }
  // 13. Final snap.
  if ((verdict == 1 || snap) && !p.collision.airburst && !p.collision.inaccurate &&
      !std::holds_alternative<NoTarget>(p.target)) {
    std::optional<ProjectileCoord> snap_aim;
    if (object_target_id(p.target)) {
      // Admission is judged against the target point (mode 1), while the impact is placed at the
      // ground coordinate (mode 0). If either is none, the impact stays where it was.
      snap_aim = in.world->target_coordinate(p.target, 1);
    } else if (const auto* cell = std::get_if<CellTarget>(&p.target)) {
      snap_aim = in.terrain->cell_target_coord(cell->rx, cell->ry);
    } else {
      snap_aim = in.terrain->dummy_cell_target_coord();
    }
    if (snap_aim && projectile_final_snap_admitted(next, *snap_aim, p.velocity, verdict, snap)) {
      if (object_target_id(p.target)) {
        if (auto ground = in.world->target_coordinate(p.target, 0)) impact = *ground;
      } else if (const auto* cell = std::get_if<CellTarget>(&p.target)) {
        impact = in.terrain->cell_ground_coord(cell->rx, cell->ry);
      } else {
        impact = in.terrain->dummy_cell_ground_coord();
      }
    }
  }
  // 14.
  const std::uint8_t final_kind = hit ? kind : 1;
  // Has to come before the nuke step, which may raise this position to the surface, and before the
  // impact query, which reads it.
  p.position = impact;
  // 15. Nuke.
  if (in.nuke != nullptr) {
    if (auto nuke = nuke_impact(p, *in.nuke, *in.terrain, next)) {
      const bool waits = nuke->awaits_anim;
      result.nuke_impacts.push_back(*nuke);
      // A waiting nuke holds back the ordinary detonation; it comes with a later released visit,
      // as kind 6. A nuke that does not wait reports both in this step.
      if (waits) return result;
    }
  }
  // 16.
  result.detonations.push_back(detonation_of(p, impact_query(p, in, p.position, hit), final_kind));
  return result;
}

std::optional<ProjectileAdvanceResult> advance_after_head(ProjectileStore& store, const ProjectileVisitHead& head,
                                                          const FlightInputs& inputs) {
  // This form edits the stored record in place, so there is no way back once the step has run.
  Projectile* p = store.get_mut(head_id(head));
  if (p == nullptr) return std::nullopt;
  return advance_after_head_local(*p, head, inputs);
}

}  // namespace sim::projectile
