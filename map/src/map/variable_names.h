#pragma once

// A map's [VariableNames]: the names and initial values of its local
// variables.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

namespace rules::ini_parser {
class IniFile;
}  // namespace rules::ini_parser

namespace map::variable_names {

// The entries read, whatever their keys.
inline constexpr std::size_t kMaxEntries = 100;

struct LocalVariable {
  std::string name;
  std::uint32_t index = 0;
  std::optional<bool> initial;

  friend bool operator==(const LocalVariable&, const LocalVariable&) = default;
};

// Keyed by variable number; iteration order means nothing.
using LocalVariableMap = std::unordered_map<std::uint32_t, LocalVariable>;

// Empty without [VariableNames].
LocalVariableMap parse_local_variables(const rules::ini_parser::IniFile& ini);

}  // namespace map::variable_names
