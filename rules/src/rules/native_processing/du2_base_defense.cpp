// The base defence values of the first game's launch, computed with the
// retail engine's x87 arithmetic (53-bit precision, truncating stores).

#include <array>
#include <optional>

#include "rules/native_processing/onyx_globals.h"
#include "util/native_x87/masked.h"

namespace rules::native_processing::onyx_globals {

namespace {

using processed_type::ProcessedType;
using processed_type::RulesTypeFamily;
using util::native_x87::MaskedX87Chop53;
using util::native_x87::MaskedX87Ordering;
using util::native_x87::MaskedX87Value;

constexpr std::uint64_t kRofScale = 0x3F9999999999999Aull;  // 0.025

// Armour entries of the warhead's verses.
constexpr std::size_t kArmorNone = 0;
constexpr std::size_t kArmorLight = 3;
constexpr std::size_t kArmorMedium = 4;

// V times the verses entry, stored as a double, capped by C.
std::int32_t capped_value(std::int32_t v, util::native_x87::NativeF64Bits verses, std::int32_t cap) {
  // With v = 80 and a cap of 60, verses of 0.5 give 40, which is kept, while verses of 1.0 give 80
  // and the cap of 60 is returned.
  const MaskedX87Value product =
      MaskedX87Chop53::mul(MaskedX87Chop53::load_i32(v), MaskedX87Chop53::load_f64(verses.bits()));
  // The store and reload cut the product to double format before it is compared and converted.
  const MaskedX87Value p = MaskedX87Chop53::load_f64(MaskedX87Chop53::store_f64_masked_chop(product));
  const MaskedX87Value c = MaskedX87Chop53::load_i32(cap);
  const MaskedX87Ordering order = MaskedX87Chop53::compare(c, p);
  // A NaN product compares as unordered, passes neither test and yields the cap.
  const bool keep_p = order == MaskedX87Ordering::Greater || order == MaskedX87Ordering::Equal;
  return MaskedX87Chop53::ftol_i32_low_masked(keep_p ? p : c);
}

// The three values of a building, each absent when not derived.
std::array<std::optional<std::int32_t>, 3> derive(const RulesPassProcessor& processor, const ProcessedType& building,
                                                  std::int32_t cap) {
  std::array<std::optional<std::int32_t>, 3> values{};
  if (!building.body.read_bool("IsBaseDefense", false)) return values;
  const auto& primary = building.weapon_slots.base[0];
  if (!primary) return values;
  const auto& families = processor.registry.families;
  const auto weapon_index = processed_type::find_existing_type(families, RulesTypeFamily::Weapon, *primary);
  if (!weapon_index) return values;
  const ProcessedType& weapon = families.at(RulesTypeFamily::Weapon)[*weapon_index];
  const auto* projectiles = processed_type::family_list(families, RulesTypeFamily::Projectile);
  const auto* warheads = processed_type::family_list(families, RulesTypeFamily::Warhead);
  const auto& read = weapon.weapon;
  // The weapon holds its projectile and warhead as list positions, so each is checked against its
  // list's size before it is used as an index below.
  if (!read.projectile || !read.warhead || projectiles == nullptr || warheads == nullptr ||
      *read.projectile >= projectiles->size() || *read.warhead >= warheads->size()) {
    return values;
  }
  // A missing ROF reads as 0 and makes the divisor zero, which the masked arithmetic answers with
  // an infinity or a NaN instead of a trap.
  const std::int32_t rof = weapon.body.read_int("ROF", 0);
  const MaskedX87Value divisor =
      MaskedX87Chop53::mul(MaskedX87Chop53::load_i32(rof), MaskedX87Chop53::load_f64(kRofScale));
  // Damage 100 with ROF 50 gives 50 * 0.025 = 1.25 and 100 / 1.25 = 80.
  const std::int32_t v =
      MaskedX87Chop53::ftol_i32_low_masked(MaskedX87Chop53::div(MaskedX87Chop53::load_i32(read.damage), divisor));
  const ProcessedType& projectile = (*projectiles)[*read.projectile];
  const auto& verses = (*warheads)[*read.warhead].warhead_verses;
  // The defaults differ: a projectile with neither key gets slots 1 and 2 and leaves slot 0
  // absent.
  if (projectile.body.read_bool("AA", false)) values[0] = capped_value(v, verses[kArmorLight], cap);
  if (projectile.body.read_bool("AG", true)) {
    values[1] = capped_value(v, verses[kArmorMedium], cap);
    values[2] = capped_value(v, verses[kArmorNone], cap);
  }
  return values;
}

}  // namespace

void derive_du2_base_defense_values(RulesPassProcessor& processor) {
  // The cap is read from the merged INI, not from a single pass; it is 60 when there is no merged
  // INI or no such key.
  const std::int32_t cap =
      processor.merged_ini ? processor.merged_ini->section_or_empty("AI").read_int("MaximumBaseDefenseValue", 60) : 60;
  auto& buildings = processor.registry.families[RulesTypeFamily::Building];
  // derive takes the processor as const and only looks families up, so the list stays valid while
  // it is walked.
  for (ProcessedType& building : buildings) {
    const auto values = derive(processor, building, cap);
    for (std::size_t slot = 0; slot < values.size(); ++slot) {
      // An absent value leaves the building's stored slot untouched.
      if (values[slot]) building.du2_base_defense[slot] = *values[slot];
    }
  }
}

}  // namespace rules::native_processing::onyx_globals
