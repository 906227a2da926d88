/*
 * Answers theater queries from a constant table. One linear scan by name serves both the extension
 * and the brightness lookup, which differ in what they give for an unknown name. The INI name
 * functions start from a base name instead and ask the asset store what it holds, so their answers
 * can change with the store.
 */
#include "rules/theater.h"

#include "assets/asset_manager/asset_store.h"
#include "util/ascii.h"
#include "util/ini_roots.h"

namespace rules::theater {

namespace {
using util::native_x87::NativeF32Bits;
constexpr NativeF32Bits kOne = NativeF32Bits::from_bits(0x3F800000);
constexpr NativeF32Bits kSnowBrightness = NativeF32Bits::from_bits(0x3F4CCCCD);  // 0.8
}  // namespace

// The mix_count of a row must match the names listed in its mixes, because mix_files() returns
// just that many. SNOW fills all five slots; the other rows leave the fifth empty and hide it with
// a count of 4.
const std::array<TheaterDef, 6> kTheaters{{
    {"TEMPERATE",
     "temperat",
     "tem",
     "isotem.pal",
     "unittem.pal",
     "temperat.pal",
     {"temperat.mix", "tem.mix", "isotemmd.mix", "isotemp.mix"},
     4,
     kOne},
    {"SNOW",
     "snow",
     "sno",
     "isosno.pal",
     "unitsno.pal",
     "snow.pal",
     {"snowmd.mix", "snow.mix", "sno.mix", "isosnomd.mix", "isosnow.mix"},
     5,
     kSnowBrightness},
    {"URBAN",
     "urban",
     "urb",
     "isourb.pal",
     "uniturb.pal",
     "urban.pal",
     {"urban.mix", "urb.mix", "isourbmd.mix", "isourb.mix"},
     4,
     kOne},
    {"LUNAR",
     "lunar",
     "lun",
     "isolun.pal",
     "unitlun.pal",
     "lunar.pal",
     {"lunar.mix", "lun.mix", "isolunmd.mix", "isolun.mix"},
     4,
     kOne},
    {"DESERT",
     "desert",
     "des",
     "isodes.pal",
     "unitdes.pal",
     "desert.pal",
     {"desert.mix", "des.mix", "isodesmd.mix", "isodes.mix"},
     4,
     kOne},
    {"NEWURBAN",
     "urbann",
     "ubn",
     "isoubn.pal",
     "unitubn.pal",
     "urbann.pal",
     {"urbann.mix", "ubn.mix", "isoubnmd.mix", "isoubn.mix"},
     4,
     kOne},
}};

// Matches the name column, not base_name: "newurban" finds a row, "urbann" gives null. The pointer
// refers into the static table, so nobody owns or frees it.
const TheaterDef* theater_def(std::string_view name) {
  for (const TheaterDef& def : kTheaters) {
    if (util::ascii::equals_ignore_case(def.name, name)) return &def;
  }
  return nullptr;
}

std::optional<std::string_view> theater_extension(std::string_view name) {
  const TheaterDef* def = theater_def(name);
  if (def == nullptr) return std::nullopt;
  return def->extension;
}

NativeF32Bits theater_radar_brightness(std::string_view name) {
  const TheaterDef* def = theater_def(name);
  return def == nullptr ? kOne : def->radar_brightness;
}

std::string theater_ini_name(const assets::asset_manager::AssetStore& store, std::string_view base_name) {
  std::optional<util::ini_roots::IniRoots> room;
  if (const auto& bound = store.room_inis()) room = bound->gameplay_roots();
  std::string name = (room ? *room : store.ini_roots()).theater_ini(base_name);
  const auto* loose = store.installed_loose_asset(name);
  if (loose != nullptr && loose->bytes()) return name;
  if (const auto entry = store.lookup_registered_entry(name); entry && entry->bytes()) return name;
  // This fallback is returned without asking the store, so a caller must still handle a file that
  // is absent.
  return util::ini_roots::IniRoots{}.theater_ini(base_name);
}

std::array<std::string, 6> theater_ini_names(const assets::asset_manager::AssetStore& store) {
  std::array<std::string, 6> names;
  for (std::size_t i = 0; i < kTheaters.size(); ++i) names[i] = theater_ini_name(store, kTheaters[i].base_name);
  return names;
}

}  // namespace rules::theater
