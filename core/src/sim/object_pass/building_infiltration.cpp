// The building entry of engineers and infiltrators, and the C4 sabotage.

#include "sim/object_pass/building_infiltration.h"

#include <array>
#include <bit>
#include <limits>
#include <utility>
#include <variant>

#include "sim/entity_store/entity_store.h"
#include "sim/game_entity/game_entity.h"
#include "sim/movement/foot_path.h"
#include "sim/movement/per_cell.h"
#include "sim/occupancy/occupancy_grid.h"
#include "sim/subsystem_records/building_power.h"
#include "sim/world/simulation.h"
#include "sim/world/world_reads.h"
#include "util/direction_tables/quantize.h"

namespace sim::world::building_infiltration {
namespace {

using components::NavTargetRef;
using game_entity::GameEntity;
using map::entities::EntityCategory;
using movement::locomotor::MovementLayer;
using rules::object_type::Ability;
using rules::object_type::ObjectType;

constexpr std::int32_t kEventEnteredBy = infantry_arrival::kEventEnteredBy;
constexpr std::int32_t kEventDestroyedByAnything = infantry_arrival::kEventDestroyedByAnything;

// The step to the neighbouring cell centre by direction 0 to 7.
constexpr std::array<std::pair<std::int32_t, std::int32_t>, 8> kDirectionSteps{
    {{0, -256}, {256, -256}, {256, 0}, {256, 256}, {0, 256}, {-256, 256}, {-256, 0}, {-256, -256}}};

// The first member says whether the arrival ends here, the second is the flag handed back with it.
// Going on carries no flag.
constexpr EntryOutcome kGoOn{false, false};
constexpr EntryOutcome ended(bool flag) { return EntryOutcome{true, flag}; }

// Leaves the enclosing method with the step's error. A successful value is dropped, so calls whose
// flag is still needed are checked by hand instead.
#define ENTRY_TRY(expr)                                     \
  if (auto step_result = (expr); !step_result) {            \
    return std::unexpected(std::move(step_result).error()); \
  }

// One infantryman's arrival, handled within a single call. It keeps his id and not a pointer,
// because tag events, blasts and follow-ups can remove him or the building; after such steps the
// methods look the objects up again and test for null.
class Entry {
 public:
  Entry(Simulation& world, FrameInputs& inputs, std::uint64_t infantry, BuildingInfiltrationServices& services)
      : world_(world), inputs_(inputs), id_(infantry), services_(services) {}

  StepResult<EntryOutcome> building_entry(std::uint64_t building);
  StepResult<EntryOutcome> c4_sabotage();

 private:
  const GameEntity* get(std::uint64_t id) const { return world_.substrate.store.get(id); }
  GameEntity* get_mut(std::uint64_t id) { return world_.substrate.store.get_mut(id); }
  const ObjectType* type_of(std::uint64_t id) const {
    const GameEntity* e = get(id);
    return e == nullptr ? nullptr : world_reads::object_type_of(world_, inputs_.rules, *e);
  }
  // Run after a step that may leave work pending, so that the next lookup sees its results.
  // Pointers read before this call should not be used after it.
  StepResult<> follow_ups() { return frame_hosts::apply_pending_follow_ups(world_, inputs_); }
  frame_error::FrameAdvanceError error_at(std::string cause) const {
    return frame_error::FrameAdvanceError{std::move(cause), world_.session.tick, id_, world_.session.binary_frame};
  }

  StepResult<EntryOutcome> bridge_repair(std::uint64_t hut, InternedId owner, Cell cell);
  StepResult<EntryOutcome> capture(std::uint64_t building, InternedId owner);
  StepResult<EntryOutcome> consumed(bool flag);
  StepResult<EntryOutcome> turned_away(std::uint64_t building);
  StepResult<EntryOutcome> on_building(std::uint64_t building);
  StepResult<EntryOutcome> on_cell();
  std::int32_t type_index() const;

  Simulation& world_;
  FrameInputs& inputs_;
  std::uint64_t id_;
  BuildingInfiltrationServices& services_;
};

// The cases are tried in order and the first that fits decides: infiltrator, bridge hut, damage,
// rubble or unrepairable type, full health, capture, repair. Moving one changes the result, since
// a damaging entry, for instance, must be settled before the capture test.
StepResult<EntryOutcome> Entry::building_entry(std::uint64_t building) {
  // 1. An infantryman whose type does not resolve goes on with the arrival.
  const ObjectType* itype = type_of(id_);
  if (itype == nullptr) return kGoOn;
  if (!itype->infantry_infiltration.engineer) {
    const auto flag = services_.infantry_per_cell_infiltrator_entry(world_, inputs_, id_, building,
                                                                    itype->infantry_infiltration.infiltrate);
    if (!flag) return std::unexpected(flag.error());
    ENTRY_TRY(follow_ups());
    return ended(*flag);
  }
  // 2
  const GameEntity* i = get(id_);
  // No null check is needed: the type lookup above already fails for an infantryman that is not
  // stored.
  const Cell cell = foot_cell_process::lepton_cell(*i);
  const InternedId owner = i->owner;
  const GameEntity* b = get(building);
  const ObjectType* btype = type_of(building);
  if (b == nullptr || btype == nullptr) return kGoOn;
  // 3
  if (btype->building_services.bridge_repair_hut) return bridge_repair(building, owner, cell);
  // 4
  const bool onyx = inputs_.rules.onyx_plays;
  const std::int32_t strength = btype->role.strength;
  // A building that can be occupied and belongs to a multiplay-passive house is treated like an
  // allied one, so engineers repair it and do not capture it. An owner the service does not know
  // counts as not passive.
  const bool friendly =
      services_.is_allied(world_, owner, b->owner) ||
      (btype->building_services.can_be_occupied && services_.multiplay_passive(world_, b->owner).value_or(false));
  const bool unavailable = b->mission.current == kMissionSelling || b->being_warped_out.value_or(false);
  // 5
  std::optional<std::int32_t> damage;
  // The two rule sets choose damage differently: one asks for the engineer's action on this
  // building, the other needs a non-zero network kind and the multi-engineer setting. Neither
  // damages a friendly building. If no damage is chosen, the later cases decide.
  if (onyx) {
    if (!friendly && services_.onyx_engineer_enemy_building_action(world_, building) == kEngineerActionDamage) {
      damage = onyx_engineer_damage(strength, inputs_.rules.onyx_globals.building.engineer_damage);
    }
  } else if (!friendly && services_.network_kind(world_) != 0 && services_.multi_engineer(world_)) {
    damage = services_.multi_engineer_damage(b->health.current, strength, inputs_.rules.general.engineer_capture_level);
  }
  // The test is whether a damage was chosen, not its size, so a damage of 0 still uses up the
  // engineer.
  if (damage) {
    const auto flag = services_.commit_direct_damage(world_, inputs_, building, id_, *damage);
    if (!flag) return std::unexpected(flag.error());
    ENTRY_TRY(follow_ups());
    return consumed(*flag);
  }
  // 6. The rubble switch read is the intact one: what the rubble becomes
  // when an engineer rebuilds it.
  if (onyx && friendly) {
    const auto& ext = btype->building_type_ext();
    if (ext.rubble_intact.applies()) {
      const bool rebuilt = services_.onyx_engineer_rebuilds_rubble(world_, inputs_, building, id_);
      ENTRY_TRY(follow_ups());
      // A rebuild ends the arrival without going through consumed(), so the engineer is not
      // removed by this method.
      if (rebuilt) return ended(false);
      return turned_away(building);
    }
    // The type's repairable flag is handed in as the fallback. This test belongs to the Onyx
    // rules; without them a damaged friendly building goes on to the repair whatever the flag
    // says.
    if (!ext.engineer_repairable_or(btype->building_services.repairable)) return turned_away(building);
  }
  // 7
  if (friendly && b->health.current == strength) return turned_away(building);
  // 8
  if (!friendly) {
    // The order matters for a building that is being sold or warped out: if it cannot be captured
    // the engineer is used up, otherwise he is turned away and kept.
    if (!btype->building_services.capturable) return consumed(false);
    if (unavailable) return turned_away(building);
    return capture(building, owner);
  }
  // 9
  services_.engineer_repair(world_, inputs_, building, id_);
  ENTRY_TRY(follow_ups());
  return consumed(false);
}

StepResult<EntryOutcome> Entry::bridge_repair(std::uint64_t hut, InternedId owner, Cell cell) {
  // The hut is read without a null check because the caller has just found it and no step has run
  // in between.
  services_.announce_bridge_repair(world_, owner, cell, foot_cell_process::lepton_cell(*get(hut)));
  ENTRY_TRY(follow_ups());
  const auto repaired = services_.repair_bridge_from_engineer(world_, inputs_, id_);
  if (!repaired) return std::unexpected(repaired.error());
  ENTRY_TRY(follow_ups());
  ENTRY_TRY(services_.expire_infantry_bridge_hut_targets(world_, inputs_, hut));
  ENTRY_TRY(follow_ups());
  const auto scattered = services_.scatter_building_infantry(world_, inputs_, hut);
  if (!scattered) return std::unexpected(scattered.error());
  ENTRY_TRY(follow_ups());
  // Both steps have already run, so the scatter happens even when the bridge was repaired; the
  // flag is set if either reported true.
  return consumed(*repaired || *scattered);
}

// Gives -1 when the infantryman is gone, his type name was never issued, or the rules do not list
// it. capture() turns a negative index into kNoCaptureType.
std::int32_t Entry::type_index() const {
  const GameEntity* i = get(id_);
  if (i == nullptr || !world_.interner.issued(i->type_ref)) return -1;
  const auto index = inputs_.rules.type_array_index(
      static_cast<std::uint32_t>(rules::object_type::ObjectCategory::Infantry), world_.interner.name(i->type_ref));
  return index.value_or(-1);
}

StepResult<EntryOutcome> Entry::capture(std::uint64_t building, InternedId owner) {
  // Read before the tag event, whose follow-ups may remove the infantryman and with him the type
  // reference.
  const std::int32_t index = type_index();
  services_.raise_tag_event(world_, inputs_, building, kEventEnteredBy, id_);
  ENTRY_TRY(follow_ups());
  const GameEntity* b = get(building);
  // If the tag event destroyed the building there is nothing to take over, but the engineer is
  // still used up.
  if (b == nullptr) return consumed(false);
  const InternedId loser = b->owner;
  services_.set_building_capture_notified(world_, loser);
  // This has to be settled before the owner changes, since it depends on the losing house being
  // passive and on the building having been offline since its placement.
  const bool switch_online = services_.uses_multiplayer_rules(world_) &&
                             services_.multiplay_passive(world_, loser).value_or(false) &&
                             b->building->building_online.online == building_power::OnlineLatch::OfflineSincePlacement;
  services_.transfer_object_tag(world_, id_, building);
  services_.announce_building_capture(world_, owner, building);
  ENTRY_TRY(follow_ups());
  services_.change_owner(world_, inputs_, building, owner);
  ENTRY_TRY(follow_ups());
  b = get(building);
  // The change of owner is verified and not assumed. Comparing the optional with false also
  // rejects an unknown house, where value_or(false) would have let it through.
  if (switch_online && b != nullptr && b->owner == owner && services_.multiplay_passive(world_, owner) == false) {
    services_.set_building_online(world_, building);
  }
  if (GameEntity* captured = get_mut(building)) {
    captured->seldom->capture_infantry_type_index = index < 0 ? kNoCaptureType : static_cast<std::uint32_t>(index);
  }
  const auto scattered = services_.scatter_building_infantry(world_, inputs_, building);
  if (!scattered) return std::unexpected(scattered.error());
  ENTRY_TRY(follow_ups());
  return consumed(*scattered);
}

// Uses up the infantryman and passes the flag through. The tag event names him as both the subject
// and the source. Its follow-ups may already have removed him, hence the lookup before uninit.
StepResult<EntryOutcome> Entry::consumed(bool flag) {
  services_.raise_tag_event(world_, inputs_, id_, kEventDestroyedByAnything, id_);
  ENTRY_TRY(follow_ups());
  if (get(id_) != nullptr) {
    services_.uninit(world_, inputs_, id_);
    ENTRY_TRY(follow_ups());
  }
  return ended(flag);
}

StepResult<EntryOutcome> Entry::turned_away(std::uint64_t building) {
  ENTRY_TRY(services_.turn_away_from_building(world_, inputs_, id_, building));
  ENTRY_TRY(follow_ups());
  return ended(false);
}

// Goes on with the arrival unless he has the sabotage mission, current or queued, holds C4 and has
// a destination. The destination then selects the case: a building he stands in, or the very cell
// he stands on.
StepResult<EntryOutcome> Entry::c4_sabotage() {
  const GameEntity* i = get(id_);
  const ObjectType* itype = type_of(id_);
  if (i == nullptr || itype == nullptr || i->mission.current_or_queued() != kMissionSabotage) return kGoOn;
  // Veterancy can grant C4 under the first reading; under the other the type's own flag decides
  // alone.
  const bool c4 =
      inputs_.rules.reads_onyx_way ? holds_c4(i->veterancy_rank_value(), *itype) : itype->infantry_infiltration.c4;
  if (!c4 || !i->navigation.nav_com) return kGoOn;
  // 12
  const Cell cell = foot_cell_process::lepton_cell(*i);
  const auto occupant = world_.substrate.occupancy.first_building_on_layer(cell.x, cell.y, MovementLayer::Ground);
  if (const auto* object = std::get_if<NavTargetRef::Object>(&i->navigation.nav_com->value)) {
    // The building in his cell must be the one he was sent to. Crossing another building on the
    // way does not set off the sabotage.
    if (occupant && *occupant == object->id) return on_building(object->id);
    return kGoOn;
  }
  // 13
  if (const auto* target = std::get_if<NavTargetRef::Cell>(&i->navigation.nav_com->value)) {
    // Both coordinates must match: with a target of (10, 12), standing on (10, 13) goes on with
    // the arrival.
    if (target->rx == cell.x && target->ry == cell.y) return on_cell();
  }
  return kGoOn;
}

StepResult<EntryOutcome> Entry::on_building(std::uint64_t building) {
  services_.raise_tag_event(world_, inputs_, building, kEventEnteredBy, id_);
  ENTRY_TRY(follow_ups());
  const GameEntity* b = get(building);
  if (b == nullptr) return kGoOn;
  const std::uint32_t now = world_.session.binary_frame;
  // A refusal skips the planting only. The destination is still cleared below, and he still
  // uncloaks, rearms and scatters.
  bool refused = b->mission.current_or_queued() == kMissionSelling || services_.invulnerable(world_, building, now);
  if (!refused && inputs_.rules.npatch_plays) {
    if (const GameEntity* i = get(id_)) {
      refused = i->owner == b->owner || services_.is_allied(world_, i->owner, b->owner);
    }
  }
  if (!refused) {
    // A charge that is already pending keeps its timer and its planter. The second saboteur drops
    // his destination, rearms, scatters and ends here.
    if (b->building->pending_c4_detonation.pending) {
      services_.assign_null_destination(world_, inputs_, id_);
      ENTRY_TRY(follow_ups());
      services_.rearm_c4_planter(world_, inputs_, id_);
      ENTRY_TRY(follow_ups());
      ENTRY_TRY(services_.scatter_from_building(world_, inputs_, id_));
      ENTRY_TRY(follow_ups());
      return ended(false);
    }
    services_.flash_building(world_, building, inputs_.rules.c4_flash_frames(), now);
    GameEntity* planted = get_mut(building);
    planted->names_unread = true;
    // The timer starts at the current frame, and the planter's id is stored beside it.
    planted->building.write().pending_c4_detonation = c4_plant::C4Detonation{c4_plant::PendingC4Detonation{
        timer::CdTimer::started(static_cast<std::int32_t>(now), inputs_.rules.c4_delay_frames()), id_}};
  }
  // Clearing the NavCom clears its auxiliary copy in the path state and the
  // destination-setter latch with it, as every clear of NavCom does.
  if (GameEntity* i = get_mut(id_)) {
    i->names_unread = true;
    i->navigation.nav_com.reset();
    i->navigation.clear_nav_com_aux();
    i->navigation.pending_destination_setter = false;
  }
  services_.start_uncloaking_to_fire(world_, id_);
  ENTRY_TRY(follow_ups());
  services_.rearm_c4_planter(world_, inputs_, id_);
  ENTRY_TRY(follow_ups());
  // The building is looked up again because the steps since the planting may have removed it;
  // without it there is no point to scatter from.
  if (const GameEntity* still = get(building)) {
    const WorldCoord from = foot_cell_process::object_coordinate(world_, *still);
    ENTRY_TRY(services_.infantry_scatter_from(world_, inputs_, id_, from.x, from.y));
    ENTRY_TRY(follow_ups());
  }
  return ended(false);
}

StepResult<EntryOutcome> Entry::on_cell() {
  // Taken before the blast, so that the later blasts have a place to fall if he does not outlive
  // this one.
  WorldCoord at = foot_cell_process::object_coordinate(world_, *get(id_));
  services_.c4_cell_blast(world_, inputs_, at, id_);
  ENTRY_TRY(follow_ups());
  // A saboteur that its own credited blast killed has nothing left to stop,
  // scatter or queue; the uncredited blasts still fall where it stood.
  const bool survived = get(id_) != nullptr;
  if (survived) {
    if (auto stopped = movement::foot_path::foot_stop_driver(services_.stop_world(world_), id_); !stopped) {
      // The stop driver has its own error type, so its message is wrapped with the tick, the
      // infantryman's id and the frame.
      return std::unexpected(error_at(std::move(stopped).error().message()));
    }
    ENTRY_TRY(follow_ups());
  }
  if (const GameEntity* i = get(id_)) {
    const std::uint16_t facing = i->body_facing_current(world_reads::frame_of(world_));
    // The mask keeps the index inside the eight steps. Direction 2 adds (256, 0): from x = 1408,
    // the centre of cell 5, the point becomes 1664, the centre of cell 6. The height is kept.
    const auto [dx, dy] = kDirectionSteps[util::direction_tables::quantize::dir_from_facing16(facing) & 7];
    const WorldCoord ahead = foot_cell_process::object_coordinate(world_, *i);
    ENTRY_TRY(services_.scatter_from(world_, inputs_, id_, WorldCoord{ahead.x + dx, ahead.y + dy, ahead.z}));
    ENTRY_TRY(follow_ups());
  }
  if (survived) {
    services_.mission_queue_exact(world_, inputs_, id_, kMissionMove);
    ENTRY_TRY(follow_ups());
  }
  // Re-marking an object that is gone does nothing, so it is asked only of
  // one still stored.
  const GameEntity* i = get(id_);
  // He is marked at this point when he has no destination left or when its cell is water.
  if (i != nullptr && (!i->navigation.nav_com || services_.nav_com_cell_is_water(world_, id_))) {
    services_.foot_mark_put(world_, id_);
  }
  // The blasts without credit fall where the saboteur stands now; where it
  // stood last when it is gone.
  for (int blast = 0; blast < 2; ++blast) {
    if (const GameEntity* now = get(id_)) at = foot_cell_process::object_coordinate(world_, *now);
    services_.c4_cell_blast(world_, inputs_, at, std::nullopt);
    ENTRY_TRY(follow_ups());
  }
  if (movement::per_cell::per_cell_owner_alive(world_.substrate.store, id_)) {
    services_.foot_mark_put(world_, id_);
    return kGoOn;
  }
  // The scatter reports no flag of its own, so a saboteur that died ends
  // the arrival with the flag accumulated so far.
  return ended(false);
}

#undef ENTRY_TRY

}  // namespace

// The ranks add up: an elite also has what the veteran list grants. At rank 150 a C4 entry in the
// elite list does not count yet, at 200 it does.
bool holds_c4(std::int32_t rank_value, const rules::object_type::ObjectType& type) {
  if (type.infantry_infiltration.c4) return true;
  if (rank_value >= 100 && type.veteran_abilities.has(Ability::C4)) return true;
  return rank_value >= 200 && type.elite_abilities.has(Ability::C4);
}

// Multiplies strength by the factor, takes the product up to a whole number and clamps it to 32
// bits. For 3 and 0.5 the product 1.5 gives 2; for -3 it gives -1, as upwards means towards zero
// there.
std::int32_t onyx_engineer_damage(std::int32_t strength, util::native_x87::NativeF64Bits engineer_damage) {
  // The exact product of the whole number and the double, rounded to the
  // nearest double (ties to even) and then taken up to a whole number, in
  // integers.
  constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
  const std::uint64_t bits = engineer_damage.bits();
  const bool negative = ((bits >> 63) != 0) != (strength < 0);
  const auto biased = static_cast<std::int32_t>((bits >> 52) & 0x7FF);
  const std::uint64_t fraction = bits & 0x000FFFFFFFFFFFFFull;
  // An exponent of all ones means infinity or NaN, which goes to the limit of its sign. This comes
  // before the zero test, so even a strength of 0 gives a limit here.
  if (biased == 0x7FF) return negative ? static_cast<std::int32_t>(kMin) : static_cast<std::int32_t>(kMax);
  // Normal numbers have an implicit top bit, subnormal ones do not and use exponent 1. The factor
  // 1.0 becomes mantissa 2^52 with exponent 1023 - 1075 = -52.
  const std::uint64_t mantissa = biased == 0 ? fraction : (fraction | (1ull << 52));
  std::int32_t exponent = (biased == 0 ? 1 : biased) - 1075;
  // Negating in 64 bits lets the smallest 32-bit strength become 2147483648 without overflow.
  const std::uint64_t magnitude =
      strength < 0 ? 0 - static_cast<std::uint64_t>(static_cast<std::int64_t>(strength)) : std::uint64_t(strength);
  // At most 53 bits times 32 bits, so the product fits in 128 bits with room to spare.
  unsigned __int128 product = static_cast<unsigned __int128>(mantissa) * magnitude;
  if (product == 0) return 0;
  // The number of significant bits, counted in 64-bit halves. The zero product has to be gone by
  // now, or the width would be 0.
  const int width = 128 - (static_cast<std::uint64_t>(product >> 64) != 0
                               ? std::countl_zero(static_cast<std::uint64_t>(product >> 64))
                               : 64 + std::countl_zero(static_cast<std::uint64_t>(product)));
  if (width > 53) {
    const int shift = width - 53;
    const unsigned __int128 half = static_cast<unsigned __int128>(1) << (shift - 1);
    const unsigned __int128 rest = product & ((static_cast<unsigned __int128>(1) << shift) - 1);
    product >>= shift;
    // Rounding up may carry to 2^53, which a double also holds exactly, so no second normalisation
    // is needed.
    if (rest > half || (rest == half && (product & 1) != 0)) ++product;
    exponent += shift;
  }
  std::int64_t whole = 0;
  if (exponent >= 0) {
    // The exponent is tested first so that the shift cannot lose bits: a non-zero product shifted
    // by more than 40 is out of range anyway. A magnitude of 2^31 is let through because it is
    // valid when negative; the final clamp catches the positive one.
    if (exponent > 40 || (product << exponent) > static_cast<unsigned __int128>(kMax) + 1) {
      return negative ? static_cast<std::int32_t>(kMin) : static_cast<std::int32_t>(kMax);
    }
    whole = static_cast<std::int64_t>(product << exponent);
    whole = negative ? -whole : whole;
  } else {
    const int drop = -exponent;
    // Shifting a 128-bit value by 128 or more is undefined. In that case the whole non-zero
    // product is fraction, so nothing is kept and a remainder is certain.
    const unsigned __int128 kept = drop >= 128 ? 0 : product >> drop;
    const bool remainder = drop >= 128 ? true : (product & ((static_cast<unsigned __int128>(1) << drop) - 1)) != 0;
    if (kept > static_cast<unsigned __int128>(kMax)) {
      return negative ? static_cast<std::int32_t>(kMin) : static_cast<std::int32_t>(kMax);
    }
    whole = static_cast<std::int64_t>(kept);
    // Up to the next whole number: a positive value with a fraction rises,
    // a negative one drops its fraction.
    whole = negative ? -whole : whole + (remainder ? 1 : 0);
  }
  // Rounding up can step past the limit: 2147483646.5 becomes 2147483647 and stays, 2147483647.5
  // becomes 2147483648 and is clamped.
  if (whole > kMax) return static_cast<std::int32_t>(kMax);
  if (whole < kMin) return static_cast<std::int32_t>(kMin);
  return static_cast<std::int32_t>(whole);
}

// The Entry lives for this call alone, so nothing carries over between the building entry and the
// sabotage except what is written to the world.
StepResult<EntryOutcome> infantry_per_cell_building_entry(Simulation& world, FrameInputs& inputs,
                                                          std::uint64_t infantry, std::uint64_t building,
                                                          BuildingInfiltrationServices& services) {
  return Entry(world, inputs, infantry, services).building_entry(building);
}

StepResult<EntryOutcome> infantry_per_cell_c4_sabotage(Simulation& world, FrameInputs& inputs, std::uint64_t infantry,
                                                       BuildingInfiltrationServices& services) {
  return Entry(world, inputs, infantry, services).c4_sabotage();
}

}  // namespace sim::world::building_infiltration
