/*
 * Keeps the damage overrides of voxel animation types and shares out thrown debris. Both throws
 * run one typed loop, which draws a count for each type in turn from the host's generator and asks
 * the host to launch that many pieces. The death throw then spends what the loop left over on
 * sprite animations. The counts and picks share the host's one generator, so the number and order
 * of draws are part of the result: a draw added or dropped here shifts the ones after it.
 */
#include "sim/strikes/voxel_anim_effects.h"

#include <algorithm>
#include <limits>

#include "rules/ruleset/rule_set.h"
#include "sim/world/world_hash.h"
#include "util/panic.h"
#include "util/quoted.h"
#include "util/wrapping.h"

namespace sim::world::voxel_anim_effects {

using util::native_x87::NativeF64Bits;
using util::native_x87::X87Chop53;

void VoxelTypeDamage::set(VoxelAnimTypeId type, std::string_view name, std::int32_t value, std::int32_t own_damage) {
  // Going back to the type's own damage drops the entry instead of storing it, so a changed and
  // restored type compares and hashes like one that was not touched. The name is not compared on
  // this path.
  if (value == own_damage) {
    entries.erase(type);
    return;
  }
  const auto found = entries.find(type);
  if (found == entries.end()) {
    entries.emplace(type, std::pair{std::string(name), value});
    return;
  }
  if (found->second.first != name) util::invariant_failed("a voxel type damage entry keeps its type's name");
  found->second.second = value;
}

std::int32_t VoxelTypeDamage::damage_of(VoxelAnimTypeId type, std::int32_t own_damage) const {
  const auto found = entries.find(type);
  return found == entries.end() ? own_damage : found->second.second;
}

void VoxelTypeDamage::hash_state(util::state_hasher::StateHasher& hasher) const {
  if (entries.empty()) return;
  world_hash::write_tag(hasher, "voxel-type-damage-v1");
  for (const auto& [type, entry] : entries) {
    hasher.write_u32(type);
    util::state_hasher::hash_value(hasher, entry.first);
    hasher.write_i32(entry.second);
  }
}

std::expected<void, util::Error> validate_voxel_type_damage(const VoxelTypeDamage& damage,
                                                            const rules::ruleset::RuleSet& rules) {
  for (const auto& [type, entry] : damage.entries) {
    // The index is tested first because the name test reads that slot. The name catches rules that
    // hold a different type at the same index.
    if (type >= rules.voxel_anim_types.size() || rules.voxel_anim_types[type].name != entry.first) {
      return util::fail("unresolved voxel animation type {} {}", type, util::quoted::debug(entry.first));
    }
  }
  return {};
}

std::vector<std::pair<std::string, std::int32_t>> retire_voxel_type_damage(VoxelTypeDamage& damage) {
  auto entries = std::exchange(damage.entries, {});
  std::vector<std::pair<std::string, std::int32_t>> out;
  out.reserve(entries.size());
  for (auto& [type, entry] : entries) out.push_back(std::move(entry));
  return out;
}

std::int32_t draw_remainder(std::int32_t d, std::int32_t w) {
  // Modulo 0 is undefined, and so is the lowest i32 modulo -1, which overflows. For other widths
  // the lowest i32 keeps its sign: with w 3 it gives -2.
  if (w == 0 || w == -1) return 0;
  return util::wrapping::abs(d) % w;
}

util::native_x87::X87Result<NativeF64Bits> spin_angle(NativeF64Bits low, NativeF64Bits high, std::int32_t n) {
  const auto hi = X87Chop53::load_f64(high.bits());
  if (!hi) return std::unexpected(hi.error());
  const auto lo = X87Chop53::load_f64(low.bits());
  if (!lo) return std::unexpected(lo.error());
  // The added 1 lets the top of a whole-numbered range be reached. With low 5 and high 10 the
  // width is 6; n = -13 gives 13 mod 6 = 1, so the angle is 6.
  const auto span = X87Chop53::add(X87Chop53::sub(*hi, *lo), X87Chop53::load_i32(1));
  const std::int32_t width = X87Chop53::ftol_i32_low_masked(span);
  const auto angle = X87Chop53::add(X87Chop53::load_i32(draw_remainder(n, width)), *lo);
  const auto stored = X87Chop53::store_f64(angle);
  if (!stored) return std::unexpected(stored.error());
  return NativeF64Bits::from_bits(*stored);
}

namespace {

constexpr std::uint32_t kLargestValidMaximum = 2147483646;

bool valid_maximum(std::int32_t maximum) { return static_cast<std::uint32_t>(maximum) <= kLargestValidMaximum; }

// What remains of the total after the loop, or the first admission error.
std::expected<std::int32_t, util::Error> typed_debris_loop(std::int32_t total, const DebrisTypes& debris,
                                                           const Coord& location, DebrisHost& host) {
  if (debris.types.empty() || total < 1) return total;
  bool unlimited = debris.maximums.size() >= debris.types.size();
  bool any_non_zero = false;
  // The loop may run without a pass limit only when each type is present with a maximum in range
  // and at least one maximum is not zero. With all maximums zero each count would be 0 and the
  // total would not shrink.
  for (std::size_t i = 0; i < debris.types.size() && unlimited; ++i) {
    unlimited = debris.types[i].has_value() && valid_maximum(debris.maximums[i]);
    any_non_zero = any_non_zero || debris.maximums[i] != 0;
  }
  unlimited = unlimited && any_non_zero;
  std::int32_t remaining = total;
  std::size_t index = 0;
  for (std::int32_t pass = 0; unlimited || pass < kTypedDebrisPassLimit; ++pass) {
    std::int32_t limit = 1;
    if (index < debris.maximums.size()) {
      const std::int32_t maximum = debris.maximums[index];
      // The limit is exclusive, so a maximum of 3 draws 0 to 3. The largest i32 is kept as it is
      // because adding 1 would overflow. A zero, negative or absent maximum gives limit 1 and a
      // count of 0, yet still uses up a draw.
      limit = maximum == std::numeric_limits<std::int32_t>::max() ? maximum : maximum + 1;
      if (limit < 2) limit = 1;
    }
    const auto d = static_cast<std::int32_t>(host.generator().next_u32());
    const std::int32_t count = std::min(draw_remainder(d, limit), remaining);
    // A missing type launches nothing, but its count is still taken off the total below.
    if (count >= 1 && debris.types[index]) {
      if (auto admitted = host.emit_debris_voxel(*debris.types[index], count, location); !admitted) {
        return std::unexpected(std::move(admitted.error()));
      }
    }
    // A negative count (the lowest draw) gives debris back, as the retail
    // loop does.
    remaining = static_cast<std::int32_t>(static_cast<std::uint32_t>(remaining) - static_cast<std::uint32_t>(count));
    if (remaining < 1) break;
    index = (index + 1) % debris.types.size();
  }
  return remaining;
}

}  // namespace

std::expected<void, util::Error> throw_typed_debris(std::int32_t total, const DebrisTypes& debris,
                                                    const Coord& location, DebrisHost& host) {
  auto thrown = typed_debris_loop(total, debris, location, host);
  if (!thrown) return std::unexpected(std::move(thrown.error()));
  return {};
}

std::expected<void, util::Error> throw_death_debris(const DeathDebris& debris, const Coord& location,
                                                    DebrisHost& host) {
  std::int32_t total = 0;
  // The maximum is exclusive: 2 and 5 give a total of 2 to 4. Below 1 no number is drawn and the
  // total stays 0.
  if (debris.max_debris >= 1) {
    total = host.generator().next_range_i32_inclusive(debris.min_debris, debris.max_debris - 1);
  }
  auto remaining = typed_debris_loop(total, debris.voxel, location, host);
  if (!remaining) return std::unexpected(std::move(remaining.error()));
  std::uint8_t list = 0;
  std::int32_t count = debris.debris_anim_count;
  // Without debris animations of its own, an object that lists voxel types gets no sprites; one
  // that lists none falls back to list 1.
  if (count < 1) {
    if (!debris.voxel.types.empty()) return {};
    list = 1;
    count = host.metallic_debris_count();
  }
  // Sprites remain to be built when there were no voxel types, or when the typed loop hit its pass
  // limit first. Each takes one draw for its index.
  for (std::int32_t n = 0; n < *remaining; ++n) {
    const std::int32_t index = host.generator().next_range_i32_inclusive(0, count - 1);
    if (auto built = host.construct_anim(list, index, location); !built)
      return std::unexpected(std::move(built.error()));
  }
  return {};
}

}  // namespace sim::world::voxel_anim_effects
