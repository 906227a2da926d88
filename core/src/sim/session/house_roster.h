#pragma once

// The order in which a match's houses are constructed: the human houses by
// colour and row, every computer slot index from 0 up, then Neutral and
// Special. A roster taken in from elsewhere (a network host, a replay) is
// kept beside the rows' own roster of that moment and stays in effect while
// the rows still give that roster.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "util/save_codec/forms.h"

namespace sim::session {

struct SkirmishLaunchSession;

struct PreFillHumanHouse {
  static constexpr std::string_view kSavedName = "PreFillHumanHouse";
  std::int32_t priority = 0;
  std::uint8_t source_order = 0;
  bool observer = false;
  template <class V>
  void fields(V& v) {
    v.field("priority", priority);
    v.field("source_order", source_order);
    v.field("observer", observer);
  }
  friend bool operator==(const PreFillHumanHouse&, const PreFillHumanHouse&) = default;
};

struct PreFillAiHouseSlot {
  static constexpr std::string_view kSavedName = "PreFillAiHouseSlot";
  std::uint8_t slot_index = 0;
  bool valid = false;
  template <class V>
  void fields(V& v) {
    v.field("slot_index", slot_index);
    v.field("valid", valid);
  }
  friend bool operator==(const PreFillAiHouseSlot&, const PreFillAiHouseSlot&) = default;
};

enum class PreFillFixedHouse : std::uint8_t { Neutral, Special };

// Entries a roster read from outside may hold in each list: one per raw row
// or slot index.
inline constexpr std::size_t kMaxRosterEntries = 256;

struct PreFillHouseRoster {
  static constexpr std::string_view kSavedName = "PreFillHouseRoster";
  std::vector<PreFillHumanHouse> human_nodes;
  std::vector<PreFillAiHouseSlot> ai_slots;
  std::array<PreFillFixedHouse, 2> fixed_tail{PreFillFixedHouse::Neutral, PreFillFixedHouse::Special};

  // Both lists sorted (stably), the tail Neutral, Special.
  static PreFillHouseRoster make(std::vector<PreFillHumanHouse> humans, std::vector<PreFillAiHouseSlot> ai);

  template <class V>
  void fields(V& v) {
    v.field("human_nodes", human_nodes);
    v.field("ai_slots", ai_slots);
    v.field("fixed_tail", fixed_tail);
  }
  friend bool operator==(const PreFillHouseRoster&, const PreFillHouseRoster&) = default;
};

struct RecordedHouseRoster {
  static constexpr std::string_view kSavedName = "RecordedHouseRoster";
  PreFillHouseRoster constructor;
  PreFillHouseRoster rows_at_decode;
  template <class V>
  void fields(V& v) {
    v.field("constructor", constructor);
    v.field("rows_at_decode", rows_at_decode);
  }
  friend bool operator==(const RecordedHouseRoster&, const RecordedHouseRoster&) = default;
};

// The roster the session's rows give.
PreFillHouseRoster roster_from_rows(const SkirmishLaunchSession& session);
// The recorded roster while the rows still give the roster of its moment,
// else the rows' own.
PreFillHouseRoster pre_fill_house_roster(const SkirmishLaunchSession& session);
// Keeps the roster beside the rows' own, or nothing when they are equal.
void retain_recorded_house_roster(SkirmishLaunchSession& session, PreFillHouseRoster recorded);
// The roster in effect is the rows' own.
bool house_roster_is_consistent(const SkirmishLaunchSession& session);

}  // namespace sim::session

template <>
struct util::save_codec::EnumForm<sim::session::PreFillFixedHouse> {
  static constexpr std::string_view kName = "PreFillFixedHouse";
  static constexpr std::array<std::string_view, 2> kVariants = {"Neutral", "Special"};
};
