/*
 * Carries an area detonation from its point to its consequences. `collect_area_at` walks the
 * spread, damages walls and gathers receivers; `commit_area_with_dispatch` then applies them in
 * list order, and `continue_area_damage` rocks the surroundings. `apply_area_damage` runs that
 * chain in a fresh receiver run and queues the deletions last. Since the whole list is gathered
 * before the first receiver is committed, each commit looks its victim up again, as an earlier one
 * may have killed it. Deaths add up in one `DeathEffects` handed down by reference.
 */
#include "sim/combat/damage_area.h"

#include <algorithm>
#include <utility>

#include "map/resolved_terrain/grid.h"
#include "rules/ruleset/rule_set.h"
#include "rules/warhead_type.h"
#include "sim/combat/area_rocker.h"
#include "sim/combat/damage_incoming.h"
#include "sim/combat/damage_receive.h"
#include "sim/combat/death_handling.h"
#include "sim/combat/parasite/hold.h"
#include "sim/combat/receiver_health.h"
#include "sim/combat/receiver_run.h"
#include "sim/combat/veterancy/experience.h"
#include "sim/combat/world_receiver.h"
#include "sim/game_entity/game_entity.h"
#include "sim/house/house_state.h"
#include "sim/house/houses.h"
#include "sim/lifecycle/targeting.h"
#include "sim/occupancy/occupancy_grid.h"
#include "sim/terrain/terrain_object.h"
#include "sim/world/map_stores.h"
#include "sim/world/overlay_mark_host.h"
#include "sim/world/simulation.h"

namespace sim::combat::damage_area {

namespace {

using combat_aoe::ObjectReceiver;
using combat_aoe::TerrainAoeReceiver;

// Taken from the array's type, so the bound in `receipt_warhead` follows the table it guards.
inline constexpr std::size_t kStockArmors = std::tuple_size_v<rules::warhead_type::Verses>;

// Lets the health commit ask about alliances without knowing the wider area interface. It holds a
// reference, so it must not outlive the neighbours it was made from.
class HealthNeighbours final : public receiver_health::ReceiverHealthNeighbours {
 public:
  explicit HealthNeighbours(AreaDamageNeighbours& area) : area_(area) {}
  bool allied(const world::Simulation& world, intern::InternedId a, intern::InternedId b) override {
    return area_.allied(world, a, b);
  }

 private:
  AreaDamageNeighbours& area_;
};

// The warhead's Verses for the armour; an armour beyond the stock eleven
// takes full damage.
damage_receive::ReceiptWarhead receipt_warhead(const rules::warhead_type::WarheadType& warhead, std::uint32_t armor) {
  // The bound is tested before the table is read, since an index of 11 would lie past its end. The
  // spread and `percent_at_max` come from the warhead in both cases.
  return {armor < kStockArmors ? warhead.verses[armor] : rules::warhead_type::WarheadType::kOne, warhead.cell_spread,
          warhead.percent_at_max};
}

// Health alone does not decide, as an object in limbo is refused too; that last condition is the
// one `commit_occupant` lifts.
bool stands(const entity_store::GameEntity& e) { return e.health.current >= 1 && e.is_object_alive() && !e.in_limbo(); }

// The receiver switch that lifts the protections.
inline constexpr std::uint8_t kForced = 1;
// The rank ability that grants armour.
inline constexpr std::size_t kArmorAbility = 1;

// A building hit by its own fire is dropped unless its type damages itself
// or the rules let the warhead damage its firer.
bool building_prelude_admits(const world::Simulation& world, const rules::ruleset::RuleSet& rules,
                             const ObjectReceiver& receiver, const rules::object_type::ObjectType& type) {
  // A hit by another firer, or by none, passes at once.
  if (receiver.firer != receiver.target || type.combat.damage_self) return true;
  // The warhead only has to be known to the rules here; the permission itself is asked for the
  // building's type.
  return rules.warhead(world.interner.name(receiver.warhead)) != nullptr && rules.allow_damage_on_self_for(type);
}

}  // namespace

// Starts from the default divisors and replaces those that apply, so a missing type leaves both at
// their defaults and a missing owner leaves the country's.
damage_receive::DefenceDivisors receiver_divisors(const world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                                  const game_entity::GameEntity& receiver,
                                                  const rules::object_type::ObjectType* type) {
  damage_receive::DefenceDivisors divisors;
  if (type == nullptr) return divisors;
  if (const house::HouseState* owner = world.houses.get(receiver.owner)) {
    divisors.country_armor = rules.country_armor_mult_for_type(world.interner.name(owner->house_type_id()), *type);
  }
  const auto ability = static_cast<rules::object_type::Ability>(kArmorAbility);
  const std::uint8_t rank = veterancy::rank_level(receiver.veterancy.raw);
  // The veteran list counts from rank 1 upwards and the elite list at rank 2 alone. An elite whose
  // type has the ability only in the veteran list is therefore armoured, and having it in both
  // lists gives the divisor once.
  const bool armoured =
      (rank >= 1 && type->veteran_abilities.has(ability)) || (rank == 2 && type->elite_abilities.has(ability));
  if (armoured) divisors.veteran_armor = rules.general.veteran_armor;
  return divisors;
}

namespace {

// The live terrain objects of a cell, head first, into the collector.
void capture_terrain_of(combat_aoe::AoECollector& collector, const terrain_object::TerrainObjectStore& store,
                        std::uint16_t x, std::uint16_t y) {
  // The map holds the first object of each cell's list; the rest are reached through
  // `next_in_cell`.
  const auto head = store.cells->find({x, y});
  if (head == store.cells->end()) return;
  std::optional<std::uint64_t> id = head->second;
  // A list is no longer than the store (a loop would be a broken list).
  for (std::size_t steps = 0; id && steps <= store.objects->size(); ++steps) {
    const auto found = store.objects->find(*id);
    // A link to an object no longer in the store ends the walk, keeping what was captured so far.
    if (found == store.objects->end()) return;
    const terrain_object::TerrainObjectState& object = found->second;
    // An object that is not live is passed over, but its link is still followed to those behind
    // it.
    if (object.lifecycle == terrain_object::TerrainObjectLifecycle::Live) {
      // An object without a centred location is measured at height 0.
      const auto* at = std::get_if<terrain_object::CenteredLocation>(&object.location);
      collector.capture_terrain(*id, x, y, at != nullptr ? at->z_leptons : 0);
    }
    id = object.next_in_cell;
  }
}

}  // namespace

// Gathers receivers without committing them, but it is not free of effects: walls take their
// damage during the walk, and targeting of vanished overlays is stopped. `neighbours` may be null,
// in which case the walls get no services from it.
Collection collect_area_at(world::Simulation& world, const rules::ruleset::RuleSet& rules, const DetonationPoint& point,
                           std::int32_t damage, const rules::warhead_type::WarheadType& warhead,
                           const DamageSource& source, AreaDamageNeighbours* neighbours) {
  Collection collection;
  const bool webby = warhead.web.has_value() && warhead.web->webby;
  // Matches the test inside `begin`, because the call below passes no suppression and leaves the
  // Onyx allowance off. A web warhead therefore proceeds at zero damage, and a plain one returns
  // empty with `proceeds` false.
  collection.proceeds = damage != 0 || webby;
  auto collector =
      combat_aoe::AoECollector::begin(world.substrate.store, rules, world.interner, damage, warhead,
                                      {source.house, source.attacker, source.warhead}, point, false, {}, false);
  if (!collector) return collection;
  // The walk over the spread's cells, on the ground layer; cells off the
  // map hold nothing.
  const auto* grid = world.resolved_terrain_grid();
  // The same rounding down as in `prepare_cell`, so both agree on the detonation cell.
  const std::int32_t centre_x = point.x >> 8;
  const std::int32_t centre_y = point.y >> 8;
  auto& overlays = world.map_stores->overlay_grid;
  // Walls draw on the scenario's generator, so the order in which cells are visited is part of the
  // result.
  const combat_aoe::CellContext cells{.terrain = world.resolved_terrain ? &*world.resolved_terrain : nullptr,
                                      .overlays = overlays ? &*overlays : nullptr,
                                      .overlay_types = rules.retain_overlay_registry().get(),
                                      .rng = &world.scenario_rng};
  // One object serves the whole walk and goes into each `prepare_cell` call twice over: as the
  // source of the wall buildings and as the prelude that receives the wall steps.
  world::overlay_mark_host::WorldWallTransactions walls(world, rules,
                                                        neighbours != nullptr ? neighbours->wall_services() : nullptr);
  for (const combat_aoe::CellOffset offset : combat_aoe::retail_cell_spread(warhead.cell_spread)) {
    // The wall is dealt with before the cell's occupants are captured, and also for offsets that
    // the bounds tests below go on to skip.
    const auto prepared = collector->prepare_cell(offset, warhead, walls.wall_buildings(), cells, &walls);
    // Whoever aimed at an overlay the blast took away lets go of its cell.
    if (prepared.kind == combat_aoe::CellKind::Real && prepared.overlay) {
      // A real cell's coordinates were filled in from 16-bit values, so the casts lose nothing.
      const auto cell = std::pair{static_cast<std::uint16_t>(prepared.x), static_cast<std::uint16_t>(prepared.y)};
      // `prepared.overlay` tells what stood here before the blast; reading the cell again tells
      // whether it is still there. A wall that was only damaged keeps its attackers' aim.
      if (!combat_aoe::retained_overlay(cell, cells.terrain, cells.overlays).first) {
        world::lifecycle::stop_all_targeting_target(world, attack_target::CellTarget{cell.first, cell.second});
      }
    }
    const std::int32_t x = centre_x + offset.dx;
    const std::int32_t y = centre_y + offset.dy;
    // Rejected before narrowing, since a cast would wrap -1 to 65535 and pick up the occupants of
    // a cell at the far side.
    if (x < 0 || y < 0 || x > 0xFFFF || y > 0xFFFF) continue;
    const auto cx = static_cast<std::uint16_t>(x);
    const auto cy = static_cast<std::uint16_t>(y);
    // Without a grid the occupancy index alone decides what the cell holds.
    if (grid != nullptr && !grid->canonical_cell_index(cx, cy)) continue;
    // The terrain objects come before the first ground-layer building, or
    // after every occupant.
    bool terrain_done = false;
    if (const auto* cell = world.substrate.occupancy.get(cx, cy)) {
      for (const occupancy::CellOccupant& occupant : cell->occupants()) {
        // Occupants of other layers are left out, in step with the ground layer that
        // `continue_area_damage` names for the rocking.
        if (occupant.layer != movement::locomotor::MovementLayer::Ground) continue;
        // The flag keeps a cell with two buildings from listing its terrain objects twice. Their
        // place in the list matters because receivers are committed in that order.
        if (occupant.is_building && !terrain_done) {
          capture_terrain_of(*collector, world.terrain_objects(), cx, cy);
          terrain_done = true;
        }
        // The cell is passed along because a building is measured from it; a building that covers
        // three walked cells can get three receivers.
        collector->capture(world.substrate.store, occupant.entity_id, x, y);
      }
    }
    if (!terrain_done) capture_terrain_of(*collector, world.terrain_objects(), cx, cy);
  }
  // The cells have been captured already, so the store is not scanned; a scan would list the same
  // entities again.
  collection.receivers = std::move(*collector).finish(world.substrate.store, warhead, false);
  return collection;
}

namespace {

// Every warhead is malicious unless the Onyx rules say otherwise.
bool warhead_is_malicious(const rules::ruleset::RuleSet& rules, const rules::warhead_type::WarheadType& warhead) {
  // The warhead's Onyx data is ignored while those rules are not in play, even if it is present.
  if (!rules.onyx_plays) return true;
  const auto* onyx = warhead.onyx_combat();
  return onyx == nullptr || onyx->combat.malicious;
}

}  // namespace

// The default way to supply parasite steps: it builds them from the rules alone. The object lives
// only until `step` returns, so the callback must not keep the reference.
void AreaDamageNeighbours::with_parasite_steps(world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                               const std::function<void(parasite::HoldSteps&)>& step) {
  (void)world;
  parasite::ContextSteps steps(world::lifecycle::UninitContext{.rules = &rules});
  step(steps);
}

namespace {

// The entity commit; `inside` admits a victim held in limbo inside a
// building.
std::int32_t commit_object(world::Simulation& world, receiver_run::ReceiverRun& run, const ObjectReceiver& receiver,
                           const rules::ruleset::RuleSet& rules, AreaDamageNeighbours& neighbours, DeathEffects& death,
                           bool inside) {
  // Applied twice, before and after the parasite steps, because those can kill or remove the
  // victim.
  const auto holds = [inside](const entity_store::GameEntity& e) {
    return e.health.current >= 1 && e.is_object_alive() && (inside || !e.in_limbo());
  };
  const entity_store::GameEntity* victim = world.substrate.store.get(receiver.target);
  // A refused receiver returns its incoming damage unchanged. Once the defences have been applied,
  // the later returns give the resulting figure instead.
  if (victim == nullptr || !holds(*victim)) return receiver.damage;
  const auto* type = rules.object(world.interner.name(victim->type_ref));
  const auto* warhead = rules.warhead(world.interner.name(receiver.warhead));
  if (type == nullptr || warhead == nullptr) return receiver.damage;
  const entity_store::GameEntity* attacker = receiver.firer != 0 ? world.substrate.store.get(receiver.firer) : nullptr;
  const bool structure = victim->category == entity_store::EntityCategory::Structure;
  // The test against a building's own fire comes first, so a refused hit disturbs neither the
  // parasite nor the health.
  if (structure && !building_prelude_admits(world, rules, receiver, *type)) return receiver.damage;
  const bool forced = receiver.forced == kForced;
  std::int32_t prepared = receiver.damage;
  // The prone factor is applied before the parasite and the defences, so both see the adjusted
  // figure. `forced` is handed over for `prone_damage` to take into account.
  if (victim->infantry && victim->infantry->is_prone) {
    prepared = damage_receive::prone_damage(prepared, warhead->prone_damage, forced);
  }
  // The parasite inside the victim reacts to the hit before the victim
  // takes it.
  if (victim->parasite.eater) {
    // An id of 0 stands for no attacker in the receiver and becomes an empty optional here.
    const std::optional<std::uint64_t> firer =
        receiver.firer != 0 ? std::optional<std::uint64_t>(receiver.firer) : std::nullopt;
    neighbours.with_parasite_steps(world, rules, [&](parasite::HoldSteps& steps) {
      parasite::Hold hold{world, rules, steps};
      parasite::damage_prefix(hold, receiver.target, firer, prepared, world.interner.name(receiver.warhead));
    });
    // The parasite steps can change the store, so both pointers are fetched again; the old ones
    // might refer to an entity that is gone. `type` and `warhead` belong to the rules and stay as
    // they are.
    victim = world.substrate.store.get(receiver.target);
    if (victim == nullptr || !holds(*victim)) return receiver.damage;
    attacker = receiver.firer != 0 ? world.substrate.store.get(receiver.firer) : nullptr;
  }
  damage_receive::ReceiptFacts facts;
  facts.ignore_defences = forced;
  // Goes by the id, so an attacker that has left the store still counts here, while the tests that
  // compare type or owner need the entity itself.
  facts.has_attacker = receiver.firer != 0;
  // Type immunity needs the same type and the same owner; an ally's unit of the same type still
  // does damage.
  facts.type_immune = type->combat.type_immune && attacker != nullptr && attacker->type_ref == victim->type_ref &&
                      attacker->owner == victim->owner;
  facts.being_warped_out = victim->being_warped_out.value_or(false);
  const auto now = static_cast<std::int32_t>(world.session.binary_frame);
  facts.affects_allies = warhead->affects_allies;
  // The attacker's present owner and the house credited in the receiver are asked about
  // separately. If the attacker is gone, the first is false while the second can still be true.
  facts.attacker_allied = attacker != nullptr && neighbours.allied(world, attacker->owner, victim->owner);
  facts.house_allied = receiver.source_house && neighbours.allied(world, *receiver.source_house, victim->owner);
  facts.psychedelic = warhead->psychedelic;
  facts.structure = structure;
  // Computed once and used both for the incoming decisions and for the final reduction.
  const auto divisors = receiver_divisors(world, rules, *victim, type);
  const auto warhead_index = rules.warhead_handle(world.interner.name(receiver.warhead));
  // An optional stage: when the neighbours supply no decisions, the figure goes on as it is.
  if (auto* decisions = neighbours.incoming_decisions()) {
    // The Onyx immunity record is not kept: the type's flags decide.
    const damage_incoming::IncomingFacts incoming{
        .victim = receiver.target,
        .victim_exists = true,
        .attacker = attacker != nullptr ? std::optional<std::uint64_t>(receiver.firer) : std::nullopt,
        .attacker_friendly = attacker != nullptr && (attacker->owner == victim->owner || facts.attacker_allied),
        .warhead_index = warhead_index ? static_cast<std::int32_t>(warhead_index->index) : -1,
        .warhead = warhead,
        .distance = receiver.distance,
        .ignore_defences = forced,
        .radiation_immune = type->combat.immune_to_radiation,
        .psionic_immune = type->combat.immune_to_psionic_weapons,
        .poison_immune = type->combat.immune_to_poison,
        .invulnerable = superweapon::invulnerability::is_invulnerable(victim->invulnerability, now),
        .armor = type->role.armor_id.index(),
        .divisors = divisors,
        .max_damage = rules.combat_damage.max_damage};
    // The new figure replaces `prepared` before the curtain test below, so a decision that turned
    // damage into healing, a negative figure, would pass the curtain.
    prepared = damage_incoming::incoming_damage(world, incoming, prepared, *decisions);
    // The decisions receive the world and may change it, so the victim is fetched again.
    // `attacker` is not read past this point and needs no refresh.
    victim = world.substrate.store.get(receiver.target);
    if (victim == nullptr) return receiver.damage;
  }
  // A forced hit and healing pass the curtain.
  facts.invulnerable =
      !forced && prepared >= 0 && superweapon::invulnerability::is_invulnerable(victim->invulnerability, now);
  const damage_receive::ReceiptVictim receipt_victim{
      .relative_damage = std::nullopt, .strength = victim->health.current, .immune = type->combat.immune};
  // The distance is the one the collector measured, or 0 for a receiver that
  // `apply_area_damage_in_run` put in itself.
  const auto outcome =
      damage_receive::receive_damage(prepared, receipt_warhead(*warhead, type->role.armor_id.index()), receipt_victim,
                                     divisors, facts, receiver.distance, false, rules.combat_damage.max_damage);
  // A single result drives both choices: a victim that was not affected gets neither the commit
  // nor the response.
  const receiver_health::ReceiverDamage decision{
      .replacement = outcome.damage, .commit = outcome.affected, .response = outcome.affected};
  std::int32_t damage = outcome.damage;
  // `damage_figure` carries the blast's figure from the receiver, while the reduced one travels in
  // `damage`.
  const receiver_health::CommitContext context{
      .attacking_house = receiver.source_house,
      .victim = receiver.target,
      .attacker = receiver.firer != 0 ? std::optional<std::uint64_t>(receiver.firer) : std::nullopt,
      .damage_figure = receiver.damage,
      .warhead_index = warhead_index ? static_cast<std::int32_t>(warhead_index->index) : -1};
  HealthNeighbours health_neighbours(neighbours);
  const auto summary =
      receiver_health::commit_receiver_health(context, damage, world, rules, decision, health_neighbours);
  if (!summary) return damage;
  if (summary->kill) {
    // The death handler takes lists. Giving it a list of one right here finishes this death before
    // the next receiver is looked at, so that receiver finds the world as the death left it.
    const std::uint64_t dead[] = {receiver.target};
    death.append(death_handling::handle_death(world, run, dead, std::span(&receiver, 1), rules, neighbours));
  }
  // A building answers a malicious hit of a named attacker; a healing hit
  // asks for no answer.
  if (structure && receiver.firer != 0 && !summary->healed && warhead_is_malicious(rules, *warhead)) {
    // Bit 0 says whether a response is allowed and 0x100 is set regardless, so the value is 0x101
    // or 0x100.
    const auto flags = static_cast<std::uint16_t>((summary->response_allowed ? 1 : 0) | 0x100);
    neighbours.building_hit_response(world, rules, receiver.target, receiver.firer, flags);
  }
  return damage;
}

}  // namespace

// Refuses a victim in limbo and returns its incoming damage.
std::int32_t commit_entity(world::Simulation& world, receiver_run::ReceiverRun& run, const ObjectReceiver& receiver,
                           const rules::ruleset::RuleSet& rules, AreaDamageNeighbours& neighbours,
                           DeathEffects& death) {
  return commit_object(world, run, receiver, rules, neighbours, death, false);
}

// For a victim held inside a building, which the ordinary commit would refuse for being in limbo.
// The other conditions, health and being alive, still apply.
std::int32_t commit_occupant(world::Simulation& world, receiver_run::ReceiverRun& run, const ObjectReceiver& receiver,
                             const rules::ruleset::RuleSet& rules, AreaDamageNeighbours& neighbours,
                             DeathEffects& death) {
  return commit_object(world, run, receiver, rules, neighbours, death, true);
}

// Commits the objects in list order, passes over terrain receivers and drops the returned figures.
// No victim is tested here, since `commit_object` refuses those that no longer hold.
void commit_entities(world::Simulation& world, receiver_run::ReceiverRun& run,
                     std::span<const AreaDamageReceiver> receivers, const rules::ruleset::RuleSet& rules,
                     AreaDamageNeighbours& neighbours, DeathEffects& death) {
  for (const AreaDamageReceiver& r : receivers) {
    if (const auto* object = std::get_if<ObjectReceiver>(&r))
      commit_entity(world, run, *object, rules, neighbours, death);
  }
}

// Handles both kinds of receiver, unlike `commit_entities`, and reports whether at least one was
// committed; an empty list gives `kNoneCommitted`.
std::uint8_t commit_area_with_dispatch(world::Simulation& world, receiver_run::ReceiverRun& run,
                                       std::span<const AreaDamageReceiver> receivers,
                                       const rules::ruleset::RuleSet& rules, AreaDamageNeighbours& neighbours,
                                       DeathEffects& death) {
  bool committed = false;
  for (const AreaDamageReceiver& r : receivers) {
    if (const auto* terrain = std::get_if<TerrainAoeReceiver>(&r)) {
      const auto& store = world.terrain_objects();
      const auto found = store.objects->find(terrain->terrain_object);
      // An object destroyed earlier in the same run is skipped by its id, so a second receiver for
      // it cannot destroy it again even if its record is still in the store.
      if (found == store.objects->end() || found->second.health < 1 ||
          std::find(run.terrain_destroyed.begin(), run.terrain_destroyed.end(), terrain->terrain_object) !=
              run.terrain_destroyed.end()) {
        continue;
      }
      auto commit = world_receiver::commit_terrain(world, run,
                                                   {.terrain_object = terrain->terrain_object,
                                                    .damage = terrain->damage,
                                                    .distance = terrain->distance,
                                                    .warhead = terrain->warhead,
                                                    .cell_x = terrain->cell_x,
                                                    .cell_y = terrain->cell_y},
                                                   rules, neighbours);
      // The effects of the terrain's end join the shared list, so they are carried out together
      // with those of the objects.
      death.append(std::move(commit.death));
      committed = true;
      continue;
    }
    const auto* object = std::get_if<ObjectReceiver>(&r);
    const entity_store::GameEntity* e = world.substrate.store.get(object->target);
    // With two receivers for one building, a first that kills it makes this test skip the second.
    if (e == nullptr || !stands(*e)) continue;
    commit_entity(world, run, *object, rules, neighbours, death);
    // Counts from the attempt: a standing building that refuses its own fire inside
    // `commit_entity` still makes the dispatch a committed one.
    committed = true;
  }
  return committed ? kCommitted : kNoneCommitted;
}

// Works on a run and death effects that the caller owns and leaves both for the caller to finish,
// as `apply_area_damage` does. `inject` names an object that must be among the receivers even if
// the walk did not reach it.
std::uint8_t apply_area_damage_in_run(world::Simulation& world, receiver_run::ReceiverRun& run,
                                      const rules::ruleset::RuleSet& rules, const DetonationPoint& point,
                                      std::int32_t damage, const rules::warhead_type::WarheadType& warhead,
                                      const DamageSource& source, std::optional<std::uint64_t> inject,
                                      AreaDamageNeighbours& neighbours, DeathEffects& death) {
  Collection collection = collect_area_at(world, rules, point, damage, warhead, source, &neighbours);
  if (inject) {
    const bool found = std::any_of(collection.receivers.begin(), collection.receivers.end(), [&](const auto& r) {
      const auto* object = std::get_if<ObjectReceiver>(&r);
      return object != nullptr && object->target == *inject;
    });
    // An object the walk did find keeps its measured distance and is not hit a second time.
    if (!found) {
      // Put at the front so that it is committed before the rest, with distance 0. This happens
      // for an empty collection too, including one left empty by zero damage.
      collection.receivers.insert(collection.receivers.begin(), ObjectReceiver{.source_house = source.house,
                                                                               .target = *inject,
                                                                               .firer = source.attacker,
                                                                               .damage = damage,
                                                                               .warhead = source.warhead,
                                                                               .distance = 0,
                                                                               .forced = 0,
                                                                               .crew = 1});
    }
  }
  const std::uint8_t dispatch = commit_area_with_dispatch(world, run, collection.receivers, rules, neighbours, death);
  // Runs after the commits, so objects that did not survive the blast are already dealt with when
  // the rocking starts.
  continue_area_damage(world, rules, point, damage, warhead, source, collection.proceeds, dispatch);
  return dispatch;
}

void continue_area_damage(world::Simulation& world, const rules::ruleset::RuleSet& rules, const DetonationPoint& point,
                          std::int32_t damage, const rules::warhead_type::WarheadType& warhead,
                          const DamageSource& source, bool proceeds, std::uint8_t dispatch) {
  // Having committed nothing does not stop the blast here: with `kNoneCommitted` and non-zero
  // damage the rocking still goes ahead.
  if (dispatch == kIsolationArmed || !proceeds) return;
  area_rocker::apply(world, rules, warhead,
                     {.attacker = source.attacker,
                      .x = point.x,
                      .y = point.y,
                      .z = point.z,
                      .cell_x = static_cast<std::int16_t>(point.x >> 8),
                      .cell_y = static_cast<std::int16_t>(point.y >> 8),
                      .damage = damage,
                      .layer = 0});
}

// Takes the effects by value and queues each id; the deletion itself is left to the neighbours.
void commit_death_effects(world::Simulation& world, DeathEffects death, AreaDamageNeighbours& neighbours) {
  for (const std::uint64_t id : death.uninit) neighbours.queue_deletion(world, kObjectTicket, id);
}

AreaResult apply_area_damage(world::Simulation& world, const rules::ruleset::RuleSet& rules,
                             const DetonationPoint& point, std::int32_t damage,
                             const rules::warhead_type::WarheadType& warhead, const DamageSource& source,
                             AreaDamageNeighbours& neighbours) {
  // A fresh run means that the record of destroyed terrain starts empty for this detonation.
  receiver_run::ReceiverRun run;
  DeathEffects death;
  const std::uint8_t dispatch =
      apply_area_damage_in_run(world, run, rules, point, damage, warhead, source, std::nullopt, neighbours, death);
  // Effects gathered in the run are added after those of the commits, and both must be in before
  // the flag below is read.
  death.append(std::move(run.death));
  // Read before `death` is moved away in the next call.
  const bool changed = death.second_change;
  commit_death_effects(world, std::move(death), neighbours);
  return {changed, dispatch};
}

}  // namespace sim::combat::damage_area
