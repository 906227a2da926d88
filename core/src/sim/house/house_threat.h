#pragma once

// Each house's coarse map of the threat other houses' objects pose, in
// regions of 4x4 cells: an object adds its threat in full to its region,
// half to the four edge neighbours and a quarter to the four corners, in the
// map of every house that is neither its owner nor allied with it. The map
// is kept as objects enter, move, change owner and leave.
//
// An object's threat amount is given by the caller (the live threat of its
// type); `cached` is the object's cached spatial threat, the amount it last
// added.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "sim/intern/intern.h"
#include "util/error.h"

namespace sim::house {
class Houses;
class HouseAlliances;
}  // namespace sim::house

namespace sim::house::house_threat {

struct ThreatCell {
  std::int16_t x = 0;
  std::int16_t y = 0;
  friend bool operator==(const ThreatCell&, const ThreatCell&) = default;
};

// The region index of a cell, divisions truncating toward zero; negative
// for cells left of or above the map.
std::int64_t index_for_grid(bool large_grid, std::int16_t x, std::int16_t y);

// Spreads an amount around a cell (subtracted when negative, each value
// kept at least 0); nothing when any of the nine regions falls outside the
// map. With the bounds flag a cell beyond the grid's side has no region.
void adjust(std::vector<std::int32_t>& threat, std::int32_t x, std::int32_t y, std::int32_t amount, bool bounds);

// Adjusts the map of every house but the owner and those the owner counts
// as allies, raising each one's revision.
void cell_update_spatial_threat(Houses& houses, const HouseAlliances& alliances, const intern::StringInterner& interner,
                                intern::InternedId owner, std::int32_t x, std::int32_t y, std::int32_t amount,
                                bool bounds);

// The world parts the object updates share.
struct ThreatMaps {
  Houses& houses;
  const HouseAlliances& alliances;
  const intern::StringInterner& interner;
  bool bounds = false;  // the rules' Onyx form
};

// Adds the object's live threat at a cell and caches it; nothing without a
// live threat.
void add_spatial_threat_at(const ThreatMaps& maps, intern::InternedId owner, std::optional<std::int32_t>& cached,
                           std::optional<std::int32_t> live, ThreatCell cell);
// Takes the cached amount back out and caches 0.
void remove_spatial_threat_at(const ThreatMaps& maps, intern::InternedId owner, std::optional<std::int32_t>& cached,
                              ThreatCell cell);

// The object enters the map.
void spatial_threat_after_unlimbo(const ThreatMaps& maps, intern::InternedId owner, std::optional<std::int32_t>& cached,
                                  std::optional<std::int32_t> live, ThreatCell cell);
// The object leaves the map: when not in limbo already and its live threat
// is positive.
void spatial_threat_before_limbo(const ThreatMaps& maps, intern::InternedId owner, std::optional<std::int32_t>& cached,
                                 std::optional<std::int32_t> live, bool in_limbo, ThreatCell cell);
// The object is about to change owner: out of limbo, its threat is taken
// out and its cell returned, for the caller to add it again under the new
// owner.
std::optional<ThreatCell> spatial_threat_before_owner_change(const ThreatMaps& maps, intern::InternedId owner,
                                                             std::optional<std::int32_t>& cached, bool in_limbo,
                                                             ThreatCell cell);
// Its threat may have changed: out, then in again, at its cell.
void refresh_spatial_threat(const ThreatMaps& maps, intern::InternedId owner, std::optional<std::int32_t>& cached,
                            std::optional<std::int32_t> live, ThreatCell cell);
// A non-building moved from its last recorded cell to a new one: the
// threat moves when the region changes. Nothing for a last cell of (0, 0).
void spatial_threat_at_per_cell(const ThreatMaps& maps, intern::InternedId owner, std::optional<std::int32_t>& cached,
                                std::optional<std::int32_t> live, ThreatCell last, ThreatCell current);

// One object of a rebuild: its owner, whether it is a building, its cell
// (the current one of a building, else the last recorded one) and its live
// threat. Objects not alive or in limbo are left out by the caller.
struct ThreatContribution {
  intern::InternedId owner{};
  bool building = false;
  ThreatCell cell{};
  std::int32_t threat = 0;
};

// The house's map from scratch (its alliances changed), the contributions
// in slot order. `counts_as_human` is the house's own human test.
void rebuild_house_spatial_threat(const ThreatMaps& maps, intern::InternedId house, bool counts_as_human,
                                  std::span<const ThreatContribution> contributions);

// The threat value of the region holding the cell. Errors: "House threat
// lookup requires a live House"; "native House threat lookup outside
// retained grid at padded index N".
util::Result<std::int32_t> house_threat_at_cell(const Houses& houses, intern::InternedId house, std::int16_t x,
                                                std::int16_t y);

}  // namespace sim::house::house_threat
