/*
 * Holds the generator's tunable settings: it starts from built-in defaults, lays rmgmd.ini over
 * them, and derives two things from the result. One is a digest, made by writing fields in a fixed
 * order into a byte buffer and hashing it, so that peers can compare settings. The other is a
 * small [Lighting] INI for the chosen time of day or mood. Loading has to come before both, since
 * they read the fields as they are at the call.
 */
#include "map/rmg/settings.h"

#include <bit>

#include "assets/asset_manager/asset_store.h"
#include "fmt/format.h"
#include "map/rmg/options.h"
#include "map/rmg/x87.h"
#include "rules/ini_parser/section.h"
#include "util/log.h"
#include "util/panic.h"
#include "util/sha256.h"

namespace map::rmg::settings {

namespace {

constexpr std::string_view kLogTarget = "tilmark_map::map::rmg::settings";
constexpr std::size_t kNameCapacity = 2048;
constexpr std::string_view kDefaultStructures =
    "CABUNK01,CABUNK02,CAARMY01,CAARMY02,CAARMY03,CAARMY04,CACHIG03,CANEWY01,CANEWY14,CANWY09,CANWY26,CANWY25,CATEXS07";
constexpr std::string_view kDefaultInfantry = "CIV1,CIV2,CIV3,CIVA,CIVB,CIVC";
constexpr std::string_view kDefaultVehicles = "TRUCKA,TRUCKB,COP,EUROC,SUVW,SUVB,FTRK,AMBU";
constexpr std::uint64_t kPercentBits = 0x3F847AE147AE147Bull;  // 0.01

// Lays values out as bytes for hashing, low byte first whatever the machine's own order. The list
// and string helpers write a 64-bit count first, so {"ab", "c"} and {"a", "bc"} give different
// bytes. Changing any width, order or prefix here changes the digest of the same settings.
class DigestBuffer {
 public:
  void bytes(std::string_view b) { out_.insert(out_.end(), b.begin(), b.end()); }
  void byte(std::uint8_t b) { out_.push_back(b); }
  void u64(std::uint64_t v) {
    for (int i = 0; i < 8; ++i) out_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  void i32(std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i) out_.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
  }
  void i16(std::int16_t v) {
    const auto u = static_cast<std::uint16_t>(v);
    out_.push_back(static_cast<std::uint8_t>(u));
    out_.push_back(static_cast<std::uint8_t>(u >> 8));
  }
  void string(std::string_view s) {
    u64(s.size());
    bytes(s);
  }
  void ints(const std::vector<std::int32_t>& list) {
    u64(list.size());
    for (std::int32_t v : list) i32(v);
  }
  void strings(const std::vector<std::string>& list) {
    u64(list.size());
    for (const std::string& s : list) string(s);
  }
  void structures(const std::vector<urban_catalog::UrbanStructure>& list) {
    u64(list.size());
    for (const auto& s : list) {
      string(s.name);
      // The flag byte keeps a structure without a foot apart from one whose foot is empty, as both
      // write a count of 0.
      byte(s.foot ? 1 : 0);
      u64(s.foot ? s.foot->size() : 0);
      if (s.foot) {
        for (const auto& [x, y] : *s.foot) {
          i16(x);
          i16(y);
        }
      }
    }
  }
  void feet(const std::vector<urban_catalog::UrbanFoot>& list) {
    u64(list.size());
    for (const auto& f : list) {
      string(f.name);
      byte(f.known ? 1 : 0);
    }
  }
  void spawn(const urban_catalog::SpawnFoots& s) {
    strings(s.infantry_land);
    strings(s.vehicles_land);
    strings(s.infantry_water);
    strings(s.vehicles_water);
  }
  void mood(const extras::MoodLight& m) {
    i32(m.ambient);
    i32(m.red);
    i32(m.green);
    i32(m.blue);
  }
  const std::vector<std::uint8_t>& data() const { return out_; }

 private:
  std::vector<std::uint8_t> out_;
};

std::vector<std::int32_t> list_or_empty(const rules::ini_parser::IniSection& section, std::string_view key) {
  return section.read_int_list(key).value_or(std::vector<std::int32_t>{});
}

// All or nothing: a missing list or one with fewer than five numbers leaves the field as it was,
// and numbers after the fifth are ignored.
void read_five(const rules::ini_parser::IniSection& section, std::string_view key, std::array<std::int32_t, 5>& field) {
  const auto list = section.read_int_list(key);
  if (!list || list->size() < field.size()) return;
  std::copy_n(list->begin(), field.size(), field.begin());
}

// Gives the list back only when it has an entry t, so a caller that gets a non-null pointer may
// index it with t directly.
const std::vector<std::int32_t>* entry_list(std::int32_t t, const std::vector<std::int32_t>& list) {
  return t >= 0 && static_cast<std::size_t>(t) < list.size() ? &list : nullptr;
}

}  // namespace

std::vector<std::string> tokenize_names(std::string_view text) {
  std::vector<std::string> names;
  std::size_t at = 0;
  // Empty names are dropped and spaces are kept: "A,, B," gives "A" and " B". At the last name
  // comma equals the text's size, so at moves one past it and the loop ends; this also covers
  // empty text, which gives no names.
  while (at <= text.size()) {
    const std::size_t comma = std::min(text.find(',', at), text.size());
    if (comma > at) names.emplace_back(text.substr(at, comma - at));
    at = comma + 1;
  }
  return names;
}

RmgSettings::RmgSettings()
    : urban_structures(tokenize_names(kDefaultStructures)),
      urban_infantry(tokenize_names(kDefaultInfantry)),
      urban_vehicles(tokenize_names(kDefaultVehicles)) {}

RmgSettings RmgSettings::load(const assets::asset_manager::AssetStore& assets) {
  RmgSettings settings;
  const auto bytes = assets.get_ref("rmgmd.ini");
  // A missing file is normal and leaves the defaults without a warning; only a file that fails to
  // parse is logged.
  if (!bytes) return settings;
  auto ini = rules::ini_parser::IniFile::from_bytes(*bytes);
  if (!ini) {
    util::log::warn(kLogTarget, "rmgmd.ini does not parse, the generator's defaults stay: {}", ini.error().message());
    return settings;
  }
  settings.apply(*ini);
  return settings;
}

void RmgSettings::apply(const rules::ini_parser::IniFile& ini) {
  const auto& general = ini.section_or_empty("General");
  // Each number passes its present value as the fallback, so a missing key changes nothing.
  min_tiberium = general.read_int("RMGMinimumTiberium", min_tiberium);
  max_tiberium = general.read_int("RMGMaximumTiberium", max_tiberium);
  max_trees = general.read_int("MaxTrees", max_trees);
  // Unlike the numbers above, the light lists are replaced even when their key is missing and are
  // then empty, in which case generated_lighting_ini may find no entry and return nothing.
  level_light = list_or_empty(general, "RMGLevelLightSettings");
  temperate_ambient_light = list_or_empty(general, "TemperateAmbientLight");
  snow_ambient_light = list_or_empty(general, "SnowAmbientLight");
  temperate_ambient_rgb = {list_or_empty(general, "TemperateAmbientRed"),
                           list_or_empty(general, "TemperateAmbientGreen"),
                           list_or_empty(general, "TemperateAmbientBlue")};
  snow_ambient_rgb = {list_or_empty(general, "SnowAmbientRed"), list_or_empty(general, "SnowAmbientGreen"),
                      list_or_empty(general, "SnowAmbientBlue")};
  read_five(general, "RMGVegetationMinimums", vegetation_minimums);
  read_five(general, "RMGVegetationMaximums", vegetation_maximums);
  generate_urban_areas = general.read_bool("GenerateUrbanAreas", generate_urban_areas);
  const auto& urban_section = ini.section_or_empty("Urban");
  // The fallback is the built-in list, not the present one, so applying a second INI without this
  // key brings the defaults back.
  urban_structures = tokenize_names(urban_section.read_string("Structures", kDefaultStructures, kNameCapacity));
  urban_infantry = tokenize_names(urban_section.read_string("Infantry", kDefaultInfantry, kNameCapacity));
  urban_vehicles = tokenize_names(urban_section.read_string("Vehicles", kDefaultVehicles, kNameCapacity));
  extras.apply(ini.section_or_empty("Extras"));
}

std::string RmgSettings::multiplayer_digest(bool include_urban_lists) const {
  DigestBuffer d;
  // The length is given so that the closing zero byte counts too: 23 characters and the zero make
  // 24. The tag keeps this layout's digests apart from those made under another tag.
  d.bytes(std::string_view("TILMARK RMG settings v2\0", 24));
  d.i32(min_tiberium);
  d.i32(max_tiberium);
  d.i32(max_trees);
  for (std::int32_t v : level_light) d.i32(v);
  for (std::int32_t v : vegetation_minimums) d.i32(v);
  for (std::int32_t v : vegetation_maximums) d.i32(v);
  // The urban lists are hashed as they stand at the call, and apply does not fill them, so peers
  // must have them in the same state before comparing digests.
  d.structures(urban.structures);
  d.structures(urban.surveyed);
  d.structures(urban.farms);
  d.structures(urban.landmarks);
  d.feet(urban.infantry);
  d.feet(urban.vehicles);
  d.strings(urban.street_trees);
  d.strings(extras.farms);
  d.strings(extras.landmarks);
  d.string(extras.fair_tech);
  d.string(extras.farm_fence);
  d.string(extras.town_fence);
  d.mood(extras.golden_hour);
  d.mood(extras.red_dusk);
  d.mood(extras.moonlight);
  d.mood(extras.overcast);
  d.mood(extras.toxic_haze);
  // Every other field that changes a map, so that peers whose digests agree
  // cannot generate different maps: the derelict lists, the spawn types and
  // the ambient and tint lists of the map's [Lighting].
  d.strings(extras.derelicts);
  d.structures(urban.derelicts);
  d.spawn(urban.civilians);
  d.spawn(urban.animals);
  d.spawn(urban.wild);
  d.ints(temperate_ambient_light);
  d.ints(snow_ambient_light);
  for (const auto* tints : {&temperate_ambient_rgb, &snow_ambient_rgb})
    for (const auto& list : *tints) d.ints(list);
  // The raw name lists count only on request. Each name ends in a comma and each list in a zero
  // byte, so {"COP"} adds "COP," and a zero, and a name moved from one list to the next changes
  // the digest.
  if (include_urban_lists) {
    for (const auto* list : {&urban_structures, &urban_infantry, &urban_vehicles}) {
      for (const std::string& name : *list) {
        d.bytes(name);
        d.byte(',');
      }
      d.byte(0);
    }
  }
  return util::sha256::sha256_hex(d.data());
}

std::optional<rules::ini_parser::IniFile> RmgSettings::generated_lighting_ini(
    const options::RmgOptions& options) const {
  using util::native_x87::X87Chop53;
  const std::int32_t t = options.time;
  if (t < 0) return std::nullopt;
  std::int32_t ambient_percent = 0;
  // A mood takes the place of the ambient list for the time of day, so that list may then be
  // empty. The level still comes from level_light, which needs an entry for t either way.
  if (const extras::MoodLight* mood = extras.mood(options.extras.get(extras::Extra::Mood))) {
    ambient_percent = mood->ambient;
  } else {
    const auto* list = entry_list(t, options.theater == 0 ? temperate_ambient_light : snow_ambient_light);
    if (list == nullptr) return std::nullopt;
    ambient_percent = (*list)[static_cast<std::size_t>(t)];
  }
  const double ambient =
      x87::store_f64(X87Chop53::mul(X87Chop53::load_i32(ambient_percent), *X87Chop53::load_f64(kPercentBits)));
  if (entry_list(t, level_light) == nullptr) return std::nullopt;
  // The division is between integers and happens before the conversion, so the fraction is dropped
  // toward zero: 250 gives 2.000000 and 99 gives 0.000000.
  const double level = static_cast<double>(level_light[static_cast<std::size_t>(t)] / 100);
  // Argument 0 is used twice, so IonAmbient equals Ambient; apart from Level, the other values are
  // fixed.
  const std::string text = fmt::format(
      "[Lighting]\nAmbient={0:.6f}\nRedTint=1.000000\nGreenTint=1.000000\nBlueTint=1.000000\nGround=0.000000\n"
      "Level={1:.6f}\nIonAmbient={0:.6f}\nIonRed=0.300000\nIonGreen=0.400000\nIonBlue=0.750000\n"
      "IonGround=0.000000\nIonLevel=0.000000\n",
      ambient, level);
  auto ini = rules::ini_parser::IniFile::from_str(text);
  // The text is built here from a fixed pattern and two numbers, so a parse failure is a
  // programming error and not bad input.
  if (!ini) util::invariant_failed("the generated [Lighting] text parses");
  return std::move(*ini);
}

}  // namespace map::rmg::settings
