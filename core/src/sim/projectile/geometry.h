#pragma once

// The small pure functions that the flight step, the guidance and the store
// share: the straight step, the ballistic candidate and its gravity, the
// vertical speed ramp, the speed of a velocity, the proximity distances and
// the conversion of a candidate to whole leptons; and the terrain questions
// a flight asks (ground, surface and bridge heights, cell target points).

#include <cstdint>
#include <optional>
#include <utility>

#include "sim/game_entity/combat/projectile.h"
#include "sim/projectile/native_math.h"

namespace sim::projectile {

// A candidate position: three doubles.
using CandidatePoint = ProjectileVelocity;

struct BridgeFacts {
  bool bridge = false;
  std::optional<std::int32_t> corrected_deck_z;
};

// The deck over a bridge cell: the corrected deck, else ground + 416.
inline std::int32_t deck_height(const BridgeFacts& facts, std::int32_t ground) {
  return facts.corrected_deck_z ? *facts.corrected_deck_z : ground + 416;
}

// The terrain under a flight. Implementations answer from the resolved
// terrain grid or, without one, from the dummy cell stamped at the point's
// cell; every function is const and may run on several threads at once.
class ProjectileTerrain {
 public:
  virtual ~ProjectileTerrain() = default;
  virtual std::int32_t ground_z(const ProjectileCoord& at) const = 0;
  virtual std::int32_t surface_z(const ProjectileCoord& at, bool on_bridge) const = 0;
  // The cell under (x, y): its bridge flag and, for a real grid cell with a
  // corrected high-bridge deck, that deck's height (level x 104).
  virtual BridgeFacts bridge_at(std::int32_t x, std::int32_t y) const = 0;
  // cell_ref_target_coord of the cell at (rx, ry), and of the dummy cell.
  virtual ProjectileCoord cell_target_coord(std::int16_t rx, std::int16_t ry) const = 0;
  virtual ProjectileCoord dummy_cell_target_coord() const = 0;
  // The cell's centre at its ground height, no bridge term.
  virtual ProjectileCoord cell_ground_coord(std::int16_t rx, std::int16_t ry) const = 0;
  virtual ProjectileCoord dummy_cell_ground_coord() const = 0;
};

// (found, height): the deck crossed between two points, from the new
// point's cell then the old one's; ground at the new point when none.
std::pair<bool, std::int32_t> bridge_surface_z(const ProjectileTerrain& terrain, const ProjectileCoord& old_point,
                                               const ProjectileCoord& new_point);

// A speed below 1 or a reached target stays; otherwise each axis moves by
// its share of speed over the largest axis distance.
ProjectileCoord step_toward(const ProjectileCoord& from, const ProjectileCoord& to, std::int32_t speed);
NativeF64Bits projectile_gravity(std::int32_t general_gravity, bool halve);
// (candidate, new velocity).
std::pair<CandidatePoint, ProjectileVelocity> ordinary_motion_candidate(const ProjectileCoord& position,
                                                                        const ProjectileVelocity& velocity,
                                                                        std::int32_t general_gravity, bool floater);
ProjectileVelocity vertical_velocity_ramp(const ProjectileVelocity& velocity, std::int32_t acceleration,
                                          std::int32_t max_speed);
// The table root of (vx² + vy²) + vz² as a single widened to a double.
NativeF64Bits projectile_velocity_magnitude_double(const ProjectileVelocity& v);
// Its integer part (x87 truncation).
std::int32_t magnitude_int(const ProjectileVelocity& v);
// The candidate truncated to whole leptons.
ProjectileCoord quantized(const CandidatePoint& candidate);
// position + quantized(velocity), each axis truncated and added wrapping.
ProjectileCoord moved_by(const ProjectileCoord& position, const ProjectileVelocity& velocity);
CandidatePoint as_doubles(const ProjectileCoord& point);
std::int32_t proximity_check_distance(const ProjectileCoord& a, const ProjectileCoord& b);
std::int32_t proximity_initial_distance(const ProjectileCoord& a, const ProjectileCoord& b);
// The speed a velocity's magnitude gives: clamped to 0 … 65535, truncated.
std::uint16_t speed_of(const ProjectileVelocity& v);

}  // namespace sim::projectile
