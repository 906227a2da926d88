#pragma once

// The saved forms of the INI records that processed rules embed (a type's
// section, the merged INI of the layers, the Onyx inputs). Those forms
// belong to the INI dialect; until it declares them, the records here write
// the same bytes through these stand-ins: a section as its name, its entries
// by key, its key order and its projected values; a file as its sections.
// Once the dialect declares its forms, each `*_field` call becomes a plain
// `v.field(name, member)`.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rules/ini_parser.h"
#include "rules/onyx_switch.h"
#include "util/save_codec/forms.h"

namespace rules::native_processing::ini_forms_pending {

struct SavedSection {
  std::string name;
  std::map<std::string, std::string> entries;
  std::vector<std::string> key_order;
  std::map<std::string, std::vector<std::string>> projected_values;

  static constexpr std::string_view kSavedName = "IniSection";
  template <class V>
  void fields(V& v) {
    v.field("name", name);
    v.field("entries", entries);
    v.field("key_order", key_order);
    v.field("projected_values", projected_values);
  }

  static SavedSection of(const ini_parser::IniSection& section);
  // The section. A key order that does not fit the entries (only from a
  // damaged save) falls back on the entries' own order.
  ini_parser::IniSection rebuild() &&;
};

struct SavedIni {
  std::vector<SavedSection> sections;

  static constexpr std::string_view kSavedName = "IniFile";
  template <class V>
  void fields(V& v) {
    v.field("sections", sections);
  }

  static SavedIni of(const ini_parser::IniFile& file);
  ini_parser::IniFile rebuild() &&;
};

struct SavedOnyxInputs {
  onyx_switch::KeyPairs keys;
  bool ships_onyx = false;
  bool keys_off = false;

  static constexpr std::string_view kSavedName = "OnyxInputs";
  template <class V>
  void fields(V& v) {
    v.field("keys", keys);
    v.field("ships_onyx", ships_onyx);
    v.field("keys_off", keys_off);
  }
};

namespace detail {
template <class V>
constexpr bool kWrites =
    V::kKind == util::save_codec::VisitKind::Write || V::kKind == util::save_codec::VisitKind::JsonWrite ||
    V::kKind == util::save_codec::VisitKind::Walk;
template <class V>
constexpr bool kReads =
    V::kKind == util::save_codec::VisitKind::Read || V::kKind == util::save_codec::VisitKind::JsonRead;
}  // namespace detail

template <class V>
void section_field(V& v, std::string_view name, ini_parser::IniSection& section) {
  SavedSection saved;
  if constexpr (detail::kWrites<V>) saved = SavedSection::of(section);
  v.field(name, saved);
  if constexpr (detail::kReads<V>) section = std::move(saved).rebuild();
}

template <class V>
void file_field(V& v, std::string_view name, ini_parser::IniFile& file) {
  SavedIni saved;
  if constexpr (detail::kWrites<V>) saved = SavedIni::of(file);
  v.field(name, saved);
  if constexpr (detail::kReads<V>) file = std::move(saved).rebuild();
}

template <class V>
void onyx_inputs_field(V& v, std::string_view name, onyx_switch::OnyxInputs& inputs) {
  SavedOnyxInputs saved;
  if constexpr (detail::kWrites<V>) saved = SavedOnyxInputs{inputs.keys, inputs.ships_onyx, inputs.keys_off};
  v.field(name, saved);
  if constexpr (detail::kReads<V>)
    inputs = onyx_switch::OnyxInputs{std::move(saved.keys), saved.ships_onyx, saved.keys_off};
}

}  // namespace rules::native_processing::ini_forms_pending
