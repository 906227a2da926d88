/*
 * Builds a complete entity record for one frame and implements the operations on it that need more
 * than a one-line getter. Construction starts from the defaults, lays down position, facing,
 * veterancy and timers, then adds the parts that the category calls for. Later calls read sparse
 * parts through `->` or `*` and change them through `write()`, and the setters that store
 * references to other entities also raise `names_unread`. Values the entity does not hold itself,
 * such as the frame, the death counter and the stage, arrive as arguments.
 */
#include "sim/game_entity/game_entity.h"

#include "rules/mission_data.h"
#include "util/panic.h"

namespace sim::game_entity {
namespace {

using rules::mission_data::is_mission;
using rules::mission_data::MissionType;

// The bits of the double 1.0: biased exponent 1023, zero fraction. The speed setter takes raw
// bits, so no floating-point arithmetic takes part.
constexpr std::uint64_t kF64One = 0x3FF0000000000000;

// Chooses the variant alternative that the checked `*_mission_leaf_mut` writers later expect for
// this category. Aircraft is the default case, so a category without a case of its own would get
// the aircraft leaf too.
mission::leaf::MissionLeafState leaf_for(EntityCategory category, std::int32_t frame) {
  switch (category) {
    case EntityCategory::Structure: {
      mission::leaf::BuildingMissionLeaf leaf;
      leaf.repair_progress = stage::StageClass::constructed(frame);
      return leaf;
    }
    case EntityCategory::Infantry:
      return mission::leaf::InfantryMissionLeaf{};
    case EntityCategory::Unit:
      return mission::leaf::UnitMissionLeaf{};
    default:
      return mission::leaf::AircraftMissionLeaf{};
  }
}

}  // namespace

BuildingPart BuildingPart::for_structure() {
  BuildingPart part;
  // The optional is empty in a default part, so without this line building operations that need a
  // body would stop the program.
  part.building_body = building_construction::BuildingBody{};
  return part;
}

GameEntity GameEntity::new_at_frame_from_constructor_word(std::uint64_t stable_id, std::int32_t native_unique_id,
                                                          std::uint16_t cell_x, std::uint16_t cell_y, std::uint8_t z,
                                                          std::uint8_t body_facing, intern::InternedId owner,
                                                          std::int32_t health, intern::InternedId type,
                                                          EntityCategory category, std::uint16_t veterancy_percent,
                                                          std::uint16_t sight, bool is_voxel, std::uint32_t frame,
                                                          std::uint16_t constructor_word) {
  using movement::ground_pose::FixedI32;
  // Timers count in signed frames. The cast wraps, so frame 0x80000000 becomes -2147483648.
  const auto f = static_cast<std::int32_t>(frame);
  const auto at_f = timer::CdTimer::started(f, 0);
  const bool infantry = category == EntityCategory::Infantry;

  GameEntity e;
  e.stable_id = stable_id;
  // An infantry starts on sub-cell spot 2, everything else at the centre.
  e.position.rx = cell_x;
  e.position.ry = cell_y;
  e.position.z = z;
  e.position.sub_x = FixedI32::from_int(infantry ? 192 : 128);
  e.position.sub_y = FixedI32::from_int(infantry ? 64 : 128);
  // The byte becomes the high half of the 16-bit facing: 64 gives 0x4000 and 255 gives 0xFF00.
  // Promotion to int keeps the bits until the cast.
  const auto facing16 = static_cast<std::uint16_t>(body_facing << 8);
  e.body_facing.current = facing16;
  e.body_facing.prev = facing16;
  e.owner = owner;
  e.health.current = health;
  e.type_ref = type;
  e.category = category;
  // Maps the percentage to one of three exact values: 0 to 99 gives zero, 100 to 199 veteran, 200
  // and up elite. So 150 starts as a plain veteran with no progress kept.
  std::uint32_t raw = 0;
  if (veterancy_percent > 199) {
    raw = combat::veterancy::kRawElite;
  } else if (veterancy_percent >= 100) {
    raw = combat::veterancy::kRawVeteran;
  }
  e.veterancy.raw = util::native_x87::NativeF32Bits::from_bits(raw);
  e.is_voxel = is_voxel;
  e.navigation.path_runtime.movement_timer = at_f;
  e.navigation.path_runtime.blocked_timer = at_f;
  e.navigation.path_runtime.retries_left = 10;
  // Other categories keep the part absent, so they read the shared default, which has no body.
  if (category == EntityCategory::Structure) e.building = Sparse<BuildingPart>::filled(BuildingPart::for_structure());
  e.door = door::DoorClass::constructed(f);
  if (infantry) e.infantry = infantry::InfantryRuntime{};
  e.mission.dispatch_timer = at_f;
  e.mission_leaf = leaf_for(category, f);
  e.parasite.paralysis = at_f;

  // A default entity already owns its `Seldom` box, so the dereference needs no test.
  Seldom& s = *e.seldom;
  s.native_unique_id = native_unique_id;
  s.techno_ctor_random_word = constructor_word;
  s.initial_owner = owner;
  s.type_facts = world::lifecycle::TypeFacts::new_for(category);
  s.sight.range = sight;
  s.sight_refresh_timers.initial = at_f;
  s.rearm_timer.timer = at_f;
  s.radar_combat_flash = at_f;
  cloak_disguise::DisguiseRuntime disguise;
  disguise.reveal_timer = at_f;
  disguise.blink_timer = at_f;
  s.disguise = disguise;
  s.ammo_reload_timer = at_f;
  // Has to agree with the sub-cell coordinates set above: (192, 64) is spot 2. For other
  // categories the first member is false.
  s.sub_cell = movement::infantry_action::InfantrySpot{infantry, 2};
  e.names_unread = true;
  return e;
}

namespace {

// The variant decides, not the entity's category. `invariant_failed` must not return, because the
// next line dereferences the pointer.
template <class Leaf>
Leaf& leaf_mut(mission::leaf::MissionLeafState& state, std::string_view sentence) {
  auto* leaf = std::get_if<Leaf>(&state);
  if (leaf == nullptr) util::invariant_failed(sentence);
  return *leaf;
}

}  // namespace

mission::leaf::UnitMissionLeaf& GameEntity::unit_mission_leaf_mut() {
  return leaf_mut<mission::leaf::UnitMissionLeaf>(mission_leaf, "Unit Mission leaf writer used for another category");
}

mission::leaf::InfantryMissionLeaf& GameEntity::infantry_mission_leaf_mut() {
  return leaf_mut<mission::leaf::InfantryMissionLeaf>(mission_leaf,
                                                      "Infantry Mission leaf writer used for another category");
}

mission::leaf::AircraftMissionLeaf& GameEntity::aircraft_mission_leaf_mut() {
  return leaf_mut<mission::leaf::AircraftMissionLeaf>(mission_leaf,
                                                      "Aircraft Mission leaf writer used for another category");
}

mission::leaf::BuildingMissionLeaf& GameEntity::building_mission_leaf_mut() {
  return leaf_mut<mission::leaf::BuildingMissionLeaf>(mission_leaf,
                                                      "Building Mission leaf writer used for another category");
}

// Health is tested apart from `is_active`, which ignores it: an object at 0 health that is not yet
// marked as dying is active but gets no mission handler.
bool GameEntity::mission_handler_due(std::int32_t frame) const {
  return is_active() && mission.dispatch_timer.time_left(frame) == 0 && health.current > 0;
}

passenger::PassengerRole& GameEntity::passenger_role_mut() {
  // The caller can change stored entity ids through the returned reference unseen, so the flag
  // goes up beforehand, even if nothing is then written.
  names_unread = true;
  return passenger_role.write();
}

const std::vector<miner::CargoBale>& GameEntity::storage_bales() const {
  // A miner's own cargo wins. Without a miner box the list comes from the slave link, possibly
  // that of the shared default.
  if (miner) return miner->cargo;
  return seldom->slave->cargo;
}

util::native_x87::NativeF64Bits GameEntity::firepower_multiplier() const {
  const OnyxPart& onyx = *seldom->onyx;
  // The attached figure replaces the crate multiplier; the two are not multiplied here.
  if (onyx.attached_firepower) return *onyx.attached_firepower;
  return seldom->crate_multipliers->firepower;
}

void GameEntity::set_onyx_super_weapon(intern::InternedId house, intern::InternedId sw_type) {
  rare_links.write().onyx_super_weapon = secret_lab::AttachedSuper{house, sw_type};
}

void GameEntity::set_unit_follower(std::optional<EntityId> follower) {
  if (category != EntityCategory::Unit) util::invariant_failed("the unit follower link is set only on a Unit");
  names_unread = true;
  seldom->unit_follower = follower;
}

void GameEntity::set_is_unit_follower(bool flag) {
  if (category != EntityCategory::Unit) util::invariant_failed("the unit follower flag is set only on a Unit");
  seldom->is_unit_follower = flag;
}

void GameEntity::clear_live_contact_with(EntityId id) {
  auto& slots = seldom->radio_contacts.write().slots;
  for (auto& slot : slots) {
    // Empties the first match and stops. The other slots keep their places, and an empty slot
    // compares unequal to any id.
    if (slot == id) {
      slot.reset();
      return;
    }
  }
}

bool GameEntity::is_under_emp(std::int32_t death_counter) const {
  // A Unit with a death counter other than -1 counts as under EMP even with nothing remaining; for
  // other categories the counter is ignored.
  return emp->remaining > 0 || (death_counter != -1 && category == EntityCategory::Unit);
}

bool GameEntity::is_immobilized(std::int32_t frame, std::int32_t death_counter) const {
  if (is_under_emp(death_counter)) return true;
  if (category == EntityCategory::Infantry && infantry && infantry->webbed) {
    // Unsigned subtraction, then a signed reading, stays right when the frame count wraps: an end
    // of 5 at frame 0xFFFFFFFE leaves 7. At the end frame itself the result is 0 and the web no
    // longer holds.
    const auto left = static_cast<std::int32_t>(seldom->web - static_cast<std::uint32_t>(frame));
    return left > 0;
  }
  return false;
}

bool GameEntity::onyx_deactivation_advisable() const {
  const std::int32_t m = mission.current_or_queued();
  return !(is_mission(m, MissionType::Unload) || is_mission(m, MissionType::Construction) ||
           is_mission(m, MissionType::Selling));
}

void GameEntity::finish_aircraft_unlimbo(stage::StageClass& stage, std::int32_t current_height,
                                         std::int32_t flight_level, std::int32_t frame) {
  stage.restart(0, frame, 1);
  // The heights must be exactly equal for full speed; one step above or below gives 0.
  foot_speed.set_speed_fraction_native_bits(current_height == flight_level ? kF64One : 0);
}

namespace {

// The masked load of a single is exact and its compare orders values as
// they are, so a single is at least a positive finite bound exactly when its
// sign is clear, it is no NaN (at most the infinity's bits) and its bits are
// at least the bound's.
constexpr bool at_least_positive_bound(std::uint32_t raw, std::uint32_t bound) {
  // With 1.0 as 0x3F800000 and 2.0 as 0x40000000, the value 1.5 (0x3FC00000) passes the first
  // bound and fails the second. A NaN such as 0x7FC00000 stops at the middle test.
  return (raw & 0x80000000u) == 0 && raw <= 0x7F800000u && raw >= bound;
}
// The bit compare holds only for positive finite bounds: with a bound of zero, -0.0 would fail the
// sign test although it equals zero.
static_assert(combat::veterancy::kRawVeteran > 0 && combat::veterancy::kRawVeteran < 0x7F800000u);
static_assert(combat::veterancy::kRawElite > 0 && combat::veterancy::kRawElite < 0x7F800000u);

}  // namespace

std::int32_t GameEntity::veterancy_rank_value() const {
  const std::uint32_t raw = veterancy.raw.bits();
  // The higher bound goes first, since an elite value passes the veteran bound as well.
  if (at_least_positive_bound(raw, combat::veterancy::kRawElite)) return 200;
  if (at_least_positive_bound(raw, combat::veterancy::kRawVeteran)) return 100;
  return 0;
}

void GameEntity::retain_aircraft_unlimbo_control(const AircraftUnlimboType* type) {
  if (category != EntityCategory::Aircraft || type == nullptr) return;
  // Ranks 0, 100 and 200 become indexes 0, 1 and 2, which fit the three-element array. A rank
  // without a weapon counts as a clear switch.
  const auto rank = static_cast<std::size_t>(veterancy_rank_value() / 100);
  const bool w = type->weapon_switch[rank].value_or(false);
  // Sets the flag or leaves it as it was; a flag already set stays set.
  if (!(type->switch_a && type->switch_b && !w)) seldom->mission_only = true;
}

void GameEntity::replace_distributed_fire_candidates(
    std::vector<distributed_fire::DistributedFireCandidate> candidates) {
  names_unread = true;
  seldom->distributed_fire.write().candidates = std::move(candidates);
}

void GameEntity::record_distributed_fire_shot(const distributed_fire::Target& target) {
  names_unread = true;
  // Appends without looking for duplicates, so a target shot at twice stands twice in the history.
  seldom->distributed_fire.write().history.push_back(target);
}

}  // namespace sim::game_entity
