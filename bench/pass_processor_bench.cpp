// The rules pass processor: one full pass over a generated rules set of
// 2,000 weapons naming 2,000 projectiles, and list resolution against a
// family of 2,000 types.

#include <benchmark/benchmark.h>

#include <string>

#include "rules/native_processing/pass_processor.h"

namespace {

using rules::ini_parser::IniFile;
using rules::native_processing::pass_processor::RulesPassProcessor;
using rules::native_processing::processed_type::RulesTypeFamily;
using rules::native_processing::registry_state::NativeRulesRegistryState;

// Times two jobs on 2,000 generated types, with the rules text built and parsed ahead of the timed
// loops. The full pass gives each iteration its own processor, from construction to finish(),
// while list resolution puts the same question to one processor filled once. A type and the text
// that mentions it agree because both call name() with the same index.
constexpr int kTypes = 2000;

// 7919 shares no factor with 100000, so indices below 100000 give distinct numbers, out of sorted
// order: 12 gives 95028, 13 gives 2947.
std::string name(std::string_view stem, int i) { return std::string(stem) + std::to_string(i * 7919 % 100000); }

void BM_FullPass(benchmark::State& state) {
  NativeRulesRegistryState registry(false);
  auto& weapons = registry.families[RulesTypeFamily::Weapon];
  std::string text = "[CombatDamage]\nAmmoCrateDamage=5\n";
  for (int i = 0; i < kTypes; ++i) {
    weapons.emplace_back(name("GUN", i));
    text += "[" + name("GUN", i) + "]\nDamage=" + std::to_string(i) +
            "\nRange=5\nSpeed=40\nProjectile=" + name("SHELL", i) + "\n";
  }
  const IniFile pass = IniFile::load_plain(text);
  const IniFile art;
  const rules::sound_ini::EvaRegistry eva;
  const rules::sound_ini::SoundRegistry sounds;
  for (auto _ : state) {
    auto processor = RulesPassProcessor::with_registry_and_image_swap(registry, false);
    auto applied = processor.apply_pass(pass, art, eva, true, sounds);
    benchmark::DoNotOptimize(applied);
    // finish() takes the processor as an rvalue, so this is its last use; the next iteration
    // builds another.
    auto finished = std::move(processor).finish();
    benchmark::DoNotOptimize(finished);
  }
  state.SetItemsProcessed(state.iterations() * kTypes);
}
BENCHMARK(BM_FullPass)->Unit(benchmark::kMillisecond);

void BM_ResolveExistingList(benchmark::State& state) {
  auto processor = RulesPassProcessor::with_registry_and_image_swap(NativeRulesRegistryState(false), false);
  std::string list;
  std::string types = "[BuildingTypes]\n";
  for (int i = 0; i < kTypes; ++i) {
    types += std::to_string(i) + "=" + name("TYPE", i) + "\n";
    // Every tenth type is listed, in lower case though registered in upper case. That makes 200
    // names, and one iteration's time covers them all.
    if (i % 10 == 0) list += (list.empty() ? "" : ",") + name("type", i);
  }
  processor.allocate_explicit_family(IniFile::load_plain(types), "BuildingTypes", RulesTypeFamily::Building, 32);
  const IniFile ini = IniFile::load_plain("[AI]\nBuildPower=" + list + "\n");
  for (auto _ : state) {
    auto keys =
        processor.resolve_existing_list_from(ini.section_or_empty("AI"), "BuildPower", RulesTypeFamily::Building, 2048);
    benchmark::DoNotOptimize(keys);
  }
}
BENCHMARK(BM_ResolveExistingList);

}  // namespace
