/*
 * Reads the [Extras] settings and steps the player's choices. Each setting is read over its
 * current value, so a section may name just the keys it changes, and applying several sections in
 * turn layers them. The derelict list is built separately from four lists that the caller
 * supplies.
 */
#include "map/rmg/extras.h"

#include <optional>
#include <set>
#include <string_view>

#include "rules/ini_parser/section.h"
#include "rules/ini_value.h"
#include "util/ascii.h"

namespace map::rmg::extras {

namespace {

constexpr std::size_t kCapacity = 2048;

// The items of a present key, each trimmed, empty ones dropped; nothing for
// an absent key. A present empty value has no items.
std::optional<std::vector<std::string>> trimmed_items(const rules::ini_parser::IniSection& section,
                                                      std::string_view key) {
  // A failed read can mean an absent key or one without a value; the raw lookup tells them apart,
  // because the first keeps the old list and the second clears it.
  auto list = section.read_list(key, kCapacity);
  if (!list) {
    if (!section.raw_value(key)) return std::nullopt;
    return std::vector<std::string>{};
  }
  std::vector<std::string> items;
  for (std::string_view item : *list) {
    const std::string_view trimmed = rules::ini_value::strtrim_ascii(item);
    if (!trimmed.empty()) items.emplace_back(trimmed);
  }
  return items;
}

void read_mood(const rules::ini_parser::IniSection& section, std::string_view key, MoodLight& light) {
  const auto raw = section.read_name(key, kCapacity);
  if (!raw) return;
  std::array<std::int32_t, 4> fields{};
  // All four numbers must scan, or the old light stays whole; a partly read light is never stored.
  if (rules::ini_value::scan_int_fields(*raw, fields) != fields.size()) return;
  light = MoodLight{fields[0], fields[1], fields[2], fields[3]};
}

}  // namespace

void RmgExtras::cycle(std::size_t index) {
  // The checked lookup throws on a bad index before the unchecked write below. The remainder also
  // brings a stored value that is too large back into range: for an entry with 6 values, 5 becomes
  // 0 and 9 becomes 4.
  const std::uint8_t count = kValueCounts.at(index);
  values[index] = static_cast<std::uint8_t>((values[index] + 1u) % count);
}

void ExtrasSettings::apply(const rules::ini_parser::IniSection& section) {
  if (auto items = trimmed_items(section, "Farms")) farms = std::move(*items);
  if (auto items = trimmed_items(section, "Landmarks")) landmarks = std::move(*items);
  if (auto items = trimmed_items(section, "Derelicts")) derelicts = std::move(*items);
  fair_tech = section.read_string("FairTech", fair_tech, kCapacity);
  farm_fence = section.read_string("FarmFence", farm_fence, kCapacity);
  town_fence = section.read_string("TownFence", town_fence, kCapacity);
  read_mood(section, "GoldenHour", golden_hour);
  read_mood(section, "RedDusk", red_dusk);
  read_mood(section, "Moonlight", moonlight);
  read_mood(section, "Overcast", overcast);
  read_mood(section, "ToxicHaze", toxic_haze);
}

// The pointer refers into this object, so it must not outlive the settings, and a later apply
// shows through it.
const MoodLight* ExtrasSettings::mood(std::uint8_t rank) const {
  switch (rank) {
    case 1:
      return &golden_hour;
    case 2:
      return &red_dusk;
    case 3:
      return &moonlight;
    case 4:
      return &overcast;
    case 5:
      return &toxic_haze;
    default:
      return nullptr;
  }
}

std::vector<std::string> derelict_types_from_lists(std::span<const std::string> build_const,
                                                   std::span<const std::string> barracks,
                                                   std::span<const std::string> tech,
                                                   std::span<const std::string> weapons) {
  std::vector<std::string> names;
  std::set<std::string> taken;
  for (std::span<const std::string> list : {build_const, barracks, tech, weapons}) {
    for (const std::string& name : list) {
      // The set holds lower-case keys only for the comparison; the vector keeps the given spelling
      // and the order of first appearance.
      if (taken.insert(util::ascii::lowercase(name)).second) names.push_back(name);
    }
  }
  return names;
}

}  // namespace map::rmg::extras
