#pragma once

// Approach heads: whether a foot object heads straight for its target (a
// crusher running it over, a balloon-hover unit with a vertical weapon), the
// crush test behind it, and the small queries around the approach.

#include <cstdint>
#include <optional>
#include <vector>

#include "sim/movement/foot_approach/approach_view.h"

namespace sim::movement::foot_approach {

// The facts of one crush decision.
struct ApproachCrush {
  std::int32_t reach = 0;
  bool owner_human = false;
  bool has_nav_com = false;
  bool crusher = false;
  // Always set where heads build the record; the computer arm needs the
  // first.
  bool flag_a = true;
  bool flag_b = true;
  bool omni_aggressive = false;
  bool house_human = false;
  std::uint8_t passive_scan = 0;

  // The computer crush arm: a computer-owned crusher without a NavCom whose
  // target is strictly closer than `reach` and crushable.
  template <class Distance, class Crushable>
  bool computer_arm(const Distance& distance, const Crushable& crushable) const {
    if (owner_human || has_nav_com || !crusher) return false;
    const std::optional<std::int32_t> d = distance();
    if (!d || *d >= reach || !flag_a) return false;
    return crushable();
  }
};

// Whether the unit may crush the object: a qualifying object of another,
// non-allied owner that is not invulnerable.
bool object_crushable_by_unit(const ApproachView& view, std::uint64_t unit, std::uint64_t object);

// The head, none when the mover heads for nothing directly.
std::optional<NavTargetRef> unit_approach_head(const ApproachView& view, std::uint64_t mover);

// A record the head appends for its caller: a represented destination
// effect (kind 4) carrying the head, for the mover (record kind 65).
struct HeadEffect {
  static constexpr std::int32_t kRecordKind = 65;
  static constexpr std::int32_t kEffectKind = 4;
  std::uint64_t mover = 0;
  NavTargetRef head;
  friend bool operator==(const HeadEffect&, const HeadEffect&) = default;
};

// The mission authority's preflight of a represented destination effect.
class HeadAuthority {
 public:
  virtual ~HeadAuthority() = default;
  // Whether the effect of kind `effect_kind` carrying the head may be
  // applied to the mover.
  virtual bool preflight_represented(std::uint64_t mover, std::int32_t effect_kind, const NavTargetRef& head) = 0;
};

// Whether a head was found; when the authority allows it, its effect is
// appended to `effects`.
bool approach_unit_head(std::vector<HeadEffect>& effects, const ApproachView& view, HeadAuthority& authority,
                        std::uint64_t mover);

// Whether the foot approach applies to the object at all.
bool owns_foot_approach(const ApproachView& view, std::uint64_t mover);

// The weapon choice of the mover against its TarCom, unchanged.
std::optional<WeaponChoice> foot_target_weapon(const ApproachView& view, std::uint64_t mover, const TargetKind& target);

}  // namespace sim::movement::foot_approach
