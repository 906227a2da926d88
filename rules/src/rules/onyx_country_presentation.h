#pragma once

// How a country is shown in menus and to observers.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rules/ini_parser.h"

namespace rules::onyx_country_presentation {

struct OnyxCountryPresentation {
  std::optional<std::string> flag;
  std::optional<std::string> status;
  std::optional<std::string> taunt;
  std::optional<std::string> observer_background;
  std::optional<std::string> observer_flag;
  bool observer_flag_alt_palette = false;
  std::int32_t list_index = 100;
  std::int32_t random_weight = 1;
  std::optional<std::int32_t> ai_random_weight;

  static constexpr std::string_view kSavedName = "OnyxCountryPresentation";
  template <class V>
  void fields(V& v) {
    v.field("flag", flag);
    v.field("status", status);
    v.field("taunt", taunt);
    v.field("observer_background", observer_background);
    v.field("observer_flag", observer_flag);
    v.field("observer_flag_alt_palette", observer_flag_alt_palette);
    v.field("list_index", list_index);
    v.field("random_weight", random_weight);
    v.field("ai_random_weight", ai_random_weight);
  }
  friend bool operator==(const OnyxCountryPresentation&, const OnyxCountryPresentation&) = default;

  // The flag, observer and taunt files, the status label and the
  // alternative-palette switch; "none" unsets a file.
  void read_primary(const ini_parser::IniSection& section);
  // The selection weights and the list index.
  void read_common(const ini_parser::IniSection& section);
  // Takes the parent's files, status, palette switch and weight, and the
  // parent's list index plus one; keeps its own computer-player weight.
  void inherit_from(const OnyxCountryPresentation& parent);
};

// The starting presentation of a country identifier: the stock country's
// values, or the defaults for an identifier that names no stock country.
OnyxCountryPresentation for_country_id(std::string_view id);

}  // namespace rules::onyx_country_presentation
