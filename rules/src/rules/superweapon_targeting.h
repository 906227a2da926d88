#pragma once

// A super weapon's extension targeting settings and the target decisions
// that rest on them.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/native_x87.h"
#include "util/save_codec/forms.h"
#include "util/save_codec/native_float_forms.h"

namespace rules::ini_parser {
class IniSection;
}

namespace rules::superweapon_targeting {

using util::native_x87::NativeF64Bits;

// Kinds of target, a set of bits.
inline constexpr std::uint8_t kTargetLand = 1;
inline constexpr std::uint8_t kTargetWater = 2;
inline constexpr std::uint8_t kTargetEmpty = 4;
inline constexpr std::uint8_t kTargetInfantry = 8;
inline constexpr std::uint8_t kTargetUnits = 16;
inline constexpr std::uint8_t kTargetBuildings = 32;
inline constexpr std::uint8_t kTargetAll = 255;

// Relations of houses, a set of bits.
inline constexpr std::uint8_t kHouseOwner = 1;
inline constexpr std::uint8_t kHouseAllies = 2;
inline constexpr std::uint8_t kHouseEnemies = 4;
inline constexpr std::uint8_t kHouseTeam = 3;
inline constexpr std::uint8_t kHouseAll = 7;

// Conditions of the computer player's automatic fire.
inline constexpr std::uint16_t kConstraintOffensiveCellClear = 1;
inline constexpr std::uint16_t kConstraintDefensiveCellClear = 2;
inline constexpr std::uint16_t kConstraintEnemy = 4;
inline constexpr std::uint16_t kConstraintLightningStormInactive = 8;
inline constexpr std::uint16_t kConstraintDominatorInactive = 16;
inline constexpr std::uint16_t kConstraintAttacked = 32;
inline constexpr std::uint16_t kConstraintLowPower = 64;
inline constexpr std::uint16_t kConstraintOffensiveCellSet = 128;
inline constexpr std::uint16_t kConstraintDefensiveCellSet = 256;

// A mask key: the value cut to 2047 characters, trimmed and split at commas;
// every item a name of the mask. Nothing when the key is absent or empty or
// an item names nothing; a value of commas only gives 0. Onyx reads.
std::optional<std::uint8_t> read_target_mask(const ini_parser::IniSection& section, std::string_view key);
std::optional<std::uint16_t> read_constraints(const ini_parser::IniSection& section, std::string_view key);

// A one-byte mask of target kinds; saved as its byte inside a record of
// its own name. Converts both ways with the byte.
struct TargetMask {
  std::uint8_t bits = 0;
  constexpr TargetMask(std::uint8_t value = 0) : bits(value) {}
  constexpr operator std::uint8_t() const { return bits; }
  constexpr TargetMask& operator|=(std::uint8_t other) {
    bits = static_cast<std::uint8_t>(bits | other);
    return *this;
  }
  constexpr TargetMask& operator&=(std::uint8_t other) {
    bits = static_cast<std::uint8_t>(bits & other);
    return *this;
  }
  // Hashed as its byte.
  template <class H>
  constexpr void hash_state(H& h) const {
    h.write_u8(bits);
  }
};

// A one-byte mask of house relations, saved like TargetMask.
struct HouseMask {
  std::uint8_t bits = 0;
  constexpr HouseMask(std::uint8_t value = 0) : bits(value) {}
  constexpr operator std::uint8_t() const { return bits; }
  constexpr HouseMask& operator|=(std::uint8_t other) {
    bits = static_cast<std::uint8_t>(bits | other);
    return *this;
  }
  constexpr HouseMask& operator&=(std::uint8_t other) {
    bits = static_cast<std::uint8_t>(bits & other);
    return *this;
  }
  // Hashed as its byte.
  template <class H>
  constexpr void hash_state(H& h) const {
    h.write_u8(bits);
  }

  static std::optional<std::uint8_t> read_onyx(const ini_parser::IniSection& section, std::string_view key);
  static constexpr bool intersects(std::uint8_t a, std::uint8_t b) { return (a & b) != 0; }
};

enum class Preference : std::uint8_t { None = 0, Offensive = 1, Defensive = 2 };

// The computer player's targeting modes, 0 to 20.
enum class TargetingMode : std::uint8_t {
  None = 0,
  Nuke,
  LightningStorm,
  PsychicDominator,
  ParaDrop,
  GeneticMutator,
  ForceShield,
  NoTarget,
  Offensive,
  Stealth,
  Self,
  Base,
  MultiMissile,
  HunterSeeker,
  EnemyBase,
  IronCurtain,
  Attack,
  LowPower,
  LowPowerAttack,
  DropPod,
  LightningRandom,
};
inline constexpr std::size_t kTargetingModeCount = 21;

// What a mode brings when the state does not say otherwise.
struct TargetingModeDefaults {
  std::string_view name;
  std::uint16_t constraints = 0;
  Preference preference = Preference::None;
  std::uint8_t target = 0;
  std::uint8_t house = 0;
};
extern const std::array<TargetingModeDefaults, kTargetingModeCount> kTargetingModes;

const TargetingModeDefaults& mode_defaults(TargetingMode mode);
// The mode a type starts with, by its effective type name.
TargetingMode starting_mode(std::string_view type_name);

struct TargetRequirements {
  TargetMask target = 0;
  HouseMask house = 0;

  static constexpr std::string_view kSavedName = "TargetRequirements";
  template <class V>
  void fields(V& v) {
    v.field("target", target);
    v.field("house", house);
  }
  friend bool operator==(const TargetRequirements&, const TargetRequirements&) = default;
};

inline constexpr NativeF64Bits kMinusOne = NativeF64Bits::from_bits(0xBFF0000000000000ull);
inline constexpr NativeF64Bits kZero = NativeF64Bits::from_bits(0);

struct OnyxSuperWeaponTargetingState {
  // Set by the first targeting read (or a layer without the type's section
  // while Onyx plays) and never cleared; the kind defaults apply only before.
  bool initialized = false;
  TargetingMode mode = TargetingMode::None;
  std::optional<std::uint16_t> constraints_;
  std::optional<Preference> preference_;
  bool use_ai_targeting = false;
  bool auto_fire = false;
  bool manual_fire = true;
  bool fire_into_shroud = true;
  HouseMask affects_house = kHouseAll;
  TargetMask affects_target = kTargetAll;
  TargetRequirements manual;
  std::optional<TargetMask> ai_target;
  std::optional<HouseMask> ai_house;
  NativeF64Bits range_minimum = kMinusOne;
  NativeF64Bits range_maximum = kMinusOne;
  bool chrono_affect_buildings = false;

  static constexpr std::string_view kSavedName = "OnyxSuperWeaponTargetingState";
  template <class V>
  void fields(V& v) {
    v.field("initialized", initialized);
    v.field("mode", mode);
    v.field("constraints", constraints_);
    v.field("preference", preference_);
    v.field("use_ai_targeting", use_ai_targeting);
    v.field("auto_fire", auto_fire);
    v.field("manual_fire", manual_fire);
    v.field("fire_into_shroud", fire_into_shroud);
    v.field("affects_house", affects_house);
    v.field("affects_target", affects_target);
    v.field("manual", manual);
    v.field("ai_target", ai_target);
    v.field("ai_house", ai_house);
    v.field("range_minimum", range_minimum);
    v.field("range_maximum", range_maximum);
    v.field("chrono_affect_buildings", chrono_affect_buildings);
  }
  friend bool operator==(const OnyxSuperWeaponTargetingState&, const OnyxSuperWeaponTargetingState&) = default;

  // Reads one pass; gives whether this call initialised the state (the
  // type's first Onyx pass), applying the kind defaults first.
  static bool read_pass(OnyxSuperWeaponTargetingState& state, const ini_parser::IniSection& section,
                        const std::optional<std::string>& type_name);

  std::uint16_t constraints() const;
  Preference preference() const;
  // The computer's (target, house) requirement.
  TargetRequirements automatic() const;
  std::pair<NativeF64Bits, NativeF64Bits> range() const { return {range_minimum, range_maximum}; }
};

// A place from which a super weapon reaches.
struct LaunchSite {
  std::optional<NativeF64Bits> minimum;
  std::optional<NativeF64Bits> maximum;
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool active = true;

  // Whether the cell lies within the site's effective bounds.
  static bool admits(const LaunchSite& site, std::int32_t x, std::int32_t y, NativeF64Bits minimum,
                     NativeF64Bits maximum);
};

// One occupant of a target cell.
struct TargetContent {
  std::uint8_t kind = 0;      // target bits of infantry, units or buildings
  std::uint8_t relation = 0;  // house bits
};

enum class CellSurface : std::uint8_t { Land = 0, Water = 1, Neither = 2 };

struct TargetQuery {
  TargetRequirements requirements;
  std::vector<TargetContent> contents;
  std::vector<LaunchSite> sites;
  NativeF64Bits minimum = kMinusOne;
  NativeF64Bits maximum = kMinusOne;
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool fire_into_shroud = true;
  CellSurface surface = CellSurface::Land;
  bool shrouded = false;
};

inline constexpr std::uint8_t kTargetValid = 255;
inline constexpr std::uint8_t kTargetWrongWater = 4;
inline constexpr std::uint8_t kTargetWrongLand = 5;
inline constexpr std::uint8_t kTargetNoContent = 6;
inline constexpr std::uint8_t kTargetWrongHouse = 7;
inline constexpr std::uint8_t kTargetShrouded = 8;
inline constexpr std::uint8_t kTargetBadRange = 9;
inline constexpr std::uint8_t kTargetOutOfRange = 10;

// The first failing code of the target tests, or kTargetValid.
std::uint8_t evaluate_target(const TargetQuery& query);

// What the constraint tests know of the firing house.
struct HouseFacts {
  std::int32_t offensive_cell = 0;  // 0 when clear
  bool has_enemy = false;
};

struct FireContext {
  std::int32_t last_attack_frame = 0;
  std::int32_t current_frame = 0;
  std::int32_t power_output = 0;
  std::int32_t power_drain = 0;
  bool lightning_storm_active = false;
  bool dominator_active = false;
};

struct TargetConstraints {
  static bool allows_manual_fire(std::uint16_t constraints, const HouseFacts& house);
  static bool allows_automatic_fire(std::uint16_t constraints, const HouseFacts& house, const FireContext& context);
};

// Refuses a restored preference past the last one.
struct InvalidTargetingValue {
  std::string_view message() const { return "invalid saved super weapon targeting value"; }
};

}  // namespace rules::superweapon_targeting

template <>
struct util::save_codec::NewtypeForm<rules::superweapon_targeting::TargetMask> {
  static constexpr std::string_view kName = "TargetMask";
  using Inner = std::uint8_t;
  static Inner get(const rules::superweapon_targeting::TargetMask& v) { return v.bits; }
  static void set(rules::superweapon_targeting::TargetMask& v, Inner bits) { v.bits = bits; }
};

template <>
struct util::save_codec::NewtypeForm<rules::superweapon_targeting::HouseMask> {
  static constexpr std::string_view kName = "HouseMask";
  using Inner = std::uint8_t;
  static Inner get(const rules::superweapon_targeting::HouseMask& v) { return v.bits; }
  static void set(rules::superweapon_targeting::HouseMask& v, Inner bits) { v.bits = bits; }
};

// Any saved byte reads back; the saved-rules check refuses a mode past the
// table before the match uses it.
template <>
struct util::save_codec::ProxyForm<rules::superweapon_targeting::TargetingMode> {
  using Proxy = std::uint8_t;
  static Proxy to_proxy(rules::superweapon_targeting::TargetingMode mode) { return static_cast<std::uint8_t>(mode); }
  static void from_proxy(rules::superweapon_targeting::TargetingMode& mode, Proxy&& saved) {
    mode = static_cast<rules::superweapon_targeting::TargetingMode>(saved);
  }
};

template <>
struct util::save_codec::ProxyForm<rules::superweapon_targeting::Preference> {
  using Proxy = std::uint8_t;
  static Proxy to_proxy(rules::superweapon_targeting::Preference preference) {
    return static_cast<std::uint8_t>(preference);
  }
  static std::expected<void, rules::superweapon_targeting::InvalidTargetingValue> from_proxy(
      rules::superweapon_targeting::Preference& preference, Proxy&& saved) {
    if (saved > 2) return std::unexpected(rules::superweapon_targeting::InvalidTargetingValue{});
    preference = static_cast<rules::superweapon_targeting::Preference>(saved);
    return {};
  }
};
