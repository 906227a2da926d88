#pragma once

// Group destinations: when one order sends several ground objects to the
// same cell, the lead (the member nearest the group's centre) and the
// members in its cell take the ordered cell, and every other member is
// placed along the ray from the ordered cell in the direction in which it
// stands from the lead, at most 6 cells out, on the first suitable cell.
// Floats pass through 32-bit storage in the x87 emulation as the retail
// code stores them.

#include <algorithm>
#include <cstdint>
#include <map>
#include <numeric>
#include <set>
#include <utility>
#include <vector>

#include "util/native_x87.h"
#include "util/panic.h"

namespace sim::movement::group_destination {

using util::native_x87::NativeF32Bits;

inline constexpr std::size_t kMostProbes = 6;

// Candidate facts bits.
inline constexpr std::uint32_t kInPlayfieldBit = 1u << 0;
inline constexpr std::uint32_t kInZoneBit = 1u << 8;
inline constexpr std::uint32_t kHeightWithinBit = 1u << 16;
inline constexpr unsigned kEntryCodeShift = 24;
// Entry codes 0, 1, 2, 3 and 6 accept a candidate.
inline constexpr std::uint32_t kAcceptedEntryCodes = 0x4F;

struct GroupDestinationMember {
  std::uint64_t key = 0;
  std::uint64_t id = 0;
  std::int32_t nav_cell_x = 0;
  std::int32_t nav_cell_y = 0;
  std::int32_t x = 0;  // leptons
  std::int32_t y = 0;
  std::int32_t z = 0;
  std::int16_t cell_x = 0;
  std::int16_t cell_y = 0;
};

struct GroupDestinationAssignment {
  std::uint64_t key = 0;
  std::int16_t cell_x = 0;
  std::int16_t cell_y = 0;
  friend bool operator==(const GroupDestinationAssignment&, const GroupDestinationAssignment&) = default;
};

struct Point3 {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t z = 0;
  friend bool operator==(Point3, Point3) = default;
};

struct StepF32 {
  NativeF32Bits x;
  NativeF32Bits y;
};

// The mean position, each axis summed in 64 bits and divided truncating.
Point3 centroid_3d(const std::vector<GroupDestinationMember>& members);
// 0.5 + c, stored as a single.
NativeF32Bits cell_center_f32(std::int32_t c);
// (dx, dy) divided by its table length, each stored as a single; (0, 0)
// for a zero delta.
StepF32 normalized_step(std::int32_t dx, std::int32_t dy);
NativeF32Bits add_stored_f32(NativeF32Bits a, NativeF32Bits b);
// A probe coordinate truncated to an integer, then taken as 16 bits.
std::int16_t probe_cell(NativeF32Bits p);
// The table distance between two members' positions.
std::int32_t member_distance(const GroupDestinationMember& a, const GroupDestinationMember& b);
// The lead: the member nearest the centre, the highest index on ties.
std::size_t lead_member(const std::vector<GroupDestinationMember>& members);
// Member indices by (distance from the lead, index).
std::vector<std::size_t> member_order(const std::vector<GroupDestinationMember>& members, std::size_t lead);

// Context: `group_member_target(member)` answers an optional target of the
// member, computed once per member; `group_destination_candidate_facts(
// target, member, x, y)` the 32-bit facts of a candidate cell. The member
// list is not empty.
template <class Context>
std::vector<GroupDestinationAssignment> distribute_group_destinations(
    std::int16_t target_x, std::int16_t target_y, const std::vector<GroupDestinationMember>& members,
    Context& context) {
  using Cell = std::pair<std::int16_t, std::int16_t>;
  const Cell ordered{target_x, target_y};
  const std::size_t count = members.size();
  std::vector<Cell> assigned(count, ordered);
  std::vector<bool> done(count, false);
  std::map<Cell, std::vector<std::size_t>> by_cell;
  for (std::size_t i = 0; i < count; ++i) by_cell[{members[i].cell_x, members[i].cell_y}].push_back(i);
  std::set<Cell> taken{ordered};

  const auto settle_cell_mates = [&](std::size_t member, Cell cell) {
    for (const std::size_t mate : by_cell.at({members[member].cell_x, members[member].cell_y})) {
      if (done[mate]) continue;
      assigned[mate] = cell;
      done[mate] = true;
    }
  };

  const std::size_t lead = lead_member(members);
  const std::vector<std::size_t> order = member_order(members, lead);
  done[order.front()] = true;
  settle_cell_mates(order.front(), ordered);

  const NativeF32Bits start_x = cell_center_f32(target_x);
  const NativeF32Bits start_y = cell_center_f32(target_y);
  for (std::size_t o = 1; o < order.size(); ++o) {
    const std::size_t i = order[o];
    if (done[i]) continue;
    const GroupDestinationMember& member = members[i];
    const auto target = context.group_member_target(member);
    if (!target) util::invariant_failed("read for this member");
    const StepF32 step =
        normalized_step(member.nav_cell_x - members[lead].cell_x, member.nav_cell_y - members[lead].cell_y);
    NativeF32Bits px = start_x;
    NativeF32Bits py = start_y;
    Cell best = ordered;
    bool passed = false;
    for (std::size_t probe = 0; probe < kMostProbes; ++probe) {
      px = add_stored_f32(px, step.x);
      py = add_stored_f32(py, step.y);
      const Cell candidate{probe_cell(px), probe_cell(py)};
      const std::uint32_t facts =
          context.group_destination_candidate_facts(*target, member, candidate.first, candidate.second);
      if ((facts & kInPlayfieldBit) == 0) break;
      if ((facts & kInZoneBit) == 0) {
        passed = true;
        continue;
      }
      if (taken.contains(candidate)) {
        best = candidate;
        continue;
      }
      if ((facts & kHeightWithinBit) == 0) break;
      const std::uint32_t code = facts >> kEntryCodeShift;
      if (code < 8 && ((kAcceptedEntryCodes >> code) & 1) != 0) {
        // The first free acceptable cell ends the ray; behind a cell passed
        // over it is not taken.
        if (!passed) best = candidate;
        break;
      }
      passed = true;
    }
    done[i] = true;
    assigned[i] = best;
    taken.insert(best);
    settle_cell_mates(i, best);
  }

  std::vector<GroupDestinationAssignment> result;
  result.reserve(count);
  for (std::size_t i = 0; i < count; ++i) result.push_back({members[i].key, assigned[i].first, assigned[i].second});
  return result;
}

}  // namespace sim::movement::group_destination
