#pragma once

// The loading screen a country shows while a match loads, and the built-in
// table of the retail game's ten stock countries.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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
};

extern const std::array<CountryLoadingDefaults, 10> kStockCountries;

// The row whose id equals `id` ignoring ASCII case.
const CountryLoadingDefaults* stock_country_by_id(std::string_view id);
// The row at `index`, nothing from 10 on.
const CountryLoadingDefaults* stock_country_loading(std::size_t index);

}  // namespace rules::country_loading
