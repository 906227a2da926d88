/*
 * Holds launch choices as plain comparable values, using variants where a choice is either a
 * marker or a number. The local slot carries the shared choices; the human slot wraps one and adds
 * a row, a name and a role, while the computer slot repeats the choices beside its own row and
 * difficulty. Each slot hands its members to a visitor under fixed names, and the specialisations
 * at the end give the save codec the names and shapes of the small types the slots are built from.
 */
#pragma once

// The choices of one participant of a launch: country, colour, start
// position, team, computer difficulty and the human's role, with their
// shell values and their saved and JSON forms.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "util/save_codec/forms.h"

namespace sim::session {

// An index into the rule set's country registry, not checked against it.
struct LaunchCountry {
  std::uint16_t index = 0;
  friend bool operator==(const LaunchCountry&, const LaunchCountry&) = default;
};

// An empty type of its own keeps an automatic start distinct from start index 0. It is the first
// alternative of the variant, so a default slot starts automatically.
struct AutoStart {
  friend bool operator==(const AutoStart&, const AutoStart&) = default;
};
// Auto, or the start index of the map.
using LaunchStartPosition = std::variant<AutoStart, std::uint8_t>;

// Being the first alternative of LaunchTeam, this is what a default slot holds; team 0 is a real
// team number.
struct NoTeam {
  friend bool operator==(const NoTeam&, const NoTeam&) = default;
};
// None, or the team number.
using LaunchTeam = std::variant<NoTeam, std::uint8_t>;

// get_if yields null for AutoStart, which becomes the empty result that start_shell_value turns
// into -2.
inline std::optional<std::uint8_t> start_index(const LaunchStartPosition& start) {
  if (const auto* p = std::get_if<std::uint8_t>(&start)) return *p;
  return std::nullopt;
}
inline std::optional<std::uint8_t> team_number(const LaunchTeam& team) {
  if (const auto* t = std::get_if<std::uint8_t>(&team)) return *t;
  return std::nullopt;
}

// Shell values: -2 an automatic start or no team.
std::int32_t start_shell_value(const LaunchStartPosition& start);
std::optional<LaunchStartPosition> start_from_shell_value(std::int32_t value);
std::int32_t team_shell_value(const LaunchTeam& team);
std::optional<LaunchTeam> team_from_shell_value(std::int32_t value);

// The names in the EnumForm specialisation below stand in this same order, so a new level needs
// the same place in both lists.
enum class AiDifficulty : std::uint8_t { Easy, Normal, Hard };

struct SkirmishLocalSlot {
  static constexpr std::string_view kSavedName = "SkirmishLocalSlot";
  LaunchCountry country{};
  // Kept beside the country instead of replacing it, so the index is still saved and compared
  // while the flag is set.
  bool country_random = false;
  std::uint8_t color_index = 0;
  bool color_random = false;
  LaunchStartPosition start_position{};
  LaunchTeam team{};

  // Works with any visitor that has a matching field call. Members are passed as non-const
  // references, so a visitor can fill them as well as read them. The strings are the names the
  // visitor sees: renaming a member leaves them alone, while changing a string changes the form.
  template <class V>
  void fields(V& v) {
    v.field("country", country);
    v.field("country_random", country_random);
    v.field("color_index", color_index);
    v.field("color_random", color_random);
    v.field("start_position", start_position);
    v.field("team", team);
  }
  friend bool operator==(const SkirmishLocalSlot&, const SkirmishLocalSlot&) = default;
};

// The row marker of records written before computer rows were kept.
inline constexpr std::uint8_t kLegacyRawSlot = 255;

struct SkirmishAiSlot {
  static constexpr std::string_view kSavedName = "SkirmishAiSlot";
  // Takes part in equality, so two computers with the same choices in different rows are unequal.
  std::uint8_t raw_slot_index = kLegacyRawSlot;
  LaunchCountry country{};
  bool country_random = false;
  std::uint8_t color_index = 0;
  bool color_random = false;
  LaunchStartPosition start_position{};
  LaunchTeam team{};
  AiDifficulty difficulty = AiDifficulty::Easy;

  template <class V>
  void fields(V& v) {
    // The only field here passed with kJsonDefault; the member's own default, 255, is also the
    // marker for records that hold no row.
    v.field("raw_slot_index", raw_slot_index, util::save_codec::kJsonDefault);
    v.field("country", country);
    v.field("country_random", country_random);
    v.field("color_index", color_index);
    v.field("color_random", color_random);
    v.field("start_position", start_position);
    v.field("team", team);
    v.field("difficulty", difficulty);
  }
  friend bool operator==(const SkirmishAiSlot&, const SkirmishAiSlot&) = default;
};

struct ObserverRole {
  friend bool operator==(const ObserverRole&, const ObserverRole&) = default;
};
struct PlayerRole {
  // Signed and not range-checked here; native_value hands it on unchanged, so group 3 gives 3.
  std::int32_t group = 0;
  template <class V>
  void fields(V& v) {
    v.field("group", group);
  }
  friend bool operator==(const PlayerRole&, const PlayerRole&) = default;
};
// Observer (native -1), or a player in a group; the default is Player 0.
using LaunchHumanRole = std::variant<PlayerRole, ObserverRole>;

inline std::int32_t native_value(const LaunchHumanRole& role) {
  if (const auto* p = std::get_if<PlayerRole>(&role)) return p->group;
  return -1;
}

struct SkirmishHumanSlot {
  static constexpr std::string_view kSavedName = "SkirmishHumanSlot";
  // 255 (the legacy marker) stands for the human's position until a
  // session is validated.
  std::optional<std::uint8_t> raw_slot_index{kLegacyRawSlot};
  std::string name{};
  SkirmishLocalSlot slot{};
  // Empty braces build the first alternative of LaunchHumanRole, so reordering that variant would
  // change what a new slot is.
  LaunchHumanRole role{};

  // Asks the variant itself, so the answer does not depend on the group number.
  bool is_observer() const { return std::holds_alternative<ObserverRole>(role); }
  void set_observer(bool observer);

  template <class V>
  void fields(V& v) {
    // The optional adds a third state: an empty row, the 255 marker and a real row are all
    // different and compare unequal.
    v.field("raw_slot_index", raw_slot_index, util::save_codec::kJsonDefault);
    v.field("name", name);
    v.field("slot", slot);
    v.field("role", role, util::save_codec::kJsonDefault);
  }
  friend bool operator==(const SkirmishHumanSlot&, const SkirmishHumanSlot&) = default;
};

}  // namespace sim::session

template <>
struct util::save_codec::NewtypeForm<sim::session::LaunchCountry> {
  static constexpr std::string_view kName = "LaunchCountry";
  using Inner = std::uint16_t;
  // get and set present the country as its bare index, with no range check in either direction.
  static Inner get(const sim::session::LaunchCountry& v) { return v.index; }
  static void set(sim::session::LaunchCountry& v, Inner inner) { v.index = inner; }
};
template <>
struct util::save_codec::VariantForm<sim::session::LaunchStartPosition> {
  static constexpr std::string_view kName = "LaunchStartPosition";
  // The entries follow the order of the variant's alternatives: Auto stands for the empty
  // AutoStart, and Position wraps the one byte. Changing one order without the other would
  // mismatch names and values.
  static constexpr std::array<VariantInfo, 2> kVariants = {
      {{"Auto", VariantKind::Unit}, {"Position", VariantKind::Newtype}}};
};
template <>
struct util::save_codec::VariantForm<sim::session::LaunchTeam> {
  static constexpr std::string_view kName = "LaunchTeam";
  static constexpr std::array<VariantInfo, 2> kVariants = {
      {{"None", VariantKind::Unit}, {"Team", VariantKind::Newtype}}};
};
template <>
struct util::save_codec::VariantForm<sim::session::LaunchHumanRole> {
  static constexpr std::string_view kName = "LaunchHumanRole";
  // Player is a Struct because PlayerRole lists a field of its own, while Observer carries nothing
  // and is a Unit.
  static constexpr std::array<VariantInfo, 2> kVariants = {
      {{"Player", VariantKind::Struct}, {"Observer", VariantKind::Unit}}};
};
template <>
struct util::save_codec::EnumForm<sim::session::AiDifficulty> {
  static constexpr std::string_view kName = "AiDifficulty";
  static constexpr std::array<std::string_view, 3> kVariants = {"Easy", "Normal", "Hard"};
};
