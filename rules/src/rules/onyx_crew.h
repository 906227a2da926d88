#pragma once

// A techno type's crew rules: the pilots and passengers that leave a
// destroyed unit, and the technician and engineer chances.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rules::ini_parser {
class IniSection;
}

namespace rules::onyx_crew {

// Rookie, veteran, elite; percent, -1 for not set.
using RankedChances = std::array<std::int32_t, 3>;

// One side's "Survivor.Side<n>" as resolved: not given (the entry stays),
// none (it is unset) or an infantry type's key.
using SidePilot = std::optional<std::optional<std::string>>;

struct CrewTypeRules {
  std::int32_t pilots = -1;  // negative is not set
  RankedChances pilot_chances{-1, -1, -1};
  RankedChances passenger_chances{-1, -1, -1};
  std::vector<std::optional<std::string>> side_pilots;  // by side index
  std::optional<std::int32_t> technician_chance;
  std::optional<std::int32_t> engineer_chance;

  static constexpr std::string_view kSavedName = "CrewTypeRules";
  template <class V>
  void fields(V& v) {
    v.field("pilots", pilots);
    v.field("pilot_chances", pilot_chances);
    v.field("passenger_chances", passenger_chances);
    v.field("side_pilots", side_pilots);
    v.field("technician_chance", technician_chance);
    v.field("engineer_chance", engineer_chance);
  }
  friend bool operator==(const CrewTypeRules&, const CrewTypeRules&) = default;

  // Reads one pass's keys; `sides` holds one resolved entry per side known
  // to the pass, and the stored list takes that length.
  static void read_pass(CrewTypeRules& crew, const ini_parser::IniSection& section,
                        const std::vector<SidePilot>& sides);

  // The stored count when 0 or more, else `fallback`.
  std::int32_t pilot_count(std::int32_t fallback) const;
  // The pilot type key of a side; nothing for an index outside the list or
  // an unset entry.
  std::optional<std::string> pilot_for_side(std::int32_t side) const;
};

// "Survivor.<W>Chance" for all ranks, then "Survivor.<Rank><W>Chance" per
// rank; `word` is "Pilot" or "Passenger".
void read_ranked_chances(const ini_parser::IniSection& section, std::string_view word, RankedChances& chances);

}  // namespace rules::onyx_crew
