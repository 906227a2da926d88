#pragma once

// The extension's mouse cursors.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rules/ini_parser.h"

namespace rules::onyx_mouse_cursor {

// Hot-spot positions of a cursor.
inline constexpr std::int32_t kHotLeft = 0;        // also top
inline constexpr std::int32_t kHotCenter = 12345;  // also middle
inline constexpr std::int32_t kHotRight = 54321;   // also bottom

// A run of frames in the mouse art.
struct MouseCursor {
  std::int32_t frame = 0;
  std::int32_t count = 1;
  std::int32_t interval = 0;     // 0: still
  std::int32_t mini_frame = -1;  // -1: no small variant
  std::int32_t mini_count = -1;
  std::int32_t hot_x = kHotLeft;
  std::int32_t hot_y = kHotLeft;

  static constexpr std::string_view kSavedName = "MouseCursor";
  template <class V>
  void fields(V& v) {
    v.field("frame", frame);
    v.field("count", count);
    v.field("interval", interval);
    v.field("mini_frame", mini_frame);
    v.field("mini_count", mini_count);
    v.field("hot_x", hot_x);
    v.field("hot_y", hot_y);
  }
  friend bool operator==(const MouseCursor&, const MouseCursor&) = default;
};

struct CursorTypeEntry {
  std::string name;  // at most 31 characters, unique ignoring ASCII case
  MouseCursor cursor;

  static constexpr std::string_view kSavedName = "CursorTypeEntry";
  template <class V>
  void fields(V& v) {
    v.field("name", name);
    v.field("cursor", cursor);
  }
  friend bool operator==(const CursorTypeEntry&, const CursorTypeEntry&) = default;
};

// The built-in table, 95 entries; a position is a cursor index.
const std::array<CursorTypeEntry, 95>& built_in_cursors();

// The cursor table: entries are only appended, so stored indexes stay valid.
struct MouseCursors {
  std::vector<CursorTypeEntry> entries = {built_in_cursors().begin(), built_in_cursors().end()};

  static constexpr std::string_view kSavedName = "MouseCursors";
  template <class V>
  void fields(V& v) {
    v.field("entries", entries);
  }
  friend bool operator==(const MouseCursors&, const MouseCursors&) = default;

  // Declares the [MouseCursors] keys, then reads each entry's value.
  void read_pass(const ini_parser::IniFile& pass);
  // The entry named so ignoring case, appended with the new-entry cursor
  // (the name cut to 31 characters) when there is none.
  std::int32_t find_or_allocate(std::string_view name);
  // The cursor at `index`; nothing for -1 or past the table.
  std::optional<MouseCursor> get(std::int32_t index) const;
  const std::vector<CursorTypeEntry>& iter() const { return entries; }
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
    v.field("move_", move_);
    v.field("no_move", no_move);
    v.field("spy", spy);
  }
  friend bool operator==(const TechnoCursors&, const TechnoCursors&) = default;

  // "Cursor.Deploy" to "Cursor.NoMove".
  void read_techno_pass(const ini_parser::IniSection& section, const MouseCursors& table);
  // "Cursor.Spy".
  void read_building_pass(const ini_parser::IniSection& section, const MouseCursors& table);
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

  // The default cursors of the named kind; an unknown or absent kind keeps them.
  void initialize_for_kind(std::optional<std::string_view> kind);
  // "Cursor" and "NoCursor".
  void read_pass(const ini_parser::IniSection& section, const MouseCursors& table);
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

  // "Cursor.Attack" and "Cursor.AttackOutOfRange".
  void read_pass(const ini_parser::IniSection& section, const MouseCursors& table);
};

}  // namespace rules::onyx_mouse_cursor
