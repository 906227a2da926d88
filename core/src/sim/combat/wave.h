#pragma once

// The sonic, laser and magnetic waves of weapons while they stay in the
// world, and their saved form. A wave is kept under its id; the links map an
// emitting object to the wave it emits. The change journals of the store are
// not saved: a read store starts with them empty and overflowed.

#include <array>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "sim/game_entity/combat/attack_target.h"
#include "sim/game_entity/combat/projectile.h"
#include "sim/intern/intern.h"
#include "util/native_x87.h"
#include "util/save_codec/forms.h"
#include "util/save_codec/native_float_forms.h"

namespace sim::wave {

using combat::attack_target::TargetKind;
using intern::InternedId;
using projectile::ProjectileCoord;
using util::native_x87::NativeF64Bits;

struct WaveEdgeGeometry {
  ProjectileCoord firer_a;
  ProjectileCoord firer_b;
  ProjectileCoord target_a;
  ProjectileCoord target_b;
  friend bool operator==(const WaveEdgeGeometry&, const WaveEdgeGeometry&) = default;

  static constexpr std::string_view kSavedName = "WaveEdgeGeometry";
  template <class V>
  void fields(V& v) {
    v.field("firer_a", firer_a);
    v.field("firer_b", firer_b);
    v.field("target_a", target_a);
    v.field("target_b", target_b);
  }
};

// A cell of the map by (x, y).
struct RealCell {
  std::pair<std::uint16_t, std::uint16_t> cell{};
  friend bool operator==(const RealCell&, const RealCell&) = default;
  template <class V>
  void fields(V& v) {
    v.field("cell", cell);
  }
};
// The resolved terrain grid's shared dummy cell.
struct SharedDummyCell {
  friend bool operator==(const SharedDummyCell&, const SharedDummyCell&) = default;
};
using WaveCellIdentity = std::variant<RealCell, SharedDummyCell>;

struct WaveRecordedCell {
  WaveCellIdentity identity{};
  friend bool operator==(const WaveRecordedCell&, const WaveRecordedCell&) = default;

  static constexpr std::string_view kSavedName = "WaveRecordedCell";
  template <class V>
  void fields(V& v) {
    v.field("identity", identity);
  }
};

struct Wave {
  std::uint64_t id = 0;
  // 0 and 3 update geometry and cells each frame and count lifetime down;
  // 1 and 2 lose 6 intensity a frame; 3 draws the magnetic geometry.
  std::uint8_t wave_type = 0;
  std::optional<std::uint64_t> owner_id;
  std::optional<TargetKind> target_ref;
  ProjectileCoord source;
  ProjectileCoord target;
  WaveEdgeGeometry edge_geometry;
  bool active_geometry = false;
  bool decaying = false;
  std::int32_t lifetime = 0;
  std::int32_t type3_cycle_count = 0;
  NativeF64Bits fade_in;
  NativeF64Bits fade_out;
  std::int32_t direction_octant = 0;
  std::int32_t intensity = 0;
  std::vector<WaveRecordedCell> recorded_cells;
  std::optional<InternedId> onyx_weapon;
  std::optional<std::int32_t> emitting_weapon_index;
  // Registered in the world's logic vector; not saved, false when read.
  bool in_logic_vector = false;

  friend bool operator==(const Wave&, const Wave&) = default;

  static constexpr std::string_view kSavedName = "Wave";
  template <class V>
  void fields(V& v) {
    v.field("id", id);
    v.field("wave_type", wave_type);
    v.field("owner_id", owner_id);
    v.field("target_ref", target_ref);
    v.field("source", source);
    v.field("target", target);
    v.field("edge_geometry", edge_geometry);
    v.field("active_geometry", active_geometry);
    v.field("decaying", decaying);
    v.field("lifetime", lifetime);
    v.field("type3_cycle_count", type3_cycle_count);
    v.field("fade_in", fade_in);
    v.field("fade_out", fade_out);
    v.field("direction_octant", direction_octant);
    v.field("intensity", intensity);
    v.field("recorded_cells", recorded_cells);
    v.field("onyx_weapon", onyx_weapon, util::save_codec::kJsonDefault);
    v.field("emitting_weapon_index", emitting_weapon_index, util::save_codec::kJsonDefault);
  }
};

// A change journal of the store: the ids touched since the presentation last
// took them, or overflowed when it dropped them.
struct WaveJournal {
  std::vector<std::uint64_t> ids;
  bool overflowed = false;
  friend bool operator==(const WaveJournal&, const WaveJournal&) = default;
};

// The saved fields of the store.
struct WaveStoreFields {
  std::map<std::uint64_t, Wave> waves;
  friend bool operator==(const WaveStoreFields&, const WaveStoreFields&) = default;

  static constexpr std::string_view kSavedName = "WaveStore";
  template <class V>
  void fields(V& v) {
    v.field("waves", waves);
  }
};

// Reading refuses a wave kept under another id and a weapon index outside
// the weapon slots of a type.
struct WaveStore : WaveStoreFields {
  WaveJournal added;
  WaveJournal removed;
  friend bool operator==(const WaveStore&, const WaveStore&) = default;
};

// From the emitting object's id to the id of its wave; saved as the bare map.
using ActiveWaveLinks = std::map<std::uint64_t, std::uint64_t>;

// The first fault of a read store, or none.
std::optional<std::string> check_store(const WaveStoreFields& store);

}  // namespace sim::wave

template <>
struct util::save_codec::VariantForm<sim::wave::WaveCellIdentity> {
  static constexpr std::string_view kName = "WaveCellIdentity";
  static constexpr std::array<VariantInfo, 2> kVariants = {
      {{"Real", VariantKind::Struct}, {"SharedDummy", VariantKind::Unit}}};
};

template <>
struct util::save_codec::ProxyForm<sim::wave::WaveStore> {
  struct Refusal {
    std::string text;
    const std::string& message() const { return text; }
  };
  using Proxy = sim::wave::WaveStoreFields;
  static std::optional<std::string> refuse_write(const sim::wave::WaveStore& store) {
    return sim::wave::check_store(store);
  }
  static const Proxy& to_proxy(const sim::wave::WaveStore& store) { return store; }
  static std::expected<void, Refusal> from_proxy(sim::wave::WaveStore& store, Proxy&& fields);
};
