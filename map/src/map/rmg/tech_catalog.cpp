/*
 * Turns name lists, rules and art into the buildings, props and trees a generated map may use. The
 * compiled-in survey text is parsed on demand, one section at a time, and survey_buildings uses it
 * to sort the rule set's buildings into one-cell props and families of town buildings.
 * draw_town_structures then takes whole families out of that result with a generator made from the
 * seed, so equal input gives an equal town. resolve_tilm_urban runs both in that order and adds
 * trees, named buildings, people and vehicles. resolve and resolve_onyx_urban work without the
 * survey and keep each input name.
 */
#include "map/rmg/tech_catalog.h"

#include <algorithm>
#include <cctype>

#include "map/rmg/rng.h"
#include "map/rmg/settings.h"
#include "map/rmg/spawn_lists.h"
#include "rules/foundation.h"
#include "rules/ini_parser/file.h"
#include "rules/native_processing/processed_layers.h"
#include "rules/object_image.h"
#include "rules/ruleset/rule_set.h"

namespace map::rmg::tech_catalog {
namespace {

// Town buildings by theater, their street furniture (".PROPS") and the
// surveyed names whose art on that theater is not a whole building
// (".EXCLUDE").
constexpr std::string_view kSurvey = R"(; Town buildings of authored multiplayer maps, by theater.
[TEMPERATE]
CAARMY01 CABARN02 CABUNK01 CABUNK02 CABUNK03 CABUNK04 CACHIG01 CACHIG02 CACHIG03 CACHIG04
CACHIG05 CACHIG06 CACOLO01 CAEGYP01 CAEGYP02 CAEGYP03 CAEGYP04 CAEGYP05 CAEUR04 CAEUR1
CAEUR2 CAFARM01 CAFRMA CAGAS01 CAHSE01 CAHSE02 CAHSE03 CAHSE04 CAHSE07 CAIND01
CALA01 CALA04 CALA05 CALA06 CALA07 CALA08 CALA09 CALA11 CALA12 CALAB
CALOND01 CALOND03 CALOND04 CAMEX02 CAMEX03 CAMEX04 CAMEX05 CAMIAM01 CAMIAM02 CAMIAM03
CAMIAM05 CAMIAM06 CAMIAM07 CAMORR01 CAMORR02 CAMORR03 CAMORR04 CAMORR05 CAMORR06 CAMORR07
CAMORR08 CAMORR09 CAMORR10 CAMOV02 CAMSC07 CAMSC10 CANEWY01 CANEWY10 CANEWY11 CANEWY12
CANEWY13 CANEWY14 CANEWY15 CANEWY16 CANEWY17 CANEWY18 CANEWY20 CANEWY21 CANWY05 CANWY09
CANWY22 CANWY23 CANWY24 CANWY25 CANWY26 CAPARK03 CAPARS01 CAPARS02 CAPARS04 CAPARS05
CAPARS06 CAPARS08 CAPARS09 CAPARS10 CAPARS11 CAPARS12 CAPARS13 CAPARS14 CAPRS03 CARUS01
CARUS03 CARUS04 CARUS05 CARUS06 CASANF01 CASANF02 CASANF03 CASANF05 CASANF06 CASANF07
CASANF08 CASANF17 CASANF18 CASEAT01 CASEAT02 CASTL01 CASTL02 CASTL03 CASTL04 CASWST01
CASYDN02 CASYDN03 CATECH01 CATEXS01 CATEXS02 CATEXS03 CATEXS04 CATEXS05 CATEXS06 CATEXS07
CATEXS08 CATIME02 CATRAN01 CATRAN02 CATRAN03 CATS01 CAWASH01 CAWASH03 CAWASH04 CAWASH05
CAWASH06 CAWASH07 CAWASH08 CAWASH09 CAWASH10 CAWASH11 CAWASH13 CAWASH14 CAWASH15 CAWASH16
CAWASH17 CAWASH19 CAWSH12

[SNOW]
CAARMY01 CABARN02 CABUNK01 CABUNK02 CABUNK03 CABUNK04 CACHIG01 CACHIG02 CACHIG03 CACHIG04
CACHIG06 CACOLO01 CAEUR04 CAEUR1 CAEUR2 CAFARM01 CAFRMA CAGAS01 CAHSE01 CAHSE02
CAHSE03 CAHSE04 CAHSE07 CAIND01 CALA01 CALA05 CALA06 CALA07 CALA08 CALA09
CALA15 CALAB CALOND01 CALOND03 CAMEX03 CAMEX05 CAMIAM01 CAMIAM02 CAMIAM03 CAMIAM07
CAMORR04 CAMORR05 CAMOV02 CAMSC07 CAMSC10 CANEWY01 CANEWY10 CANEWY11 CANEWY12 CANEWY13
CANEWY14 CANEWY15 CANEWY16 CANEWY17 CANEWY18 CANEWY20 CANEWY21 CANWY09 CANWY22 CANWY23
CANWY24 CANWY25 CANWY26 CAPARK03 CAPARS02 CAPARS04 CAPARS05 CAPARS06 CAPARS08 CAPARS09
CAPARS12 CAPRS03 CARUS01 CARUS03 CARUS04 CARUS05 CARUS06 CASANF06 CASANF07 CASANF08
CASANF17 CASANF18 CASTL01 CASTL02 CASTL03 CASWST01 CATECH01 CATEXS01 CATEXS03 CATEXS04
CATEXS05 CATEXS06 CATEXS07 CATEXS08 CATRAN01 CATS01 CAWASH03 CAWASH04 CAWASH05 CAWASH06
CAWASH07 CAWASH08 CAWASH09 CAWASH10 CAWASH11 CAWASH13 CAWASH15 CAWASH17

[URBAN]
CAARMY01 CABARN02 CABUNK01 CABUNK02 CABUNK03 CABUNK04 CACHIG01 CACHIG02 CACHIG03 CACHIG04
CACHIG05 CACHIG06 CACOLO01 CAEUR04 CAEUR1 CAEUR2 CAFARM01 CAFRMA CAGAS01 CAHSE01
CAHSE02 CAHSE03 CAHSE04 CAHSE07 CAIND01 CALA01 CALA04 CALA05 CALA06 CALA07
CALA08 CALA09 CALA11 CALA12 CALA14 CALA15 CALAB CALOND01 CALOND03 CALOND04
CAMEX01 CAMEX03 CAMIAM01 CAMIAM02 CAMIAM03 CAMIAM05 CAMIAM06 CAMIAM07 CAMORR01 CAMORR02
CAMORR03 CAMORR04 CAMORR05 CAMORR06 CAMORR07 CAMORR08 CAMORR09 CAMORR10 CAMOV02 CAMSC07
CAMSC10 CANEWY01 CANEWY10 CANEWY11 CANEWY12 CANEWY13 CANEWY14 CANEWY15 CANEWY16 CANEWY17
CANEWY18 CANEWY20 CANEWY21 CANWY05 CANWY09 CANWY22 CANWY23 CANWY24 CANWY25 CANWY26
CAPARK03 CAPARS01 CAPARS02 CAPARS04 CAPARS05 CAPARS06 CAPARS08 CAPARS09 CAPARS10 CAPARS11
CAPARS12 CAPARS13 CAPARS14 CAPRS03 CARUS01 CARUS03 CARUS04 CARUS05 CARUS06 CASANF01
CASANF02 CASANF03 CASANF05 CASANF06 CASANF07 CASANF08 CASANF17 CASANF18 CASEAT01 CASTL01
CASTL02 CASTL03 CASTL04 CASWST01 CASYDN02 CASYDN03 CATECH01 CATEXS01 CATEXS02 CATEXS03
CATEXS04 CATEXS05 CATEXS06 CATEXS07 CATEXS08 CATIME01 CATS01 CAWASH01 CAWASH03 CAWASH04
CAWASH05 CAWASH06 CAWASH07 CAWASH08 CAWASH09 CAWASH10 CAWASH11 CAWASH13 CAWASH14 CAWASH15
CAWASH16 CAWASH17 CAWASH19 CAWSH12

[DESERT]
CAARMY01 CABARN02 CABUNK01 CABUNK02 CABUNK04 CACHIG01 CACHIG03 CAEGYP01 CAEGYP02 CAEGYP03
CAEGYP04 CAEGYP05 CAEGYP06 CAEUR1 CAEUR2 CAFARM01 CAFRMA CAGAS01 CAHSE01 CAHSE04
CAHSE07 CAIND01 CALA01 CALA06 CALA07 CALA08 CALA09 CALAB CALOND01 CALOND03
CAMEX02 CAMEX03 CAMEX05 CAMIAM03 CAMIAM06 CAMORR01 CAMORR02 CAMORR03 CAMORR04 CAMORR05
CAMORR06 CAMORR07 CAMORR08 CAMORR09 CAMORR10 CAMSC07 CAMSC10 CANEWY01 CANEWY11 CANEWY12
CANEWY13 CANEWY14 CANEWY15 CANEWY16 CANEWY17 CANEWY18 CANEWY20 CANEWY21 CANWY09 CANWY25
CANWY26 CAPARK03 CAPARS04 CAPARS05 CAPARS06 CAPARS10 CAPARS11 CAPARS13 CARUS06 CASANF01
CASANF02 CASANF03 CASANF06 CASANF07 CASANF08 CASTL01 CASTL02 CASTL03 CASWST01 CATECH01
CATEXS01 CATEXS02 CATEXS03 CATEXS04 CATEXS05 CATEXS06 CATEXS07 CATEXS08 CATS01 CAWASH03
CAWASH04 CAWASH05 CAWASH06 CAWASH07 CAWASH10 CAWASH11 CAWASH13

[TEMPERATE.PROPS]
CABHUT CAEURO05 CAFARM02 CAGARD01 CALA10 CAMISC01 CAMISC02 CAMISC03 CAMISC04 CAMISC05
CAMISC06 CAMSC01 CAMSC02 CAMSC03 CAMSC04 CAMSC05 CAMSC06 CAMSC11 CAMSC12 CAMSC13
CAPARK01 CAPARK02 CAPARK04 CAPARK05 CAPARK06 CAPARS07 CASANF15 CASIN03E CASIN03S CASTL05A
CASTL05B CASTL05C CASTL05D CASTL05E CASTL05F CASTL05G CASTL05H CASTRT01 CASTRT02 CASTRT03
CASTRT04 CASTRT05 CAURB01 CAURB02 CAURB03 CAWASH18 CAWT01

[SNOW.PROPS]
CABHUT CAEURO05 CAFARM02 CAGARD01 CALA10 CAMISC01 CAMISC02 CAMISC03 CAMISC04 CAMISC05
CAMISC06 CAMSC06 CAMSC11 CAMSC12 CAPARK01 CAPARK02 CAPARS07 CASIN03S CASTRT05 CAURB01
CAURB02 CAWASH18 CAWT01

[URBAN.PROPS]
CABHUT CAEURO05 CAFARM02 CAGARD01 CALA10 CALUNR02 CAMISC01 CAMISC02 CAMISC03 CAMISC04
CAMISC05 CAMISC06 CAMSC01 CAMSC02 CAMSC03 CAMSC04 CAMSC05 CAMSC06 CAMSC11 CAMSC13
CANEWY04 CAPARK01 CAPARK02 CAPARK04 CAPARK05 CAPARK06 CAPARS07 CASANF15 CASANF16 CASIN03E
CASIN03S CASTL05A CASTL05B CASTL05C CASTL05D CASTL05E CASTL05F CASTL05G CASTL05H CASTRT02
CASTRT03 CASTRT05 CAURB01 CAURB02 CAURB03 CAWASH18 CAWT01

[DESERT.PROPS]
CABHUT CAEURO05 CALA10 CAMISC01 CAMISC03 CAMISC04 CAMISC05 CAMISC06 CAMSC01 CAMSC02
CAMSC03 CAMSC04 CAMSC05 CAMSC06 CAPARK01 CAPARK06 CAPARS07 CASANF15 CASIN03E CASIN03S
CASTRT05 CAURB01 CAURB02 CAWASH18 CAWT01

[TEMPERATE.EXCLUDE]
CANWY05

[URBAN.EXCLUDE]
CALA01 CANWY05

)";

// Case mapping is done by hand for ASCII letters, so it does not depend on the C locale; other
// characters pass through unchanged.
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string to_upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = upper(c);
  return out;
}

// The size test has to come first: this form of std::equal reads b for as many characters as a
// has.
bool equal_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return upper(x) == upper(y); });
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// The result is a view into the caller's text, which must outlive it. Blank input gives an empty
// view.
std::string_view trim(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

// The comparison is exact. The survey lists are written in upper case, so callers pass a name that
// went through to_upper.
bool contains(std::span<const std::string> names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A lettered variant: a digit followed by a letter at the end.
bool ends_in_digit_letter(std::string_view u) {
  // The length test guards the look at the character before the last. CASTL05A counts as a
  // variant; CAFRMA does not, because its last letter follows an M.
  if (u.size() < 2) return false;
  const char last = u.back();
  const bool letter = (last >= 'A' && last <= 'Z') || (last >= 'a' && last <= 'z');
  return letter && is_digit(u[u.size() - 2]);
}

// Matched as substrings of a building's lower-cased display name, so new words must be written in
// lower case. A short word also hits longer ones that contain it.
constexpr std::string_view kNameWords[] = {"wall",      "fence",    "gate",  "corner", "middle", "gum",
                                           "barricade", "hedge",    "light", "lamp",   "pole",   "sign",
                                           "barrel",    "dumpster", "mail",  "booth",  "flag",   "bench"};

}  // namespace

std::vector<Cell> footprint_for(const rules::ini_parser::IniFile& art, std::string_view name) {
  // A name without an art section reads an empty one, so it still gets a foundation instead of
  // failing. The index selects a row of the stock table, and at() checks its range.
  const std::uint8_t index = rules::foundation::read_foundation(art.section_or_empty(name), 0);
  const auto& stock = rules::foundation::kStockFoundations.at(index);
  std::vector<Cell> cells;
  cells.reserve(static_cast<std::size_t>(stock.width) * stock.height);
  // Cells are offsets from the building's own (0, 0) corner. A 2 by 3 foundation gives (0,0),
  // (1,0), (0,1), (1,1), (0,2), (1,2), so the cell count is width times height.
  for (std::int16_t y = 0; y < static_cast<std::int16_t>(stock.height); ++y)
    for (std::int16_t x = 0; x < static_cast<std::int16_t>(stock.width); ++x) cells.emplace_back(x, y);
  return cells;
}

std::optional<std::vector<std::string>> surveyed_urban_names(std::string_view key) {
  // The header is compared as a whole line, so the key "snow" finds [SNOW] and does not stop at
  // [SNOW.PROPS].
  const std::string header = "[" + to_upper(key) + "]";
  std::string_view rest = kSurvey;
  bool in_section = false;
  std::vector<std::string> names;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    // On a last line without a newline, end is npos; the remainder is set to empty here because
    // npos + 1 would wrap to 0 and read the same line again.
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!in_section) {
      in_section = trim(line) == header;
      continue;
    }
    // A blank line ends a section just as the next header does, so a gap inside a list in kSurvey
    // would cut off the names after it. The blank test runs first, which keeps front() off an
    // empty line.
    if (trim(line).empty() || line.front() == '[') break;
    // Names are split at runs of white space and copied as written, so the layout of the survey
    // lines carries no meaning.
    std::size_t i = 0;
    while (i < line.size()) {
      while (i < line.size() && is_space(line[i])) ++i;
      std::size_t j = i;
      while (j < line.size() && !is_space(line[j])) ++j;
      if (j > i) names.emplace_back(line.substr(i, j - i));
      i = j;
    }
  }
  // A section that exists but holds no names returns an empty list, not nullopt. survey_buildings
  // depends on the difference: an empty list rejects every town building, while nullopt switches
  // the list test off.
  if (!in_section) return std::nullopt;
  return names;
}

std::vector<std::string> excluded_urban_names(std::string_view theater) {
  // The suffix is joined before the lookup upper-cases the key, so the theater may be given in
  // either case. A missing section is normal here and means that nothing is excluded.
  return surveyed_urban_names(std::string(theater) + ".EXCLUDE").value_or(std::vector<std::string>{});
}

std::vector<std::string> surveyed_prop_names(std::string_view theater) {
  return surveyed_urban_names(std::string(theater) + ".PROPS").value_or(std::vector<std::string>{});
}

std::vector<std::string> street_trees(std::string_view theater) {
  // The theater name is turned into an image number, and the two numbers tested below replace the
  // default range. Any other number keeps 1 to 12.
  const auto image = rules::object_image::ImageTheater::from_name(theater);
  int first = 1;
  int last = 12;
  if (image.value == 2) {
    first = 20;
    last = 28;
  } else if (image.value == 4) {
    first = 31;
    last = 36;
  }
  std::vector<std::string> names;
  // One-digit numbers are padded to two digits: 9 gives TREE09 and 10 gives TREE10.
  for (int n = first; n <= last; ++n) names.push_back((n < 10 ? "TREE0" : "TREE") + std::to_string(n));
  return names;
}

std::vector<TechType> resolve(std::span<const std::string> names, const rules::ini_parser::IniFile& art) {
  std::vector<TechType> types;
  types.reserve(names.size());
  // No name is dropped, so index i in the result belongs to index i in names, repeated names
  // included.
  for (const auto& name : names) types.push_back(TechType{name, footprint_for(art, name)});
  return types;
}

UrbanCatalog resolve_onyx_urban(const settings::RmgSettings& settings,
                                const rules::native_processing::processed_layers::ProcessedRulesLayers& layers,
                                const rules::ini_parser::IniFile& art) {
  using rules::native_processing::processed_layers::UrbanTypeKind;
  UrbanCatalog catalog;
  for (const auto& name : settings.urban_structures) {
    UrbanStructure s{name, std::nullopt};
    // An unregistered building stays in the list with an empty foot, which marks it as unusable.
    // Infantry and vehicles carry a bool for the same purpose, so all three lists keep the order
    // and length of the settings.
    if (layers.registers_urban_type(UrbanTypeKind::Building, name)) s.foot = footprint_for(art, name);
    catalog.structures.push_back(std::move(s));
  }
  for (const auto& name : settings.urban_infantry)
    catalog.infantry.push_back({name, layers.registers_urban_type(UrbanTypeKind::Infantry, name)});
  for (const auto& name : settings.urban_vehicles)
    catalog.vehicles.push_back({name, layers.registers_urban_type(UrbanTypeKind::Vehicle, name)});
  return catalog;
}

SurveyResult survey_buildings(const rules::ruleset::RuleSet& rules, const rules::ini_parser::IniFile& art,
                              std::span<const TechType> tech_types, std::string_view theater,
                              const ArtExists& art_exists) {
  const auto surveyed = surveyed_urban_names(theater);
  const auto props = surveyed_prop_names(theater);
  const auto excluded = excluded_urban_names(theater);
  SurveyResult result;
  // The loop follows the rule set's building order, which fixes the order of props, families and
  // members. The later draw walks the families in this order, so a change here changes the town
  // drawn from a seed.
  for (const auto& name : rules.type_array_ids(rules::object_type::ObjectCategory::Building)) {
    const auto* record = rules.object(name);
    if (record == nullptr) continue;
    const std::string u = to_upper(name);
    // Exclusion comes before the other lists and wins over them: CANWY05 stands in both
    // [TEMPERATE] and [TEMPERATE.EXCLUDE], so it is dropped there.
    if (contains(excluded, u)) continue;
    if (!props.empty() && contains(props, u)) {
      auto foot = footprint_for(art, name);
      // A listed prop must cover exactly one cell, must not be a lettered variant and must have
      // art. One that fails is not rejected yet; it goes on to the town building tests below.
      if (foot.size() == 1 && !ends_in_digit_letter(u) && art_exists(name)) {
        result.surveyed.push_back(UrbanStructure{name, std::move(foot)});
        continue;
      }
    }
    // A theater without a survey section has no list to test against, so its buildings are judged
    // by the remaining tests alone.
    if (surveyed && !contains(*surveyed, u)) continue;
    // Every name in the four town lists starts with CA, so this prefix test matters for a theater
    // that has no list.
    if (u.size() < 2 || !(u.starts_with("CA") || u.starts_with("CT") || u.starts_with("CI"))) continue;
    if (record->building_services.capturable) continue;
    // Tech buildings have their own placement and must not turn up as town buildings too. Their
    // names come from another list, so spelling may differ in case.
    if (std::any_of(tech_types.begin(), tech_types.end(),
                    [&](const TechType& t) { return equal_ignoring_case(t.name, name); }))
      continue;
    // A building without a display name gives an empty string, which matches no word and therefore
    // passes.
    std::string l = record->name.value_or(std::string());
    for (char& c : l) c = lower(c);
    if (std::any_of(std::begin(kNameWords), std::end(kNameWords),
                    [&](std::string_view w) { return l.find(w) != std::string::npos; }))
      continue;
    auto foot = footprint_for(art, name);
    std::int32_t width = 0;
    std::int32_t height = 0;
    // The extent is the highest cell offset plus one. An empty foundation leaves both at 0 and
    // fails the size test that follows.
    for (const auto& [x, y] : foot) {
      width = std::max<std::int32_t>(width, x + 1);
      height = std::max<std::int32_t>(height, y + 1);
    }
    // Keeps buildings at least two cells wide and two high, with at most 30 cells: 5 by 6 passes,
    // while 1 by 4 and 6 by 6 do not.
    if (width < 2 || height < 2 || foot.size() > 30) continue;
    if (!art_exists(name)) continue;
    if (ends_in_digit_letter(u)) continue;
    // Only digits at the end are cut, so CAEUR04 and CAEUR1 both fall into CAEUR, while CALAB,
    // without digits, forms a family of its own.
    std::string key = u;
    while (!key.empty() && is_digit(key.back())) key.pop_back();
    auto family =
        std::find_if(result.families.begin(), result.families.end(), [&](const Family& f) { return f.key == key; });
    if (family == result.families.end()) {
      result.families.push_back(Family{key, {}});
      // The iterator is fetched again because push_back may have moved the vector's storage.
      family = std::prev(result.families.end());
    }
    family->structures.push_back(UrbanStructure{name, std::move(foot)});
  }
  return result;
}

namespace {

// One draw of a whole family among those of at least `minimum` members.
std::optional<std::vector<UrbanStructure>> draw_family(std::vector<Family>& families, rng::RmgRng& rng,
                                                       std::size_t minimum) {
  // Each family weighs as much as it has members, so r picks a structure and the family holding it
  // wins. With sizes 4, 2 and 6 and a minimum of 3, the sum is 10; r = 5 passes the first family,
  // leaving 1, skips the second and lands in the third.
  std::int64_t sum = 0;
  for (const auto& f : families)
    if (f.structures.size() >= minimum) sum += static_cast<std::int64_t>(f.structures.size());
  // With no family large enough this returns before the generator is used, so a failed draw does
  // not shift later ones.
  if (sum == 0) return std::nullopt;
  std::int64_t r = rng.uniform(0, static_cast<std::int32_t>(sum - 1));
  for (auto it = families.begin(); it != families.end(); ++it) {
    if (it->structures.size() < minimum) continue;
    const auto count = static_cast<std::int64_t>(it->structures.size());
    if (count > r) {
      // The members are moved out before erase destroys the family. Erasing it keeps a later draw
      // from picking it again.
      auto picked = std::move(it->structures);
      families.erase(it);
      return picked;
    }
    r -= count;
  }
  return std::nullopt;
}

}  // namespace

std::vector<UrbanStructure> draw_town_structures(std::vector<Family>& families, std::uint16_t seed) {
  // The generator is local, so drawing the town does not advance the random sequence that places
  // things on the map.
  auto rng = rng::RmgRng::seeded(static_cast<std::uint32_t>(seed ^ 0x5EEDu));
  std::vector<UrbanStructure> town;
  auto first = draw_family(families, rng, 3);
  if (!first) first = draw_family(families, rng, 1);
  if (first) town.insert(town.end(), first->begin(), first->end());
  // The size is tested between families and a family is not split, so the town can end above
  // twelve: families of 5, 4 and 6 give 5, 9 and then 15. With few families it ends below twelve,
  // and with none it is empty.
  while (town.size() < 12) {
    auto more = draw_family(families, rng, 1);
    if (!more) break;
    town.insert(town.end(), more->begin(), more->end());
  }
  return town;
}

std::vector<UrbanStructure> resolve_named_buildings(const rules::ruleset::RuleSet& rules,
                                                    const rules::ini_parser::IniFile& art,
                                                    std::span<const std::string> names, std::string_view theater,
                                                    const ArtExists& art_exists) {
  const auto excluded = excluded_urban_names(theater);
  const auto& buildings = rules.type_array_ids(rules::object_type::ObjectCategory::Building);
  std::vector<UrbanStructure> out;
  // The output follows the order of names, and a name listed twice gives two entries.
  for (const auto& x : names) {
    if (contains(excluded, to_upper(x))) continue;
    const auto found = std::find_if(buildings.begin(), buildings.end(),
                                    [&](const std::string& b) { return equal_ignoring_case(b, x); });
    // This has to precede the lookups below, which dereference found.
    if (found == buildings.end()) continue;
    if (rules.object(*found) == nullptr || !art_exists(*found)) continue;
    out.push_back(UrbanStructure{*found, footprint_for(art, *found)});
  }
  return out;
}

UrbanCatalog resolve_tilm_urban(const rules::ruleset::RuleSet& rules, const rules::ini_parser::IniFile& art,
                                std::span<const TechType> tech_types, const extras::ExtrasSettings& extras,
                                std::span<const std::string> rules_derelicts, std::string_view theater,
                                std::uint16_t seed, const ArtExists& art_exists) {
  auto survey = survey_buildings(rules, art, tech_types, theater, art_exists);
  UrbanCatalog catalog;
  // The draw takes its families out of survey.families, so that list is no longer complete
  // afterwards. The one-cell props are not drawn; all of them go into the catalog.
  catalog.structures = draw_town_structures(survey.families, seed);
  catalog.surveyed = std::move(survey.surveyed);
  // The true flag is safe to hard-code because the rules were just asked for the object; a name
  // they do not define is left out instead of being flagged.
  for (const char* name : {"CIV1", "CIV2", "CIV3", "CIVA", "CIVB", "CIVC"})
    if (rules.object(name) != nullptr) catalog.infantry.push_back({name, true});
  for (const char* name : {"TRUCKA", "TRUCKB", "COP", "EUROC", "SUVW", "SUVB", "FTRK", "AMBU"})
    if (rules.object(name) != nullptr) catalog.vehicles.push_back({name, true});
  catalog.street_trees = street_trees(theater);
  catalog.farms = resolve_named_buildings(rules, art, extras.farms, theater, art_exists);
  catalog.landmarks = resolve_named_buildings(rules, art, extras.landmarks, theater, art_exists);
  // The fallback depends on the configured list itself being empty. A list with names that all
  // fail to resolve gives no derelicts and does not bring in rules_derelicts.
  catalog.derelicts = resolve_named_buildings(
      rules, art, extras.derelicts.empty() ? rules_derelicts : std::span<const std::string>(extras.derelicts), theater,
      art_exists);
  catalog.civilians = spawn_lists::spawn_civilians(rules);
  catalog.animals = spawn_lists::spawn_animals(rules);
  catalog.wild = spawn_lists::spawn_wild(rules);
  return catalog;
}

}  // namespace map::rmg::tech_catalog
