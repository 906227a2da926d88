/*
 * Adds, looks up, hashes and saves the ground ripples of the world's blast list. Three functions
 * append a blast at frame 0 and settle there whether it carries forces. A warhead is kept as an
 * interned name and resolved to its rules on each query, so the list holds no pointer into the
 * rules. While a blast has forces, its frame and an object's projected radius select a signed
 * table value, which decides both the sideways push and the rocking. Blasts without forces are
 * saved but not hashed, so setting dominator ripples aside leaves the hash unchanged.
 */
#include "sim/strikes/ion_blast.h"

#include <algorithm>
#include <iterator>

#include "rules/ruleset/rule_set.h"
#include "rules/warhead_type.h"
#include "sim/game_entity/motion/ground_pose.h"
#include "sim/world/simulation.h"
#include "sim/world/world_hash.h"
#include "util/ascii.h"
#include "util/lepton.h"
#include "util/save_codec/entry_points.h"

namespace sim::world::ion_blast {

using entity_store::EntityCategory;

void add_dominator_ion_blast(IonBlasts& blasts, const Coord& coord) {
  blasts.push_back(IonBlast{std::nullopt, coord, 0, true});
}

bool trigger_ion_blast(const WaypointGroundHost& host, IonBlasts& blasts, std::int32_t waypoint) {
  const auto slot = host.waypoint_slot(waypoint);
  if (!slot) return false;
  const auto cell = host.waypoint_cell(*slot).value_or(std::pair<std::uint16_t, std::uint16_t>{0, 0});
  // A valid waypoint without a cell gets this far as cell (0, 0); only an invalid number or a cell
  // without a ground coordinate leaves the list untouched.
  const auto ground = host.cell_ground_coord(cell.first, cell.second);
  if (!ground) return false;
  blasts.push_back(IonBlast{std::nullopt, *ground, 0, false});
  return true;
}

void onyx_apply_ripples(intern::StringInterner& interner, IonBlasts& blasts, const Coord& coord,
                        const rules::warhead_type::WarheadType& warhead) {
  const auto* onyx = warhead.onyx_combat();
  if (!onyx) return;
  const auto& ion = onyx->combat.ion_cannon;
  if (!ion.raises_blast()) return;
  // The upper-case name is what onyx_ion_cannon later looks up in the rules. With the ion cannon
  // not enabled the ripples have no forces, but the warhead they carry keeps dominator_ripple from
  // taking them.
  blasts.push_back(IonBlast{interner.intern(util::ascii::uppercase(warhead.name)), coord, 0, !ion.enabled});
}

const rules::onyx_warhead::IonCannonRules* onyx_ion_cannon(const intern::StringInterner& interner,
                                                           std::optional<InternedId> warhead,
                                                           const rules::ruleset::RuleSet& rules) {
  // An id the interner has not issued has no name to look up, so this test must come before
  // name(). Callers take null to mean the ordinary rules.
  if (!warhead || !interner.issued(*warhead)) return nullptr;
  const auto handle = rules.warhead_handle(interner.name(*warhead));
  if (!handle || handle->index >= rules.warheads.size()) return nullptr;
  const auto* onyx = rules.warheads[handle->index].onyx_combat();
  return onyx ? &onyx->combat.ion_cannon : nullptr;
}

std::int32_t ripple_offset(std::int8_t value) {
  // Ring W holds 8W positions; c is the position on it.
  std::int32_t c = value - 1;
  std::int32_t w = 1;
  while (c >= 8 * w) {
    c -= 8 * w;
    ++w;
  }
  // The walk round ring W runs along one side, down the next, back along the third, and stays at
  // -W on the last. Value 3 gives c = 2, W = 1, X = 1 and offset 2; value 20 gives c = 11, W = 2,
  // X = 10 - 11 = -1 and offset -2.
  std::int32_t x = -w;
  if (c <= 2 * w) {
    x = c - w;
  } else if (c <= 4 * w) {
    x = w;
  } else if (c <= 6 * w) {
    x = 5 * w - c;
  }
  return 2 * x;
}

void apply_ion_blast_forces(const Simulation& world, const IonBlast& blast, IonForceHost& host) {
  if (!host.has_terrain_grid()) return;
  const auto cx = static_cast<std::int32_t>(util::lepton::lepton_to_cell_packed(blast.coord[0]));
  const auto cy = static_cast<std::int32_t>(util::lepton::lepton_to_cell_packed(blast.coord[1]));
  for (std::int32_t dx = -3; dx <= 3; ++dx) {
    for (std::int32_t dy = -3; dy <= 3; ++dy) {
      if (!host.real_cell(cx + dx, cy + dy)) continue;
      for (const std::uint64_t id : host.occupants(cx + dx, cy + dy)) {
        const auto* entity = world.entities().get(id);
        if (!entity) continue;
        if (entity->category != EntityCategory::Unit && entity->category != EntityCategory::Infantry) continue;
        const auto xy = movement::ground_pose::position_world_xy(entity->position);
        const Coord position{xy.x, xy.y, host.world_z(id)};
        const std::int32_t radius = host.projected_radius(blast, position);
        // A radius is a distance: never below 0.
        if (radius < 0 || radius > 255) continue;
        const std::uint16_t facing = entity->body_facing.current;
        // The radius limit of 255 keeps the index inside the frame's row: frame 2 with radius 10
        // reads 2 * 131072 + 65792 + 10 = 327946.
        const std::int8_t value = host.ripple_value(ripple_index(blast.frame, radius));
        // A value of 0 rocks without pushing, and a negative one does neither. ripple_offset
        // relies on this test, since its ring positions start at value 1.
        if (value > 0) host.push(id, ripple_offset(value));
        if (value >= 0 && host.has_loaded_voxel(entity->type_ref)) host.rock(id, blast, position, facing);
      }
    }
  }
}

namespace {
bool dominator_ripple(const IonBlast& blast) { return blast.skip_forces && !blast.onyx_warhead; }
}  // namespace

void RetainedDominatorRipples::take_from(IonBlasts& world) {
  IonBlasts kept;
  for (IonBlast& blast : world) (dominator_ripple(blast) ? blasts : kept).push_back(std::move(blast));
  world = std::move(kept);
}

void RetainedDominatorRipples::resume_in(IonBlasts& world) {
  // The ripples go ahead of blasts added in the meantime. The moved-from elements stay in the
  // source until it is cleared, and would otherwise be put back a second time.
  world.insert(world.begin(), std::make_move_iterator(blasts.begin()), std::make_move_iterator(blasts.end()));
  blasts.clear();
}

void hash_ion_blasts(std::span<const IonBlast> blasts, util::state_hasher::StateHasher& hasher) {
  const auto with_forces = static_cast<std::uint64_t>(
      std::count_if(blasts.begin(), blasts.end(), [](const IonBlast& b) { return !b.skip_forces; }));
  // Returning before the tag makes a list of force-free ripples hash exactly like an empty list.
  if (with_forces == 0) return;
  world_hash::write_tag(hasher, "ion-blast-pending-forces-v1");
  hasher.write_u64(with_forces);
  for (const IonBlast& blast : blasts) {
    if (blast.skip_forces) continue;
    std::array<std::uint8_t, 12> bytes{};
    for (std::size_t axis = 0; axis < 3; ++axis) {
      const auto value = static_cast<std::uint32_t>(blast.coord[axis]);
      // Each coordinate goes in low byte first whatever the host's byte order, so 258 becomes 2,
      // 1, 0, 0. The unsigned copy keeps the shifts well defined for negative coordinates.
      for (std::size_t b = 0; b < 4; ++b) bytes[axis * 4 + b] = static_cast<std::uint8_t>(value >> (8 * b));
    }
    hasher.write_u64(3);
    hasher.write(bytes);
    hasher.write_i32(blast.frame);
    hasher.write_u8(blast.skip_forces);
    if (blast.onyx_warhead) {
      world_hash::write_tag(hasher, "onyx-ion-blast-warhead-v1");
      hasher.write_u32(blast.onyx_warhead->value);
    }
  }
}

IonBlasts saved_ion_blasts(std::span<const IonBlast> blasts) { return IonBlasts(blasts.begin(), blasts.end()); }

std::expected<std::vector<std::uint8_t>, util::save_codec::Error> save(std::span<const IonBlast> blasts) {
  return util::save_codec::serialize(saved_ion_blasts(blasts));
}

snapshot::saved_ids::Result walk_saved_ids(const IonBlasts& saved, std::size_t name_count) {
  return snapshot::saved_ids::walk(saved, name_count);
}

}  // namespace sim::world::ion_blast
