#pragma once

// A map's [Triggers]: each trigger's owner, linked trigger, name, starting
// state and difficulty flags, read from its comma-separated line.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace rules::ini_parser {
class IniFile;
}  // namespace rules::ini_parser

namespace map::triggers {

// The kept length of a trigger or tag name.
inline constexpr std::size_t kNameCharacters = 48;

struct TriggerDifficulty {
  bool easy = false;
  bool normal = false;
  bool hard = false;

  friend bool operator==(const TriggerDifficulty&, const TriggerDifficulty&) = default;
};

class MapTrigger {
 public:
  // The trigger of a [Triggers] entry: its key and its value's fields.
  MapTrigger(std::string id, std::vector<std::string> fields);

  const std::string& id() const { return id_; }
  // Every field as split, empty fields dropped.
  const std::vector<std::string>& fields() const { return fields_; }
  const std::optional<std::string>& owner() const { return owner_; }
  // None for an absent field, "none" or "<none>".
  const std::optional<std::string>& linked_trigger_id() const { return linked_trigger_id_; }
  const std::optional<std::string>& name() const { return name_; }
  // Field 3 reads 0.
  bool enabled() const { return enabled_; }
  TriggerDifficulty difficulty() const { return difficulty_; }
  // Field 7 reads non-zero.
  bool transfer_on_capture() const;

 private:
  std::string id_;
  std::vector<std::string> fields_;
  std::optional<std::string> owner_;
  std::optional<std::string> linked_trigger_id_;
  std::optional<std::string> name_;
  bool enabled_ = false;
  TriggerDifficulty difficulty_;
};

// Keyed by the entry's key as written; iteration order means nothing.
using TriggerMap = std::unordered_map<std::string, MapTrigger>;

// Empty without [Triggers]; a repeated key keeps the last record.
TriggerMap parse_triggers(const rules::ini_parser::IniFile& ini);

}  // namespace map::triggers
