// Text lookups run on the interface thread and on worker threads that build
// texts; counted lookups make plural rules per call.

#include <benchmark/benchmark.h>

#include <memory>

#include "i18n/catalog.h"
#include "i18n/catalog_file.h"
#include "i18n/counted.h"
#include "i18n/english_catalog.h"
#include "i18n/pseudo.h"

namespace {

// Gives the lookup benchmarks a catalog of two languages with German selected. The German text
// holds one key, so the keys of BM_Tr and BM_TrFill have no German entry.
void install_english_and_german() {
  auto english = std::make_shared<const i18n::Language>(i18n::Language::from_file("en", i18n::english_catalog_text()));
  auto german = std::make_shared<const i18n::Language>(
      i18n::Language::from_file("de", "[Strings]\nTILM:LobbySpectators[one]={count} Zuschauer\n"));
  i18n::Catalog catalog({english, german});
  // The selection must be made before the catalog is moved into install_catalog, because the local
  // object is not usable afterwards.
  catalog.selected = german;
  i18n::install_catalog(std::move(catalog));
}

void BM_Tr(benchmark::State& state) {
  install_english_and_german();
  for (auto _ : state) benchmark::DoNotOptimize(i18n::tr("TILM:PlayAsGuest"));
}
BENCHMARK(BM_Tr);

void BM_TrFill(benchmark::State& state) {
  install_english_and_german();
  for (auto _ : state) benchmark::DoNotOptimize(i18n::tr_fill("TILM:PlayerJoinedRoom", {{"name", "Marta"}}));
}
BENCHMARK(BM_TrFill);

void BM_TrCount(benchmark::State& state) {
  install_english_and_german();
  // German uses its singular for 1 only, and the German text has just a [one] form, so a count of
  // 3 asks for a form it lacks.
  for (auto _ : state) benchmark::DoNotOptimize(i18n::tr_count("TILM:LobbySpectators", 3));
}
BENCHMARK(BM_TrCount);

void BM_Pseudo(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(i18n::pseudo("Download {name}? {percent}% of {size} KB"));
}
BENCHMARK(BM_Pseudo);

void BM_ParseEnglishCatalog(benchmark::State& state) {
  // The text is fetched inside the loop, so that call is timed too.
  for (auto _ : state) benchmark::DoNotOptimize(i18n::parse(i18n::english_catalog_text()));
}
BENCHMARK(BM_ParseEnglishCatalog);

}  // namespace
