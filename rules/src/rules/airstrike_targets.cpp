/*
 * Turns a comma-separated list into a bit set and answers whether that set admits a target kind.
 * Parsing joins the bits of the tokens and gives up at the first unknown one.
 */
#include "rules/airstrike_targets.h"

#include <array>
#include <utility>

#include "util/ascii.h"

namespace rules::airstrike_targets {

namespace {

constexpr std::array<std::pair<std::string_view, std::uint8_t>, 9> kTokens{{
    {"none", AirstrikeTargets::kNone},
    {"land", AirstrikeTargets::kLand},
    {"water", AirstrikeTargets::kWater},
    {"empty", AirstrikeTargets::kEmpty},
    {"infantry", AirstrikeTargets::kInfantry},
    {"units", AirstrikeTargets::kUnits},
    {"buildings", AirstrikeTargets::kBuildings},
    {"aircraft", AirstrikeTargets::kAircraft},
    {"all", AirstrikeTargets::kAll},
}};

std::optional<std::uint8_t> token_bits(std::string_view token) {
  for (const auto& [name, bits] : kTokens) {
    if (util::ascii::equals_ignore_case(token, name)) return bits;
  }
  return std::nullopt;
}

}  // namespace

std::optional<AirstrikeTargets> AirstrikeTargets::parse(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::uint8_t bits = 0;
  while (true) {
    const std::size_t comma = text.find(',');
    // Without a comma the substring runs to the end of the text. A trailing comma leaves an empty
    // last token, which matches no name, so "infantry," is refused.
    const auto token = token_bits(util::ascii::trim(text.substr(0, comma)));
    if (!token) return std::nullopt;
    bits = static_cast<std::uint8_t>(bits | *token);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return AirstrikeTargets{bits};
}

bool AirstrikeTargets::allows(std::uint8_t kind) const {
  constexpr std::uint8_t kKinds = kEmpty | kInfantry | kUnits | kBuildings | kAircraft;
  // A set naming no kind of object has no kinds to filter by: land or water alone (1 to 3) admits
  // every kind, while "none" (0) admits nothing.
  if ((bits & kKinds) == 0) return bits != 0;
  switch (kind) {
    case 0:
      return (bits & kInfantry) != 0;
    case 1:
    case 2:
      return (bits & kUnits) != 0;
    case 3:
      return (bits & kBuildings) != 0;
    default:
      return false;
  }
}

}  // namespace rules::airstrike_targets
