#pragma once

// What one campaign mission, or one stage of an authored network campaign,
// hands to the next: global variables, countdown, map stage, and money and
// difficulty (of the local player, or of named houses), with the checks of
// a stage carry-over and the money arithmetic of its restoring.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/error.h"
#include "util/native_x87.h"
#include "util/save_codec/forms.h"

namespace sim::session {

enum class HouseDifficulty : std::uint8_t { Hard, Normal, Easy };

inline constexpr std::size_t kCampaignGlobals = 50;
using CampaignGlobals = std::array<bool, kCampaignGlobals>;

struct CampaignCarryOver {
  static constexpr std::string_view kSavedName = "CampaignCarryOver";
  CampaignGlobals globals{};
  HouseDifficulty player_difficulty = HouseDifficulty::Normal;
  std::int32_t countdown_frames = 0;
  std::int32_t money = 0;
  std::uint16_t map_stage = 0;
  template <class V>
  void fields(V& v) {
    v.field("globals", globals);
    v.field("player_difficulty", player_difficulty);
    v.field("countdown_frames", countdown_frames);
    v.field("money", money);
    v.field("map_stage", map_stage);
  }
  friend bool operator==(const CampaignCarryOver&, const CampaignCarryOver&) = default;
};

struct StageHouseCarryOver {
  static constexpr std::string_view kSavedName = "StageHouseCarryOver";
  std::string house;
  std::optional<std::int32_t> credits;
  std::optional<HouseDifficulty> difficulty;
  template <class V>
  void fields(V& v) {
    v.field("house", house);
    v.field("credits", credits, util::save_codec::kJsonDefault);
    v.field("difficulty", difficulty, util::save_codec::kJsonDefault);
  }
  friend bool operator==(const StageHouseCarryOver&, const StageHouseCarryOver&) = default;
};

// A stage carry-over's houses at most: far more than a match has houses.
inline constexpr std::size_t kMaxCarriedHouses = 256;

struct StageCarryOverError {
  enum class Kind : std::uint8_t { InvalidHouse, NoncanonicalOrder, NegativeCredits, TooManyHouses };
  Kind kind = Kind::InvalidHouse;
  std::string house;
  std::string message() const;
  friend bool operator==(const StageCarryOverError&, const StageCarryOverError&) = default;
};

struct StageCarryOver {
  static constexpr std::string_view kSavedName = "StageCarryOver";
  std::optional<CampaignGlobals> globals;
  std::optional<std::int32_t> countdown_frames;
  std::optional<std::uint16_t> map_stage;
  std::vector<StageHouseCarryOver> houses;

  // Names non-empty, trimmed, without ASCII lower case, each carrying credits
  // or difficulty, strictly ascending in byte order; no negative credits and
  // at most 256 houses.
  std::expected<void, StageCarryOverError> validate() const;

  template <class V>
  void fields(V& v) {
    v.field("globals", globals, util::save_codec::kJsonDefault);
    v.field("countdown_frames", countdown_frames, util::save_codec::kJsonDefault);
    v.field("map_stage", map_stage, util::save_codec::kJsonDefault);
    v.field("houses", houses);
  }
  friend bool operator==(const StageCarryOver&, const StageCarryOver&) = default;
};

// Reads the JSON form (at most 1 MiB of text) and validates it.
util::Result<StageCarryOver> stage_carry_over_from_json(std::string_view text);

// The money a carried amount restores: the amount times the session's
// carry-over fraction (0 without one) in the x87 model, held to the cap when
// there is one (none: no cap), truncated and held to the 32-bit range. A
// negative amount takes money away.
std::int32_t carried_money(std::int32_t amount, std::optional<util::native_x87::NativeF64Bits> fraction,
                           std::optional<std::int32_t> cap);

// Credits after adding carried money, saturated to 0 .. INT32_MAX instead of
// wrapping.
std::int32_t add_carried_credits(std::int32_t credits, std::int32_t money);

}  // namespace sim::session

template <>
struct util::save_codec::EnumForm<sim::session::HouseDifficulty> {
  static constexpr std::string_view kName = "HouseDifficulty";
  static constexpr std::array<std::string_view, 3> kVariants = {"Hard", "Normal", "Easy"};
};
