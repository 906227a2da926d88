#pragma once

// A map's [Actions]: the effects of each trigger in groups of eight fields,
// typed views of one action's parameters, and the animation types a map's
// actions can create.

#include <concepts>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace rules::ini_parser {
class IniFile;
}  // namespace rules::ini_parser

namespace map::actions {

// The map definition a parameter names.
enum class DefinitionFamily : std::uint8_t { Team, Trigger, Tag };

struct DefinitionReference {
  DefinitionFamily family = DefinitionFamily::Team;
  // A number for a text shorter than three characters, else the text.
  std::variant<std::int32_t, std::string> reference;

  friend bool operator==(const DefinitionReference&, const DefinitionReference&) = default;
};

struct ActionEntry {
  std::int32_t kind = 0;
  // At most seven: the parameter form first, the waypoint field seventh.
  std::vector<std::string> params;
  std::optional<std::uint32_t> waypoint_index = 0;

  // The parameter form (the first parameter as a number; 0 without one).
  std::int32_t form() const;
  // None only for forms 6, 7 and 8.
  std::optional<std::int32_t> literal_value() const;
  std::int32_t auxiliary_value() const;
  std::optional<DefinitionReference> definition_reference() const;
  // A string-table label: form 4 only, at most 31 characters.
  std::string csf_label() const;
  // An object type name: forms 9 and 10 only, at most 24 characters.
  std::string inline_type_name() const;

  friend bool operator==(const ActionEntry&, const ActionEntry&) = default;

  static constexpr std::string_view kSavedName = "ActionEntry";
  template <class V>
  void fields(V& v) {
    v.field("kind", kind);
    v.field("params", params);
    v.field("waypoint_index", waypoint_index);
  }
};

struct MapAction {
  std::string id;
  std::vector<std::string> fields;  // as split, empty fields dropped
  std::vector<ActionEntry> entries;

  friend bool operator==(const MapAction&, const MapAction&) = default;
};

// Keyed by trigger identifier as written; iteration order means nothing.
using ActionMap = std::unordered_map<std::string, MapAction>;

// The action record of one line: a count, then groups of kind, form, five
// parameters and a waypoint.
MapAction parse_action_line(std::string id, std::string_view value);

// Empty without [Actions]; an empty value makes no record, a repeated key
// keeps the last one.
ActionMap parse_actions(const rules::ini_parser::IniFile& ini);

// What the animation roots ask of the rules: the drop-zone animation, the
// runtime key of the animation type at an index, and whether an animation
// type of exactly a name exists.
template <class R>
concept AnimationRules = requires(const R& rules, std::int32_t index, std::string_view name) {
  { rules.drop_zone_anim() } -> std::convertible_to<std::optional<std::string_view>>;
  { rules.anim_type_runtime_key_by_index(index) } -> std::convertible_to<std::optional<std::string_view>>;
  { rules.has_anim_type(name) } -> std::convertible_to<bool>;
};

// The animation types the actions can create, sorted by bytes, each once.
template <AnimationRules R>
std::vector<std::string> trigger_anim_class_roots(const R& rules, const ActionMap& actions) {
  std::set<std::string> roots;
  for (const auto& [id, action] : actions) {
    for (const ActionEntry& entry : action.entries) {
      switch (entry.kind) {
        case 8:
          if (const std::optional<std::string_view> anim = rules.drop_zone_anim()) roots.emplace(*anim);
          break;
        case 41:
          if (const auto index = entry.literal_value()) {
            if (const std::optional<std::string_view> key = rules.anim_type_runtime_key_by_index(*index)) {
              roots.emplace(*key);
            }
          }
          break;
        case 58:
          for (std::string_view name : {std::string_view("METSMALL"), std::string_view("METLARGE")}) {
            if (rules.has_anim_type(name)) roots.emplace(name);
          }
          break;
        default:
          break;
      }
    }
  }
  return {roots.begin(), roots.end()};
}

}  // namespace map::actions
