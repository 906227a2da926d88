// The rule set of a match: building it from processed rules of 2,000 object
// types, and looking types up by name and by handle.

#include <benchmark/benchmark.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "accepting_art_checks.h"
#include "rules/native_processing/processed_layers.h"
#include "rules/onyx_switch.h"
#include "rules/ruleset/rule_set.h"
#include "util/log.h"

namespace {

using rules::native_processing::processed_layers::ProcessedRulesLayers;
using rules::native_processing::processed_type::ConstructionEvents;
using rules::native_processing::processed_type::RulesTypeFamily;
using rules::ruleset::RuleSet;

// A multiple of the four families, so each one gets 500 types.
constexpr std::size_t kTypes = 2000;

// Ties the INI list a type is registered in to the family it is constructed as and to the letters
// its name starts with.
struct Family {
  std::string_view registry;
  RulesTypeFamily family;
  std::string_view prefix;
};
// Type i belongs to row i % 4 wherever types are named, listed or constructed; the places must
// agree, or a type would be listed in one family and built in another.
constexpr std::array<Family, 4> kFamilies = {{{"InfantryTypes", RulesTypeFamily::Infantry, "MAN"},
                                              {"VehicleTypes", RulesTypeFamily::Vehicle, "CAR"},
                                              {"AircraftTypes", RulesTypeFamily::Aircraft, "JET"},
                                              {"BuildingTypes", RulesTypeFamily::Building, "HUT"}}};

// The running number keeps names unique across families: MAN0, CAR1, JET2, HUT3, MAN4 and so on.
std::vector<std::string> type_names() {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < kTypes; ++i) {
    names.push_back(std::string(kFamilies[i % 4].prefix) + std::to_string(i));
  }
  return names;
}

// Each type with a section of a few keys, listed in its registry and
// constructed in its processed family.
ProcessedRulesLayers generated_layers() {
  const auto names = type_names();
  std::string text;
  for (std::size_t f = 0; f < kFamilies.size(); ++f) {
    text += "[" + std::string(kFamilies[f].registry) + "]\n";
    // The step is the number of families, so the infantry list reads 0=MAN0, 4=MAN4, and the
    // vehicle list 1=CAR1, 5=CAR5.
    for (std::size_t i = f; i < kTypes; i += 4) text += std::to_string(i) + "=" + names[i] + "\n";
  }
  for (const std::string& name : names) {
    text += "[" + name + "]\nStrength=300\nCost=700\nSpeed=6\nSight=5\nTechLevel=2\nOwner=North,South\n";
  }
  ProcessedRulesLayers layers;
  layers.ini_ = rules::ini_parser::IniFile::from_str(text).value();
  ConstructionEvents events;
  // A reference into layers, so the types constructed below are part of what is returned.
  auto& registry = layers.registry();
  for (std::size_t i = 0; i < kTypes; ++i) {
    rules::native_processing::processed_type::construct_type(registry.families, registry.techno_type_order, events,
                                                             kFamilies[i % 4].family, names[i]);
  }
  return layers;
}

// The processed types carry no art, so their art states are not checked.
const rules_test::AcceptingChecks kAccepting;

void BM_BuildRuleSet(benchmark::State& state) {
  // Set before anything is built, so that messages below warning level do not add their cost to
  // the timed work.
  util::log::set_max_level(util::log::LevelFilter::Warn);
  const ProcessedRulesLayers layers = generated_layers();
  for (auto _ : state) {
    // The rule set is local to the loop body, so the time includes destroying it as well as
    // building it.
    auto rules = RuleSet::from_processed_rules(layers, kAccepting);
    if (!rules) {
      state.SkipWithError(rules.error().message().c_str());
      return;
    }
    benchmark::DoNotOptimize(rules->objects.data());
  }
}
BENCHMARK(BM_BuildRuleSet)->Unit(benchmark::kMillisecond);

// With 2,000 types, one run goes through the whole list 500 times.
constexpr std::size_t kLookups = 1'000'000;

// 1,000,000 records by handle a run, or 1,000,000 handles by name (every
// other name in mixed case).
void lookups(benchmark::State& state, bool by_name) {
  util::log::set_max_level(util::log::LevelFilter::Warn);
  const auto built = RuleSet::from_processed_rules(generated_layers(), kAccepting);
  if (!built) {
    state.SkipWithError(built.error().message().c_str());
    return;
  }
  const RuleSet& rules = *built;
  std::vector<std::string> probes = type_names();
  // Adding 32 makes an ASCII capital lower case, so MAN0 becomes MaN0 and JET2 becomes JeT2. Even
  // positions hold only infantry and aircraft, so vehicle and building names keep their capitals.
  for (std::size_t i = 0; i < probes.size(); i += 2) probes[i][1] = static_cast<char>(probes[i][1] + 32);
  std::vector<rules::ruleset::TypeHandle> handles;
  // Each probe has to resolve, mixed case included, since the result is dereferenced directly.
  // Handles stay in probe order, so one index serves both arrays.
  for (const std::string& name : probes) handles.push_back(*rules.type_handle(name));
  for (auto _ : state) {
    std::int64_t sum = 0;
    for (std::size_t i = 0; i < kLookups; ++i) {
      const std::size_t at = i % kTypes;
      // Both branches add a value read from the result, so the compiler cannot drop the lookups
      // once the sum is kept.
      sum += by_name ? rules.type_handle(probes[at])->index : rules.object(handles[at]).ownership.cost;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kLookups));
}

void BM_HandleLookups(benchmark::State& state) { lookups(state, false); }
BENCHMARK(BM_HandleLookups)->Unit(benchmark::kMillisecond);

void BM_NameLookups(benchmark::State& state) { lookups(state, true); }
BENCHMARK(BM_NameLookups)->Unit(benchmark::kMillisecond);

}  // namespace
