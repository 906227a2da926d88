/*
 * Moves objects between the map and a carrier: into and out of a transport's hold, and into and
 * out of a building's garrison. Entry checks its conditions first, then puts the object in limbo
 * if it is not there yet, then records it on the carrier and the carrier on it. Both ways out
 * share one path: exit_cell picks a neighbouring cell, the object's inside link is cleared, and
 * place_at reveals it there and queues its move. When a step fails, the link and the place in the
 * carrier's list are kept or restored, so the two sides go on agreeing.
 */
#include "sim/match/world_transport.h"

#include <array>
#include <optional>
#include <utility>
#include <variant>

#include "rules/mission_data.h"
#include "rules/object_type.h"
#include "rules/ruleset/rule_set.h"
#include "sim/entity_store/entity_store.h"
#include "sim/game_entity/game_entity.h"
#include "sim/house/house_state.h"
#include "sim/house/houses.h"
#include "sim/lifecycle/limbo.h"
#include "sim/lifecycle/uninit_context.h"
#include "sim/mission/authority.h"
#include "sim/subsystem_records/passenger.h"
#include "sim/world/simulation.h"
#include "sim/world/world_spawn/construction.h"
#include "util/direction_tables/quantize.h"
#include "util/native_x87/masked.h"

namespace sim::match::world_transport {

namespace {

using game_entity::GameEntity;
using map::entities::EntityCategory;
using passenger::Inside;
using passenger::NoRole;
using passenger::Transport;
using Cell = std::pair<std::int32_t, std::int32_t>;

constexpr std::int32_t kMoveMission = 2;
// Steps in x and y, clockwise from y - 1. The index is the direction used throughout: adding 4
// gives the opposite one, and place_at turns it into a facing.
constexpr std::array<Cell, 8> kCompass = {{{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}}};

const rules::object_type::ObjectType* type_of(const world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                              const GameEntity& e) {
  return world::world_spawn::construction::entity_object_type(world.interner, e, rules);
}

std::uint32_t frame_of(const world::Simulation& world) { return world.session.binary_frame; }

// Inside the coordinate range, inside the terrain when there is one, and
// nothing on the ground layer.
bool free_cell(const world::Simulation& world, Cell cell) {
  // The range test comes before the narrowing casts, because exit_cell probes up to two cells past
  // the origin. From x = 0 a westward probe gives -1, which the cast would turn into 65535.
  if (cell.first < 0 || cell.second < 0 || cell.first > 65535 || cell.second > 65535) return false;
  const auto x = static_cast<std::uint16_t>(cell.first);
  const auto y = static_cast<std::uint16_t>(cell.second);
  if (const auto* terrain = world.resolved_terrain_grid(); terrain != nullptr && !terrain->cell(x, y)) return false;
  return world.substrate.occupancy.count_on_layer(x, y, movement::locomotor::MovementLayer::Ground) == 0;
}

// Places the object in the cell's centre facing the direction and queues
// its Move.
bool place_at(world::Simulation& world, const world::lifecycle::UninitContext& base, std::uint64_t id, Cell cell,
              std::uint8_t direction) {
  // False means the object is missing or the reveal did not succeed. In both cases no move is
  // queued, and the caller has to restore the inside link it cleared beforehand.
  GameEntity* e = world.substrate.store.get_mut(id);
  if (e == nullptr) return false;
  movement::ground_pose::Position at;
  // A cell is 256 units wide, so 128 is its middle: cell 10 gives 10 * 256 + 128 = 2688. The
  // largest cell, 65535, still fits 32 bits.
  at.put_world_xy({cell.first * 256 + 128, cell.second * 256 + 128});
  auto context = base.reborrow();
  context.snap_facing = true;
  // Eight directions share the 256 steps of a byte facing, 32 apart: direction 3 gives 96, and
  // direction 7 gives 224, the largest.
  context.facing = static_cast<std::uint8_t>(direction * 32);
  const world::lifecycle::RevealRequest request{.position = at, .register_logic = true, .unlimbo_mode = 2};
  if (!std::holds_alternative<world::lifecycle::Revealed>(
          world::lifecycle::entity_reveal(world, id, request, context))) {
    return false;
  }
  (void)mission::authority::mission_queue_exact(world, *base.rules, id, kMoveMission, false, frame_of(world));
  return true;
}

// The exit cell around the origin, the rear direction first, and its
// direction; `first_pass` tells whether its next cell outward is free too.
std::optional<std::pair<Cell, std::uint8_t>> exit_cell(const world::Simulation& world, Cell origin, std::uint8_t start,
                                                       bool& first_pass) {
  // First pass, over all eight directions from `start`. The mask wraps the index: start 6 with i =
  // 3 gives 9 & 7 = 1. For origin (10, 10) and direction 4 both (10, 11) and (10, 12) have to be
  // free.
  for (std::uint8_t i = 0; i < 8; ++i) {
    const std::uint8_t d = static_cast<std::uint8_t>((start + i) & 7);
    const Cell near{origin.first + kCompass[d].first, origin.second + kCompass[d].second};
    const Cell beyond{near.first + kCompass[d].first, near.second + kCompass[d].second};
    if (free_cell(world, beyond) && free_cell(world, near)) {
      first_pass = true;
      return std::pair{near, d};
    }
  }
  // Second pass, where the neighbour alone has to be free. It begins at 1, so `start` itself is
  // not tried again: with start 4 the order is 5, 6, 7, 0, 1, 2, 3.
  for (std::uint8_t i = 1; i < 8; ++i) {
    const std::uint8_t d = static_cast<std::uint8_t>((start + i) & 7);
    const Cell near{origin.first + kCompass[d].first, origin.second + kCompass[d].second};
    if (free_cell(world, near)) {
      first_pass = false;
      return std::pair{near, d};
    }
  }
  return std::nullopt;
}

}  // namespace

// All refusals come before the first change, so a failed boarding leaves both objects as they
// were. Both sides are then written together: the hold lists the passenger, and the passenger's
// role names the transport.
util::Result<void> board_passenger(world::Simulation& world, const world::lifecycle::UninitContext& context,
                                   std::uint64_t transport, std::uint64_t passenger) {
  auto& store = world.substrate.store;
  const GameEntity* carrier = store.get(transport);
  const GameEntity* rider = store.get(passenger);
  if (carrier == nullptr || rider == nullptr || transport == passenger) {
    return util::fail("boarding needs both objects");
  }
  const auto* carrier_type = type_of(world, *context.rules, *carrier);
  const auto* rider_type = type_of(world, *context.rules, *rider);
  if (carrier_type == nullptr || rider_type == nullptr) return util::fail("boarding needs both types");
  const std::uint32_t count = passenger::PassengerRole::passenger_count(*carrier->passenger_role);
  // The count is taken before this passenger is added, so a transport for 5 refuses at 5 and
  // accepts at 4. The signed 64-bit comparison makes a limit of zero or below refuse everyone.
  if (static_cast<std::int64_t>(count) >= carrier_type->transport.passengers) {
    return util::fail("transport {} is full", transport);
  }
  using X = util::native_x87::MaskedX87Chop53;
  // Only a strictly greater size is refused; a passenger of size 2 still fits a limit of 2. The
  // comparison goes through the emulated x87 arithmetic rather than the host's floating point.
  if (X::compare(X::load_f64(rider_type->transport.size.bits()),
                 X::load_f64(carrier_type->transport.size_limit.bits())) ==
      util::native_x87::MaskedX87Ordering::Greater) {
    return util::fail("passenger {} is larger than transport {} takes", passenger, transport);
  }
  auto limbo_context = context.reborrow();
  if (!rider->lifecycle.in_limbo) (void)world::lifecycle::techno_limbo_with_context(world, passenger, limbo_context);
  // The passenger heads the hold; it leaves first.
  auto& role = store.get_mut(transport)->passenger_role_mut();
  // An object that is not yet in the transport role gets an empty hold here. An existing hold has
  // to be kept, since assigning a new one would drop the passengers already aboard.
  if (!std::holds_alternative<Transport>(role.role)) role.role = Transport{};
  auto& cargo = std::get<Transport>(role.role).cargo;
  // Passengers and sizes are parallel lists, so every insertion or removal must touch both at the
  // same position. Boarding A and then B gives B, A, and depart_cargo_head takes B first.
  cargo.passengers.insert(cargo.passengers.begin(), passenger);
  cargo.passenger_sizes.insert(cargo.passenger_sizes.begin(), rider_type->transport.size);
  auto& rider_role = store.get_mut(passenger)->passenger_role_mut();
  rider_role.role = Inside{transport, carrier_type->transport.open_topped};
  rider_role.transporter = transport;
  return {};
}

// Takes the head off the hold, looks for an exit and reveals the passenger there. Each failure
// after the removal goes through put_back, so the hold keeps its order and the returned phase
// tells which step failed.
std::uint8_t depart_cargo_head(world::Simulation& world, const world::lifecycle::UninitContext& context,
                               std::uint64_t transport) {
  auto& store = world.substrate.store;
  GameEntity* carrier = store.get_mut(transport);
  if (carrier == nullptr || !carrier->passenger_role.is_present()) return kNothingDeparted;
  auto* hold = std::get_if<Transport>(&carrier->passenger_role_mut().role);
  if (hold == nullptr || hold->cargo.passengers.empty()) return kNothingDeparted;
  const std::uint64_t passenger = hold->cargo.passengers.front();
  const auto size = hold->cargo.passenger_sizes.front();
  hold->cargo.passengers.erase(hold->cargo.passengers.begin());
  hold->cargo.passenger_sizes.erase(hold->cargo.passenger_sizes.begin());
  // Looks the transport up again instead of using the earlier pointers, and restores passenger and
  // size together at the front. The transport must still exist and still hold the transport role.
  const auto put_back = [&](std::uint8_t phase) {
    auto& back = std::get<Transport>(store.get_mut(transport)->passenger_role_mut().role).cargo;
    back.passengers.insert(back.passengers.begin(), passenger);
    back.passenger_sizes.insert(back.passenger_sizes.begin(), size);
    return phase;
  };
  if (store.get(passenger) == nullptr) return put_back(kPartyMissing);
  const GameEntity& c = *store.get(transport);
  const Cell origin{c.position.rx, c.position.ry};
  const auto facing = static_cast<std::uint16_t>(c.body_facing_current(static_cast<std::int32_t>(frame_of(world))));
  // Adding 32767, one unit short of a half turn, points to the back of the body. The cast wraps
  // the sum to 16 bits: facing 49152 gives 81919 - 65536 = 16383.
  const std::uint8_t rear =
      util::direction_tables::quantize::dir_from_facing16(static_cast<std::uint16_t>(facing + 32767));
  bool first_pass = false;
  const auto exit = exit_cell(world, origin, rear, first_pass);
  if (!exit) return put_back(kNoExit);
  const auto [cell, direction] = *exit;
  auto& rider = store.get_mut(passenger)->passenger_role_mut();
  // The old role is saved before it is cleared, so that a failed placement can put back the same
  // link, open-topped flag included.
  const auto link = rider.role;
  rider.role = NoRole{};
  if (!place_at(world, context, passenger, cell, direction)) {
    store.get_mut(passenger)->passenger_role_mut().role = link;
    // Phase 4 means an exit was found but the placement failed.
    return put_back(4);
  }
  // The transporter is cleared only after a successful placement, so a passenger put back in the
  // hold still names its transport.
  store.get_mut(passenger)->passenger_role_mut().transporter.reset();
  return kDeparted;
}

util::Result<void> enter_garrison(world::Simulation& world, const world::lifecycle::UninitContext& context,
                                  std::uint64_t building, std::uint64_t infantry) {
  auto& store = world.substrate.store;
  const GameEntity* b = store.get(building);
  const GameEntity* soldier = store.get(infantry);
  if (b == nullptr || soldier == nullptr || b->category != EntityCategory::Structure ||
      soldier->category != EntityCategory::Infantry) {
    return util::fail("a garrison takes infantry into a building");
  }
  const auto* type = type_of(world, *context.rules, *b);
  if (type == nullptr || !type->building_services.can_be_occupied) {
    return util::fail("building {} cannot be occupied", building);
  }
  // Counted before entry: with a maximum of 10, the tenth soldier gets in and the eleventh is
  // refused.
  if (static_cast<std::int64_t>(b->passenger_role->occupants.count()) >= type->transport.max_number_occupants) {
    return util::fail("building {} is fully occupied", building);
  }
  // Another house's building takes occupants only while its owner is a
  // passive, civilian-like house.
  const house::HouseState* holder = world.houses.get(b->owner);
  // A soldier of the owning house passes without a look at the house state. For any other soldier,
  // an owner with no house state counts as a refusal.
  if (b->owner != soldier->owner && (holder == nullptr || !holder->multiplay_passive)) {
    return util::fail("building {} belongs to another house", building);
  }
  // Has to be read before the soldier is added, since the list is never empty afterwards. It
  // decides whether the building changes owner.
  const bool first = b->passenger_role->occupants.is_empty();
  auto limbo_context = context.reborrow();
  if (!soldier->lifecycle.in_limbo) (void)world::lifecycle::techno_limbo_with_context(world, infantry, limbo_context);
  store.get_mut(building)->passenger_role_mut().occupants.ids.push_back(infantry);
  store.get_mut(infantry)->passenger_role_mut().role = Inside{building, false};
  // The first occupant's house takes the building over.
  if (first) store.get_mut(building)->owner = store.get(infantry)->owner;
  return {};
}

std::size_t eject_garrison(world::Simulation& world, const world::lifecycle::UninitContext& context,
                           std::uint64_t building) {
  auto& store = world.substrate.store;
  const GameEntity* b = store.get(building);
  if (b == nullptr || !b->passenger_role.is_present()) return 0;
  const Cell origin{b->position.rx, b->position.ry};
  // Works on a copy and writes the list back once after the loop, so the garrison's own list is
  // not walked while objects are being revealed.
  const std::vector<std::uint64_t> ids = b->passenger_role->occupants.ids;
  std::vector<std::uint64_t> stayed;
  std::size_t left = 0;
  for (const std::uint64_t id : ids) {
    // An id with no object behind it is neither kept nor counted, so it drops out of the garrison
    // here.
    if (store.get(id) == nullptr) continue;
    bool first_pass = false;
    // The search starts at direction 4, the y + 1 side, whatever the building's facing. It runs
    // anew for each occupant, against the occupancy as it stands by then.
    const auto exit = exit_cell(world, origin, 4, first_pass);
    if (!exit) {
      stayed.push_back(id);
      continue;
    }
    store.get_mut(id)->passenger_role_mut().role = NoRole{};
    if (!place_at(world, context, id, exit->first, exit->second)) {
      store.get_mut(id)->passenger_role_mut().role = Inside{building, false};
      stayed.push_back(id);
      continue;
    }
    ++left;
  }
  auto& occupants = store.get_mut(building)->passenger_role_mut().occupants;
  // Those who stay keep their relative order: if only B of A, B, C finds no exit, the list becomes
  // B and the result is 2.
  occupants.ids = stayed;
  if (stayed.empty()) occupants.fire_index = 0;
  return left;
}

}  // namespace sim::match::world_transport
