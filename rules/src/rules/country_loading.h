#pragma once

// The loading screen a country shows while a match loads (its picture and
// palette, three text labels and the text colour), the built-in table of the
// retail game's ten stock countries, and the Onyx keys of a country section
// that override them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "rules/ini_parser.h"
#include "rules/ini_value.h"

namespace rules::country_loading {

struct OnyxCountryLoading {
  std::string file;  // picture pattern, may hold one "%s"
  std::string palette;
  std::string name;  // string-table labels
  std::string special;
  std::string brief;
  std::int32_t color = -1;  // twice a colour scheme's index, or -1

  static constexpr std::string_view kSavedName = "OnyxCountryLoading";
  template <class V>
  void fields(V& v) {
    v.field("file", file);
    v.field("palette", palette);
    v.field("name", name);
    v.field("special", special);
    v.field("brief", brief);
    v.field("color", color);
  }
  friend bool operator==(const OnyxCountryLoading&, const OnyxCountryLoading&) = default;

  // The default record of a country id: the stock country's picture,
  // palette and labels, or the observer's for any other id.
  static OnyxCountryLoading for_country_id(std::string_view id);

  // The Onyx overrides of the picture, palette and labels; absent keys
  // keep their fields.
  void read_primary(const ini_parser::IniSection& section);
  // The default text colour of a side's countries: the first scheme named
  // "AlliedLoad" (side 0), "SovietLoad" (side 1) or "ZudoLoad", else
  // "Purple" (side 2), as twice its position, or -1; other sides keep it.
  template <class Schemes>
  void initialize_color(std::int32_t side_index, const Schemes& schemes);
  // "LoadScreenText.Color" over the current colour.
  template <class Schemes>
  void read_color(const ini_parser::IniSection& section, const Schemes& schemes);

  std::pair<std::string_view, std::string_view> files() const { return {file, palette}; }
  std::tuple<std::string_view, std::string_view, std::string_view> labels() const { return {name, special, brief}; }

  // The picture of a screen: the first "%s" becomes "800" (or "640"), "%%"
  // a percent sign; nothing for a second "%s" or any other use of "%".
  static std::optional<std::string> background_file(std::string_view pattern, bool screen_640);

 private:
  template <class Schemes>
  static std::int32_t scheme_color(const Schemes& schemes, std::string_view wanted);
};

// One row of the stock table.
struct CountryLoadingDefaults {
  std::string_view id;
  std::string_view stem;
  std::string_view palette;
  std::string_view name_label;
  std::string_view special_label;
  std::string_view brief_label;
  std::string_view flag;
  std::string_view side_label;
  std::string_view taunts;
  std::string_view observer;
  std::string_view icon;
  std::uint8_t zudo = 0;  // also the alternative-palette marker of the observer parts

  std::pair<std::string_view, std::string_view> art() const { return {stem, palette}; }
  std::tuple<std::string_view, std::string_view, std::string_view> labels() const {
    return {name_label, special_label, brief_label};
  }
};

extern const std::array<CountryLoadingDefaults, 10> kStockCountries;

// The row whose id equals `id` ignoring ASCII case.
const CountryLoadingDefaults* stock_country_by_id(std::string_view id);
// The row at `index`, nothing from 10 on.
const CountryLoadingDefaults* stock_country_loading(std::size_t index);

template <class Schemes>
std::int32_t OnyxCountryLoading::scheme_color(const Schemes& schemes, std::string_view wanted) {
  const auto position = ini_parser::detail::position_ignoring_case(schemes, wanted);
  return position ? 2 * *position : -1;
}

template <class Schemes>
void OnyxCountryLoading::initialize_color(std::int32_t side_index, const Schemes& schemes) {
  switch (side_index) {
    case 0:
      color = scheme_color(schemes, "AlliedLoad");
      break;
    case 1:
      color = scheme_color(schemes, "SovietLoad");
      break;
    case 2:
      color = scheme_color(schemes, "ZudoLoad");
      if (color < 0) color = scheme_color(schemes, "Purple");
      break;
    default:
      break;
  }
}

template <class Schemes>
void OnyxCountryLoading::read_color(const ini_parser::IniSection& section, const Schemes& schemes) {
  color = section.read_onyx_color_scheme_index("LoadScreenText.Color", color, schemes);
}

}  // namespace rules::country_loading
