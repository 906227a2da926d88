// Seeds for the map record target: each record read from a small map by the
// map layer's own parsers and written by the codec, behind its picking byte.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "map/actions.h"
#include "map/basic.h"
#include "map/entities.h"
#include "map/events.h"
#include "map/houses.h"
#include "map/lighting.h"
#include "map/playfield.h"
#include "map/preview.h"
#include "map/ranking.h"
#include "map/terrain_objects.h"
#include "rules/ini_parser/file.h"
#include "skirmish_modes/mp_mode_class.h"
#include "test_support/fuzz_seeds.h"
#include "util/save_codec/save_codec.h"

namespace {

using test_support::fuzz_seeds::Register;
using test_support::fuzz_seeds::Seed;

// [Houses] lists Ash and Oak, but only Ash has a section of its own, and its Allies also name Elm,
// which is not in the list. UnderParTitle is present with an empty value.
constexpr std::string_view kMap =
    "[Basic]\nName=Field\nAuthor=Ann\nNewINIFormat=4\nCarryOverMoney=0.25\nFreeRadar=yes\nNextScenario=next.map\n"
    "[Ranking]\nParTimeEasy=1200\nUnderParTitle=\n"
    "[Houses]\n0=Ash\n1=Oak\n"
    "[Ash]\nCountry=Ash\nIQ=3\nAllies=Oak,Elm\nPercentBuilt=40\nNodeCount=2\n000=PLANT,3,4\n001=-5,10,20\n"
    "[Lighting]\nAmbient=0.8\nGround=0.1\n"
    "[Terrain]\n50060=TREE01\n1003=ROCK02\n";

// T is deduced from the argument, so the bytes are those of exactly the type passed in; an
// optional and the bare value it holds are different types to the codec.
template <class T>
Seed seed(std::string name, std::uint8_t pick, const T& value) {
  // Braces make a vector of one byte with the value of pick. Parentheses would make pick zero
  // bytes instead, twelve of them for pick 12.
  std::vector<std::uint8_t> bytes{pick};
  // A value that fails to serialize still yields a seed, made of the picking byte alone.
  if (auto written = util::save_codec::serialize(value)) bytes.insert(bytes.end(), written->begin(), written->end());
  return {std::move(name), std::move(bytes)};
}

std::vector<Seed> map_record_seeds() {
  // One parse of kMap serves the basic, ranking, terrain, house and lighting records, so a change
  // to that text changes several seeds at once.
  const auto ini = rules::ini_parser::IniFile::load_plain(kMap);
  const std::vector<rules::color_scheme::ColorSchemeEntry> schemes = {{"Gold", {}}, {"Red", {}}};
  map::lighting::SavedCellLighting cells;
  cells.cells = {{{3, 9}, 1, -2, 3}, {{4, 1}, 4, 5, 6}};
  // The start header is filled in place by read_ini from a small INI of its own, since kMap has no
  // [Header] section.
  map::preview::ScenarioStartHeader header;
  header.read_ini(rules::ini_parser::IniFile::load_plain("[Header]\nNumCoopHumanStartSpots=2\n"));
  const auto events = map::events::parse_event_line("E", "2,13,2,0,GAPOWR,27,1,TeamA").conditions;
  // The count 1 is followed by one full group: kind 11, then the seven parameters 0,4,0,0,0,0,B.
  // The form is 0, so the last field is decoded as a waypoint.
  const auto actions = map::actions::parse_action_line("A", "1,11,0,4,0,0,0,0,B").entries;
  // The second argument is the byte the target picks the record by, so numbers and types here have
  // to change together with the target. Of the parsed event and action only the first entry is
  // written, or a default one if the line gave none.
  return {
      seed("basic", 0, map::basic::parse_basic_section(ini)),
      seed("ranking", 1, map::ranking::parse_ranking_section(ini)),
      seed("start-header", 2, header),
      seed("playfield", 3, std::optional(map::playfield::PlayfieldBounds{64, 2, 2, 60, 56})),
      seed("mode-class", 4, std::optional(skirmish_modes::mp_mode_class::MpModeClass::Cooperative)),
      seed("category", 5, map::entities::EntityCategory::Aircraft),
      seed("terrain-objects", 6, map::terrain_objects::parse_terrain_objects(ini, 4)),
      seed("houses", 7, map::houses::parse_house_roster(ini, schemes, nullptr)),
      seed("event", 8, events.empty() ? map::events::EventCondition{} : events.front()),
      seed("action", 9, actions.empty() ? map::actions::ActionEntry{} : actions.front()),
      seed("lighting", 10, map::lighting::parse_lighting(ini)),
      seed("point-light", 11, std::optional(map::lighting::radiation_point_light(10, 20, 768, 40, {1, 2, 3}))),
      seed("cell-lighting", 12, std::optional(cells)),
  };
}

const Register kMapRecords("map_records_fuzz", map_record_seeds);

}  // namespace
