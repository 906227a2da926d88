#pragma once

// The interner's cache of the rule set's handles for every interned name.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace sim::intern::type_handle_table {

using Handle = std::optional<std::uint32_t>;
// One entry per object category, in the rules' order (Infantry, Vehicle,
// Aircraft, Building).
using PerCategory = std::array<Handle, 4>;

struct TypeHandleTable {
  std::vector<Handle> handles;
  std::vector<PerCategory> array_indices;
  std::vector<PerCategory> category_handles;
  std::vector<Handle> projectiles;
  std::vector<Handle> warheads;
  std::vector<Handle> weapons;
  std::vector<Handle> anim_configs;
  Handle drop_zone_anim;
  std::uint64_t anim_rules_serial = 0;
  std::uint64_t anim_configs_serial = 0;
  // 0: bound to no rule set.
  std::uint64_t rules_serial = 0;

  friend bool operator==(const TypeHandleTable&, const TypeHandleTable&) = default;
};

}  // namespace sim::intern::type_handle_table
