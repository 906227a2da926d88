#pragma once

// Targets: an entity by id or a cell.

#include <cstdint>
#include <optional>
#include <variant>

namespace sim::combat::attack_target {

struct EntityTarget {
  std::uint64_t id = 0;
  friend bool operator==(EntityTarget, EntityTarget) = default;
};

struct CellTarget {
  std::uint16_t x = 0;
  std::uint16_t y = 0;
  friend bool operator==(CellTarget, CellTarget) = default;
};

// Variant 0 an entity, 1 a cell.
using TargetKind = std::variant<EntityTarget, CellTarget>;

struct TarCom {
  std::optional<TargetKind> target;
  friend bool operator==(const TarCom&, const TarCom&) = default;
};

}  // namespace sim::combat::attack_target
