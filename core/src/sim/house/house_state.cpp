/*
 * Builds house records, applies their small updates and checks restored ones. Production counting
 * and its check belong together: the per-type counts and the built total rise side by side, and a
 * restored record must still have them agree. Counters wrap through unsigned arithmetic, because
 * signed overflow is undefined in C++.
 */
#include "sim/house/house_state.h"

#include <string>

#include "util/panic.h"

namespace sim::house {

std::size_t spatial_threat_len(bool large_grid) {
  const std::size_t width = (large_grid ? 1024 : 512) / 4 + 2;
  return width * width;
}

HouseState HouseState::fresh(intern::InternedId name, std::int32_t side_index,
                             std::optional<intern::InternedId> country, bool is_human, std::int32_t credits,
                             std::int32_t tech_level) {
  // No grid size is passed in, so the threat grid keeps its default length for the small grid: 512
  // / 4 + 2 = 130 a side, 16900 values.
  HouseState house;
  house.name = name;
  house.side_index = side_index;
  house.country = country;
  house.is_human = is_human;
  house.player_control = is_human;
  house.tech_level = tech_level;
  house.economy.set_credits(credits);
  return house;
}

std::optional<bool> HouseState::outcome_lost() const {
  if (has_won) return false;
  if (has_lost) return true;
  return std::nullopt;
}

bool HouseState::append_build_const(std::uint64_t id) {
  // The linear search keeps the ids unique while the list keeps the order in which they were
  // added.
  for (const std::uint64_t each : build_const_order) {
    if (each == id) return false;
  }
  build_const_order.push_back(id);
  return true;
}

void HouseState::add_anger(intern::InternedId house, std::int32_t amount) {
  // The state hash folds the number of grudge entries and each score, so an entry of 0 made for
  // nothing would change the hash. An existing entry stays even when its score returns to 0.
  if (amount == 0 && !grudge_scores.contains(house)) return;
  std::int32_t& score = grudge_scores[house];
  score = static_cast<std::int32_t>(static_cast<std::uint32_t>(score) + static_cast<std::uint32_t>(amount));
}

void HouseState::record_scored_production(std::uint8_t category, std::int32_t type_index) {
  if (type_index < 0) util::invariant_failed("produced Type must have a registry index");
  // A category of 4 or more has no map and adds only to the built total.
  if (category < produced_type_counts.size()) {
    auto& counts = produced_type_counts[category];
    std::int32_t& count = counts[type_index];
    count = static_cast<std::int32_t>(static_cast<std::uint32_t>(count) + 1u);
    // A count that wraps round to 0 is erased, because the history check rejects zero counts. The
    // reference is dead after the erase.
    if (count == 0) counts.erase(type_index);
  }
  stats.built += 1;
}

util::Result<void> HouseState::validate_production_history() const {
  std::uint32_t total = 0;
  for (const auto& counts : produced_type_counts) {
    for (const auto& [index, count] : counts) {
      if (index < 0 || count == 0) {
        return std::unexpected(util::Error("produced items require nonnegative indices and nonzero counts"));
      }
      // Adding as unsigned makes the sum wrap just as the built total does, so a count that has
      // gone negative still agrees.
      total += static_cast<std::uint32_t>(count);
    }
  }
  if (total != stats.built) return std::unexpected(util::Error("Built total disagrees with produced type history"));
  return {};
}

namespace {

// The characters of a UTF-8 text, or none when it is not UTF-8.
std::optional<std::vector<char32_t>> decode_utf8(std::string_view text) {
  std::vector<char32_t> out;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t extra = 0;
    char32_t c = 0;
    if (lead < 0x80) {
      c = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      extra = 1;
      c = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2;
      c = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3;
      c = lead & 0x07;
    } else {
      return std::nullopt;
    }
    // The last byte of the sequence must lie inside the text: a two-byte lead at the very end
    // gives i + 1 == size and is refused.
    if (i + extra >= text.size() && extra != 0) return std::nullopt;
    for (std::size_t k = 1; k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return std::nullopt;
      // Each following byte adds six bits: C3 A9 gives 3, then (3 << 6) | 0x29 = 0xE9.
      c = (c << 6) | (next & 0x3F);
    }
    out.push_back(c);
    i += extra + 1;
  }
  return out;
}

}  // namespace

util::Result<void> HouseState::validate_scenario_name() const {
  if (native_scenario_name) {
    const auto chars = decode_utf8(*native_scenario_name);
    // The limit counts decoded characters, not UTF-8 bytes, and each must be nonzero and fit in
    // one byte. Text that fails to decode is refused, while an absent name passes.
    bool fits = chars && chars->size() <= 20;
    if (fits) {
      for (const char32_t c : *chars) fits = fits && c != 0 && c <= 0xFF;
    }
    if (!fits) return std::unexpected(util::Error("House native name exceeds its terminated20-byte storage"));
  }
  return {};
}

std::optional<std::int32_t> side_index_alias(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  std::string lowered(*text);
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (lowered == "ash" || lowered == "allied" || lowered == "allies") return 0;
  if (lowered == "elm" || lowered == "soviet" || lowered == "russia") return 1;
  if (lowered == "zudo" || lowered == "thirdside" || lowered == "zudocountry") return 2;
  return std::nullopt;
}

}  // namespace sim::house
