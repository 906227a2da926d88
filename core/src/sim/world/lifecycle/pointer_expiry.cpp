/*
 * Clears the references that objects keep to an id that is expiring. The broadcast records a few
 * facts of the expired object, asks the world's expiry listeners who may name it, visits the
 * entities among them and then detaches the disk lasers. The facts are taken before the first
 * visit, so every holder is judged by the same values even though the expired entity is among its
 * own holders and may be changed on the way.
 */
#include "sim/world/lifecycle/pointer_expiry.h"

#include <algorithm>
#include <string>
#include <variant>
#include <vector>

#include "sim/world/lifecycle/deferred_delete.h"
#include "sim/world/lifecycle/expiry_listeners.h"
#include "sim/world/lifecycle/uninit_context.h"
#include "sim/world/simulation.h"
#include "util/debug_checks.h"

namespace sim::world::lifecycle {

namespace {

using game_entity::GameEntity;

// The mission number of Selling.
constexpr std::int32_t kMissionSelling = 19;

// A target of any other kind than an object never matches, whatever the id.
bool nav_names(const components::NavTargetRef& target, std::uint64_t id) {
  const auto* object = std::get_if<components::NavTargetRef::Object>(&target.value);
  return object != nullptr && object->id == id;
}

bool optional_nav_names(const std::optional<components::NavTargetRef>& target, std::uint64_t id) {
  return target && nav_names(*target, id);
}

// No target and a target that is not an entity both answer false.
bool attack_target_names(const GameEntity& entity, std::uint64_t id) {
  const auto& target = entity.attack_target.target;
  const auto* object = target ? std::get_if<combat::attack_target::EntityTarget>(&*target) : nullptr;
  return object != nullptr && object->id == id;
}

// The slots hold optional ids, so the id is wrapped for the search and an empty slot cannot match.
bool contacts_name(const GameEntity& entity, std::uint64_t id) {
  const auto& slots = entity.seldom->radio_contacts->slots;
  return std::ranges::find(slots, std::optional<std::uint64_t>(id)) != slots.end();
}

// The transport's side of the link: its cargo lists the id. The passenger's side is tested by
// inside().
bool carries(const GameEntity& entity, std::uint64_t id) {
  const auto* transport = std::get_if<passenger::Transport>(&entity.passenger_role->role);
  return transport != nullptr &&
         std::ranges::find(transport->cargo.passengers, id) != transport->cargo.passengers.end();
}

bool inside(const GameEntity& entity, std::uint64_t id) {
  const auto* ride = std::get_if<passenger::Inside>(&entity.passenger_role->role);
  return ride != nullptr && ride->transport_id == id;
}

// Health below zero is raised to 0 before the cast, which would otherwise turn -5 into a huge
// unsigned strength.
ExpiredFacts facts_of(const GameEntity& entity) {
  ExpiredFacts facts;
  facts.cell = std::pair(entity.position.rx, entity.position.ry);
  facts.alive = entity.lifecycle.object_alive;
  facts.strength = static_cast<std::uint32_t>(std::max(entity.health.current, 0));
  facts.selling = entity.mission.current == kMissionSelling;
  facts.is_entity = true;
  return facts;
}

// A cell of a lepton point; none when either axis is negative or past the
// last 16-bit cell.
std::optional<std::pair<std::uint16_t, std::uint16_t>> cell_of(std::int32_t x, std::int32_t y) {
  // Negative values are refused before the division, which truncates towards zero and would put -1
  // in cell 0. A cell is 256 leptons wide, so x = 700 lies in cell 2.
  if (x < 0 || y < 0 || x / 256 > 0xFFFF || y / 256 > 0xFFFF) return std::nullopt;
  return std::pair(static_cast<std::uint16_t>(x / 256), static_cast<std::uint16_t>(y / 256));
}

// Only the cell and the alive flag are filled in; the other facts keep their defaults.
ExpiredFacts facts_of(const voxel_anim::VoxelAnimObject& anim) {
  ExpiredFacts facts;
  facts.cell = cell_of(anim.location[0], anim.location[1]);
  facts.alive = anim.lifecycle.object_alive;
  return facts;
}

// The disk lasers' retirements go to the world's pending-delete queue.
class QueueDeletions final : public disk_laser::DeferredDeletions {
 public:
  // The queue is held by reference and must outlive this adapter, which the broadcast builds for a
  // single detach call.
  explicit QueueDeletions(DeferredDeleteQueue& queue) : queue_(queue) {}
  void append(std::uint8_t kind, std::uint64_t id) override {
    const auto known = deferred_delete_kind_from_byte(kind);
    if (!known) util::invariant_failed("a disk laser queues a known deletion kind");
    queue_.append({*known, id});
  }

 private:
  DeferredDeleteQueue& queue_;
};

}  // namespace

bool entity_names(const GameEntity& holder, std::uint64_t id) { return entity_expiry_names(holder, id); }

// An id the world does not hold is ignored. A known one is broadcast as a removal, which makes
// holders drop radio contacts, cargo and pending entries too.
void notify_pointer_expired(Simulation& world, std::uint64_t id, UninitContext& context) {
  // Entities and voxel animations are the objects the world holds so far.
  if (!world.substrate.store.contains(id) && !world.substrate.voxel_anims.contains_key(id)) return;
  broadcast_pointer_expired(world, id, true, context);
}

void broadcast_pointer_expired(Simulation& world, std::uint64_t id, bool removing, UninitContext&) {
  ExpiredFacts facts;
  if (const GameEntity* expired = world.substrate.store.get(id)) {
    facts = facts_of(*expired);
  } else if (const auto* anim = world.substrate.voxel_anims.get(id)) {
    facts = facts_of(*anim);
  } else {
    return;
  }
  // The listener index answers in ascending id order; the expired entity is
  // always among its own holders (h = e), the others only when they ask every
  // expiry or one of their references names it.
  const std::vector<Listener> holders = world.expiry_listeners.reached_by(world, id);
  // With the checks on, the index's answer is compared with asking every listener, so an index
  // that missed a change fails here instead of leaving a stale reference behind.
  if constexpr (util::debug_checks::live_read_check_enabled()) {
    if (holders != ExpiryListeners::asked_of_every(world, id)) {
      util::invariant_failed("the expiry listeners of " + std::to_string(id) + " diverged from a live read");
    }
  }
  for (const Listener& holder : holders) {
    if (holder.kind == ObjectKind::Entity) notify_entity_pointer_expired(world, holder.id, id, facts, removing);
  }
  // Disk lasers are not among the entity holders, so they are detached by a call of their own.
  QueueDeletions deletions(world.substrate.pending_delete);
  disk_laser::detach_disk_lasers(deletions, world.disk_lasers, id);
}

// Works in two phases: every kind of reference is first tested on a read-only view, and the
// mutable entity is fetched only when at least one matches. Changes to the target, cargo,
// navigation or transport link also raise names_unread.
void notify_entity_pointer_expired(Simulation& world, std::uint64_t holder, std::uint64_t expired,
                                   const ExpiredFacts& facts, bool removing) {
  auto& store = world.substrate.store;
  const GameEntity* read = store.get(holder);
  if (read == nullptr) return;
  // An empty optional never equals a plain id, so a holder without such a link needs no extra
  // test.
  const bool fall = read->fall->parachute_animation == expired;
  // No house has sensors yet, so an object that stays in the world is never
  // seen by the holder's house: unseen holds whether or not it is removed.
  const bool lost = attack_target_names(*read, expired);
  const bool contacts = removing && contacts_name(*read, expired);
  const bool carried = removing && carries(*read, expired);
  const bool spawner = read->seldom->spawn_owner_id.id == expired;
  const auto& navigation = read->navigation.overflow();
  const bool suspended_nav = optional_nav_names(navigation.suspended_nav_com, expired);
  const auto nav_listed = [expired](const auto& list) {
    return std::ranges::any_of(list, [expired](const auto& target) { return nav_names(target, expired); });
  };
  const bool queued = nav_listed(navigation.nav_queue);
  const bool listed = nav_listed(navigation.nav_list);
  const bool entry = removing && read->pending_entry.id == expired;
  // A passenger that leaves alive with strength outside scenario set-up
  // keeps its link to the transport.
  const bool keeps_transport = facts.alive && facts.strength != 0 && world.scenario_init_depth == 0;
  // The facts are those of the expired object. A living transport with strength 40 outside
  // scenario set-up leaves both links in place; at strength 0 both are cleared.
  const bool transporter = !keeps_transport && read->passenger_role->transporter == expired;
  const bool ride = !keeps_transport && inside(*read, expired);
  if (!(fall || lost || contacts || carried || spawner || suspended_nav || queued || listed || entry || transporter ||
        ride)) {
    return;
  }
  // From here on only the flags and h are used, not the earlier read pointer or the navigation
  // reference taken from it.
  GameEntity& h = *store.get_mut(holder);
  if (fall) h.fall.write().parachute_animation.reset();
  if (contacts) h.clear_live_contact_with(expired);
  if (carried) {
    h.names_unread = true;
    // The get and the find below both succeed, because carried is true only for a Transport whose
    // cargo lists the id.
    auto& cargo = std::get<passenger::Transport>(h.passenger_role_mut().role).cargo;
    const auto at = std::ranges::find(cargo.passengers, expired);
    // Taken before the erase, which invalidates the iterator. The two lists run in parallel:
    // removing 9 from passengers 7, 9, 4 also removes the size at index 1. A size list too short
    // to hold that index is left alone.
    const auto index = static_cast<std::size_t>(at - cargo.passengers.begin());
    cargo.passengers.erase(at);
    if (index < cargo.passenger_sizes.size()) {
      cargo.passenger_sizes.erase(cargo.passenger_sizes.begin() + static_cast<std::ptrdiff_t>(index));
    }
  }
  if (spawner) h.seldom->spawn_owner_id.id.reset();
  if (lost) {
    h.attack_target.target.reset();
    h.names_unread = true;
  }
  if (suspended_nav || queued || listed) {
    // Edited as a copy and stored back whole, so the holder's navigation changes in one step.
    auto overflow = h.navigation.overflow();
    if (suspended_nav) overflow.suspended_nav_com.reset();
    const auto drop = [expired](std::vector<components::NavTargetRef>& list) {
      // Removes every entry that names the id, duplicates included, and keeps the order of the
      // rest.
      std::erase_if(list, [expired](const components::NavTargetRef& target) { return nav_names(target, expired); });
    };
    if (queued) drop(overflow.nav_queue);
    if (listed) drop(overflow.nav_list);
    h.navigation.store_overflow(std::move(overflow));
    h.names_unread = true;
  }
  if (entry) h.pending_entry.id.reset();
  if (transporter) {
    h.names_unread = true;
    h.passenger_role_mut().transporter.reset();
  }
  if (ride) {
    h.names_unread = true;
    // The role and the transporter field are separate links to the same transport, so each is
    // tested and cleared by itself.
    h.passenger_role_mut().role = passenger::NoRole{};
  }
}

}  // namespace sim::world::lifecycle
