// The INI dialect on a rules file of match size: parsing 2 MB of generated
// rules text, and key lookups (which must not allocate).

#include <benchmark/benchmark.h>

#include "allocation_count.h"

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "rules/ini_parser.h"

namespace {

// A rules text of about `target` bytes: registries of numbered type names and
// type sections of the usual keys.
std::string generated_rules(std::size_t target) {
  // Each generated section repeats all these lines. The first {} in a line is a hole for the type
  // number; the other lines are the same in every section.
  static const char* const kKeys[] = {
      "UIName=Name:Unit{}",
      "Name=Unit {}",
      "Prerequisite=GAPOWR,GAREFN",
      "Primary=120mm",
      "Secondary=MammothTusk",
      "Strength=300",
      "Category=AFV",
      "Armor=heavy",
      "TechLevel=2",
      "Sight=6",
      "Speed=6",
      "Owner=British,French",
      "Cost=900",
      "Points=25",
      "ROT=5",
      "Crusher=yes",
      "Crewed=yes",
      "SpeedType=Track",
      "Locomotor={{4A582741-9839-11d1-B709-00A024DDAFD1}}",
      "ThreatPosed=25",
      "DamageParticleSystems=SparkSys,SmallGreySSys",
      "VeteranAbilities=STRONGER,FASTER",
      "EliteAbilities=SELF_HEAL",
      "Weight=3.5",
      "Accelerates=false",
      "ElitePrimary=120mmE",
      "ImmuneToVeins=yes",
      "MaxDebris=3",
      "Size=3",
      "OpportunityFire=yes",
  };
  std::string text = "; generated rules\n[General]\nSpeed=60\nGameSpeedBias=1.0\n\n[VehicleTypes]\n";
  // The registry has a fixed 2,000 names, while the number of sections below depends on the target
  // size.
  for (int i = 0; i < 2000; ++i) text += std::to_string(i) + "=UNIT" + std::to_string(i) + "\n";
  // The size is tested only between sections, so the last section is complete and the text may end
  // slightly over the target. A section takes roughly 540 bytes, so 2 MiB gives more than 3,000 of
  // them, and UNIT0 to UNIT999, which the lookups ask for, all exist.
  for (int type = 0; text.size() < target; ++type) {
    text += "\n[UNIT" + std::to_string(type) + "]\n";
    for (const char* key : kKeys) {
      std::string line = key;
      const auto hole = line.find("{}");
      // For type 17, "Name=Unit {}" becomes "Name=Unit 17".
      if (hole != std::string::npos) line.replace(hole, 2, std::to_string(type));
      text += line + "\n";
    }
  }
  return text;
}

const std::string& rules_text() {
  // The static is built on the first call and shared by the later benchmarks. Callers fetch it
  // before their timed loops, so generation is not measured.
  static const std::string text = generated_rules(2 << 20);
  return text;
}

void BM_ParseRules(benchmark::State& state) {
  const std::string& text = rules_text();
  const rules::onyx_switch::OnyxWay stock(rules::onyx_switch::kStockWay);
  for (auto _ : state) {
    // The parsed file goes out of scope at the end of each iteration, so the time includes
    // destroying it as well as parsing.
    auto file = rules::ini_parser::IniFile::from_bytes(text);
    benchmark::DoNotOptimize(file);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseRules)->Unit(benchmark::kMillisecond);

void BM_ParseRulesOnyx(benchmark::State& state) {
  const std::string& text = rules_text();
  // This argument is the only difference from BM_ParseRules. The object is named, so it lives
  // until the function returns, past the end of the loop.
  const rules::onyx_switch::OnyxWay onyx(rules::onyx_switch::kOnyxWay);
  for (auto _ : state) {
    auto file = rules::ini_parser::IniFile::from_bytes(text);
    benchmark::DoNotOptimize(file);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseRulesOnyx)->Unit(benchmark::kMillisecond);

// 100,000 key lookups as a rules pass makes them: 1,000 sections looked up
// once each, 100 keys read from each (a sixth of them missing).
void BM_Lookups(benchmark::State& state) {
  const rules::onyx_switch::OnyxWay stock(rules::onyx_switch::kStockWay);
  const auto file = rules::ini_parser::IniFile::from_bytes(rules_text()).value();
  std::vector<std::string> sections;
  for (int i = 0; i < 1000; ++i) sections.push_back("UNIT" + std::to_string(i));
  // No generated section has the last key, so it exercises the failed lookup.
  const std::string_view keys[] = {"Strength", "Speed", "Primary", "Cost", "Armor", "Missing"};
  constexpr int kKeysPerSection = 100;
  std::uint64_t allocations = 0;
  for (auto _ : state) {
    // The counter is read on both sides of the lookups and only the difference is added, so
    // allocations made in setup are left out.
    const std::uint64_t before = bench_alloc::count();
    for (const std::string& name : sections) {
      // The reference is kept for all 100 keys, so the section search is a small part of the time
      // per lookup, unlike in BM_ScatteredLookups.
      const auto& section = file.section_or_empty(name);
      for (int i = 0; i < kKeysPerSection; ++i) {
        benchmark::DoNotOptimize(section.get(keys[static_cast<std::size_t>(i) % std::size(keys)]));
      }
    }
    allocations += bench_alloc::count() - before;
  }
  const double lookups = static_cast<double>(sections.size()) * kKeysPerSection;
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(lookups));
  // kIsRate divides the lookups by the elapsed seconds and kInvert turns that over, giving seconds
  // per lookup; the console prints 25 nanoseconds as 25n.
  state.counters["ns_per_lookup"] = benchmark::Counter(static_cast<double>(state.iterations()) * lookups,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  // This is the total over all iterations, not an average, so even one allocation in the whole run
  // shows.
  state.counters["allocations"] = static_cast<double>(allocations);
}
BENCHMARK(BM_Lookups)->Unit(benchmark::kMillisecond);

// 100,000 lookups of a section and a key in it, in scattered order.
void BM_ScatteredLookups(benchmark::State& state) {
  const rules::onyx_switch::OnyxWay stock(rules::onyx_switch::kStockWay);
  const auto file = rules::ini_parser::IniFile::from_bytes(rules_text()).value();
  std::vector<std::string> sections;
  // 7919 and 1000 share no factor, so this is a permutation of 0 to 999: it starts 0, 919, 838 and
  // names each section once.
  for (int i = 0; i < 1000; ++i) sections.push_back("UNIT" + std::to_string((i * 7919) % 1000));
  const std::string_view keys[] = {"Strength", "Speed", "Primary", "Cost", "Armor", "Missing"};
  constexpr int kLookups = 100000;
  std::uint64_t allocations = 0;
  for (auto _ : state) {
    const std::uint64_t before = bench_alloc::count();
    for (int i = 0; i < kLookups; ++i) {
      // The section changes at every step, and the pairs of section and key repeat after 3,000
      // steps, the least common multiple of 1,000 and 6.
      const auto& section = file.section_or_empty(sections[static_cast<std::size_t>(i) % sections.size()]);
      benchmark::DoNotOptimize(section.get(keys[static_cast<std::size_t>(i) % std::size(keys)]));
    }
    allocations += bench_alloc::count() - before;
  }
  state.SetItemsProcessed(state.iterations() * kLookups);
  state.counters["ns_per_lookup"] = benchmark::Counter(static_cast<double>(state.iterations()) * kLookups,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["allocations"] = static_cast<double>(allocations);
}
BENCHMARK(BM_ScatteredLookups)->Unit(benchmark::kMillisecond);

// Folding readers over a plain section, as every rules value is read.
void BM_ReadInt(benchmark::State& state) {
  const rules::onyx_switch::OnyxWay stock(rules::onyx_switch::kStockWay);
  const auto file = rules::ini_parser::IniFile::from_bytes(rules_text()).value();
  // The section is found once, outside the loop, so only the reads are timed. The reference points
  // into file, which must outlive it.
  const auto& section = file.section_or_empty("UNIT17");
  std::uint64_t allocations = 0;
  for (auto _ : state) {
    const std::uint64_t before = bench_alloc::count();
    // Every generated section has Strength=300 and Weight=3.5, so both reads have a value to
    // convert.
    benchmark::DoNotOptimize(section.read_int("Strength", 0));
    benchmark::DoNotOptimize(section.read_double("Weight", 0.0));
    allocations += bench_alloc::count() - before;
  }
  state.counters["allocations"] = static_cast<double>(allocations);
}
BENCHMARK(BM_ReadInt);

}  // namespace
