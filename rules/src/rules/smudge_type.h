#pragma once

// Smudge types: the craters, burn marks and bibs listed under the rules'
// [SmudgeTypes], indexed by a 16-bit smudge id.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rules/ini_parser.h"
#include "util/lookup_hasher.h"

namespace rules::smudge_type {

struct SmudgeTypeDef {
  std::string name;  // upper case
  std::string alpha_image;
  std::optional<std::string> image;
  std::int32_t width = 1;
  std::int32_t height = 1;
  bool crater = false;
  bool burn = false;

  // The column and row of a cell's index within the smudge's block; none
  // for a width of 0.
  std::optional<std::pair<std::int32_t, std::int32_t>> encoded_cell_offset(std::uint8_t index) const;

  friend bool operator==(const SmudgeTypeDef&, const SmudgeTypeDef&) = default;
};

class SmudgeTypeRegistry {
 public:
  // The types listed under [SmudgeTypes], the first listing of a name
  // winning; a listed name without a section takes the defaults.
  static SmudgeTypeRegistry from_rules_ini(const ini_parser::IniFile& rules);

  const SmudgeTypeDef* get(std::uint16_t id) const { return id < types_.size() ? &types_[id] : nullptr; }
  std::size_t len() const { return types_.size(); }
  // ASCII case ignored.
  std::optional<std::uint16_t> find_by_name(std::string_view name) const;
  // The definitions in id order, each with its id.
  std::vector<std::pair<std::uint16_t, const SmudgeTypeDef*>> iter_with_id() const;

 private:
  std::vector<SmudgeTypeDef> types_;
  util::lookup_hasher::LookupMap<std::string, std::uint16_t, std::equal_to<>> ids_;
};

}  // namespace rules::smudge_type
