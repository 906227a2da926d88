#pragma once

// The receipt decision of one hit: the raw damage divided by the victim's
// defences, the immunities and special cases, and the warhead kernel that
// turns it into the damage the victim takes.

#include <cstdint>
#include <optional>

#include "util/native_x87.h"

namespace sim::combat::damage_receive {

using util::native_x87::NativeF32Bits;
using util::native_x87::NativeF64Bits;

inline constexpr std::uint32_t kF32One = 0x3F800000u;
inline constexpr std::uint64_t kF64One = 0x3FF0000000000000ull;

// The victim's defence factors.
struct DefenceDivisors {
  NativeF32Bits country_armor = NativeF32Bits::from_bits(kF32One);
  NativeF64Bits armor_multiplier = NativeF64Bits::from_bits(kF64One);
  NativeF64Bits module_armor = NativeF64Bits::from_bits(kF64One);
  std::optional<NativeF64Bits> veteran_armor = std::nullopt;
};

// The facts of one receipt, in the producer's order.
struct ReceiptFacts {
  bool ignore_defences = false;
  bool has_attacker = false;
  bool type_immune = false;
  bool being_warped_out = false;
  bool invulnerable = false;
  bool bunker_immune = false;
  bool radiation_immune = false;
  bool psionic_weapon_immune = false;
  bool poison_immune = false;
  bool affects_allies = true;
  bool attacker_allied = false;
  bool house_allied = false;
  bool psychedelic = false;
  bool berserk_immune = false;
  bool structure = false;
  bool unfloored = false;
  std::optional<bool> may_affect = std::nullopt;
};

struct ReceiptVictim {
  std::optional<std::int32_t> relative_damage = std::nullopt;
  std::int32_t strength = 0;
  bool immune = false;
};

struct ReceiptWarhead {
  NativeF64Bits verses;
  NativeF64Bits cell_spread;
  NativeF64Bits percent_at_max;
};

struct ReceiveOutcome {
  bool affected = false;
  std::int32_t defended_damage = 0;
  std::int32_t damage = 0;
  std::optional<std::int32_t> kernel_damage = std::nullopt;
  std::optional<std::int32_t> doubled_damage = std::nullopt;
  std::optional<std::int32_t> applied_damage = std::nullopt;
  bool resolved = false;
  friend bool operator==(const ReceiveOutcome&, const ReceiveOutcome&) = default;
};

// The damage divided by the product of the country and armour factors, then
// by the module factor (native double; a NaN or out-of-range quotient gives
// -2^31) and the veteran factor; never raised to a minimum.
std::int32_t defence_divides_unfloored(std::int32_t damage, const DefenceDivisors& divisors);

// The decision; `no_damage` and `max_damage` pass through to the kernel.
ReceiveOutcome receive_damage(std::int32_t damage, const std::optional<ReceiptWarhead>& warhead,
                              const ReceiptVictim& victim, const DefenceDivisors& divisors, const ReceiptFacts& facts,
                              std::int32_t distance, bool no_damage, std::int32_t max_damage);

// The anger a hit adds to the victim house's grudge: trunc64((damage /
// strength) x cost) in the checked x87 emulation, its low 32 bits; 0 for a
// strength of 0.
std::int32_t receiver_anger_delta(std::int32_t damage, std::int32_t type_strength, std::int32_t cost);

// The frames a destroyed building is held before it dies, with F the delay
// frames, A the warhead's delay at max and W the whole cells of its spread
// times 256: trunc(F + d x ((A x F - F) / W)). A spread below one cell gives
// 0.
std::int32_t postmortem_duration(std::int32_t frames, NativeF64Bits at_max, NativeF64Bits cell_spread,
                                 std::int32_t distance);

// Whether an area member arms the Iron Curtain isolation of its hit: not
// exempt, closer than kIsolationReach and its receiver iron-curtained.
inline constexpr std::int32_t kIsolationReach = 85;
inline bool arms_ic_isolation(bool area_member, bool exempt, std::int32_t distance, bool iron_curtained) {
  return area_member && !exempt && distance < kIsolationReach && iron_curtained;
}

// The damage to prone infantry: trunc(damage x factor), at least 1; a
// forced hit or a damage below 1 is kept.
std::int32_t prone_damage(std::int32_t damage, NativeF64Bits factor, bool forced);

}  // namespace sim::combat::damage_receive
