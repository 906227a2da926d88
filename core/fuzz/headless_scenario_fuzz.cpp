// A headless match load of "scenario.map" from a game folder unpacked from
// the input into a scratch folder, completed with the archives a store needs,
// under rules of one buildable land type. A loaded match names its map.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

#include "assets/tests/store_folder.h"
#include "rules/ini_parser.h"
#include "rules/ruleset/rule_set.h"
#include "rules/terrain_rules.h"
#include "sim/match/headless_scenario.h"
#include "sim/match/match.h"
#include "sim/session/launch_descriptor.h"
#include "sim/world/simulation.h"
#include "test_support/fuzz_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace folder = test_support::fuzz_folder;
  // Kept to the end of the process and never destroyed: a rule set that
  // outlives the process's other statics breaks in its destructor at exit.
  static const auto* const rules = [] {
    auto set = std::make_shared<rules::ruleset::RuleSet>();
    set->land = rules::terrain_rules::TerrainRules::from_ini(
        rules::ini_parser::IniFile::load_plain("[Clear]\nBuildable=yes\n"));
    return new std::shared_ptr<const rules::ruleset::RuleSet>(std::move(set));
  }();
  const std::filesystem::path root = folder::scratch() / "game";
  folder::write(root, std::span(data, size));
  store_folder::add_required_archives(root);
  auto loaded = sim::session::load_headless_scenario(root, "scenario.map", *rules, {.seed = 5});
  if (loaded) {
    if (!loaded->match || loaded->match->world().session.map_name != "scenario.map") std::abort();
  } else {
    static_cast<void>(loaded.error().debug());
  }
  return 0;
}
