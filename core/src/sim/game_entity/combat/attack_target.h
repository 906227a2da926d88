#pragma once

// Targets: an entity by id or a cell.

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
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

namespace sim::combat::attack_target {
// The saved and JSON form of a target: variant 0 the id alone, variant 1 the
// cell as the pair (x, y), so that JSON reads {"Entity":17} and
// {"Cell":[3,4]}. The bytes are those of the two fields in order.
using SavedTargetKind = std::variant<std::uint64_t, std::pair<std::uint16_t, std::uint16_t>>;
}  // namespace sim::combat::attack_target

template <>
struct util::save_codec::VariantForm<sim::combat::attack_target::SavedTargetKind> {
  static constexpr std::string_view kName = "TargetKind";
  static constexpr std::array<VariantInfo, 2> kVariants = {
      {{"Entity", VariantKind::Newtype}, {"Cell", VariantKind::Tuple}}};
};

template <>
struct util::save_codec::ProxyForm<sim::combat::attack_target::TargetKind> {
  using Proxy = sim::combat::attack_target::SavedTargetKind;
  static Proxy to_proxy(const sim::combat::attack_target::TargetKind& target) {
    if (const auto* cell = std::get_if<sim::combat::attack_target::CellTarget>(&target)) {
      return Proxy(std::in_place_index<1>, cell->x, cell->y);
    }
    return Proxy(std::in_place_index<0>, std::get<sim::combat::attack_target::EntityTarget>(target).id);
  }
  static void from_proxy(sim::combat::attack_target::TargetKind& target, Proxy&& saved) {
    if (const auto* cell = std::get_if<1>(&saved)) {
      target = sim::combat::attack_target::CellTarget{cell->first, cell->second};
    } else {
      target = sim::combat::attack_target::EntityTarget{std::get<0>(saved)};
    }
  }
};
