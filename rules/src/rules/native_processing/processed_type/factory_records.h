#pragma once

// The two Onyx factory records of processed techno and building types and
// their read passes.

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "rules/ini_parser.h"
#include "rules/ruleset.h"

namespace rules::native_processing::processed_type {

// Read phases: 0 never read, 1 a read under way, 2 read at least once; any
// other value (only from saved data) stops further reads.
inline constexpr std::int32_t kPhaseNew = 0;
inline constexpr std::int32_t kPhaseReading = 1;
inline constexpr std::int32_t kPhaseRead = 2;

// A text to a country, or nothing ("none", "<none>", an unknown name).
using CountryLookup = std::function<std::optional<ruleset::CountryIdx>(std::string_view)>;
// A key to the positions of the existing building types its value names, or
// nothing when the key gives no value.
using BuildingListLookup = std::function<std::optional<std::vector<std::int32_t>>(std::string_view)>;

struct OnyxFactoryOwners {
  std::int32_t phase = kPhaseNew;
  std::vector<std::int32_t> built_at;          // Building family positions ("BuiltAt")
  std::vector<ruleset::CountryIdx> allowed;    // "FactoryOwners"
  std::vector<ruleset::CountryIdx> forbidden;  // "FactoryOwners.Forbidden"
  bool permanent = false;
  bool has_all_plans = false;

  static constexpr std::string_view kSavedName = "OnyxFactoryOwners";
  template <class V>
  void fields(V& v) {
    v.field("phase", phase);
    v.field("built_at", built_at);
    v.field("allowed", allowed);
    v.field("forbidden", forbidden);
    v.field("permanent", permanent);
    v.field("has_all_plans", has_all_plans);
  }
  friend bool operator==(const OnyxFactoryOwners&, const OnyxFactoryOwners&) = default;

  // Reads the factory-owner keys of one pass's section, all as Onyx reads.
  static void read_pass(OnyxFactoryOwners& owners, const ini_parser::IniSection& section, const CountryLookup& country,
                        const BuildingListLookup& buildings);
};

struct OnyxExplicitFactory {
  std::int32_t phase = kPhaseNew;
  bool explicit_only = false;  // "Factory.ExplicitOnly"

  static constexpr std::string_view kSavedName = "OnyxExplicitFactory";
  template <class V>
  void fields(V& v) {
    v.field("phase", phase);
    v.field("explicit_only", explicit_only);
  }
  friend bool operator==(const OnyxExplicitFactory&, const OnyxExplicitFactory&) = default;

  static void read_pass(OnyxExplicitFactory& factory, const ini_parser::IniSection& section, bool skip_read);
};

}  // namespace rules::native_processing::processed_type
