#pragma once

// The extension's mouse cursors.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rules::onyx_mouse_cursor {

// The cursor table.
struct MouseCursors {
  static constexpr std::string_view kSavedName = "MouseCursors";
  template <class V>
  void fields(V&) {}
  friend bool operator==(const MouseCursors&, const MouseCursors&) = default;
};

struct TechnoCursors {
  std::int32_t deploy = 27;
  std::int32_t no_deploy = 28;
  std::int32_t enter = 25;
  std::int32_t no_enter = 26;
  std::int32_t move_ = 18;
  std::int32_t no_move = 19;
  std::int32_t spy = 25;

  static constexpr std::string_view kSavedName = "TechnoCursors";
  template <class V>
  void fields(V& v) {
    v.field("deploy", deploy);
    v.field("no_deploy", no_deploy);
    v.field("enter", enter);
    v.field("no_enter", no_enter);
    v.field("move", move_);
    v.field("no_move", no_move);
    v.field("spy", spy);
  }
  friend bool operator==(const TechnoCursors&, const TechnoCursors&) = default;
};

struct SuperWeaponCursors {
  std::int32_t cursor = 20;
  std::int32_t no_cursor = 60;

  static constexpr std::string_view kSavedName = "SuperWeaponCursors";
  template <class V>
  void fields(V& v) {
    v.field("cursor", cursor);
    v.field("no_cursor", no_cursor);
  }
  friend bool operator==(const SuperWeaponCursors&, const SuperWeaponCursors&) = default;
};

struct WeaponCursors {
  std::int32_t attack = 20;
  std::int32_t attack_out_of_range = 21;

  static constexpr std::string_view kSavedName = "WeaponCursors";
  template <class V>
  void fields(V& v) {
    v.field("attack", attack);
    v.field("attack_out_of_range", attack_out_of_range);
  }
  friend bool operator==(const WeaponCursors&, const WeaponCursors&) = default;
};

}  // namespace rules::onyx_mouse_cursor
