#pragma once

// The twelve extras of a random map (the player's choices, kept in the
// options) and what the extras take from the [Extras] section of the
// generator settings: building lists, single names and the five mood lights.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace rules::ini_parser {
class IniSection;
}

namespace map::rmg::extras {

inline constexpr std::size_t kExtraCount = 12;

// Entry indices, in the order the options, the [RandomMap] text and share
// codes walk them.
enum class Extra : std::uint8_t {
  OreVariant,
  TownVariant,
  Mood,
  Ruins,
  Countryside,
  Landmark,
  Fences,
  CentreGems,
  FairTech,
  Roads,
  BaseRoom,
  SeaAccess,
};

// The number of values of each entry; 0 always means the extra is off.
inline constexpr std::array<std::uint8_t, kExtraCount> kValueCounts = {10, 10, 6, 3, 3, 2, 2, 3, 2, 2, 2, 2};

struct RmgExtras {
  std::array<std::uint8_t, kExtraCount> values{};

  std::uint8_t get(std::size_t index) const { return values.at(index); }
  std::uint8_t get(Extra extra) const { return values[static_cast<std::size_t>(extra)]; }
  void set(Extra extra, std::uint8_t value) { values[static_cast<std::size_t>(extra)] = value; }
  // The next value of the entry, 0 after the last.
  void cycle(std::size_t index);

  friend bool operator==(const RmgExtras&, const RmgExtras&) = default;
};

// Percentages, 100 = unchanged.
struct MoodLight {
  std::int32_t ambient = 100;
  std::int32_t red = 100;
  std::int32_t green = 100;
  std::int32_t blue = 100;
  friend bool operator==(const MoodLight&, const MoodLight&) = default;
};

struct ExtrasSettings {
  std::vector<std::string> farms = {"CAFARM01", "CAFRMA", "CABARN02", "CATS01", "CAFARM02", "CAFRMB", "CAWT01"};
  std::vector<std::string> landmarks = {"CAWSH12",  "CAPARS11", "CAEURO05", "CASTL04",
                                        "CAWASH19", "CAWASH14", "CAWASH15", "CAMEX01"};
  std::string fair_tech = "CAOILD";
  std::vector<std::string> derelicts;  // empty: derived from the rules
  std::string farm_fence = "CAFNCW";
  std::string town_fence = "CAFNCB";
  MoodLight golden_hour{90, 125, 98, 55};
  MoodLight red_dusk{62, 135, 70, 55};
  MoodLight moonlight{52, 55, 85, 130};
  MoodLight overcast{68, 88, 92, 98};
  MoodLight toxic_haze{70, 80, 120, 60};

  // Reads the section over the current values; nothing fails.
  void apply(const rules::ini_parser::IniSection& section);
  // The light of mood rank 1..5; none for 0 or a larger rank.
  const MoodLight* mood(std::uint8_t rank) const;

  friend bool operator==(const ExtrasSettings&, const ExtrasSettings&) = default;
};

// Every name of the construction-yard, barracks, tech and war-factory lists
// in that order, each once (ASCII case ignored; the first spelling kept).
std::vector<std::string> derelict_types_from_lists(std::span<const std::string> build_const,
                                                   std::span<const std::string> barracks,
                                                   std::span<const std::string> tech,
                                                   std::span<const std::string> weapons);

}  // namespace map::rmg::extras
