#pragma once

// Tubes, the engine's tunnels: a unit entering at one cell is carried along
// a fixed list of steps and comes out at another. The record of one tube and
// the per-cell tube numbers.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "util/save_codec/forms.h"

namespace map::tube_facts {

enum class TubeSource : std::uint8_t {
  AutomaticRecalcShell = 0,  // a one-cell tube the grid made itself
  ExplicitMap = 1,           // a tube of the map's "Tubes" section
};

// An index into a grid's tube list.
struct TubeId {
  std::uint16_t value = 0;
  friend bool operator==(TubeId, TubeId) = default;
};

// What a cell stores for its tube: 0xFFFF, or any value with bit 15 set,
// means none.
struct NativeTubeCellIndex {
  std::uint16_t value = 0xFFFF;

  static constexpr NativeTubeCellIndex from_registry_ordinal(std::uint16_t ordinal) {
    return NativeTubeCellIndex{ordinal};
  }
  // The tube of a grid holding `count` tubes, read as a signed 16-bit number.
  constexpr std::optional<TubeId> validated_id(std::size_t count) const {
    if ((value & 0x8000) != 0 || value >= count) return std::nullopt;
    return TubeId{value};
  }
  // No usable tube, so an automatic one may be made for the cell.
  constexpr bool admits_automatic_construction(std::size_t count) const { return !validated_id(count).has_value(); }

  friend bool operator==(NativeTubeCellIndex, NativeTubeCellIndex) = default;
};

struct TubeFact {
  std::pair<std::uint16_t, std::uint16_t> entry;
  std::pair<std::uint16_t, std::uint16_t> exit;
  std::int32_t direction = 0;
  // Raw direction tokens: 0 to 7 the eight directions, 8 a tube step, other
  // values as the map gives them.
  std::vector<std::int32_t> path_steps;
  TubeSource source = TubeSource::AutomaticRecalcShell;

  // Entry and exit (x, y), the given facing and no path.
  static TubeFact automatic_recalc_shell(std::uint16_t x, std::uint16_t y, std::uint8_t direction);
  std::size_t path_len() const { return path_steps.size(); }

  friend bool operator==(const TubeFact&, const TubeFact&) = default;

  static constexpr std::string_view kSavedName = "TubeFact";
  template <class V>
  void fields(V& v) {
    v.field("entry", entry);
    v.field("exit", exit);
    v.field("direction", direction);
    v.field("path_steps", path_steps);
    v.field("source", source);
  }
};

}  // namespace map::tube_facts

template <>
struct util::save_codec::EnumForm<map::tube_facts::TubeSource> {
  static constexpr std::string_view kName = "TubeSource";
  static constexpr std::array<std::string_view, 2> kVariants = {"AutomaticRecalcShell", "ExplicitMap"};
};

template <>
struct util::save_codec::NewtypeForm<map::tube_facts::NativeTubeCellIndex> {
  static constexpr std::string_view kName = "NativeTubeCellIndex";
  // Saved signed: the engine's field is a signed 16-bit number.
  using Inner = std::int16_t;
  static Inner get(const map::tube_facts::NativeTubeCellIndex& v) { return std::bit_cast<Inner>(v.value); }
  static void set(map::tube_facts::NativeTubeCellIndex& v, Inner inner) {
    v.value = std::bit_cast<std::uint16_t>(inner);
  }
};

template <>
struct util::save_codec::NewtypeForm<map::tube_facts::TubeId> {
  static constexpr std::string_view kName = "TubeId";
  using Inner = std::uint16_t;
  static Inner get(const map::tube_facts::TubeId& v) { return v.value; }
  static void set(map::tube_facts::TubeId& v, Inner inner) { v.value = inner; }
};
