/*
 * Runs a harvester's unloading as a state machine, entered again after the number of frames each
 * run returns. mission_unload turns the harvester, sets the unload latch, then drains the hold one
 * ore type per dump interval, each drain paid through pay_refinery_owner and give_tiberium. The
 * latch on the miner record and the mission's handler state carry the progress between runs, while
 * the building is looked up anew from the harvester's cell. The radio contact is tested first, so
 * losing it stops the sequence in any state.
 */
#include "sim/match/world_harvest.h"

#include <algorithm>

#include "rules/country_rules.h"
#include "rules/mission_data.h"
#include "rules/object_type.h"
#include "rules/ruleset/rule_set.h"
#include "sim/entity_store/entity_store.h"
#include "sim/game_entity/game_entity.h"
#include "sim/locomotion/drive_locomotion.h"
#include "sim/match/world_radio.h"
#include "sim/mission/authority.h"
#include "sim/radio/contact_table.h"
#include "sim/world/simulation.h"
#include "sim/world/world_spawn/construction.h"
#include "util/ascii.h"
#include "util/native_x87/masked.h"

namespace sim::match::world_harvest {

namespace {

using game_entity::GameEntity;
using map::entities::EntityCategory;
using rules::mission_data::MissionType;
using X = util::native_x87::MaskedX87Chop53;

constexpr std::int32_t kConstructionMission = 18;
constexpr std::int32_t kHarvestMission = 10;
constexpr std::uint32_t kDumping = 3;
constexpr std::uint32_t kClosing = 4;
// The dock facing, give or take half of one 256th of a turn.
constexpr std::uint16_t kDockFacing = 0x4000;
// Both bounds are inclusive, which makes 256 accepted values: 0x4000 - 0x80 up to 0x4000 + 0x7F.
constexpr std::uint16_t kDockFacingLow = 0x3F80;
constexpr std::uint16_t kDockFacingHigh = 0x407F;

const rules::object_type::ObjectType* type_of(const world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                              const GameEntity& e) {
  return world::world_spawn::construction::entity_object_type(world.interner, e, rules);
}

std::int32_t now(const world::Simulation& world) { return static_cast<std::int32_t>(world.session.binary_frame); }

std::int32_t rate_delay(world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t id) {
  return static_cast<std::int32_t>(mission::authority::mission_rate_epilogue_for(
      world.scenario_rng, world.substrate.store, rules, id, MissionType::Unload));
}

// A player order waits: the harvester has a navigation target and a
// queued mission other than Harvest.
bool new_order_pending(const world::Simulation& world, std::uint64_t id) {
  const GameEntity* e = world.substrate.store.get(id);
  if (e == nullptr || !e->navigation.nav_com) return false;
  // -1 stands for an empty queue. A queued mission without a navigation target does not count, so
  // it does not cut the dumping short.
  return e->mission.queued != -1 && e->mission.queued != kHarvestMission;
}

void queue_harvest(world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t id) {
  (void)mission::authority::mission_queue_exact(world, rules, id, kHarvestMission, false,
                                                static_cast<std::uint32_t>(now(world)));
}

void over_out_first_contact(world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t id) {
  (void)world_radio::transmit_to_contact(world, rules, id, radio::RadioMessage::OverOut);
}

}  // namespace

std::optional<std::pair<std::uint8_t, std::int32_t>> drain_first_slot(std::vector<miner::CargoBale>& cargo) {
  if (cargo.empty()) return std::nullopt;
  // The type is copied out first, as the erase below moves bales about. A hold of types 2, 0, 2, 0
  // gives (0, 2) and keeps 2, 2.
  const std::uint8_t kind = std::min_element(cargo.begin(), cargo.end(), [](const auto& a, const auto& b) {
                              return a.tiberium_type < b.tiberium_type;
                            })->tiberium_type;
  const auto before = cargo.size();
  std::erase_if(cargo, [kind](const miner::CargoBale& bale) { return bale.tiberium_type == kind; });
  return std::pair{kind, static_cast<std::int32_t>(before - cargo.size())};
}

std::int32_t effective_purifier_count(const world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                      intern::InternedId house) {
  std::int32_t count = 0;
  for (const GameEntity& e : world.substrate.store.values_of_category(EntityCategory::Structure)) {
    // Read afresh at each payment, so a purifier lost during the unloading stops counting from the
    // next drain.
    if (e.owner != house || !e.lifecycle.object_alive || e.lifecycle.in_limbo) continue;
    if (e.mission.current_or_queued() == kConstructionMission) continue;
    const auto* type = type_of(world, rules, e);
    if (type != nullptr && type->combat.ore_purifier) ++count;
  }
  // The computer player's virtual purifiers come with its economy, which is
  // not built: a computer house counts its real purifiers only.
  return count;
}

void give_tiberium(world::Simulation& world, const rules::ruleset::RuleSet& rules, intern::InternedId house,
                   util::native_x87::NativeF32Bits amount, std::uint8_t kind) {
  house::HouseState* state = world.houses.get_mut(house);
  if (state == nullptr) return;
  const auto* tiberium = rules.tiberiums.get(kind);
  // An ore kind the rules do not hold is worth 0, but the credit call is still made.
  const std::int32_t value = tiberium == nullptr ? 0 : tiberium->value;
  const auto income = rules.country_income_mult(world.interner.name(state->house_type_id()));
  (void)state->economy.add_tiberium_credits(value, amount, income);
}

void pay_refinery_owner(world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t refinery,
                        std::uint8_t kind, std::int32_t count) {
  const GameEntity* building = world.substrate.store.get(refinery);
  if (building == nullptr) return;
  // The owner is read from the building, so a refinery that changed hands pays its new owner,
  // whoever the harvester belongs to.
  const intern::InternedId owner = building->owner;
  const std::int32_t purifiers = effective_purifier_count(world, rules, owner);
  // The count passes through a 32-bit float, and both payments start from that value. With 5
  // bales, 2 purifiers and a bonus of 0.25 the amount is 5 and the bonus 2 × 0.25 × 5 = 2.5.
  const auto amount = X::load_f32(X::store_f32_masked_chop(X::load_i32(count)));
  const std::uint32_t bonus = X::store_f32_masked_chop(
      X::mul(X::mul(X::load_i32(purifiers), X::load_f32(rules.general.purifier_bonus.bits())), amount));
  give_tiberium(world, rules, owner, util::native_x87::NativeF32Bits::from_bits(X::store_f32_masked_chop(amount)),
                kind);
  // With no purifiers the product is 0 and the second payment is skipped.
  if (X::compare(X::load_f32(bonus), X::load_i32(0)) == util::native_x87::MaskedX87Ordering::Greater) {
    give_tiberium(world, rules, owner, util::native_x87::NativeF32Bits::from_bits(bonus), kind);
  }
}

std::optional<std::uint64_t> unload_building(const world::Simulation& world, std::uint64_t harvester) {
  const GameEntity* e = world.substrate.store.get(harvester);
  // In column 0 there is no cell to the west; rx - 1 would wrap to 65535.
  if (e == nullptr || e->position.rx == 0) return std::nullopt;
  return world.substrate.occupancy.first_building_on_layer(static_cast<std::uint16_t>(e->position.rx - 1),
                                                           e->position.ry, movement::locomotor::MovementLayer::Ground);
}

std::optional<bool> clear_unload_latch(world::Simulation& world, std::uint64_t harvester) {
  GameEntity* e = world.substrate.store.get_mut(harvester);
  if (e == nullptr || !e->miner) return std::nullopt;
  const bool was = e->miner->unload_active;
  e->miner->unload_active = false;
  e->seldom->display_type_override.reset();
  world.substrate.miners.insert(harvester);
  return was;
}

std::int32_t mission_unload(world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t id) {
  auto& store = world.substrate.store;
  GameEntity* e = store.get_mut(id);
  if (e == nullptr) return 1;
  const std::int32_t frame = now(world);
  // 1. Without a contact: the latch goes and a queued mission starts.
  if (radio::contact_table::is_empty(*e->seldom->radio_contacts)) {
    (void)clear_unload_latch(world, id);
    mission::authority::mission_host_promote(world, rules, id, static_cast<std::uint32_t>(frame));
    return 1;
  }
  // 2. The dock facing.
  const std::uint16_t facing = e->body_facing_current(frame);
  // Outside the window the turn is ordered and nothing else happens; the facing is tested again 5
  // frames later. This comes before the state is looked at, so dumping also pauses while the
  // harvester is off its facing.
  if (facing < kDockFacingLow || facing > kDockFacingHigh) {
    locomotion::drive_locomotion::drive_do_turn(*e, kDockFacing, frame);
    return 5;
  }
  const auto refinery = unload_building(world, id);
  // 3. Docking.
  if (!e->miner || !e->miner->unload_active) {
    // The stage counts from 0 again, so the first drain waits a full dump interval. The latch set
    // below keeps later runs out of this step. Step 4 can rely on the miner record, because a
    // harvester without one never gets past here.
    store.restart_native_stage(id, 0, static_cast<std::uint32_t>(frame), 1);
    std::optional<intern::InternedId> image;
    if (const auto* type = type_of(world, rules, *e); type != nullptr && type->unloading_class) {
      image = world.interner.intern(util::ascii::uppercase(*type->unloading_class));
    }
    e = store.get_mut(id);
    if (e->miner) e->miner->unload_active = true;
    world.substrate.miners.insert(id);
    e->seldom->display_type_override = image;
    e->mission.handler_state = kDumping;
    return rate_delay(world, rules, id);
  }
  // 4. Dumping.
  if (e->mission.handler_state == kDumping) {
    // Without a building nobody can be paid, so the bales stay in the hold while the harvester
    // ends the contact and queues Harvest.
    if (!refinery) {
      over_out_first_contact(world, rules, id);
      queue_harvest(world, rules, id);
      return rate_delay(world, rules, id);
    }
    const auto stage = store.stage(id);
    // Each drain restarts the stage. A hold with types 0 and 2 therefore takes one interval for
    // each type and a third that finds it empty and moves on to closing.
    if (stage && stage->value() >= static_cast<std::int32_t>(rules.general.harvester_dump_rate)) {
      const auto drained = drain_first_slot(store.get_mut(id)->miner->cargo);
      if (drained) {
        pay_refinery_owner(world, rules, *refinery, drained->first, drained->second);
        store.restart_native_stage(id, 0, static_cast<std::uint32_t>(frame), 1);
      } else {
        store.get_mut(id)->mission.handler_state = kClosing;
      }
    }
    // A waiting order ends the dumping even with ore left; the undrained bales stay aboard.
    if (new_order_pending(world, id)) store.get_mut(id)->mission.handler_state = kClosing;
    return 1;
  }
  // 5. Closing; the refinery's closing art is not held, so it ends at once.
  if (e->mission.handler_state == kClosing) {
    (void)clear_unload_latch(world, id);
    if (new_order_pending(world, id)) {
      mission::authority::mission_host_promote(world, rules, id, static_cast<std::uint32_t>(frame));
    } else {
      queue_harvest(world, rules, id);
      // The contact is given up only when the queued mission can start, and before it does.
      if (mission::authority::mission_ready_to_commence(world, rules, id)) {
        over_out_first_contact(world, rules, id);
        (void)mission::authority::mission_commence_exact(world, id, static_cast<std::uint32_t>(frame));
      }
    }
    return rate_delay(world, rules, id);
  }
  // Latched but in any other handler state, the run only waits.
  return rate_delay(world, rules, id);
}

}  // namespace sim::match::world_harvest
