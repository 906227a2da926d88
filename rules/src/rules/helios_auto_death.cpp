/*
 * Turns the AutoDeath keys of an object type's section into a settings value and feeds that value
 * to the state hasher. Reading starts from the member defaults and passes each current value as
 * the fallback, so a missing key leaves its default. Words for the behavior and the power state go
 * through small lookup tables, and an unknown word ends as the unset or None value rather than an
 * error.
 */
#include "rules/helios_auto_death.h"

#include "rules/helios_values.h"
#include "rules/ini_parser.h"
#include "rules/onyx_switch.h"
#include "util/ascii.h"

namespace rules::helios_auto_death {
namespace {

using helios_shields::read_affected_house;
using helios_shields::read_optional_bool;
using helios_values::look_up_word;
using helios_values::Word;
using ini_parser::IniSection;

constexpr Word<AutoDeathBehavior> kBehaviors[] = {
    {"kill", AutoDeathBehavior::Kill}, {"vanish", AutoDeathBehavior::Vanish}, {"sell", AutoDeathBehavior::Sell}};
// Two words are aliases: normal gives the same state as full, and consumer the same as low. Later
// code therefore cannot tell which word was written.
constexpr Word<AutoDeathPowerStatus> kPowerStates[] = {{"none", AutoDeathPowerStatus::None},
                                                       {"full", AutoDeathPowerStatus::Full},
                                                       {"normal", AutoDeathPowerStatus::Full},
                                                       {"low", AutoDeathPowerStatus::Low},
                                                       {"consumer", AutoDeathPowerStatus::Low}};

// Replaces the whole list when the key yields one and leaves the field untouched otherwise;
// entries are not appended to earlier ones.
void name_list(const IniSection& s, std::string_view key, std::vector<std::string>& field) {
  if (auto list = s.read_list(key, 2048)) field.assign(list->begin(), list->end());
}

}  // namespace

std::optional<AutoDeathBehavior> parse_behavior(std::string_view text) { return look_up_word(kBehaviors, text); }
std::optional<AutoDeathPowerStatus> parse_power_status(std::string_view text) {
  return look_up_word(kPowerStates, text);
}

// The settings object is created outside the lambda and filled by reference, so whatever the read
// does not set is returned with its default.
AutoDeathTypeSettings AutoDeathTypeSettings::from_section(const IniSection& s) {
  AutoDeathTypeSettings a;
  onyx_switch::helios_read([&] {
    const std::optional<std::string_view> behavior = s.read_name("AutoDeath.Behavior", 2048);
    // A missing key and an unknown word both give no behavior, which means no auto-death. The
    // remaining keys are read all the same, so two types without a behavior can still differ in
    // comparison and hash.
    a.behavior = behavior ? parse_behavior(*behavior) : std::nullopt;
    a.after_delay = s.read_int("AutoDeath.AfterDelay", a.after_delay);
    a.on_ammo_depletion = s.read_bool("AutoDeath.OnAmmoDepletion", a.on_ammo_depletion);
    const std::optional<std::string_view> power = s.read_name("AutoDeath.PlayerPowerState", 2048);
    // Unlike the behavior, this field has no unset state: a missing or unknown word falls back to
    // None.
    a.player_power_state = (power ? parse_power_status(*power) : std::nullopt).value_or(AutoDeathPowerStatus::None);
    a.player_money_max = s.read_int("AutoDeath.PlayerMoney.Max", a.player_money_max);
    a.player_money_min = s.read_int("AutoDeath.PlayerMoney.Min", a.player_money_min);
    name_list(s, "AutoDeath.TechnosDontExist", a.technos_dont_exist);
    a.technos_dont_exist_any = s.read_bool("AutoDeath.TechnosDontExist.Any", a.technos_dont_exist_any);
    // Kept as an optional so that a missing key stays distinct from a written no; the other
    // optional switches below follow the same rule.
    a.technos_dont_exist_allow_limboed =
        read_optional_bool(s, "AutoDeath.TechnosDontExist.AllowLimboed", a.technos_dont_exist_allow_limboed);
    a.technos_dont_exist_houses =
        read_affected_house(s, "AutoDeath.TechnosDontExist.Houses", a.technos_dont_exist_houses);
    name_list(s, "AutoDeath.TechnosExist", a.technos_exist);
    // The two Any switches have opposite defaults, true here and false for TechnosDontExist, so
    // leaving both keys out does not make the two conditions mirror each other.
    a.technos_exist_any = s.read_bool("AutoDeath.TechnosExist.Any", a.technos_exist_any);
    a.technos_exist_allow_limboed =
        read_optional_bool(s, "AutoDeath.TechnosExist.AllowLimboed", a.technos_exist_allow_limboed);
    a.technos_exist_houses = read_affected_house(s, "AutoDeath.TechnosExist.Houses", a.technos_exist_houses);
    a.on_owner_change = s.read_bool("AutoDeath.OnOwnerChange", a.on_owner_change);
    a.on_owner_change_human_to_computer =
        read_optional_bool(s, "AutoDeath.OnOwnerChange.HumanToComputer", a.on_owner_change_human_to_computer);
    a.on_owner_change_computer_to_human =
        read_optional_bool(s, "AutoDeath.OnOwnerChange.ComputerToHuman", a.on_owner_change_computer_to_human);
    a.on_owner_change_ignore_revert_on_exit =
        read_optional_bool(s, "AutoDeath.OnOwnerChange.IgnoreRevertOnExit", a.on_owner_change_ignore_revert_on_exit);
    a.allow_limboed = read_optional_bool(s, "AutoDeath.AllowLimboed", a.allow_limboed);
    name_list(s, "AutoDeath.VanishAnimation", a.vanish_animation);
  });
  return a;
}

// The order of the calls is part of the result, so moving a line changes the hash of unchanged
// settings. The comparison operator is defaulted and picks up a new member by itself, while this
// list must be extended by hand or the member will not affect the hash.
void AutoDeathTypeSettings::hash_state(util::state_hasher::StateHasher& h) const {
  using util::state_hasher::hash_value;
  hash_value(h, behavior);
  hash_value(h, after_delay);
  hash_value(h, on_ammo_depletion);
  hash_value(h, player_power_state);
  hash_value(h, player_money_max);
  hash_value(h, player_money_min);
  hash_value(h, technos_dont_exist);
  hash_value(h, technos_dont_exist_any);
  hash_value(h, technos_dont_exist_allow_limboed);
  // The house set is hashed through its bits, the plain value behind the AffectedHouse wrapper.
  hash_value(h, technos_dont_exist_houses.bits);
  hash_value(h, technos_exist);
  hash_value(h, technos_exist_any);
  hash_value(h, technos_exist_allow_limboed);
  hash_value(h, technos_exist_houses.bits);
  hash_value(h, on_owner_change);
  hash_value(h, on_owner_change_human_to_computer);
  hash_value(h, on_owner_change_computer_to_human);
  hash_value(h, on_owner_change_ignore_revert_on_exit);
  hash_value(h, allow_limboed);
  hash_value(h, vanish_animation);
}

}  // namespace rules::helios_auto_death
