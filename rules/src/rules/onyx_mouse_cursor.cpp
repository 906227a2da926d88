/*
 * Builds the cursor table from [MouseCursors] and reads which cursors technos, weapons and super
 * weapons use. The table pass declares names first and fills in cursors second; the other readers
 * store positions in the table, not cursors. Names a pass adds are in `entries` only once
 * MouseCursors::read_pass has run, so it belongs before the readers that are handed the table.
 * Every reader passes its present value as the fallback, which lets passes layer.
 */
#include "rules/onyx_mouse_cursor.h"

#include <map>

#include "rules/ini_value.h"
#include "rules/onyx_switch.h"
#include "util/ascii.h"
#include "util/native_string.h"

namespace rules::onyx_mouse_cursor {

using ini_parser::IniFile;
using ini_parser::IniSection;

namespace {

// Both places that append an entry cut to this length, so a long name is stored the same way by
// either.
constexpr std::size_t kNameLimit = 31;

std::string upper(std::string_view name) {
  return util::native_string::with_ascii_uppercase(name, [](std::string_view up) { return std::string(up); });
}

// The hot-spot word's position (low, middle, high), or nothing.
std::optional<std::int32_t> hot_spot(std::string_view piece, const std::array<std::string_view, 3>& words) {
  // Runs parallel to `words`, so callers must pass them in low, middle, high order: "bottom" is at
  // 2 and gives 54321.
  constexpr std::array<std::int32_t, 3> kPositions = {kHotLeft, kHotCenter, kHotRight};
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (util::ascii::equals_ignore_case(piece, words[i])) return kPositions[i];
  }
  return std::nullopt;
}

// Values go by position: five numbers, then the x word and the y word. Text that ends early leaves
// the remaining fields alone, so "10,5" sets frame 10 and count 5 and keeps the interval and all
// that follows.
void read_values(MouseCursor& cursor, std::string_view text) {
  auto pieces = ini_value::strtok(text, ",");
  std::int32_t* const numbers[] = {&cursor.frame, &cursor.count, &cursor.interval, &cursor.mini_frame,
                                   &cursor.mini_count};
  for (std::int32_t* field : numbers) {
    const auto piece = pieces.next();
    if (!piece) return;
    // A piece that does not parse still uses up its position, so the numbers after it land in
    // their own fields.
    if (const auto value = ini_value::parse_onyx_int(*piece)) *field = *value;
  }
  if (const auto piece = pieces.next()) {
    if (const auto x = hot_spot(*piece, {"left", "center", "right"})) cursor.hot_x = *x;
  } else {
    return;
  }
  if (const auto piece = pieces.next()) {
    if (const auto y = hot_spot(*piece, {"top", "middle", "bottom"})) cursor.hot_y = *y;
  }
}

}  // namespace

void MouseCursors::read_pass(const IniFile& pass) {
  onyx_switch::OnyxReads onyx;
  const IniSection& section = pass.section_or_empty("MouseCursors");
  // Upper-cased name to first position: keeps each lookup logarithmic.
  std::map<std::string, std::int32_t, std::less<>> index;
  // emplace does not overwrite, so of two equal names the first position wins, as in
  // find_or_allocate.
  for (std::size_t i = 0; i < entries.size(); ++i) index.emplace(upper(entries[i].name), static_cast<std::int32_t>(i));
  for (std::string_view key : section.keys()) {
    if (index.contains(upper(key))) continue;
    // A key longer than a name never matches one, so each such key appends.
    std::string name(ini_value::truncate_native_bytes(key, kNameLimit));
    // Must come before the push_back: entries.size() is at this point the position the new entry
    // is about to take.
    index.emplace(upper(name), static_cast<std::int32_t>(entries.size()));
    entries.push_back({std::move(name), MouseCursor{}});
  }
  // Runs over the whole table once all keys are declared, so a value may name an entry declared
  // further down, and built-in entries can be overridden too.
  for (CursorTypeEntry& entry : entries) {
    const auto value = section.read_name(entry.name, 2048);
    if (!value) continue;
    if (const auto found = index.find(upper(*value)); found != index.end()) {
      // Copies the cursor as it stands now. A source earlier in the table has already had this
      // pass's value applied, while a later one still holds its previous cursor; no link between
      // the two remains.
      entry.cursor = entries[static_cast<std::size_t>(found->second)].cursor;
    } else {
      read_values(entry.cursor, *value);
    }
  }
}

std::int32_t MouseCursors::find_or_allocate(std::string_view name) {
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (util::ascii::equals_ignore_case(entries[i].name, name)) return static_cast<std::int32_t>(i);
  }
  // Growing the vector may move its storage, so references into `entries` do not survive this
  // call, while indexes do.
  entries.push_back({std::string(ini_value::truncate_native_bytes(name, kNameLimit)), MouseCursor{}});
  return static_cast<std::int32_t>(entries.size() - 1);
}

std::optional<MouseCursor> MouseCursors::get(std::int32_t index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= entries.size()) return std::nullopt;
  return entries[static_cast<std::size_t>(index)].cursor;
}

// Leaves `spy` out; read_building_pass reads that one.
void TechnoCursors::read_techno_pass(const IniSection& section, const MouseCursors& table) {
  deploy = section.read_onyx_mouse_cursor("Cursor.Deploy", deploy, table.entries);
  no_deploy = section.read_onyx_mouse_cursor("Cursor.NoDeploy", no_deploy, table.entries);
  enter = section.read_onyx_mouse_cursor("Cursor.Enter", enter, table.entries);
  no_enter = section.read_onyx_mouse_cursor("Cursor.NoEnter", no_enter, table.entries);
  move_ = section.read_onyx_mouse_cursor("Cursor.Move", move_, table.entries);
  no_move = section.read_onyx_mouse_cursor("Cursor.NoMove", no_move, table.entries);
}

void TechnoCursors::read_building_pass(const IniSection& section, const MouseCursors& table) {
  spy = section.read_onyx_mouse_cursor("Cursor.Spy", spy, table.entries);
}

void WeaponCursors::read_pass(const IniSection& section, const MouseCursors& table) {
  attack = section.read_onyx_mouse_cursor("Cursor.Attack", attack, table.entries);
  attack_out_of_range = section.read_onyx_mouse_cursor("Cursor.AttackOutOfRange", attack_out_of_range, table.entries);
}

// Overwrites the fields without looking at them, so it must run before read_pass or it would undo
// what "Cursor" and "NoCursor" set.
void SuperWeaponCursors::initialize_for_kind(std::optional<std::string_view> kind) {
  if (!kind) return;
  struct KindCursors {
    std::string_view kind;
    std::int32_t cursor;
    std::optional<std::int32_t> no_cursor;
  };
  // The numbers are positions in built_in_cursors(): 79 and 80 are "ForceShield" and
  // "NoForceShield". A nullopt leaves `no_cursor` as it was, which is 60 in a fresh object.
  static constexpr std::array<KindCursors, 14> kKinds = {{
      {"ForceShield", 79, 80},
      {"EMPulse", 20, 21},
      {"ChronoSphere", 58, std::nullopt},
      {"ChronoWarp", 58, std::nullopt},
      {"PsychicDominator", 83, std::nullopt},
      {"GeneticConverter", 81, std::nullopt},
      {"LightningStorm", 50, std::nullopt},
      {"MultiMissile", 53, std::nullopt},
      {"ParaDrop", 47, std::nullopt},
      {"AmerParaDrop", 47, std::nullopt},
      {"IronCurtain", 57, std::nullopt},
      {"Protect", 57, std::nullopt},
      {"PsychicReveal", 84, std::nullopt},
      {"SpyPlane", 85, std::nullopt},
  }};
  for (const KindCursors& entry : kKinds) {
    if (!util::ascii::equals_ignore_case(*kind, entry.kind)) continue;
    cursor = entry.cursor;
    if (entry.no_cursor) no_cursor = *entry.no_cursor;
    return;
  }
}

void SuperWeaponCursors::read_pass(const IniSection& section, const MouseCursors& table) {
  cursor = section.read_onyx_mouse_cursor("Cursor", cursor, table.entries);
  no_cursor = section.read_onyx_mouse_cursor("NoCursor", no_cursor, table.entries);
}

}  // namespace rules::onyx_mouse_cursor
