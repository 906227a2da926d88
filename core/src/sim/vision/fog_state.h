#pragma once

// The world's record of what every house sees: one plane per house that was
// ever given sight, and around the planes who looks from where (sight
// sources and the cells admitted to them), gap generators, fogged objects,
// sensors, disguise detection and cloaking. Houses are keyed by interned
// id, viewers by (entity id, house); every map is ordered. The first
// seventeen fields are the saved form.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "sim/vision/fog_records.h"
#include "sim/vision/owner_visibility.h"
#include "sim/vision/planes.h"
#include "util/state_hasher.h"

namespace sim::vision {

using ViewerKey = std::pair<std::uint64_t, InternedId>;

// A house's map state when a journal first noted it.
struct MapState {
  bool whole_map_revealed = false;
  std::optional<std::set<GapGeneratorSource>> gap_sources;
  friend bool operator==(const MapState&, const MapState&) = default;
};

struct SightRecords {
  std::optional<SightSource> source;
  std::optional<SightAdmission> admission;
  std::optional<SightAdmission> alternate;
  friend bool operator==(const SightRecords&, const SightRecords&) = default;
};

// The state each house and viewer had before a journaled section first
// touched it.
struct MapJournal {
  std::map<InternedId, MapState> map_states;
  std::map<ViewerKey, SightRecords> sight_records;
  bool changed = false;
};

// The outcome of closing a journal.
struct JournalEnd {
  MapJournal journal;
  std::vector<std::pair<InternedId, bool>> plane_changes;
};

// Where a viewer looks from, for whom, and how far.
struct SightGeometry {
  SightOrigin origin;
  InternedId owner;
  std::int32_t radius = 0;
};

// Cell levels for height blocking: one signed level per fog cell, row-major.
struct CellHeights {
  std::span<const std::int8_t> levels;
};

struct FogStateFields {
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  Planes by_owner;
  std::map<ViewerKey, SightAdmission> sight_admissions;
  std::map<ViewerKey, SightSource> sight_sources;
  std::map<ViewerKey, SightAdmission> alternate_sight_admissions;
  std::set<InternedId> whole_map_revealed_owners;
  std::map<InternedId, std::set<GapGeneratorSource>> gap_sources;
  std::map<std::tuple<InternedId, std::uint16_t, std::uint16_t>, std::vector<std::uint64_t>> fogged_object_cells;
  std::map<std::uint64_t, FoggedObjectFootprintRecord> fogged_objects;
  std::set<std::pair<InternedId, std::uint64_t>> fogged_live_objects;
  std::uint64_t next_fogged_object_id = 0;
  std::map<InternedId, std::vector<std::int16_t>> sensors_by_house;
  std::map<std::uint64_t, Cell> unit_sensor_centers;
  std::map<std::uint64_t, BuildingSensorDeposit> npatch_sensor_deposits;
  std::map<InternedId, std::vector<std::int16_t>> disguise_detect_by_house;
  std::vector<std::uint32_t> cloaked_by_houses;

  static constexpr std::string_view kSavedName = "FogState";
  template <class V>
  void fields(V& v) {
    v.field("width", width);
    v.field("height", height);
    v.field("by_owner", by_owner);
    v.field("sight_admissions", sight_admissions);
    v.field("sight_sources", sight_sources);
    v.field("alternate_sight_admissions", alternate_sight_admissions);
    v.field("whole_map_revealed_owners", whole_map_revealed_owners);
    v.field("gap_sources", gap_sources);
    v.field("fogged_object_cells", fogged_object_cells);
    v.field("fogged_objects", fogged_objects);
    v.field("fogged_live_objects", fogged_live_objects);
    v.field("next_fogged_object_id", next_fogged_object_id);
    v.field("sensors_by_house", sensors_by_house);
    v.field("unit_sensor_centers", unit_sensor_centers);
    v.field("npatch_sensor_deposits", npatch_sensor_deposits);
    v.field("disguise_detect_by_house", disguise_detect_by_house);
    v.field("cloaked_by_houses", cloaked_by_houses);
  }
};

// Reading refuses a plane or per-cell list whose size is not the fog's.
class FogState : public FogStateFields {
 public:
  FogState() = default;
  FogState(std::uint16_t width, std::uint16_t height);

  // Queries; false without a plane or outside it.
  bool is_cell_revealed(InternedId house, std::int32_t x, std::int32_t y) const;
  bool is_cell_visible(InternedId house, std::int32_t x, std::int32_t y) const;
  bool is_ground_open(InternedId house, std::int32_t x, std::int32_t y) const;
  bool has_ground_bits(InternedId house, std::int32_t x, std::int32_t y) const;
  // Objects in the cell show to the house: visible (or revealed) and not
  // gap-shrouded.
  bool shows_objects_to(InternedId house, std::int32_t x, std::int32_t y, bool need_visible) const;
  // False for a house index of 32 or more, which no mask bit stands for.
  bool is_cloaked_by_house(std::uint32_t house_index, std::int32_t x, std::int32_t y) const;
  bool has_sensor_for_house(InternedId house, std::int32_t x, std::int32_t y) const;
  std::optional<SightSource> source_sight(std::uint64_t viewer, InternedId house) const;
  bool radar_regrowth() const { return radar_regrowth_; }
  const std::vector<InternedId>& source_owners() const { return source_owners_; }

  void settle_plane_writes() { by_owner.settle(); }

  // Sight records. retain_source_sight latches the viewer's source for the
  // entity with the geometry unless it is latched already; whether it
  // changed.
  bool retain_source_sight(std::uint64_t viewer, InternedId house, const SightGeometry& geometry);
  // The houses holding a source for the entity, ascending.
  std::vector<InternedId> source_sight_viewers(std::uint64_t viewer) const;
  void retain_sight_admission(std::uint64_t viewer, InternedId house, SightAdmission admission, bool alternate);
  std::optional<SightAdmission> take_sight_admission(std::uint64_t viewer, InternedId house, bool alternate);
  std::optional<SightAdmission> clear_sight_latch(std::uint64_t viewer, InternedId house);
  void forget_sight_source(std::uint64_t viewer);
  void note_sight(std::uint64_t viewer, InternedId house);
  SightRecords sight_caches(std::uint64_t viewer, InternedId house) const;

  // The fog refresh step: sizes the fog (to its size, else the terrain's,
  // else the cells the objects stand on) and brings every plane up to date;
  // the houses whose planes were rebuilt in full.
  std::set<InternedId> begin_sight_frame(std::span<const Cell> object_cells,
                                         std::optional<std::pair<std::uint16_t, std::uint16_t>> terrain_size);
  void mark_untracked_sight(const std::set<InternedId>& rebuilt);

  // The map journal.
  MapJournal& journal();
  const std::optional<MapJournal>& open_journal() const { return journal_; }
  void note_map(InternedId house);
  MapState map_state(InternedId house) const;
  JournalEnd end_journal();

  // One digest per plane in house order, and the fold of the whole fog.
  std::vector<std::uint64_t> plane_digests() const;
  void hash_state(std::span<const std::uint64_t> digests, util::state_hasher::StateHasher& hasher) const;

  friend bool operator==(const FogState& a, const FogState& b);

 private:
  const OwnerVisibility* plane_at(InternedId house, std::int32_t x, std::int32_t y, std::size_t& index) const;
  void reset_to(std::uint16_t width, std::uint16_t height);

  std::vector<InternedId> source_owners_;
  bool source_owners_current_ = false;
  bool radar_regrowth_ = false;
  std::optional<MapJournal> journal_;
};

// The cells a sight radius covers around (x, y), appended in pattern order:
// inside the fog, and with heights given not blocked by a cell standing
// more than 3 levels above the viewer's.
void extend_reveal_cells(std::vector<Cell>& cells, std::uint16_t x, std::uint16_t y, std::int32_t radius,
                         std::int32_t z, const std::optional<CellHeights>& heights, std::uint16_t width,
                         std::uint16_t height);

// The latched admission of a geometry, or none for a fog of size 0.
std::optional<SightAdmission> sight_admission(const FogState& fog, const SightGeometry& geometry,
                                              const std::optional<CellHeights>& heights);

// The sight radius of a type's sight at a height: a 10 % step per
// `leptons_per_step` of height when that is positive.
std::int32_t sight_radius(std::int32_t base_sight, std::int32_t height, std::int32_t leptons_per_step);

std::optional<std::string> check_fog(const FogStateFields& fog);

}  // namespace sim::vision

template <>
struct util::save_codec::ProxyForm<sim::vision::FogState> {
  using Proxy = sim::vision::FogStateFields;
  static std::optional<std::string> refuse_write(const sim::vision::FogState& fog) {
    return sim::vision::check_fog(fog);
  }
  static const Proxy& to_proxy(const sim::vision::FogState& fog) { return fog; }
  static std::expected<void, sim::vision::VisionRefusal> from_proxy(sim::vision::FogState& fog, Proxy&& fields);
};
