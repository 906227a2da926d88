/*
 * Reads a type's crew survival settings pass by pass and answers how many pilots leave it and of
 * which type for a given side. Values from earlier passes serve as defaults for later ones, while
 * the per-side list is resized to the sides known to the current pass.
 */
#include "rules/onyx_crew.h"

#include <algorithm>
#include <string>

#include "rules/ini_parser.h"
#include "rules/onyx_switch.h"

namespace rules::onyx_crew {

namespace {

// Upper limit applied when the pilot count is read.
constexpr std::int32_t kMostPilots = 256;

}  // namespace

void read_ranked_chances(const ini_parser::IniSection& section, std::string_view word, RankedChances& chances) {
  onyx_switch::OnyxReads onyx;
  const std::string tail = std::string(word) + "Chance";
  // The general key is read first and fills all ranks, so the rank keys below can override it.
  // With "Survivor.PilotChance" 50 and "Survivor.ElitePilotChance" 80, the result is 50, 50, 80.
  // An unset default lets an absent key leave the stored chances alone.
  if (const auto all = section.read_onyx_nullable_int("Survivor." + tail, std::nullopt)) chances.fill(*all);
  constexpr std::array<std::string_view, 3> kRanks = {"Rookie", "Veteran", "Elite"};
  for (std::size_t rank = 0; rank < kRanks.size(); ++rank) {
    chances[rank] = section.read_onyx_int("Survivor." + std::string(kRanks[rank]) + tail, chances[rank]);
  }
}

void CrewTypeRules::read_pass(CrewTypeRules& crew, const ini_parser::IniSection& section,
                              const std::vector<SidePilot>& sides) {
  onyx_switch::OnyxReads onyx;
  const std::int32_t pilots = section.read_onyx_int("Survivor.Pilots", static_cast<std::int32_t>(crew.pilots));
  // Only the top is capped: 300 becomes 256, while -1 passes through and still means not set to
  // pilot_count.
  crew.pilots = static_cast<std::uint32_t>(std::min(pilots, kMostPilots));
  read_ranked_chances(section, "Pilot", crew.pilot_chances);
  read_ranked_chances(section, "Passenger", crew.passenger_chances);
  // Must precede the loop, which indexes up to sides.size(). Existing entries survive, new ones
  // start unset and surplus ones are dropped.
  crew.side_pilots.resize(sides.size());
  for (std::size_t side = 0; side < sides.size(); ++side) {
    // Tests only the outer optional, so an entry resolved to none still overwrites and unsets the
    // stored pilot.
    if (sides[side]) crew.side_pilots[side] = *sides[side];
  }
  crew.technician_chance = section.read_onyx_nullable_int("Crew.TechnicianChance", crew.technician_chance);
  crew.engineer_chance = section.read_onyx_nullable_int("Crew.EngineerChance", crew.engineer_chance);
}

std::int32_t CrewTypeRules::pilot_count(std::int32_t fallback) const {
  const auto count = static_cast<std::int32_t>(pilots);
  return count >= 0 ? count : fallback;
}

std::optional<std::string> CrewTypeRules::pilot_for_side(std::int32_t side) const {
  // Negative indices are rejected before the cast to an unsigned size; with two entries, side 2 is
  // also out of range.
  if (side < 0 || static_cast<std::size_t>(side) >= side_pilots.size()) return std::nullopt;
  return side_pilots[static_cast<std::size_t>(side)];
}

}  // namespace rules::onyx_crew
