// Processed rules: constructing and finding types by name in a family, and
// writing a registry of a few thousand types to its saved form.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "rules/native_processing/processed_layers.h"
#include "rules/native_processing/processed_layers_saved.h"
#include "rules/onyx_switch.h"
#include "util/save_codec/save_codec.h"

namespace {

using namespace rules::native_processing::processed_type;

// Times three uses of types made by find_or_construct_type: filling empty tables, finding names in
// a filled one, and serializing a registry. The generated names are distinct up to 100000 of them,
// as 7919 shares no factor with 100000, and come out of sorted order: index 13 gives TYPE2947.
// Each benchmark sets up its OnyxWay before its tables, with false for the lookups and true for
// the other two.
std::vector<std::string> names(std::size_t count) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < count; ++i) out.push_back("TYPE" + std::to_string(i * 7919 % 100000));
  return out;
}

void BM_ConstructFamily(benchmark::State& state) {
  const rules::onyx_switch::OnyxWay way(rules::onyx_switch::OnyxWay::mode_of(true));
  const auto list = names(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    // The tables start empty in each iteration; kept from the last one, they would already hold
    // the names and nothing would be constructed. Making and destroying them is part of the time.
    FamiliesTable families;
    TechnoTypeOrder order;
    ConstructionEvents events;
    for (const std::string& name : list)
      find_or_construct_type(families, order, events, RulesTypeFamily::Vehicle, name);
    benchmark::DoNotOptimize(families);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ConstructFamily)->Arg(100)->Arg(1000);

void BM_FindExisting(benchmark::State& state) {
  const rules::onyx_switch::OnyxWay way(rules::onyx_switch::OnyxWay::mode_of(false));
  const auto list = names(static_cast<std::size_t>(state.range(0)));
  FamiliesTable families;
  TechnoTypeOrder order;
  ConstructionEvents events;
  for (const std::string& name : list) find_or_construct_type(families, order, events, RulesTypeFamily::Weapon, name);
  std::size_t i = 0;
  for (auto _ : state) {
    // One lookup per iteration, so the time is per name. The index carries on between iterations
    // and wraps: with 100 names, the 101st lookup takes list[0] again.
    benchmark::DoNotOptimize(find_existing_type(families, RulesTypeFamily::Weapon, list[i++ % list.size()]));
  }
}
BENCHMARK(BM_FindExisting)->Arg(100)->Arg(1000);

void BM_SaveRegistry(benchmark::State& state) {
  const rules::onyx_switch::OnyxWay way(rules::onyx_switch::OnyxWay::mode_of(true));
  rules::native_processing::registry_state::NativeRulesRegistryState registry(true);
  ConstructionEvents events;
  for (const std::string& name : names(static_cast<std::size_t>(state.range(0)))) {
    // Types go into the registry's own families and order, which is what serialize() is handed;
    // events stays outside it.
    find_or_construct_type(registry.families, registry.techno_type_order, events, RulesTypeFamily::Vehicle, name);
  }
  for (auto _ : state) benchmark::DoNotOptimize(util::save_codec::serialize(registry));
}
BENCHMARK(BM_SaveRegistry)->Arg(1000);

}  // namespace
