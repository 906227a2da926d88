/*
 * Builds the keys that tell whether an approach planned earlier still holds, and keeps the threat
 * memos that plans share. build_approach_key gathers the facts of a decision into one value that
 * can be compared for equality, and threat_memo_key picks the house, movement zone and coefficient
 * that select a memo. The cache ties its memos to one pair of zone revisions: prepare_keys fills
 * the map ahead of lookups through get_prepared, while memo_for creates on demand.
 */
#include "sim/movement/foot_approach/approach_key.h"

#include "sim/movement/foot_approach/approach_cells.h"

namespace sim::movement::foot_approach {

std::uint64_t threat_coefficient_bits(const ApproachObject& mover) {
  return mover.team_avoids_threats ? kUnitCoefficientBits : mover.threat_avoidance_coefficient.bits();
}

ThreatMemoKey threat_memo_key(const ApproachView& view, const ApproachObject& mover, const ApproachType& type) {
  const std::optional<ApproachHouse> house = view.house(mover.owner);
  // A missing house yields value 0 here, whereas build_approach_key leaves its house value absent.
  return {mover.owner, house ? house->threat_value : 0, type.movement_zone, threat_coefficient_bits(mover)};
}

std::optional<ApproachKey> build_approach_key(const ApproachView& view, const ApproachObject& mover,
                                              const ApproachType&, const TargetKind& tar_com) {
  const std::optional<WeaponChoice> choice = view.select_weapon(mover.id, tar_com);
  if (!choice) return std::nullopt;
  const util::Result<DriveCoord> navigation = view.foot_navigation_coordinate(mover.id);
  if (!navigation) return std::nullopt;

  ApproachKey key;
  key.weapon_index = choice->index;
  key.weapon_range = view.weapon_range(mover.id, choice->index);
  key.weapon = choice->weapon;
  key.navigation_coordinate = *navigation;
  key.flight_predicate = view.flight_predicate(mover.id);

  // For a cell target the target fields keep their defaults; the cell itself is compared through
  // tar_com.
  if (const auto* target = std::get_if<EntityTarget>(&tar_com)) {
    if (const std::optional<ApproachObject> o = view.object(target->id)) {
      if (!o->alive || o->in_limbo) return std::nullopt;
      key.target_coordinate = std::pair{o->x, o->y};
      key.target_height = o->height;
      key.target_on_bridge = o->category == EntityCategory::Structure ? 0 : o->on_bridge;
      key.target_owner = o->owner;
      key.target_type = o->type_ref;
      key.target_cloaked = o->has_cloak && o->cloak_state == 2;
    } else if (const std::optional<TerrainObjectFacts> t = view.terrain_object(target->id)) {
      // The centre lies half a 256-lepton cell in: cell 10 gives 10 * 256 + 128 = 2688.
      key.target_coordinate = std::pair{t->cell_x * 256 + 128, t->cell_y * 256 + 128};
      key.target_height = t->height;
    } else {
      key.target_coordinate = std::pair{0, 0};
    }
  }
  if (mover.nav_com && std::holds_alternative<NavTargetRef::Object>(mover.nav_com->value)) {
    // A failed centre lookup leaves the field absent but does not fail the key.
    if (util::Result<DriveCoord> centre = approach_nav_center(view, *mover.nav_com)) key.nav_com_centre = *centre;
  }

  const std::optional<ApproachHouse> house = view.house(mover.owner);
  if (house) key.house_value = house->threat_value;
  key.threat_coefficient = threat_coefficient_bits(mover);
  key.lift = mover.lift_object;
  key.tar_com = tar_com;
  key.nav_com = mover.nav_com;
  key.owner = mover.owner;
  key.type = mover.type_ref;
  key.x = mover.x;
  key.y = mover.y;
  key.height = mover.height;
  // Valid missions stop at 31, so 0xFFFF cannot equal one.
  key.mission = mover.current_mission().value_or(0xFFFF);
  key.veterancy = mover.veterancy_rank;
  key.on_bridge = mover.on_bridge;
  key.tube = mover.tube_state;
  key.in_playfield = mover.in_playfield;
  key.queue_empty = mover.nav_queue_empty;
  key.drain = mover.drain;
  key.bunker = mover.bunker_occupied;
  key.open_topped = mover.inside_open_topped;
  // Outside the Onyx form the scan byte is stored as 0, so a change in it does not make two keys
  // differ.
  key.passive_scan = view.rules().onyx_form ? mover.passive_scan : 0;
  key.locomotor_kind = mover.locomotor_kind.value_or(-1);
  return key;
}

// Clearing destroys the memos, so pointers and references handed out earlier dangle once the
// revisions change. revisions_ starts empty, so the first call also sets it.
void ApproachThreatMemoCache::enter(ZoneRevisions revisions) {
  if (revisions_ != revisions) {
    map_.clear();
    revisions_ = revisions;
  }
}

void ApproachThreatMemoCache::prepare_keys(ZoneRevisions revisions, std::span<const ThreatMemoKey> keys) {
  enter(revisions);
  for (const ThreatMemoKey& key : keys) {
    if (map_.contains(key)) continue;
    // A full map is left as it is, so memos already held survive; get_prepared returns null for
    // the keys left out.
    if (map_.size() >= kMostKeys) return;
    map_.try_emplace(key, std::make_unique<Memo>());
  }
}

ApproachThreatMemoCache::Memo* ApproachThreatMemoCache::get_prepared(ZoneRevisions revisions,
                                                                     const ThreatMemoKey& key) const {
  if (revisions_ != revisions || map_.size() == 0) return nullptr;
  const auto it = map_.find(key);
  return it == map_.end() ? nullptr : it->second.get();
}

ApproachThreatMemoCache::Memo& ApproachThreatMemoCache::memo_for(ZoneRevisions revisions, const ThreatMemoKey& key) {
  enter(revisions);
  // Unlike prepare_keys, a new key empties a full map: with 512 held, the next new key leaves a
  // map of one.
  if (map_.size() >= kMostKeys && !map_.contains(key)) map_.clear();
  auto [it, inserted] = map_.try_emplace(key);
  if (inserted) it->second = std::make_unique<Memo>();
  return *it->second;
}

}  // namespace sim::movement::foot_approach
