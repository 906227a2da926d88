/*
 * Supplies the loading-screen files and texts of a country. The stock table gives the starting
 * values, read_primary lays a country section's own keys over them, and background_file turns the
 * resulting file pattern into a real name for the screen width. The order matters: reading the
 * section first and building the defaults afterwards would lose its settings.
 */
#include "rules/country_loading.h"

#include <cstddef>

#include "rules/onyx_switch.h"
#include "util/ascii.h"
#include "util/utf8.h"

namespace rules::country_loading {

// Row order is significant, as stock_country_loading addresses rows by position; inserting or
// moving one changes what existing indexes mean.
const std::array<CountryLoadingDefaults, 10> kStockCountries = {{
    {"Americans", "ustates", "MPLSU.PAL", "Name:Americans", "Name:Para", "LoadBrief:USA", "usai.pcx",
     "STT:PlayerSideAmerica", "taunts\\tauam%02i.wav", "obsalli.shp", "usai.shp", 0},
    {"Alliance", "korea", "MPLSK.PAL", "Name:Alliance", "Name:BEAGLE", "LoadBrief:Korea", "japi.pcx",
     "STT:PlayerSideKorea", "taunts\\tauko%02i.wav", "obsalli.shp", "japi.shp", 0},
    {"French", "france", "MPLSF.PAL", "Name:French", "Name:GTGCAN", "LoadBrief:French", "frai.pcx",
     "STT:PlayerSideFrance", "taunts\\taufr%02i.wav", "obsalli.shp", "frai.shp", 0},
    {"Germans", "germany", "MPLSG.PAL", "Name:Germans", "Name:TNKD", "LoadBrief:Germans", "geri.pcx",
     "STT:PlayerSideGermany", "taunts\\tauge%02i.wav", "obsalli.shp", "geri.shp", 0},
    {"British", "ukingdom", "MPLSUK.PAL", "Name:British", "Name:SNIPE", "LoadBrief:British", "gbri.pcx",
     "STT:PlayerSideBritain", "taunts\\taubr%02i.wav", "obsalli.shp", "gbri.shp", 0},
    {"Africans", "libya", "MPLSL.PAL", "Name:Africans", "Name:DTRUCK", "LoadBrief:Lybia", "djbi.pcx",
     "STT:PlayerSideLibya", "taunts\\tauli%02i.wav", "obssovi.shp", "djbi.shp", 0},
    {"Arabs", "iraq", "MPLSI.PAL", "Name:Arabs", "Name:DESO", "LoadBrief:Iraq", "arbi.pcx", "STT:PlayerSideIraq",
     "taunts\\tauir%02i.wav", "obssovi.shp", "arbi.shp", 0},
    {"Confederation", "cuba", "MPLSC.PAL", "Name:Confederation", "Name:TERROR", "LoadBrief:Cuba", "lati.pcx",
     "STT:PlayerSideCuba", "taunts\\taucu%02i.wav", "obssovi.shp", "lati.shp", 0},
    {"Russians", "russia", "MPLSR.PAL", "Name:Russians", "Name:TTNK", "LoadBrief:Russia", "rusi.pcx",
     "STT:PlayerSideRussia", "taunts\\tauru%02i.wav", "obssovi.shp", "rusi.shp", 0},
    {"ZudoCountry", "zudo", "MPYLS.PAL", "Name:ZudoCountry", "Name:ZUDO", "LoadBrief:ZudoCountry", "mdii.pcx",
     "STT:PlayerSideZudoCountry", "taunts\\tauyu%02i.wav", "obszudo.shp", "mdii.shp", 1},
}};

// Null for an id outside the table. The pointer refers to the static table, so it stays valid and
// must not be freed.
const CountryLoadingDefaults* stock_country_by_id(std::string_view id) {
  for (const CountryLoadingDefaults& row : kStockCountries) {
    if (util::ascii::equals_ignore_case(row.id, id)) return &row;
  }
  return nullptr;
}

const CountryLoadingDefaults* stock_country_loading(std::size_t index) {
  return index < kStockCountries.size() ? &kStockCountries[index] : nullptr;
}

OnyxCountryLoading OnyxCountryLoading::for_country_id(std::string_view id) {
  OnyxCountryLoading loading;
  if (const CountryLoadingDefaults* row = stock_country_by_id(id)) {
    // The "%s" stays in the pattern until background_file fills it. "Americans" gives
    // "ls%sustates.shp" and the palette "mplsu.pal".
    loading.file = "ls%s" + std::string(row->stem) + ".shp";
    loading.palette = util::ascii::lowercase(row->palette);
    loading.name = row->name_label;
    loading.special = row->special_label;
    loading.brief = row->brief_label;
  } else {
    loading.file = "ls%sobs.shp";
    loading.palette = util::ascii::lowercase("MPLSOBS.PAL");
    loading.name = "GUI:Unknown";
    loading.special = "GUI:Unknown";
    loading.brief = "GUI:Unknown";
  }
  // Set for known and unknown ids alike; read_primary doesn't change it.
  loading.color = -1;
  return loading;
}

void OnyxCountryLoading::read_primary(const ini_parser::IniSection& section) {
  // Kept alive for the whole function so that every read below happens under it.
  const onyx_switch::OnyxReads onyx;
  // At most 31 characters of a value (not bytes: a widened byte from 0x80
  // is one character).
  auto first_31 = [](std::string_view value) { return std::string(util::utf8::first_characters(value, 31)); };
  auto picture = [&](std::string_view key, std::string& field) {
    const auto value = section.read_name(key, 2048);
    if (!value) return;
    const bool none =
        util::ascii::equals_ignore_case(*value, "none") || util::ascii::equals_ignore_case(*value, "<none>");
    field = none ? std::string() : first_31(*value);
  };
  auto label = [&](std::string_view key, std::string& field) {
    if (const auto value = section.read_name(key, 2048)) field = first_31(*value);
  };
  picture("File.LoadScreen", file);
  picture("File.LoadScreenPAL", palette);
  label("LoadScreenText.Name", name);
  label("LoadScreenText.SpecialName", special);
  label("LoadScreenText.Brief", brief);
}

// Expands the pattern by hand instead of passing it to a printf-style function, since it can come
// from an INI value. It accepts "%%" and a single "%s"; with screen_640 set, "ls%sustates.shp"
// becomes "ls640ustates.shp". A pattern without "%s" is returned unchanged apart from "%%".
std::optional<std::string> OnyxCountryLoading::background_file(std::string_view pattern, bool screen_640) {
  std::string out;
  // One extra character is enough: the single "%s" grows from two characters to three, and "%%"
  // shrinks.
  out.reserve(pattern.size() + 1);
  bool resolution_written = false;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (c != '%') {
      out.push_back(c);
      continue;
    }
    // A lone percent sign at the end has no conversion character to read, so the pattern is
    // rejected.
    if (i + 1 == pattern.size()) return std::nullopt;
    const char next = pattern[++i];
    if (next == '%') {
      out.push_back('%');
    } else if (next == 's' && !resolution_written) {
      out += screen_640 ? "640" : "800";
      resolution_written = true;
    } else {
      // A second "%s" or any other conversion rejects the whole pattern, and the partly built name
      // is dropped.
      return std::nullopt;
    }
  }
  return out;
}

}  // namespace rules::country_loading
