#pragma once

// The world-side pieces of destruction effects that need no animation
// store: the pick of a death animation from a list, and a debris
// animation's native id and explosion request, handed to an admission.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "sim/intern/intern.h"

namespace sim::rng {
class SimRng;
}
namespace sim::native_identity {
struct NativeUniqueIdCursor;
}

namespace sim::combat::destruction_effects {

// What an explosion admission is handed: the point split into cell and
// in-cell leptons, its height and height level, the animation and the
// native id of a debris animation.
struct ExplosionRequest {
  std::uint16_t cell_x = 0;
  std::uint16_t cell_y = 0;
  // Within the cell, in 1/65536 leptons.
  std::int32_t lepton_x = 0;
  std::int32_t lepton_y = 0;
  std::int32_t z = 0;
  // floor(z / 104), clamped to 0..255.
  std::uint8_t height_level = 0;
  intern::InternedId anim{};
  std::int32_t z_adjust = -15;
  std::optional<std::int32_t> native_id = std::nullopt;
  friend bool operator==(const ExplosionRequest&, const ExplosionRequest&) = default;
};

struct Point {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t z = 0;
};

// The request for an animation at the point.
ExplosionRequest explosion_at(const Point& point, intern::InternedId anim);

// Takes explosion requests into the world's animations.
class ExplosionAdmission {
 public:
  virtual ~ExplosionAdmission() = default;
  virtual void admit(const ExplosionRequest& request) = 0;
};

// One raw draw of the generator, unsigned, modulo the list's length; the
// list must not be empty (a broken invariant otherwise).
std::string_view pick_death_anim(rng::SimRng& generator, std::span<const std::string> names);

// Takes the next native id first, even without a name; with one, the name
// is interned and its request admitted. A cursor that is not admitted is a
// broken invariant.
void emit_debris_anim(std::optional<native_identity::NativeUniqueIdCursor>& cursor, intern::StringInterner& interner,
                      std::optional<std::string_view> name, const Point& point, ExplosionAdmission& admission);

}  // namespace sim::combat::destruction_effects
