#pragma once

// Positions in the lists of a rule set, and the tables of them that the rule
// set resolves from the names its type records carry. A table carries the
// serial of the rule set that resolved it (0 for one never resolved), so a
// record made or copied elsewhere is told apart from the rule set's own.

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <variant>
#include <vector>

namespace rules::ruleset {

// A position in one list of a rule set. Debug builds also carry the serial
// of the rule set that issued it, so that a handle used on another rule set
// is caught; equality looks at the position only.
template <class Tag>
struct RuleSetHandle {
  std::uint32_t index = 0;
#ifndef NDEBUG
  std::uint64_t serial = 0;
#endif
  friend constexpr bool operator==(const RuleSetHandle& a, const RuleSetHandle& b) { return a.index == b.index; }
};

using TypeHandle = RuleSetHandle<struct TypeHandleTag>;
using WeaponHandle = RuleSetHandle<struct WeaponHandleTag>;
using WarheadHandle = RuleSetHandle<struct WarheadHandleTag>;
using ProjectileHandle = RuleSetHandle<struct ProjectileHandleTag>;
// A position in the rule set's voxel animation types.
using VoxelAnimTypeId = std::uint32_t;

// The weapons an object type names: its occupant weapons and its weapon
// lists element by element, an unresolved name as an empty element.
struct TypeWeapons {
  std::optional<WeaponHandle> occupy_weapon;
  std::optional<WeaponHandle> elite_occupy_weapon;
  std::vector<std::optional<WeaponHandle>> weapons;
  std::vector<std::optional<WeaponHandle>> elite_weapons;
  std::uint64_t serial = 0;
  friend bool operator==(const TypeWeapons&, const TypeWeapons&) = default;
};

// The warhead and projectile a weapon names.
struct WeaponParts {
  std::optional<WarheadHandle> warhead;
  std::optional<ProjectileHandle> projectile;
  std::uint64_t serial = 0;
  friend bool operator==(const WeaponParts&, const WeaponParts&) = default;
};

// The debris animation names of an object type or a warhead, element by
// element.
struct ResolvedDebris {
  std::vector<std::optional<VoxelAnimTypeId>> types;
  std::uint64_t serial = 0;
  friend bool operator==(const ResolvedDebris&, const ResolvedDebris&) = default;
};

// The debris types of a record as the rule set answers them: a view of the
// record's stored table when the rule set resolved it, else a list resolved
// afresh and owned here.
class DebrisTypes {
 public:
  using List = std::vector<std::optional<VoxelAnimTypeId>>;

  static DebrisTypes borrowed(std::span<const std::optional<VoxelAnimTypeId>> stored) { return DebrisTypes(stored); }
  static DebrisTypes owned(List list) { return DebrisTypes(std::move(list)); }

  std::span<const std::optional<VoxelAnimTypeId>> view() const {
    if (const auto* list = std::get_if<List>(&value_)) return *list;
    return std::get<std::span<const std::optional<VoxelAnimTypeId>>>(value_);
  }
  bool is_borrowed() const { return !std::holds_alternative<List>(value_); }

 private:
  explicit DebrisTypes(std::span<const std::optional<VoxelAnimTypeId>> stored) : value_(stored) {}
  explicit DebrisTypes(List list) : value_(std::move(list)) {}
  std::variant<std::span<const std::optional<VoxelAnimTypeId>>, List> value_;
};

// The tables of one resolution, by position in the rule set's object, weapon
// and warhead lists.
struct ResolvedHandles {
  std::vector<TypeWeapons> type_weapons;
  std::vector<WeaponParts> weapon_parts;
  std::vector<ResolvedDebris> object_debris;
  std::vector<ResolvedDebris> warhead_debris;
};

}  // namespace rules::ruleset
