/*
 * Reads the abilities a type gains at veteran and elite rank, and answers whether a unit of a
 * given veterancy has one. Each tier is a row of flags indexed like the name table, so the names
 * and the enumerators must keep the same order.
 */
#include "rules/onyx_abilities.h"

#include "rules/ini_parser.h"
#include "rules/ini_value.h"
#include "rules/onyx_switch.h"
#include "util/ascii.h"
#include "util/native_x87/masked.h"

namespace rules::onyx_abilities {

namespace {

using util::native_x87::MaskedX87Chop53;
using util::native_x87::MaskedX87Ordering;
using util::native_x87::NativeF32Bits;

constexpr std::uint32_t kOneF32 = 0x3F800000u;
constexpr std::uint32_t kTwoF32 = 0x40000000u;

// A NaN compares as neither greater nor equal, so it fails every bound.
bool at_least(NativeF32Bits value, std::uint32_t bound) {
  const MaskedX87Ordering order =
      MaskedX87Chop53::compare(MaskedX87Chop53::load_f32(value.bits()), MaskedX87Chop53::load_f32(bound));
  return order == MaskedX87Ordering::Greater || order == MaskedX87Ordering::Equal;
}

}  // namespace

void PromotionAbilities::read_pass(PromotionAbilities& abilities, const ini_parser::IniSection& section) {
  // Lives until the function returns, so it spans both tier reads.
  onyx_switch::OnyxReads onyx;
  read_tier(section, "VeteranAbilities", abilities.veteran);
  read_tier(section, "EliteAbilities", abilities.elite);
}

void PromotionAbilities::read_tier(const ini_parser::IniSection& section, std::string_view key, Tier& tier) {
  const auto value = section.read_name(key, 2048);
  if (!value) return;
  // Starting from an empty tier makes a later list replace the earlier one: radimmune followed by
  // a pass with only empimmune leaves only empimmune. Unknown names are skipped.
  Tier read{};
  // Pieces keep their spaces: " radimmune" names no ability.
  auto pieces = ini_value::strtok(*value, ",");
  while (auto piece = pieces.next()) {
    for (std::size_t a = 0; a < kAbilityNames.size(); ++a) {
      if (util::ascii::equals_ignore_case(*piece, kAbilityNames[a])) read[a] = true;
    }
  }
  tier = read;
}

bool PromotionAbilities::emp_immune(std::int16_t veterancy) const {
  // A miss here falls through to the veteran flag. A counter of 250 therefore counts either tier,
  // while 150 ignores an elite-only flag.
  if (veterancy >= 200 && elite[kEmpImmune]) return true;
  return veterancy >= 100 && veteran[kEmpImmune];
}

bool PromotionAbilities::holds(Ability ability, NativeF32Bits veterancy) const {
  // The higher bound must be tested first, since a veterancy of 2.0 also passes the lower one.
  if (at_least(veterancy, kTwoF32)) return veteran[ability] || elite[ability];
  if (at_least(veterancy, kOneF32)) return veteran[ability];
  return false;
}

bool PromotionAbilities::rad_immune(NativeF32Bits veterancy) const { return holds(kRadImmune, veterancy); }
bool PromotionAbilities::unwarpable(NativeF32Bits veterancy) const { return holds(kUnwarpable, veterancy); }
bool PromotionAbilities::poison_immune(NativeF32Bits veterancy) const { return holds(kPoisonImmune, veterancy); }
bool PromotionAbilities::psionics_immune(NativeF32Bits veterancy) const { return holds(kPsionicsImmune, veterancy); }
bool PromotionAbilities::driver_protected(NativeF32Bits veterancy) const { return holds(kProtectedDriver, veterancy); }
bool PromotionAbilities::psionic_weapon_immune(NativeF32Bits veterancy) const {
  return holds(kPsionicWeaponImmune, veterancy);
}

}  // namespace rules::onyx_abilities
