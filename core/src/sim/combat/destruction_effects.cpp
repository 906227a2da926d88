/*
 * Turns world points into explosion requests and picks death animations by random draw. Debris
 * goes through the same point conversion, then gains a native id before it reaches the admission.
 * The generator, cursor and interner are the caller's and change in place, so call order decides
 * picks and ids.
 */
#include "sim/combat/destruction_effects.h"

#include <algorithm>

#include "sim/rng/sim_rng.h"
#include "sim/session/native_identity.h"
#include "util/lepton.h"
#include "util/panic.h"

namespace sim::combat::destruction_effects {

ExplosionRequest explosion_at(const Point& point, intern::InternedId anim) {
  const auto x = util::lepton::split_lepton_axis(point.x);
  const auto y = util::lepton::split_lepton_axis(point.y);
  ExplosionRequest request;
  request.cell_x = static_cast<std::uint16_t>(x.cell);
  request.cell_y = static_cast<std::uint16_t>(y.cell);
  request.lepton_x = x.fraction;
  request.lepton_y = y.fraction;
  request.z = point.z;
  // Rounded down: a height of -1 is level -1 before the clamp.
  const std::int64_t level = (std::int64_t{point.z} - (point.z < 0 ? 103 : 0)) / 104;
  // Clamped before narrowing, or level -1 would wrap to 255. A z of 250 gives level 2; from 26520
  // up it stays 255.
  request.height_level = static_cast<std::uint8_t>(std::clamp<std::int64_t>(level, 0, 255));
  request.anim = anim;
  return request;
}

std::string_view pick_death_anim(rng::SimRng& generator, std::span<const std::string> names) {
  if (names.empty()) util::invariant_failed("a death animation is picked from a list that is not empty");
  const std::uint32_t draw = generator.next_u32();
  // A draw of 7 over three names picks index 1. The view points into the caller's string, which
  // must outlive it.
  return names[draw % static_cast<std::uint32_t>(names.size())];
}

void emit_debris_anim(std::optional<native_identity::NativeUniqueIdCursor>& cursor, intern::StringInterner& interner,
                      std::optional<std::string_view> name, const Point& point, ExplosionAdmission& admission) {
  if (!cursor) util::invariant_failed("runtime constructor requires the admitted Scenario native-ID cursor");
  // Taken before the name check, so a nameless piece still shifts the ids that follow.
  const std::int32_t native_id = cursor->take_next();
  if (!name) return;
  ExplosionRequest request = explosion_at(point, interner.intern(*name));
  // explosion_at leaves this empty; only debris requests get an id here.
  request.native_id = native_id;
  admission.admit(request);
}

}  // namespace sim::combat::destruction_effects
