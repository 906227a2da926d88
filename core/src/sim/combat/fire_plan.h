#pragma once

// Extension-module fire plans: the 48-byte projectile entries a
// module answers the fire question with, the answer read as a list of
// them, and where a planned projectile starts.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace rules::ruleset {
class RuleSet;
}
namespace rules::weapon_type {
struct WeaponType;
}

namespace sim::combat::fire_plan {

// The module decision that asks for a fire plan.
inline constexpr std::uint32_t kFirePlanDecision = 1005;
inline constexpr std::size_t kSpecBytes = 48;
inline constexpr std::uint64_t kMaxSpecs = 16;
// Flags bit 0: the point is absolute, else an offset from the shot's start.
inline constexpr std::uint32_t kAbsolutePoint = 1;

// One planned projectile, in memory order; its byte form (little-endian)
// is projectile, weapon, target reference, first word, second word, flags,
// x, y, z.
struct ProjectileSpec {
  std::uint64_t first_word = 0;
  std::uint64_t second_word = 0;
  // 0: the shot's own target; otherwise a module object reference.
  std::uint64_t target = 0;
  // Index in the rule set's projectile list.
  std::int32_t projectile = -1;
  // Index in the rule set's weapon list; -1: the shot's own weapon.
  std::int32_t weapon = -1;
  std::uint32_t flags = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t z = 0;
  friend bool operator==(const ProjectileSpec&, const ProjectileSpec&) = default;

  std::array<std::uint8_t, kSpecBytes> to_bytes() const;
  // None for fewer than 48 bytes.
  static std::optional<ProjectileSpec> from_bytes(std::span<const std::uint8_t> bytes);
};

// The question's default entry: the shot's projectile (-1 when it
// has none or the rule set does not name it), its own weapon and target,
// no offset.
ProjectileSpec default_spec(const rules::ruleset::RuleSet& rules, std::optional<std::string_view> projectile_name);

// Whether the modules are asked: one registered the decision (the numbers
// kept sorted) and the weapon is not launched from limbo.
bool asks_modules(std::span<const std::uint32_t> registered, const rules::weapon_type::WeaponType& weapon);

// What the world's decision gave back.
struct DecideAnswer {
  bool answered = false;
  std::int64_t count = 0;
  std::vector<std::uint8_t> bytes;
};

// The plan, or none: no answer, or an answer whose count is above 16 (as
// an unsigned value) or whose bytes hold fewer than count x 48. A count of
// 0 is a plan that launches nothing.
std::optional<std::vector<ProjectileSpec>> fire_plan(const DecideAnswer& answer);

struct StartPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t z = 0;
  friend bool operator==(StartPoint, StartPoint) = default;
};

// Where the planned projectile starts: the entry's point, or the
// shot's start plus it, summed in 64 bits; x and y are kept within the
// map's leptons (0 to side x 256 - 1) and z within 32 bits, so a module's
// point never overflows or leaves the map.
StartPoint start_point(const ProjectileSpec& entry, StartPoint shot_start, std::int64_t side);

}  // namespace sim::combat::fire_plan
