#pragma once

// The facts an approach decision rests on (`ApproachKey`), a decision taken
// ahead of its use (`BatchedApproach`), and the threat memos that plans
// running at once share (`ApproachThreatMemoCache`).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>

#include "sim/movement/foot_approach/approach_view.h"
#include "sim/pathfinding/reachability_precheck.h"
#include "util/lookup_hasher.h"

namespace sim::movement::foot_approach {

// The exact bits of 1.0, the threat coefficient of a team that avoids threats.
inline constexpr std::uint64_t kUnitCoefficientBits = 0x3FF0000000000000;

struct ApproachKey {
  std::optional<std::uint64_t> lift;
  // The target object's lepton coordinate, a terrain object's cell centre,
  // or (0, 0) for an object found nowhere; absent for a cell target.
  std::optional<std::pair<std::int32_t, std::int32_t>> target_coordinate;
  std::int32_t target_height = 0;
  std::optional<InternedId> target_owner;
  std::optional<InternedId> target_type;
  // The centre of an object NavCom; absent when it fails or for a cell.
  std::optional<DriveCoord> nav_com_centre;
  std::optional<TargetKind> tar_com;
  std::optional<NavTargetRef> nav_com;
  std::optional<WeaponRefs> weapon;
  std::optional<std::uint64_t> house_value;
  std::uint64_t threat_coefficient = 0;
  InternedId owner;
  InternedId type;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t height = 0;
  DriveCoord navigation_coordinate;
  std::int32_t weapon_index = 0;
  std::int32_t weapon_range = 0;
  // 0xFFFF for no mission.
  std::uint16_t mission = 0;
  std::int32_t veterancy = 0;
  std::uint8_t on_bridge = 0;
  std::int32_t tube = 0;
  std::uint8_t in_playfield = 0;
  bool flight_predicate = false;
  bool queue_empty = true;
  bool drain = false;
  bool bunker = false;
  bool open_topped = false;
  std::uint8_t passive_scan = 0;
  std::uint8_t target_on_bridge = 0;
  bool target_cloaked = false;
  std::int8_t locomotor_kind = -1;
  friend bool operator==(const ApproachKey&, const ApproachKey&) = default;
};

// Decision codes of an approach.
inline constexpr std::uint16_t kExhaustedNoCell = 0;
inline constexpr std::uint16_t kExhaustedFallback = 1;
inline constexpr std::uint16_t kKeepCourse = 2;
inline constexpr std::uint16_t kApproachCell = 3;

struct BatchedApproach {
  ApproachKey key;
  std::uint16_t decision = kKeepCourse;
  // The destination of decisions 1 and 3.
  CellXy cell{0, 0};
  bool reset_nav_com = false;
  // A ring candidate had passability verdict 4.
  bool verdict_four_seen = false;
  friend bool operator==(const BatchedApproach&, const BatchedApproach&) = default;
};

// The threat coefficient of a mover: 1.0 when its team avoids threats.
std::uint64_t threat_coefficient_bits(const ApproachObject& mover);

// The facts of the mover's current decision; none when no weapon choice
// can be made, the navigation coordinate fails, or the target object is
// dead or in limbo.
std::optional<ApproachKey> build_approach_key(const ApproachView& view, const ApproachObject& mover,
                                              const ApproachType& type, const TargetKind& tar_com);

// The key of one threat memo.
struct ThreatMemoKey {
  InternedId house;
  std::uint64_t house_value = 0;
  std::int8_t movement_zone = 0;
  std::uint64_t coefficient = 0;
  friend bool operator==(const ThreatMemoKey&, const ThreatMemoKey&) = default;
  template <class H>
  void hash_state(H& h) const {
    house.hash_state(h);
    h.write_u64(house_value);
    h.write_i8(movement_zone);
    h.write_u64(coefficient);
  }
};

ThreatMemoKey threat_memo_key(const ApproachView& view, const ApproachObject& mover, const ApproachType& type);

// Zone revisions A and B of the terrain grid's navigation data.
using ZoneRevisions = std::pair<std::uint64_t, std::uint64_t>;

// Threat memos by memo key, for the zone revisions they were filled under.
// The map changes only on the simulation thread; the memos themselves guard
// their entries with reader-writer locks, so plans running at once may fill
// one memo, and what they store depends only on the key and the zones.
class ApproachThreatMemoCache {
 public:
  static constexpr std::size_t kMostKeys = 512;
  using Memo = pathfinding::zone_hierarchy::ThreatPrecheckMemo;

  // Empties the map under new revisions, then inserts an empty memo for
  // each key not yet held, stopping once the map holds 512 keys.
  void prepare_keys(ZoneRevisions revisions, std::span<const ThreatMemoKey> keys);
  // The memo of the key; none under other revisions or when absent. Never
  // inserts.
  Memo* get_prepared(ZoneRevisions revisions, const ThreatMemoKey& key) const;
  // The memo of the key for the serial approach, created when absent; the
  // map is emptied under new revisions, or when full and the key is new.
  Memo& memo_for(ZoneRevisions revisions, const ThreatMemoKey& key);
  std::size_t size() const { return map_.size(); }

 private:
  void enter(ZoneRevisions revisions);

  std::optional<ZoneRevisions> revisions_;
  util::lookup_hasher::LookupMap<ThreatMemoKey, std::unique_ptr<Memo>> map_;
};

}  // namespace sim::movement::foot_approach
