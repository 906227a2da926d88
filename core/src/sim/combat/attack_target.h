/*
 * Holds what an attacker can aim at as a closed choice between an entity id and a cell, inside an
 * optional so that having no target is a state of its own. The `fields` templates hand the parts
 * to the save codec by name.
 */
#pragma once

// Targets: an entity by id or a cell.

#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

#include "util/save_codec/forms.h"

namespace sim::combat::attack_target {

struct EntityTarget {
  std::uint64_t id = 0;
  friend bool operator==(EntityTarget, EntityTarget) = default;
  template <class V>
  void fields(V& v) {
    v.field("id", id);
  }
};

struct CellTarget {
  std::uint16_t x = 0;
  std::uint16_t y = 0;
  friend bool operator==(CellTarget, CellTarget) = default;
  template <class V>
  void fields(V& v) {
    v.field("x", x);
    v.field("y", y);
  }
};

// Variant 0 an entity, 1 a cell.
using TargetKind = std::variant<EntityTarget, CellTarget>;

struct TarCom {
  std::optional<TargetKind> target;
  friend bool operator==(const TarCom&, const TarCom&) = default;

  static constexpr std::string_view kSavedName = "TarCom";
  template <class V>
  void fields(V& v) {
    v.field("target", target);
  }
};

}  // namespace sim::combat::attack_target

template <>
struct util::save_codec::VariantForm<sim::combat::attack_target::TargetKind> {
  static constexpr std::string_view kName = "TargetKind";
  // The names stand in the order of the alternatives in `TargetKind`; reordering one list without
  // the other would attach the wrong name to a target.
  static constexpr std::array<VariantInfo, 2> kVariants = {
      {{"Entity", VariantKind::Struct}, {"Cell", VariantKind::Struct}}};
};
