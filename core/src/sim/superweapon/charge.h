#pragma once

// Grants and charge: a grant activates a house's superweapon and starts,
// holds or completes its charge; the house tick counts the charge down
// every frame and makes it ready. What the house and its power say is
// handed in by the caller; what the presentation must hear comes back as
// events, in the order the steps raise them.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "sim/superweapon/registry.h"

namespace rules::ruleset {
class RuleSet;
}
namespace rules::superweapon_type {
struct SuperWeaponType;
}

namespace sim::superweapon::charge {

using intern::InternedId;
using registry::SuperWeapons;

// Sound-channel kinds of the superweapon events.
inline constexpr std::uint8_t kSuperReadyEvent = 49;
inline constexpr std::uint8_t kSuperStateChangedEvent = 50;

struct SuperEvent {
  std::uint8_t kind = 0;
  InternedId house;
  InternedId type;
  friend bool operator==(const SuperEvent&, const SuperEvent&) = default;
};

// A type's SpecialSound, to play where a force-shield fade ended.
struct PositionedSound {
  std::string sound;
  std::array<std::int32_t, 3> at{};
  friend bool operator==(const PositionedSound&, const PositionedSound&) = default;
};

struct TickEvents {
  // In push order: sounds and readiness interleave type by type.
  std::vector<std::variant<SuperEvent, PositionedSound>> events;
};

// The type record of an interned type id; an id the interner never issued
// is a broken invariant.
const rules::superweapon_type::SuperWeaponType* type_of(const intern::StringInterner& interner,
                                                        const rules::ruleset::RuleSet& rules, InternedId type);

// The recharge time: the instance's own, or the type's RechargeTime.
std::int32_t recharge_of(const registry::SuperWeaponInstance& instance,
                         const rules::superweapon_type::SuperWeaponType& type);

// The duration of the next charge from the recharge time, rotating the
// per-building charges: the waiting building with the least charge (the
// first on a tie) becomes the charge owner and gives its charge; the old
// owner waits at the end with a full recharge (not below 0).
std::int32_t next_recharge(registry::SuperWeaponInstance& instance, std::int32_t recharge);

// Brings the charge owner and the waiting buildings in step with the
// providing buildings, in order: a lost owner hands the timer to the
// waiting building with the least charge (a stopped timer stays stopped,
// a running one restarts at `now`); new buildings wait with a full
// recharge.
void set_building_count(registry::SuperWeaponInstance& instance, const std::vector<std::uint64_t>& buildings,
                        std::int32_t recharge, std::int32_t now);

// The end of the pre-click stage: an active instance that is not ready
// (a suspended one only with PreClick) restarts its charge at `now`;
// whether it did.
bool stop_preclick(registry::SuperWeaponInstance& instance, const rules::superweapon_type::SuperWeaponType& type,
                   std::int32_t now);

// The next timer place: one more than the largest place any instance holds,
// 0 when none holds one.
std::uint32_t next_timer_place(const SuperWeapons& supers);

struct GrantHouse {
  InternedId id;
  bool multiplay_passive = false;
};

// Activates the house's instance of `type`; whether it was newly
// activated. An active instance, an unknown type or a house without the
// instance give false and change nothing.
bool grant_super(const intern::StringInterner& interner, SuperWeapons& supers, const rules::ruleset::RuleSet& rules,
                 const GrantHouse& house, InternedId type, bool one_time, bool low_power, std::int32_t now);

// A trigger's grant: false when the house has no instance of the type;
// a permanent grant then clears `can_lose` whether or not it activated.
bool trigger_grant_super(const intern::StringInterner& interner, SuperWeapons& supers,
                         const rules::ruleset::RuleSet& rules, const GrantHouse& house, InternedId type, bool one_time,
                         std::int32_t now);

// Counts the house's superweapons down at `now`, in the rules' order: the
// force-shield fade, the per-building charges and the charge timer, which
// makes a superweapon ready (announced) or charged for draining (not
// announced) or, after a drain, restarts its charge.
TickEvents tick_house_superweapon_instances(const intern::StringInterner& interner, SuperWeapons& supers,
                                            const rules::ruleset::RuleSet& rules, InternedId house, std::int32_t now);

}  // namespace sim::superweapon::charge
