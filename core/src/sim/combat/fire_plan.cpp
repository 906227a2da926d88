/*
 * Converts planned projectiles to and from their byte form, checks a module's answer and works out
 * where a planned projectile starts. The path runs from asks_modules, which decides whether to
 * ask, through fire_plan, which validates the count and size before decoding entry by entry, to
 * start_point, which turns one entry into a point. No state is kept between calls.
 */
#include "sim/combat/fire_plan.h"

#include <algorithm>
#include <limits>
#include <string_view>

#include "rules/ruleset/rule_set.h"
#include "rules/weapon_type.h"

namespace sim::combat::fire_plan {

namespace {

template <class T>
void put(std::array<std::uint8_t, kSpecBytes>& out, std::size_t at, T value) {
  // Going through the unsigned type makes the shifts work on the plain bit pattern: a 32-bit -1 is
  // written as four 0xFF bytes, low byte first on any host.
  const auto bits = static_cast<std::uint64_t>(static_cast<std::make_unsigned_t<T>>(value));
  for (std::size_t i = 0; i < sizeof(T); ++i) out[at + i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

template <class T>
T get(std::span<const std::uint8_t> in, std::size_t at) {
  std::uint64_t bits = 0;
  // Each byte is widened to 64 bits before the shift, because a shift of up to 56 would not fit an
  // int.
  for (std::size_t i = 0; i < sizeof(T); ++i) bits |= std::uint64_t{in[at + i]} << (8 * i);
  return static_cast<T>(static_cast<std::make_unsigned_t<T>>(bits));
}

std::int32_t clamp_to(std::int64_t v, std::int64_t low, std::int64_t high) {
  return static_cast<std::int32_t>(std::clamp(v, low, high));
}

}  // namespace

// The offsets fill all 48 bytes without gaps and must match from_bytes. The struct declares its
// members in another order, so its memory cannot be copied out directly.
std::array<std::uint8_t, kSpecBytes> ProjectileSpec::to_bytes() const {
  std::array<std::uint8_t, kSpecBytes> out{};
  put(out, 0, projectile);
  put(out, 4, weapon);
  put(out, 8, target);
  put(out, 16, first_word);
  put(out, 24, second_word);
  put(out, 32, flags);
  put(out, 36, x);
  put(out, 40, y);
  put(out, 44, z);
  return out;
}

std::optional<ProjectileSpec> ProjectileSpec::from_bytes(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kSpecBytes) return std::nullopt;
  ProjectileSpec entry;
  entry.projectile = get<std::int32_t>(bytes, 0);
  entry.weapon = get<std::int32_t>(bytes, 4);
  entry.target = get<std::uint64_t>(bytes, 8);
  entry.first_word = get<std::uint64_t>(bytes, 16);
  entry.second_word = get<std::uint64_t>(bytes, 24);
  entry.flags = get<std::uint32_t>(bytes, 32);
  entry.x = get<std::int32_t>(bytes, 36);
  entry.y = get<std::int32_t>(bytes, 40);
  entry.z = get<std::int32_t>(bytes, 44);
  return entry;
}

ProjectileSpec default_spec(const rules::ruleset::RuleSet& rules, std::optional<std::string_view> projectile_name) {
  ProjectileSpec entry;
  if (projectile_name) {
    // An unknown name leaves the index at -1.
    if (const auto handle = rules.projectile_handle(*projectile_name)) {
      entry.projectile = static_cast<std::int32_t>(handle->index);
    }
  }
  return entry;
}

bool asks_modules(std::span<const std::uint32_t> registered, const rules::weapon_type::WeaponType& weapon) {
  // The binary search relies on ascending order; in an unsorted list it could miss a registered
  // decision.
  return !weapon.limbo_launch && std::binary_search(registered.begin(), registered.end(), kFirePlanDecision);
}

std::optional<std::vector<ProjectileSpec>> fire_plan(const DecideAnswer& answer) {
  // A negative count is refused before the cast, which would turn it into a huge unsigned value.
  if (!answer.answered || answer.count < 0) return std::nullopt;
  const auto count = static_cast<std::uint64_t>(answer.count);
  // Capping the count first keeps count x 48 at 768 or less, so the product cannot wrap. Bytes
  // beyond the counted entries are ignored.
  if (count > kMaxSpecs || answer.bytes.size() < count * kSpecBytes) return std::nullopt;
  std::vector<ProjectileSpec> entries;
  const std::span<const std::uint8_t> bytes(answer.bytes);
  for (std::uint64_t k = 0; k < count; ++k) {
    entries.push_back(*ProjectileSpec::from_bytes(bytes.subspan(k * kSpecBytes, kSpecBytes)));
  }
  return entries;
}

StartPoint start_point(const ProjectileSpec& entry, StartPoint shot_start, std::int64_t side) {
  const bool absolute = (entry.flags & kAbsolutePoint) != 0;
  const std::int64_t x = std::int64_t{entry.x} + (absolute ? 0 : shot_start.x);
  const std::int64_t y = std::int64_t{entry.y} + (absolute ? 0 : shot_start.y);
  const std::int64_t z = std::int64_t{entry.z} + (absolute ? 0 : shot_start.z);
  // The floor of 0 keeps the clamp's bounds in order when side is 0. With side 2 the last lepton
  // is 511, so a start of 500 plus an offset of 100 ends at 511.
  const std::int64_t last = std::max<std::int64_t>(side * 256 - 1, 0);
  return {clamp_to(x, 0, last), clamp_to(y, 0, last),
          clamp_to(z, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max())};
}

}  // namespace sim::combat::fire_plan
