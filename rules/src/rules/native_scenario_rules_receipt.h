#pragma once

// What the native scenario rules reset hands out, as the start sequence
// counts it: for each of its two phases the entries it allocated (a name and
// a value each) and the count of native super-weapon types the phase
// allocated.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace rules::native_scenario_rules_receipt {

struct NativeRulesPhaseEntry {
  std::string name;
  std::int64_t value = 0;
  friend bool operator==(const NativeRulesPhaseEntry&, const NativeRulesPhaseEntry&) = default;
};

class NativeRulesPhaseReceipt {
 public:
  NativeRulesPhaseReceipt() = default;
  NativeRulesPhaseReceipt(std::vector<NativeRulesPhaseEntry> entries, std::uint32_t super_weapon_types)
      : entries_(std::move(entries)), super_weapon_types_(super_weapon_types) {}

  std::pair<std::vector<NativeRulesPhaseEntry>, std::uint32_t> into_parts() && {
    return {std::move(entries_), super_weapon_types_};
  }
  friend bool operator==(const NativeRulesPhaseReceipt&, const NativeRulesPhaseReceipt&) = default;

 private:
  std::vector<NativeRulesPhaseEntry> entries_;
  std::uint32_t super_weapon_types_ = 0;
};

class NativeScenarioRulesReceipt {
 public:
  NativeScenarioRulesReceipt() = default;
  NativeScenarioRulesReceipt(NativeRulesPhaseReceipt first, NativeRulesPhaseReceipt second)
      : first_(std::move(first)), second_(std::move(second)) {}

  std::pair<NativeRulesPhaseReceipt, NativeRulesPhaseReceipt> into_parts() && {
    return {std::move(first_), std::move(second_)};
  }
  friend bool operator==(const NativeScenarioRulesReceipt&, const NativeScenarioRulesReceipt&) = default;

 private:
  NativeRulesPhaseReceipt first_;
  NativeRulesPhaseReceipt second_;
};

}  // namespace rules::native_scenario_rules_receipt
