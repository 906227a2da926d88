/*
 * Records which houses have limpets on an object, together with a speed factor, behind a pointer
 * that stays null while there are none. Limpets owns that record alone, so copies are deep, moves
 * hand the pointer over and equality looks at contents.
 */
#pragma once

// Limpet drones attached to an object.

#include <memory>
#include <set>
#include <string_view>

#include "sim/intern/intern.h"
#include "util/native_x87.h"

namespace sim::limpet {

struct LimpetHouses {
  std::set<intern::InternedId> houses;
  util::native_x87::NativeF64Bits speed_factor;
  friend bool operator==(const LimpetHouses&, const LimpetHouses&) = default;

  static constexpr std::string_view kSavedName = "LimpetHouses";
  template <class V>
  void fields(V& v) {
    v.field("houses", houses);
    v.field("speed_factor", speed_factor);
  }
};

struct Limpets {
  std::unique_ptr<LimpetHouses> attached;

  Limpets() = default;
  // A unique_ptr cannot be copied, so the record is cloned; changing one copy leaves the other as
  // it was.
  Limpets(const Limpets& other)
      : attached(other.attached ? std::make_unique<LimpetHouses>(*other.attached) : nullptr) {}
  Limpets& operator=(const Limpets& other) {
    if (this != &other) attached = other.attached ? std::make_unique<LimpetHouses>(*other.attached) : nullptr;
    return *this;
  }
  Limpets(Limpets&&) noexcept = default;
  Limpets& operator=(Limpets&&) noexcept = default;
  friend bool operator==(const Limpets& a, const Limpets& b) {
    // Two empty objects are equal and an empty one never equals a filled one; past this line both
    // pointers can be dereferenced.
    if (!a.attached || !b.attached) return !a.attached && !b.attached;
    return *a.attached == *b.attached;
  }

  static constexpr std::string_view kSavedName = "Limpets";
  template <class V>
  void fields(V& v) {
    v.field("attached", attached);
  }
};

}  // namespace sim::limpet
