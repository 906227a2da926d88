/*
 * Reads the targeting rules of a super weapon from INI passes and judges whether a cell may be
 * fired at. read_pass fills the state once with defaults for the type name, then lays each pass's
 * keys over the values already there, so passes must come in order and share one state.
 * constraints, preference and automatic fall back to the current mode's table row where nothing
 * was set. evaluate_target checks a cell's surface, contents, shroud and range, asking
 * LaunchSite::admits about the sites, while TargetConstraints checks the conditions of the house
 * and the game.
 */
#include "rules/superweapon_targeting.h"

#include "rules/ini_parser.h"
#include "rules/ini_value.h"
#include "rules/onyx_switch.h"
#include "util/ascii.h"
#include "util/wrapping.h"

namespace rules::superweapon_targeting {

using util::native_x87::X87Chop53;
using util::native_x87::X87Value;

// Each row holds a name, constraints, preference, target mask and house mask. Rows stand in the
// order of TargetingMode: read_pass casts a row's position to the enum and mode_defaults indexes
// by it, so a row cannot move alone. Masks add up the bits named below: lightningstorm's 12 is
// enemy 4 plus lightningstorm_inactive 8, and its 56 is infantry 8, units 16 and buildings 32.
const std::array<TargetingModeDefaults, kTargetingModeCount> kTargetingModes = {{
    {"none", 0, Preference::None, 0, 0},
    {"nuke", 4, Preference::Offensive, 56, 4},
    {"lightningstorm", 12, Preference::Offensive, 56, 4},
    {"psychicdominator", 21, Preference::None, 24, 7},
    {"paradrop", 0, Preference::Offensive, 0, 0},
    {"geneticmutator", 1, Preference::None, 8, 7},
    {"forceshield", 0, Preference::Defensive, 0, 0},
    {"notarget", 0, Preference::None, 0, 0},
    {"offensive", 4, Preference::None, 56, 4},
    {"stealth", 0, Preference::None, 56, 4},
    {"self", 0, Preference::None, 0, 0},
    {"base", 0, Preference::None, 0, 0},
    {"multimissile", 4, Preference::Offensive, 32, 4},
    {"hunterseeker", 4, Preference::None, 0, 0},
    {"enemybase", 4, Preference::None, 0, 0},
    {"ironcurtain", 0, Preference::None, 0, 0},
    {"attack", 32, Preference::None, 0, 0},
    {"lowpower", 64, Preference::None, 0, 0},
    {"lowpowerattack", 96, Preference::None, 0, 0},
    {"droppod", 4, Preference::None, 0, 0},
    {"lightningrandom", 0, Preference::None, 0, 0},
}};

namespace {

template <class Mask>
struct MaskName {
  std::string_view name;
  Mask bits;
};

// "all" sets the whole byte, 255, and not just the sum of the six single bits, 63.
constexpr std::array<MaskName<std::uint8_t>, 8> kTargetNames = {{{"land", 1},
                                                                 {"water", 2},
                                                                 {"empty", 4},
                                                                 {"infantry", 8},
                                                                 {"units", 16},
                                                                 {"buildings", 32},
                                                                 {"all", 255},
                                                                 {"none", 0}}};
// Some names are unions of the single bits: team is 1 + 2 = 3 and others is 2 + 4 = 6.
constexpr std::array<MaskName<std::uint8_t>, 8> kHouseNames = {
    {{"owner", 1}, {"allies", 2}, {"enemies", 4}, {"team", 3}, {"trump", 5}, {"others", 6}, {"all", 7}, {"none", 0}}};
// These masks need 16 bits, since defensive_cell_set, 256, does not fit in a byte.
constexpr std::array<MaskName<std::uint16_t>, 10> kConstraintNames = {{{"none", 0},
                                                                       {"offensive_cell_clear", 1},
                                                                       {"defensive_cell_clear", 2},
                                                                       {"enemy", 4},
                                                                       {"lightningstorm_inactive", 8},
                                                                       {"dominator_inactive", 16},
                                                                       {"attacked", 32},
                                                                       {"lowpower", 64},
                                                                       {"offensive_cell_set", 128},
                                                                       {"defensive_cell_set", 256}}};

struct StartingMode {
  std::string_view type_name;
  TargetingMode mode;
};
// Several type names share a mode. A type that is not listed, such as ChronoSphere, starts at
// None.
constexpr std::array<StartingMode, 16> kStartingModes = {{
    {"MultiMissile", TargetingMode::Nuke},
    {"IronCurtain", TargetingMode::IronCurtain},
    {"Protect", TargetingMode::IronCurtain},
    {"LightningStorm", TargetingMode::LightningStorm},
    {"ParaDrop", TargetingMode::ParaDrop},
    {"AmerParaDrop", TargetingMode::ParaDrop},
    {"PsychicDominator", TargetingMode::PsychicDominator},
    {"HunterSeeker", TargetingMode::HunterSeeker},
    {"SpyPlane", TargetingMode::ParaDrop},
    {"GeneticConverter", TargetingMode::GeneticMutator},
    {"ForceShield", TargetingMode::ForceShield},
    {"PsychicReveal", TargetingMode::ParaDrop},
    {"SonarPulse", TargetingMode::Stealth},
    {"UnitDelivery", TargetingMode::ParaDrop},
    {"GenericWarhead", TargetingMode::Offensive},
    {"DropPod", TargetingMode::DropPod},
}};

// The union of the named bits; nothing when an item names no bits.
template <class Mask, std::size_t N>
std::optional<Mask> parse_mask(std::string_view text, const std::array<MaskName<Mask>, N>& names) {
  // Text without items gives 0, just as "none" does, and 0 is a value that replaces the earlier
  // mask. "infantry,units" gives 8 | 16 = 24.
  Mask mask = 0;
  ini_value::Strtok items = ini_value::strtok(text, ",");
  while (const auto next = items.next()) {
    const std::string_view item = *next;
    bool found = false;
    for (const MaskName<Mask>& entry : names) {
      if (util::ascii::equals_ignore_case(item, entry.name)) {
        mask = static_cast<Mask>(mask | entry.bits);
        found = true;
        break;
      }
    }
    // One unknown item drops the whole list: "infantry,tanks" gives nothing rather than 8, and the
    // caller keeps its earlier mask.
    if (!found) return std::nullopt;
  }
  return mask;
}

template <class Mask, std::size_t N>
std::optional<Mask> read_native_mask(const ini_parser::IniSection& section, std::string_view key,
                                     const std::array<MaskName<Mask>, N>& names) {
  onyx_switch::OnyxReads onyx;
  // The running value starts empty and only a fully parsed text replaces it, so callers can tell
  // "no usable text" from an explicit 0.
  return section.read_string_with(key, 2048, std::optional<Mask>(),
                                  [&](std::optional<Mask> running, std::string_view text) {
                                    if (auto mask = parse_mask(text, names)) return mask;
                                    return running;
                                  });
}

bool kind_is(const std::optional<std::string>& type_name, std::string_view name) {
  return type_name && util::ascii::equals_ignore_case(*type_name, name);
}

// A stored double in the register, or nothing when it is not finite.
std::optional<X87Value> finite(NativeF64Bits value) {
  const auto loaded = X87Chop53::load_f64(value.bits());
  if (!loaded) return std::nullopt;
  return *loaded;
}

bool negative(const X87Value& value) { return X87Chop53::compare(value, X87Value::zero()) < 0; }

// Tells whether a bound is in force. Positive infinity counts as one here, although finite refuses
// it later.
bool at_least_zero(NativeF64Bits value) {
  const auto loaded = finite(value);
  // Infinities compare by sign; NaN is not at least zero.
  if (!loaded) {
    const std::uint64_t bits = value.bits();
    const bool nan = (bits & util::native_x87::kF64ExponentMask) == util::native_x87::kF64ExponentMask &&
                     (bits & util::native_x87::kF64FractionMask) != 0;
    return !nan && (bits & util::native_x87::kF64Sign) == 0;
  }
  return !negative(*loaded);
}

// Minimum above maximum while both bound the range.
bool inverted(const X87Value& minimum, const X87Value& maximum) {
  // A negative bound means no limit, so 5 and -1 are not inverted, while 5 and 3 are.
  return !negative(minimum) && !negative(maximum) && X87Chop53::compare(minimum, maximum) > 0;
}

}  // namespace

const TargetingModeDefaults& mode_defaults(TargetingMode mode) {
  // The modulo keeps the index inside the table even for a value outside the enum, which wraps
  // round to some row.
  return kTargetingModes[static_cast<std::size_t>(mode) % kTargetingModeCount];
}

TargetingMode starting_mode(std::string_view type_name) {
  for (const StartingMode& entry : kStartingModes) {
    if (util::ascii::equals_ignore_case(type_name, entry.type_name)) return entry.mode;
  }
  return TargetingMode::None;
}

std::optional<std::uint8_t> read_target_mask(const ini_parser::IniSection& section, std::string_view key) {
  return read_native_mask(section, key, kTargetNames);
}

std::optional<std::uint16_t> read_constraints(const ini_parser::IniSection& section, std::string_view key) {
  return read_native_mask(section, key, kConstraintNames);
}

std::optional<std::uint8_t> HouseMask::read_onyx(const ini_parser::IniSection& section, std::string_view key) {
  return read_native_mask(section, key, kHouseNames);
}

bool OnyxSuperWeaponTargetingState::read_pass(OnyxSuperWeaponTargetingState& state,
                                              const ini_parser::IniSection& section,
                                              const std::optional<std::string>& type_name) {
  onyx_switch::OnyxReads onyx;
  const bool first = !state.initialized;
  // Type defaults go in once, before any key is read, so this pass's keys can override them and
  // later passes do not reset what earlier ones read.
  if (first) {
    state.mode = type_name ? starting_mode(*type_name) : TargetingMode::None;
    if (kind_is(type_name, "ChronoSphere") || kind_is(type_name, "PsychicDominator")) {
      state.affects_target = kTargetInfantry | kTargetUnits;
    } else if (kind_is(type_name, "HunterSeeker")) {
      state.affects_house = kHouseEnemies;
    } else if (kind_is(type_name, "EMPulse")) {
      // A minimum of zero is a bound in force, so evaluate_target asks for a launch site, while
      // the negative maximum leaves the distance unlimited.
      state.range_minimum = kZero;
      state.range_maximum = kMinusOne;
    } else if (kind_is(type_name, "SonarPulse")) {
      state.affects_house = kHouseEnemies;
      // The affected, manual and automatic masks are separate fields. Without ai_target, automatic
      // would take 56 from the stealth row instead of water.
      state.affects_target = kTargetWater;
      state.manual.target = kTargetWater;
      state.ai_target = kTargetWater;
    }
    state.initialized = true;
  }
  state.fire_into_shroud = section.read_onyx_bool("SW.FireIntoShroud", state.fire_into_shroud);
  state.auto_fire = section.read_onyx_bool("SW.AutoFire", state.auto_fire);
  state.manual_fire = section.read_onyx_bool("SW.ManualFire", state.manual_fire);
  if (auto mask = HouseMask::read_onyx(section, "SW.AffectsHouse")) state.affects_house = *mask;
  state.use_ai_targeting = section.read_onyx_bool("SW.UseAITargeting", state.use_ai_targeting);
  // The matching row's position is the new mode; an unknown name keeps the running one.
  state.mode =
      section.read_string_with("SW.AITargeting", 2048, state.mode, [](TargetingMode running, std::string_view text) {
        for (std::size_t i = 0; i < kTargetingModes.size(); ++i) {
          if (util::ascii::equals_ignore_case(text, kTargetingModes[i].name)) return static_cast<TargetingMode>(i);
        }
        return running;
      });
  // Stored only when the text parses, so an explicit "none" is kept as 0 and beats the mode's
  // default, while an unset value follows the mode even if a later pass changes it.
  if (auto mask = read_constraints(section, "SW.AITargeting.Constraints")) state.constraints_ = *mask;
  state.preference_ = section.read_string_with(
      "SW.AITargeting.Preference", 2048, state.preference_,
      [](std::optional<Preference> running, std::string_view text) -> std::optional<Preference> {
        if (util::ascii::equals_ignore_case(text, "none")) return Preference::None;
        if (util::ascii::equals_ignore_case(text, "offensive")) return Preference::Offensive;
        if (util::ascii::equals_ignore_case(text, "defensive")) return Preference::Defensive;
        return running;
      });
  if (auto mask = read_target_mask(section, "SW.AffectsTarget")) state.affects_target = *mask;
  if (auto mask = read_target_mask(section, "SW.RequiresTarget")) state.manual.target = *mask;
  if (auto mask = HouseMask::read_onyx(section, "SW.RequiresHouse")) state.manual.house = *mask;
  if (auto mask = read_target_mask(section, "SW.AIRequiresTarget")) state.ai_target = *mask;
  if (auto mask = HouseMask::read_onyx(section, "SW.AIRequiresHouse")) state.ai_house = *mask;
  state.range_minimum = section.read_onyx_double_bits("SW.RangeMinimum", state.range_minimum);
  state.range_maximum = section.read_onyx_double_bits("SW.RangeMaximum", state.range_maximum);
  // The buildings bit forced on below must not pass for a setting in the next pass, so it is
  // stripped first when the flag is off, and the key is read again because the strip may have
  // removed a bit this pass set. Example: "infantry,units" gives 24, flag off, stored as 56; a
  // next pass without the key strips 56 to 24, leaves the flag off and stores 56 again.
  if (kind_is(type_name, "ChronoSphere")) {
    // The cursor always takes buildings; the flag says whether they move.
    if (!state.chrono_affect_buildings) state.affects_target &= static_cast<std::uint8_t>(~kTargetBuildings);
    if (auto mask = read_target_mask(section, "SW.AffectsTarget")) state.affects_target = *mask;
    state.chrono_affect_buildings = (state.affects_target & kTargetBuildings) != 0;
    state.affects_target |= kTargetBuildings;
  }
  // Runs after the key is read and in every pass, so SW.AffectsTarget can add bits for this type
  // but cannot take these three away.
  if (kind_is(type_name, "GeneticConverter")) state.affects_target |= kTargetInfantry | kTargetUnits | kTargetBuildings;
  return first;
}

std::uint16_t OnyxSuperWeaponTargetingState::constraints() const {
  return constraints_.value_or(mode_defaults(mode).constraints);
}

Preference OnyxSuperWeaponTargetingState::preference() const {
  // An explicit "none" is a stored Preference::None and wins over the mode's default; only an
  // empty optional falls back.
  return preference_.value_or(mode_defaults(mode).preference);
}

TargetRequirements OnyxSuperWeaponTargetingState::automatic() const {
  const TargetingModeDefaults& defaults = mode_defaults(mode);
  // Target and house fall back separately, so setting one still leaves the other to the mode.
  return {ai_target.value_or(defaults.target), ai_house.value_or(defaults.house)};
}

bool LaunchSite::admits(const LaunchSite& site, std::int32_t x, std::int32_t y, NativeF64Bits minimum,
                        NativeF64Bits maximum) {
  // The site's own bounds replace the general ones one by one, so a site may set just its maximum
  // and keep the general minimum.
  const auto low = finite(site.minimum.value_or(minimum));
  const auto high = finite(site.maximum.value_or(maximum));
  // A bound that is not finite rules out this site only; the caller goes on to the next.
  if (!site.active || !low || !high) return false;
  if (inverted(*low, *high)) return false;
  const X87Value dx = X87Chop53::load_i32(util::wrapping::sub(x, site.x));
  const X87Value dy = X87Chop53::load_i32(util::wrapping::sub(y, site.y));
  // Compares squared distances, which needs no square root: offsets of 3 and 4 give 25, which a
  // maximum of 5 still admits because both limits are inclusive.
  const X87Value d = X87Chop53::add(X87Chop53::mul(dx, dx), X87Chop53::mul(dy, dy));
  // The sign is tested before squaring, since -1 squared would otherwise act as a limit of 1
  // instead of none.
  const bool far_enough = negative(*low) || X87Chop53::compare(d, X87Chop53::mul(*low, *low)) >= 0;
  const bool near_enough = negative(*high) || X87Chop53::compare(d, X87Chop53::mul(*high, *high)) <= 0;
  return far_enough && near_enough;
}

std::uint8_t evaluate_target(const TargetQuery& query) {
  // An open query needs no launch site at all. One bound in force, here or on some site, closes
  // it: with a minimum of 0 and a maximum of -1 any distance will do, but an active site must
  // exist.
  bool open = !at_least_zero(query.minimum) && !at_least_zero(query.maximum);
  for (const LaunchSite& site : query.sites) {
    if ((site.minimum && at_least_zero(*site.minimum)) || (site.maximum && at_least_zero(*site.maximum))) {
      open = false;
    }
  }

  const std::uint8_t target = query.requirements.target;
  // With both surface bits or neither, the surface does not matter, nor does it for a cell that is
  // neither land nor water.
  if ((target & (kTargetLand | kTargetWater)) != 0 && query.surface != CellSurface::Neither) {
    if (query.surface == CellSurface::Water && (target & kTargetWater) == 0) return kTargetWrongWater;
    if (query.surface == CellSurface::Land && (target & kTargetLand) == 0) return kTargetWrongLand;
  }

  const std::uint8_t kinds = target & (kTargetEmpty | kTargetInfantry | kTargetUnits | kTargetBuildings);
  const std::uint8_t house = query.requirements.house;
  if (kinds != 0) {
    if (query.contents.empty()) {
      // An empty cell passes only with the empty bit, and then the house mask is not consulted.
      if ((kinds & kTargetEmpty) == 0) return kTargetNoContent;
    } else {
      bool passes = false;
      bool kind_seen = false;
      for (const TargetContent& content : query.contents) {
        // Kind and house must match on the same content: for enemy buildings, an enemy tank beside
        // an allied building does not pass.
        if ((content.kind & kinds) == 0) continue;
        kind_seen = true;
        if (house == 0 || (content.relation & house) != 0) {
          passes = true;
          break;
        }
      }
      // Reports the closest miss: wrong house if a content of a wanted kind was there, otherwise
      // no content.
      if (!passes) return kind_seen ? kTargetWrongHouse : kTargetNoContent;
    }
  } else if (house != 0 && !query.contents.empty()) {
    // With no kinds asked for, one content of a fitting house is enough, whatever its kind.
    bool passes = false;
    for (const TargetContent& content : query.contents) passes = passes || (content.relation & house) != 0;
    if (!passes) return kTargetWrongHouse;
  }

  if (!query.fire_into_shroud && query.shrouded) return kTargetShrouded;

  const auto low = finite(query.minimum);
  const auto high = finite(query.maximum);
  // Stands before the open test so that bounds which are not finite are reported even when no site
  // is needed. A finite open range cannot fail here, as both its bounds are negative.
  if (!low || !high || inverted(*low, *high)) return kTargetBadRange;
  if (open) return kTargetValid;
  // One admitting site is enough. With no sites, a query that is not open ends out of range.
  for (const LaunchSite& site : query.sites) {
    if (LaunchSite::admits(site, query.x, query.y, query.minimum, query.maximum)) return kTargetValid;
  }
  return kTargetOutOfRange;
}

namespace {

// The cell constraints, the same for manual and automatic fire.
bool cell_constraints_hold(std::uint16_t c, const HouseFacts& house) {
  if ((c & kConstraintOffensiveCellClear) != 0) {
    // A cell cannot be required clear and set at once, so such a mask fails whatever the house's
    // state.
    if ((c & (kConstraintOffensiveCellSet | kConstraintDefensiveCellSet)) != 0) return false;
    if (house.offensive_cell != 0) return false;
  } else if ((c & kConstraintOffensiveCellSet) != 0) {
    if ((c & kConstraintDefensiveCellSet) != 0) return false;
    if (house.offensive_cell == 0) return false;
  } else if ((c & kConstraintDefensiveCellSet) != 0) {
    return false;
  }
  return true;
}

}  // namespace

bool TargetConstraints::allows_manual_fire(std::uint16_t constraints, const HouseFacts& house) {
  if (!cell_constraints_hold(constraints, house)) return false;
  // Manual fire looks at the cell and enemy bits only; the storm, dominator, attacked and low
  // power bits bind automatic fire alone.
  return (constraints & kConstraintEnemy) == 0 || house.has_enemy;
}

bool TargetConstraints::allows_automatic_fire(std::uint16_t c, const HouseFacts& house, const FireContext& context) {
  if (!cell_constraints_hold(c, house)) return false;
  if ((c & kConstraintEnemy) != 0 && !house.has_enemy) return false;
  if ((c & kConstraintLightningStormInactive) != 0 && context.lightning_storm_active) return false;
  if ((c & kConstraintDominatorInactive) != 0 && context.dominator_active) return false;
  // The attack counts as recent for 75 frames: after one at frame 100, frame 175 passes and 176
  // fails. The sum is made in 64 bits so that it cannot overflow near the top of a 32-bit frame
  // count.
  if ((c & kConstraintAttacked) != 0 && context.last_attack_frame != 0 &&
      static_cast<std::int64_t>(context.current_frame) > static_cast<std::int64_t>(context.last_attack_frame) + 75) {
    return false;
  }
  // Low power means a drain other than zero that exceeds the output: 50 against a drain of 100
  // passes, 100 against 100 fails, and a house without drain fails too.
  if ((c & kConstraintLowPower) != 0 && !(context.power_drain != 0 && context.power_output < context.power_drain)) {
    return false;
  }
  return true;
}

}  // namespace rules::superweapon_targeting
