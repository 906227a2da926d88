/*
 * Runs the houses' production lines from order to delivery. An order is queued or started by
 * enqueue_selected; a start constructs the object in limbo and resumes the line with its build
 * time, and step_factories then advances the lines against the owners' economies. A finished
 * mobile object leaves through a factory building, after which the next queued type starts or the
 * empty line goes. Cancelling, or replacing a building, refunds the paid part and discards the
 * object in limbo. The shared state is the factory table in the map stores, with lines found by a
 * holder made from owner and category.
 */
#include "sim/match/world_production.h"

#include <algorithm>
#include <vector>

#include "rules/country_rules.h"
#include "rules/object_type.h"
#include "rules/ruleset/rule_set.h"
#include "sim/entity_store/entity_store.h"
#include "sim/game_entity/game_entity.h"
#include "sim/house/house_state.h"
#include "sim/lifecycle/limbo.h"
#include "sim/lifecycle/uninit_context.h"
#include "sim/match/world_radio.h"
#include "sim/production/build_time.h"
#include "sim/radio/contact_table.h"
#include "sim/world/map_stores.h"
#include "sim/world/simulation.h"
#include "sim/world/world_spawn/construction.h"
#include "util/ascii.h"
#include "util/error.h"
#include "util/panic.h"
#include "util/wrapping.h"

namespace sim::match::world_production {

namespace {

using game_entity::GameEntity;
using map::entities::EntityCategory;
using production::factory::CancelActive;
using production::factory::CancelOneOutcome;
using production::factory::EnqueueOutcome;
using production::factory::kSteps;
using production::factory::ObjectGone;
using rules::object_type::BuildCategory;
using rules::object_type::FactoryType;
using rules::object_type::ObjectType;
namespace construction = world::world_spawn::construction;
namespace build_time = production::build_time;
namespace production_category = production::production_category;

// The IEEE 754 single-precision bits of 1.0, the neutral country multiplier for an owner without a
// house.
constexpr std::uint32_t kOneF32 = 0x3F800000u;
// Queued on the producer after a successful exit and read back by exit_land as the sign that the
// door is in use.
constexpr std::int32_t kUnloadMission = 16;
// A produced unit leaves its factory facing this way (of 256).
constexpr std::uint8_t kExitFacing = 64;
constexpr std::uint8_t kRevealChecked = 3;
// [General] BuildingProductionQueue: the rule set holds no reading of the
// key, so the retail default (off) is kept: a building order replaces a
// held building rather than queueing behind it.
constexpr bool kBuildingProductionQueue = false;

// The one clock for stepping, resuming, suspending and clearing lines; a call given another time
// source would not agree with the rest.
std::int32_t now(const world::Simulation& world) { return static_cast<std::int32_t>(world.session.binary_frame); }

const ObjectType* entity_type(const world::Simulation& world, const rules::ruleset::RuleSet& rules,
                              const GameEntity& e) {
  return construction::entity_object_type(world.interner, e, rules);
}

// The type a line of the category builds under the interned name.
const ObjectType* line_type(const world::Simulation& world, const rules::ruleset::RuleSet& rules,
                            ProductionCategory category, intern::InternedId type_ident) {
  return rules.object_in_category(production_category::object_category_of(category), world.interner.name(type_ident));
}

// The house's tracked factory count for the category's kind.
std::int32_t factory_count(const house::HouseState& house, ProductionCategory category) {
  // The counter slots: aircraft 0, infantry 1, vehicle 2, building 3, naval 4.
  std::size_t slot = 3;
  switch (category) {
    case ProductionCategory::Infantry:
      slot = 1;
      break;
    case ProductionCategory::Vehicle:
      slot = 2;
      break;
    case ProductionCategory::Ship:
      slot = 4;
      break;
    case ProductionCategory::Aircraft:
      slot = 0;
      break;
    // Both keep the slot 3 set above, so defenses and other buildings share one factory count.
    case ProductionCategory::Building:
    case ProductionCategory::Defense:
      break;
  }
  return house.tracking.factories[slot];
}

// The type's cost with the owner's country cost factors.
std::int32_t owner_cost(const world::Simulation& world, const rules::ruleset::RuleSet& rules, intern::InternedId owner,
                        const ObjectType& type) {
  // Without a house the cost is asked for with no factors at all. A house without a country still
  // passes factors, with cost_mult left at its default.
  const house::HouseState* house = world.houses.get(owner);
  if (house == nullptr) return rules.cost_of(type, nullptr);
  rules::country_rules::HouseCostFactors factors;
  if (house->country) factors.cost_mult = rules.country_cost_mults(world.interner.name(*house->country));
  return rules.cost_of(type, &factors);
}

std::int32_t available_money(const world::Simulation& world, intern::InternedId owner) {
  const house::HouseState* house = world.houses.get(owner);
  // An owner without a house counts as having no money, so callers need no separate test.
  return house == nullptr ? 0 : house->economy.available_money();
}

std::optional<build_time::NativeF64Bits> onyx_real(const std::optional<rules::saved_real::Real64>& value) {
  // The value is carried over as raw bits, so no rounding enters, and an empty value stays empty
  // for the Onyx formula to see.
  if (!value) return std::nullopt;
  return build_time::NativeF64Bits::from_bits(value->bits());
}

// The owner's live structures, ascending by id.
std::vector<std::uint64_t> owner_structures(const world::Simulation& world, intern::InternedId owner) {
  std::vector<std::uint64_t> ids;
  for (const GameEntity& e : world.substrate.store.values_of_category(EntityCategory::Structure)) {
    // Objects in limbo are left out, so a building that was constructed for a line and not yet
    // placed cannot serve as a factory.
    if (e.owner == owner && e.lifecycle.object_alive && !e.lifecycle.in_limbo && e.health.current > 0) {
      ids.push_back(e.stable_id);
    }
  }
  // Sorting makes the order independent of how the store iterates. find_factory_building relies on
  // it to prefer the lowest id.
  std::sort(ids.begin(), ids.end());
  return ids;
}

// Vehicles and ships both need a UnitType factory, and the building's naval flag decides between
// them: a naval one serves only Ship, any other only Vehicle. Building and Defense share the
// BuildingType factory. A building without a factory type serves nothing.
bool serves(const ObjectType& building, ProductionCategory category) {
  const auto kind = building.building_services.factory_type();
  if (!kind) return false;
  switch (category) {
    case ProductionCategory::Building:
    case ProductionCategory::Defense:
      return *kind == FactoryType::BuildingType;
    case ProductionCategory::Infantry:
      return *kind == FactoryType::InfantryType;
    case ProductionCategory::Vehicle:
      return *kind == FactoryType::UnitType && !building.behaviour.naval;
    case ProductionCategory::Ship:
      return *kind == FactoryType::UnitType && building.behaviour.naval;
    case ProductionCategory::Aircraft:
      return *kind == FactoryType::AircraftType;
  }
  return false;
}

world::lifecycle::UninitContext context_of(const rules::ruleset::RuleSet& rules) {
  return world::lifecycle::UninitContext{.rules = &rules};
}

// The line's object, cancelled: its paid part goes back to the owner and
// the object constructed for it leaves limbo.
void settle_abandoned(world::Simulation& world, const rules::ruleset::RuleSet& rules, const FactoryHolder& holder,
                      const CancelActive& active) {
  const Factory* f = world.map_stores->production.factories.get(holder);
  if (f == nullptr) return;
  const intern::InternedId owner = f->owner;
  const ObjectType* type = line_type(world, rules, f->category, active.type_ident);
  // A type the rules cannot resolve has no cost to refund against, so the money step is skipped,
  // but the object is still discarded and the line still cleared below.
  if (type != nullptr) {
    // The balance is the part still unpaid: with a cost of 1000 and a balance of 400, 600 goes
    // back. The cost is worked out again here, and a result of zero or less changes no credits.
    const std::int32_t paid = owner_cost(world, rules, owner, *type) - active.balance;
    if (house::HouseState* house = world.houses.get_mut(owner); house != nullptr && paid > 0) {
      house->economy.set_credits(util::wrapping::add(house->economy.credits(), paid));
    }
  }
  if (active.entity_id) {
    auto context = context_of(rules);
    (void)construction::discard_constructed_limbo(world, *active.entity_id, context);
  }
  // Only the object is cleared and the queue stays. The caller then either starts the next type or
  // puts a new order in the freed place.
  world.map_stores->production.factories.get_mut(holder)->object.reset();
}

// After the line's object went: the next queued type starts, or the empty
// line is removed.
void start_next_or_remove(world::Simulation& world, const rules::ruleset::RuleSet& rules, intern::InternedId owner,
                          ProductionCategory category) {
  const FactoryHolder holder = production::factory::house_holder(owner, category);
  Factory* f = world.map_stores->production.factories.get_mut(holder);
  // A line that still holds an object is left alone, so callers must clear the object first or
  // nothing will start.
  if (f == nullptr || f->object) return;
  while (!f->queue.empty()) {
    // The ident is copied before the pop destroys its entry, and the entry is popped before
    // enqueue_selected issues the same type again, so the order is not held twice.
    const intern::InternedId next = f->queue.front().type_ident;
    f->queue.pop_front();
    const ObjectType* type = line_type(world, rules, category, next);
    // A queued type that the rules cannot resolve is dropped and the next one tried; it must not
    // block the rest of the queue.
    if (type == nullptr) continue;
    const auto selection = ProductionSelection::for_type(rules, *type);
    if (!selection) continue;
    (void)enqueue_selected(world, rules, owner, *selection, true);
    return;
  }
  // Reached only when the queue was empty or held nothing but types that could not be resolved.
  world.map_stores->production.factories.remove_factory(holder);
}

}  // namespace

// Gathers the inputs from the live rules, the rule set, the house and its power, runs one of two
// formulas, and scales the result for the house. A missing house or power state falls back to
// neutral or zero inputs, so the function answers for any owner.
std::int32_t object_time_to_build(const world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                  intern::InternedId owner, const ObjectType& type) {
  const auto& live = world.map_stores->production.live_rules;
  const auto& general = rules.production;
  const house::HouseState* house = world.houses.get(owner);
  const auto* power = world.power_states.get(owner);
  build_time::BuildTimeInputs in;
  // A build speed set in the live rules wins over the rule set's own; the type multiplier below
  // follows the same order.
  in.build_speed = live.build_speed ? build_time::NativeF64Bits::from_bits(*live.build_speed) : general.build_speed;
  in.wall_coefficient = general.wall_build_speed_coefficient;
  // This is the type's listed cost, not owner_cost: the country's cost factors change the price
  // but not this input. The country acts on the time through its own multiplier.
  in.cost = type.ownership.cost;
  in.country_multiplier =
      house == nullptr ? build_time::NativeF32Bits::from_bits(kOneF32)
                       : rules.country_build_time_mult_for_type(world.interner.name(house->house_type_id()), type);
  const auto listed = live.build_time_multipliers.find(type.id);
  in.type_multiplier = listed != live.build_time_multipliers.end()
                           ? build_time::NativeF32Bits::from_bits(listed->second)
                           : type.ownership.build_time_multiplier;
  in.power_output = power == nullptr ? 0 : power->total_output;
  in.power_drain = power == nullptr ? 0 : power->total_drain;
  in.low_power_penalty = general.low_power_penalty_modifier;
  in.min_low_power = general.min_low_power_production_speed;
  in.max_low_power = general.max_low_power_production_speed;
  in.factory_count = house == nullptr ? 0 : factory_count(*house, production_category::category_for_object(type));
  in.multiple_factory = general.multiple_factory;
  in.wall_speed_applies = type.wall_build_speed_applies();
  std::int32_t time = 0;
  // The Onyx form takes the same inputs plus the type's own build time values, of which the five
  // real ones may be empty.
  if (rules.onyx_form()) {
    const auto& onyx = type.onyx_production();
    time = build_time::onyx_time_to_build(
        in, {onyx.build_time_cost, onyx_real(onyx.build_time_speed), onyx_real(onyx.build_time_low_power_penalty),
             onyx_real(onyx.build_time_min_low_power), onyx_real(onyx.build_time_max_low_power),
             onyx_real(onyx.build_time_multiple_factory)});
  } else {
    time = build_time::time_to_build(in);
  }
  const auto& scales = world.map_stores->build_time_scales;
  // The house scale is applied last, to the finished time, so it works alike for both formulas. An
  // owner without an entry keeps the time unscaled.
  if (const auto scale = scales.find(owner); scale != scales.end()) {
    time = build_time::apply_house_scale(time, scale->second);
  }
  return time;
}

std::int32_t held_time_to_build(const world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                const Factory& factory) {
  // A line without a constructed object, or whose object has left the store, answers 0. Otherwise
  // the time is worked out for the object's own type and owner, not for the line's ident.
  if (!factory.object || !factory.object->entity_id) return 0;
  const GameEntity* e = world.substrate.store.get(*factory.object->entity_id);
  if (e == nullptr) return 0;
  const ObjectType* type = entity_type(world, rules, *e);
  return type == nullptr ? 0 : object_time_to_build(world, rules, e->owner, *type);
}

void step_factories(world::Simulation& world) {
  // With no houses there is no economy to step against, so the map stores are not even read.
  if (world.houses.empty()) return;
  world.map_stores->production.factories.step_all(
      [&world](intern::InternedId owner) -> economy::Economy* {
        // The house is looked up for the owner the step asks about; null tells it that this owner
        // has no economy.
        house::HouseState* house = world.houses.get_mut(owner);
        return house == nullptr ? nullptr : &house->economy;
      },
      now(world));
}

// Constructs the object of a line that is already started, ties it to the line and sets the line
// running. The answer is the new object's id, or empty when the line, the type or the construction
// fails, and then no new object is left behind in limbo.
std::optional<std::uint64_t> start_active_production(world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                                     const FactoryHolder& holder, intern::InternedId type_ident,
                                                     bool stop_again) {
  const Factory* f = world.map_stores->production.factories.get(holder);
  if (f == nullptr) return std::nullopt;
  // The owner is copied out of the line because construction changes the world; the line is looked
  // up afresh afterwards instead of reusing this pointer.
  const intern::InternedId owner = f->owner;
  const ObjectType* type = line_type(world, rules, f->category, type_ident);
  if (type == nullptr) return std::nullopt;
  auto built = construction::construct_object_limbo_at_height(world, type->id, world.interner.name(owner),
                                                              construction::Placement{}, rules);
  if (!built || !*built) return std::nullopt;
  const std::uint64_t id = **built;
  const std::int32_t cost = owner_cost(world, rules, owner, *type);
  Factory* line = world.map_stores->production.factories.get_mut(holder);
  // The line may be gone, hold no object, or already be tied to another entity. The object just
  // constructed then belongs to nobody and has to be discarded.
  if (line == nullptr || !line->object || (line->object->entity_id && *line->object->entity_id != id)) {
    auto context = context_of(rules);
    (void)construction::discard_constructed_limbo(world, id, context);
    return std::nullopt;
  }
  // The balance is set only when the object is first tied to the line, so a line already tied to
  // it keeps what has been paid. A negative cost is held at 0.
  if (!line->object->entity_id) {
    line->object->entity_id = id;
    line->balance = std::max(cost, 0);
  }
  // The start price keeps the cost as calculated, without the floor of 0 that the balance gets.
  world.substrate.store.get_mut(id)->seldom->production_start_price = cost;
  (void)world.map_stores->production.factories.resume(holder, object_time_to_build(world, rules, owner, *type),
                                                      now(world), stop_again, available_money(world, owner));
  return id;
}

// Takes an order for a type: it resumes the held one, replaces a held building, or enqueues the
// type and constructs it if the line started at once. An error carries the refusal code. The
// reissued flag is set when the order comes from the line's own queue.
std::expected<void, std::uint8_t> enqueue_selected(world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                                   intern::InternedId owner, const ProductionSelection& selection,
                                                   bool reissued) {
  const ObjectType* type = selection.type(rules);
  const auto category = selection.category(rules);
  // The type and a usable factory are checked before any line is touched, so these two refusals
  // change nothing in the table.
  if (type == nullptr || !category) return std::unexpected(kNoSuchType);
  if (!find_factory_building(world, rules, owner, *category)) return std::unexpected(kNoFactory);
  // Interning the upper-case id gives one ident per type, however the id is spelled; the
  // comparison with the held type below depends on that.
  const intern::InternedId type_ident = world.interner.intern(util::ascii::uppercase(type->id));
  const FactoryHolder holder = production::factory::house_holder(owner, *category);
  const bool building_queue = kBuildingProductionQueue;
  const bool building = selection.rtti == production_category::kBuildingRtti;
  if (building && !building_queue) {
    // A running building line refuses any further building order, even one for the type it is
    // building. Other lines go on and may queue it.
    if (const Factory* f = world.map_stores->production.factories.get(holder); f != nullptr && f->is_running()) {
      return std::unexpected(kFactoryBusy);
    }
  }
  // The held type resumes; a finished one is left as it is.
  if (const Factory* f = world.map_stores->production.factories.get(holder);
      f != nullptr && f->object && f->object->type_ident == type_ident && f->suspended) {
    (void)world.map_stores->production.factories.resume(holder, held_time_to_build(world, rules, *f), now(world), false,
                                                        available_money(world, owner));
    return {};
  }
  // A building order replaces a held or finished building.
  if (building && !building_queue) {
    if (const Factory* f = world.map_stores->production.factories.get(holder); f != nullptr && f->object) {
      // This must come before the enqueue: it frees the line's object for the new order, and the
      // refund is in the owner's credits before the new start reads the available money.
      settle_abandoned(world, rules, holder, CancelActive{f->object->entity_id, f->object->type_ident, f->balance});
    }
  }
  const std::int32_t cost = owner_cost(world, rules, owner, *type);
  auto& state = world.map_stores->production;
  const EnqueueOutcome outcome = state.factories.enqueue(owner, *category, type_ident, state.next_enqueue_order, cost,
                                                         rules.general.maximum_queued_objects, false, reissued);
  if (outcome == EnqueueOutcome::Rejected) return std::unexpected(kFactoryBusy);
  // An order number is used up only by an accepted order, and stays used even if the construction
  // below fails.
  state.advance_enqueue_order();
  // Only an order that started at once gets an object now. Any other accepted order waits in the
  // queue until start_next_or_remove reaches it.
  if (outcome == EnqueueOutcome::Started && !start_active_production(world, rules, holder, type_ident, false)) {
    // A product that cannot be constructed refuses the order: the fresh
    // start is taken back, and an empty line goes.
    Factory* f = state.factories.get_mut(holder);
    f->object.reset();
    if (f->queue.empty()) state.factories.remove_factory(holder);
    return std::unexpected(kNoSuchType);
  }
  return {};
}

bool suspend_production(world::Simulation& world, intern::InternedId owner, ProductionCategory category) {
  return world.map_stores->production.factories.suspend(owner, category, now(world), true);
}

bool cancel_production(world::Simulation& world, const rules::ruleset::RuleSet& rules, intern::InternedId owner,
                       ProductionCategory category, std::optional<intern::InternedId> type, bool all) {
  bool has_build_category = false;
  if (type) {
    const ObjectType* t = line_type(world, rules, category, *type);
    // True only for a named type that is a building with a build category; an order without a type
    // leaves it false.
    has_build_category = t != nullptr && t->category == rules::object_type::ObjectCategory::Building &&
                         t->ownership.build_cat != BuildCategory::Unset;
  }
  // Whether a type was named is passed beside the ident, since the default ident put in its place
  // cannot itself say that there was none.
  const CancelOneOutcome outcome = world.map_stores->production.factories.cancel_one(
      owner, category, type.has_value(), type.value_or(intern::InternedId{}), all, has_build_category,
      kBuildingProductionQueue);
  const FactoryHolder holder = production::factory::house_holder(owner, category);
  if (const auto* active = std::get_if<CancelActive>(&outcome)) {
    // Settling reads the line's owner and category and clears its object, so it has to run before
    // the next type starts or the line is removed.
    settle_abandoned(world, rules, holder, *active);
    start_next_or_remove(world, rules, owner, category);
    return true;
  }
  if (std::holds_alternative<ObjectGone>(outcome)) {
    // Nothing is refunded or discarded in this case; the line only moves on to its next type.
    start_next_or_remove(world, rules, owner, category);
    return true;
  }
  // Taking an entry off the queue leaves the active object alone, so there is nothing to settle or
  // start. Any other outcome means that nothing was cancelled.
  return std::holds_alternative<production::factory::Dequeued>(outcome);
}

std::optional<std::uint64_t> find_factory_building(const world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                                   intern::InternedId owner, ProductionCategory category) {
  std::optional<std::uint64_t> found;
  for (const std::uint64_t id : owner_structures(world, owner)) {
    const GameEntity* e = world.substrate.store.get(id);
    const ObjectType* type = entity_type(world, rules, *e);
    // The offline test stands before the primary test, so an offline primary factory is passed
    // over like any other.
    if (type == nullptr || !serves(*type, category) || e->deactivated.is_offline()) continue;
    // A primary factory wins as soon as it is met, otherwise the lowest id is kept. With usable
    // factories 12, 30 and 45 and 30 primary, 12 is noted and 30 returned; with no primary the
    // answer is 12.
    if (world.map_stores->production.is_primary_factory(id)) return id;
    if (!found) found = id;
  }
  return found;
}

// Puts the product on the map at the producer's exit point, links the two by radio and marks the
// door as in use. Busy means that an earlier product still occupies the door, Failed that the
// producer is gone or the reveal did not succeed.
ExitResult exit_land(world::Simulation& world, const world::lifecycle::UninitContext& base, std::uint64_t producer,
                     std::uint64_t product) {
  const rules::ruleset::RuleSet& rules = *base.rules;
  auto& store = world.substrate.store;
  const GameEntity* p = store.get(producer);
  if (p == nullptr) return ExitResult::Failed;
  GameEntity* item = store.get_mut(product);
  // exit_produced_object has already found the product, so its absence here is a broken invariant
  // and not an ordinary failure.
  if (item == nullptr) util::invariant_failed("held product remains live");
  // The product takes over the producer's archive target before the door is checked, so this
  // happens even when the answer is Busy.
  item->seldom->base_defense_response.archive_target = p->archive_target();
  // A current mission of -1 means none, and then the queued one counts. That catches the unload
  // queued by an earlier exit before it has become current.
  const std::int32_t mission = p->mission.current != -1 ? p->mission.current : p->mission.queued;
  // The door is in use by an earlier product; another idle factory is not
  // looked for.
  if (mission == kUnloadMission) return ExitResult::Busy;
  const ObjectType* type = entity_type(world, rules, *p);
  if (type == nullptr) util::invariant_failed("the producer has a type");
  const auto& pos = p->position;
  const auto xy = movement::ground_pose::position_world_xy(pos);
  // Without an exact height, the level is converted at 104 per level: level 3 gives 312. The level
  // of the exit point is derived below with the same factor.
  const std::int32_t height = pos.exact_z_leptons.value_or(static_cast<std::int32_t>(pos.z) * 104);
  movement::ground_pose::WorldCoord exit{xy.x, xy.y, height};
  const auto& offset = type->building_services.exit_coord;
  // An offset of three zeros is treated like no offset, so a structure then uses its foundation
  // instead.
  if (offset && ((*offset)[0] != 0 || (*offset)[1] != 0 || (*offset)[2] != 0)) {
    exit = {xy.x + (*offset)[0], xy.y + (*offset)[1], height + (*offset)[2]};
  } else if (p->category == EntityCategory::Structure) {
    // The point moves 128 for each cell beyond the first: a 3 by 2 foundation shifts it by 256 in
    // x and 128 in y, and a 1 by 1 leaves it in place. A producer that is not a structure uses its
    // own position.
    const auto [w, h] = rules::foundation::dimensions(type->projected.foundation);
    exit.x += 128 * w - 128;
    exit.y += 128 * h - 128;
  }
  // The depth stays raised through the reveal and the radio messages and is lowered once at the
  // end. A return added in between would leave it raised for good.
  ++world.scenario_init_depth;
  movement::ground_pose::Position at;
  at.put_location(exit);
  // The division drops the remainder: a height of 250 gives level 2.
  at.z = static_cast<std::uint8_t>(exit.z / 104);
  auto context = base.reborrow();
  context.snap_facing = true;
  context.facing = kExitFacing;
  const world::lifecycle::RevealRequest request{.position = at, .register_logic = true, .unlimbo_mode = kRevealChecked};
  const auto revealed = world::lifecycle::entity_reveal(world, product, request, context);
  ExitResult result = ExitResult::Failed;
  // Any other reveal answer leaves the result at Failed, sends no radio message and does not mark
  // the door as in use.
  if (std::holds_alternative<world::lifecycle::Revealed>(revealed)) {
    (void)world_radio::transmit(world, rules, producer, product, radio::RadioMessage::Hello);
    (void)world_radio::transmit(world, rules, producer, product, radio::RadioMessage::TetherTo);
    // The producer is fetched again for writing, after the reveal and the messages have had the
    // world. The queued mission is what makes the next call answer Busy.
    store.get_mut(producer)->mission.queued = kUnloadMission;
    result = ExitResult::Exited;
  }
  --world.scenario_init_depth;
  return result;
}

// Decides whether the producer can let the product out, and leaves the move itself to exit_land.
// Ordinary obstacles come back as Failed or Busy, so the caller can keep the finished object on
// its line.
ExitResult exit_produced_object(world::Simulation& world, const world::lifecycle::UninitContext& context,
                                std::uint64_t producer, std::uint64_t product) {
  const rules::ruleset::RuleSet& rules = *context.rules;
  GameEntity* item = world.substrate.store.get_mut(product);
  if (item == nullptr) return ExitResult::Failed;
  // This is set ahead of the checks below, so it stays set when the exit is refused.
  item->in_playfield.value = true;
  const ObjectType* product_type = entity_type(world, rules, *item);
  if (product_type == nullptr) return ExitResult::Failed;
  const GameEntity* p = world.substrate.store.get(producer);
  if (p == nullptr) return ExitResult::Failed;
  const ObjectType* producer_type = entity_type(world, rules, *p);
  if (producer_type == nullptr) return ExitResult::Failed;
  if (item->category != EntityCategory::Infantry && item->category != EntityCategory::Unit) {
    // The aircraft, building, naval, door and dock exits are not built.
    return ExitResult::Failed;
  }
  const auto& services = producer_type->building_services;
  // The radio contacts decide Busy only for a producer that is no hospital, armory or weapons
  // factory. A weapons factory skips this test, and exit_land judges it by its mission instead.
  if (!producer_type->role.hospital && !producer_type->armory() && !services.weapons_factory &&
      !radio::contact_table::has_free_or(*p->seldom->radio_contacts, product)) {
    return ExitResult::Busy;
  }
  if (services.refinery || services.weeder) return ExitResult::Failed;
  // This is the only way to reach Exited: a weapons factory that is not naval and is neither a
  // refinery nor a weeder.
  if (services.weapons_factory && !producer_type->behaviour.naval) return exit_land(world, context, producer, product);
  return ExitResult::Failed;
}

// Delivers the finished object of a mobile line, then advances the line and records the product
// with the house. Every refusal returns before the line is cleared, so the object stays held and
// the order can be given again.
std::expected<void, std::uint8_t> place_produced_mobile(world::Simulation& world,
                                                        const world::lifecycle::UninitContext& context,
                                                        intern::InternedId owner, ProductionCategory category) {
  const rules::ruleset::RuleSet& rules = *context.rules;
  constexpr std::uint8_t kNotReady = 8;
  constexpr std::uint8_t kRefused = 0;
  const FactoryHolder holder = production::factory::house_holder(owner, category);
  const Factory* f = world.map_stores->production.factories.get(holder);
  // Not ready covers a missing line, a line without an object and one short of its last step. The
  // refused code is for an object that exists but cannot leave.
  if (f == nullptr || !f->object || f->progress != kSteps) return std::unexpected(kNotReady);
  if (!f->object->entity_id) return std::unexpected(kRefused);
  const std::uint64_t product = *f->object->entity_id;
  const GameEntity* item = world.substrate.store.get(product);
  if (item == nullptr || entity_type(world, rules, *item) == nullptr) return std::unexpected(kNotReady);
  if (item->category == EntityCategory::Structure) return std::unexpected(kRefused);
  // The factory is chosen at delivery, so it may differ from the one that allowed the order if
  // buildings were lost or the primary changed meanwhile.
  const auto producer = find_factory_building(world, rules, owner, category);
  if (!producer) return std::unexpected(kRefused);
  // Busy and Failed both become the refused code, so the caller cannot tell a door in use from an
  // exit that is not possible.
  if (exit_produced_object(world, context, *producer, product) != ExitResult::Exited) return std::unexpected(kRefused);
  // The delivery: the line is cleared, then the next queued type starts or
  // the empty line goes, and the house records what it built.
  world.map_stores->production.factories.clear_delivered(holder, now(world));
  // This works only after the delivery has been cleared, because a line that still holds an object
  // would be left untouched.
  start_next_or_remove(world, rules, owner, category);
  const GameEntity* built = world.substrate.store.get(product);
  // The product is read again by the id copied earlier, since the line no longer names it and the
  // exit and the next start have changed the world.
  if (built == nullptr) {
    util::invariant_failed(fmt::format("successfully produced object {} must remain available for recording", product));
  }
  const ObjectType* type = entity_type(world, rules, *built);
  if (house::HouseState* house = world.houses.get_mut(owner); house != nullptr && type != nullptr) {
    // The index is the type's place within its own class, so it has meaning only together with the
    // category slot it is stored under.
    const auto index = rules.type_array_index(static_cast<std::uint32_t>(type->category), type->id);
    if (!index) util::invariant_failed("a produced object belongs to its class Type registry");
    const auto slot = static_cast<std::size_t>(type->category);
    house->last_built_types[slot] = *index;
    // A type marked dont_score is kept out of the production score, but it still becomes the last
    // built type and still asks for the tech recheck.
    if (!type->ownership.dont_score) house->record_scored_production(static_cast<std::uint8_t>(slot), *index);
    house->tech_recheck = true;
  }
  return {};
}

}  // namespace sim::match::world_production
