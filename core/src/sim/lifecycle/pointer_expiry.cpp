/*
 * Makes the rest of the world let go of an object that expires. broadcast_pointer_expired copies a
 * few facts about the object, asks the listener index who may hold it, and answers the holders one
 * by one: first their direct references, then their links to other entities, their spawns and
 * their captures. Animations, particle systems and disk lasers follow after the holders. The
 * expired record must still be in its store during all this, because the facts and the two-ended
 * links are read from it. The removing flag tells an object that leaves for good from one that
 * stays in the world.
 */
#include "sim/lifecycle/pointer_expiry.h"

#include <algorithm>
#include <string>
#include <variant>
#include <vector>

#include "rules/ruleset/rule_set.h"
#include "sim/anim_world/lifecycle.h"
#include "sim/capture_manager/manager_ops.h"
#include "sim/combat/parasite/hold.h"
#include "sim/lifecycle/deferred_delete.h"
#include "sim/lifecycle/expiry_listeners.h"
#include "sim/lifecycle/projectile_expiry.h"
#include "sim/lifecycle/uninit_context.h"
#include "sim/object_pass/techno_ai/scan_batch.h"
#include "sim/spawn_manager/world_spawn.h"
#include "sim/world/simulation.h"
#include "util/debug_checks.h"

namespace sim::world::lifecycle {

namespace {

using game_entity::GameEntity;
using game_entity::Seldom;
namespace distributed_fire = game_entity::distributed_fire;

// The mission number of Selling.
constexpr std::int32_t kMissionSelling = 19;

// Only an object target can match; a target of another kind, such as a cell, names no id.
bool nav_names(const components::NavTargetRef& target, std::uint64_t id) {
  const auto* object = std::get_if<components::NavTargetRef::Object>(&target.value);
  return object != nullptr && object->id == id;
}

bool optional_nav_names(const std::optional<components::NavTargetRef>& target, std::uint64_t id) {
  return target && nav_names(*target, id);
}

bool attack_target_names(const GameEntity& entity, std::uint64_t id) {
  const auto& target = entity.attack_target.target;
  const auto* object = target ? std::get_if<combat::attack_target::EntityTarget>(&*target) : nullptr;
  return object != nullptr && object->id == id;
}

bool target_names(const std::optional<combat::attack_target::TargetKind>& target, std::uint64_t id) {
  const auto* object = target ? std::get_if<combat::attack_target::EntityTarget>(&*target) : nullptr;
  return object != nullptr && object->id == id;
}

bool contacts_name(const GameEntity& entity, std::uint64_t id) {
  // The id is wrapped in an optional to compare with the slots, so an empty slot never matches.
  const auto& slots = entity.seldom->radio_contacts->slots;
  return std::ranges::find(slots, std::optional<std::uint64_t>(id)) != slots.end();
}

bool carries(const GameEntity& entity, std::uint64_t id) {
  const auto* transport = std::get_if<passenger::Transport>(&entity.passenger_role->role);
  return transport != nullptr &&
         std::ranges::find(transport->cargo.passengers, id) != transport->cargo.passengers.end();
}

bool inside(const GameEntity& entity, std::uint64_t id) {
  const auto* ride = std::get_if<passenger::Inside>(&entity.passenger_role->role);
  return ride != nullptr && ride->transport_id == id;
}

ExpiredFacts facts_of(const GameEntity& entity) {
  ExpiredFacts facts;
  facts.cell = std::pair(entity.position.rx, entity.position.ry);
  facts.alive = entity.lifecycle.object_alive;
  // Health below zero is raised to 0 before the unsigned cast; -30 would otherwise become a huge
  // strength and make a dead transport look strong.
  facts.strength = static_cast<std::uint32_t>(std::max(entity.health.current, 0));
  facts.selling = entity.mission.current == kMissionSelling;
  facts.is_entity = true;
  facts.owner = entity.owner;
  return facts;
}

// A cell of a lepton point; none when either axis is negative or past the
// last 16-bit cell.
std::optional<std::pair<std::uint16_t, std::uint16_t>> cell_of(std::int32_t x, std::int32_t y) {
  // The signs are tested first because division rounds toward zero, which would put -1 in cell 0.
  // A cell is 256 leptons wide: 700 falls in cell 2, and 16777216 would be cell 65536, one past
  // the last.
  if (x < 0 || y < 0 || x / 256 > 0xFFFF || y / 256 > 0xFFFF) return std::nullopt;
  return std::pair(static_cast<std::uint16_t>(x / 256), static_cast<std::uint16_t>(y / 256));
}

// Only the cell and the alive flag are known for a voxel animation; the other facts keep their
// defaults. The cell may be none, unlike an entity's.
ExpiredFacts facts_of(const voxel_anim::VoxelAnimObject& anim) {
  ExpiredFacts facts;
  facts.cell = cell_of(anim.location[0], anim.location[1]);
  facts.alive = anim.lifecycle.object_alive;
  return facts;
}

// The disk lasers' retirements go to the world's pending-delete queue.
class QueueDeletions final : public disk_laser::DeferredDeletions {
 public:
  explicit QueueDeletions(DeferredDeleteQueue& queue) : queue_(queue) {}
  void append(std::uint8_t kind, std::uint64_t id) override {
    // The kind arrives as a bare byte, and one that matches no deletion kind stops the program
    // before anything is queued.
    const auto known = deferred_delete_kind_from_byte(kind);
    if (!known) util::invariant_failed("a disk laser queues a known deletion kind");
    queue_.append({*known, id});
  }

 private:
  DeferredDeleteQueue& queue_;
};

// A projectile holder: one flying at the expired object takes its lost-target
// answer; its source and awaited animation are let go of in any case.
void projectile_pointer_expired(Simulation& world, std::uint64_t holder, std::uint64_t expired,
                                const UninitContext& context) {
  auto& shots = world.substrate.projectiles;
  const auto found = shots.iter().find(holder);
  if (found == shots.iter().end()) return;
  // The lost-target answer is worked out only for a shot aimed at the expired object; any other
  // shot is passed NoTarget along with the two ids.
  const projectile::ProjectileTarget replacement = projectile::object_target_id(found->second.target) == expired
                                                       ? projectile_lost_target(world, expired, context)
                                                       : projectile::ProjectileTarget{projectile::NoTarget{}};
  // The shot was found above, so an answer without an outcome is a broken invariant.
  if (!shots.pointer_expired(holder, expired, replacement, false).outcome) {
    util::invariant_failed("present Bullet subscriber");
  }
}

// The animations owned by the object or warning of it, and the particle
// systems that name it, in id order (presented systems first).
void animations_and_particles_pointer_expired(Simulation& world, std::uint64_t id) {
  // The ids are gathered before anything is answered, because answering an animation takes the
  // whole world for writing and could change the maps being walked.
  std::vector<std::uint64_t> anims;
  const auto names = [id](const anim_class::object::AnimObject& anim) {
    return anim.owner_entity == id || anim.owner_terrain == id || anim.attached_bullet == id;
  };
  for (const auto* map : {&world.substrate.anims.anims(), &world.substrate.anims.presentation_anims()}) {
    for (const auto& [anim_id, anim] : *map) {
      if (names(anim)) anims.push_back(anim_id);
    }
  }
  for (const std::uint64_t anim_id : anims) anim_world::lifecycle::anim_pointer_expired(world, anim_id, id);
  auto& systems = world.substrate.particle_systems;
  if (systems.gas_cloud_system() == id) systems.gas_cloud_system().reset();
  systems.presented_pointer_expired(id);
  // Gathered first for the same reason as the animations: each system is then changed through the
  // collection this loop walks.
  std::vector<std::uint64_t> holders;
  for (const auto& [system_id, system] : systems.iter()) {
    const std::vector<std::uint64_t> named = system.expiry_names();
    if (std::ranges::find(named, id) != named.end()) holders.push_back(system_id);
  }
  for (const std::uint64_t system_id : holders) systems.pointer_expired(system_id, id);
}

}  // namespace

bool entity_names(const GameEntity& holder, std::uint64_t id) { return entity_expiry_names(holder, id); }

void notify_pointer_expired(Simulation& world, std::uint64_t id, UninitContext& context) {
  // Entities and voxel animations are the objects the world holds so far.
  if (!world.substrate.store.contains(id) && !world.substrate.voxel_anims.contains_key(id)) return;
  // This way in means that the object leaves for good, so contacts, cargo places and pending
  // entries are dropped, which a broadcast with removing false leaves alone.
  broadcast_pointer_expired(world, id, true, context);
}

// Runs for an object still held as an entity or a voxel animation. For an id in neither store it
// ends after adding the id to the scan batch, if there is one.
void broadcast_pointer_expired(Simulation& world, std::uint64_t id, bool removing, UninitContext& context) {
  // Without rules this counts as false, which matters to the last parasite step in
  // entity_links_pointer_expired.
  const bool onyx = context.rules != nullptr && context.rules->onyx_plays;
  // A scan answer computed ahead that found the object no longer stands.
  if (auto* batch = techno_ai::scan_batch::current_batch(world)) batch->expired.insert(id);
  // A house lets go of the building it lost.
  if (world.substrate.store.contains(id)) {
    for (const intern::InternedId house : world.houses.order()) {
      if (world.houses.get(house)->lost_building == id) world.houses.get_mut(house)->lost_building.reset();
    }
  }
  // Copied once, before any holder is answered. The expired entity is one of its own holders and
  // may be changed on its turn, yet those after it must be judged by the same facts.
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
  // Compares the index with a second answer that does not rest on it. The lists must agree in
  // order as well as in content, since holders are answered in list order.
  if constexpr (util::debug_checks::live_read_check_enabled()) {
    if (holders != ExpiryListeners::asked_of_every(world, id)) {
      util::invariant_failed("the expiry listeners of " + std::to_string(id) + " diverged from a live read");
    }
  }
  for (const Listener& holder : holders) {
    if (holder.kind == ObjectKind::Projectile) {
      projectile_pointer_expired(world, holder.id, id, context);
      continue;
    }
    // Listeners of other kinds get nothing in this loop; animations and particle systems are
    // looked for by their own walk after it.
    if (holder.kind != ObjectKind::Entity) continue;
    notify_entity_pointer_expired(world, holder.id, id, facts, removing);
    entity_links_pointer_expired(world, holder.id, id, removing, onyx, &context);
    if (context.rules != nullptr) spawn_manager::world_spawn::spawn_pointer_expired(world, holder.id, id, context);
    capture_manager::manager_ops::update_capture_manager(
        world.substrate.store, holder.id,
        [id](capture_manager::CaptureManagerState& m) { capture_manager::manager_ops::drop_expired_victim(m, id); });
  }
  animations_and_particles_pointer_expired(world, id);
  QueueDeletions deletions(world.substrate.pending_delete);
  disk_laser::detach_disk_lasers(deletions, world.disk_lasers, id);
}

// Drops the references a holder keeps in its own record. Each group is first decided on a
// read-only view and the record is taken for writing only when something matches; the view is
// fetched again after writes, so no pointer from before them is relied on.
void notify_entity_pointer_expired(Simulation& world, std::uint64_t holder, std::uint64_t expired,
                                   const ExpiredFacts& facts, bool removing) {
  auto& store = world.substrate.store;
  const GameEntity* read = store.get(holder);
  if (read == nullptr) return;
  if (read->fall->parachute_animation == expired) store.get_mut(holder)->fall.write().parachute_animation.reset();
  read = store.get(holder);
  // No house has sensors yet, so an object that stays in the world is never
  // seen by the holder's house: unseen holds whether or not it is removed.
  const bool unseen = true;
  bool lost = attack_target_names(*read, expired);
  // An entity that is not being removed stays the target of holders with its own owner and is lost
  // to the others. When house A's tank is concealed, A's units keep aiming at it and B's units
  // drop it.
  if (!removing) lost = lost && unseen && !(facts.is_entity && facts.owner == read->owner);
  const bool contacts = removing && contacts_name(*read, expired);
  const bool carried = removing && carries(*read, expired);
  const bool spawner = read->seldom->spawn_owner_id.id == expired;
  if (lost) shorten_passive_scan_timer(world, holder);
  if (contacts || carried || spawner) {
    GameEntity& h = *store.get_mut(holder);
    if (contacts) h.clear_live_contact_with(expired);
    if (carried) {
      h.names_unread = true;
      auto& cargo = std::get<passenger::Transport>(h.passenger_role_mut().role).cargo;
      const auto at = std::ranges::find(cargo.passengers, expired);
      // The position is taken before the erase, which invalidates the iterator, so that the size
      // at the same place can go too. With passengers 7, 9, 12 and sizes 1, 2, 1, the loss of 9 at
      // index 1 leaves 7, 12 and 1, 1. The size list may be shorter than the passengers, hence the
      // bound.
      const auto index = static_cast<std::size_t>(at - cargo.passengers.begin());
      cargo.passengers.erase(at);
      if (index < cargo.passenger_sizes.size()) {
        cargo.passenger_sizes.erase(cargo.passenger_sizes.begin() + static_cast<std::ptrdiff_t>(index));
      }
    }
    if (spawner) h.seldom->spawn_owner_id.id.reset();
  }
  if (lost) {
    GameEntity& h = *store.get_mut(holder);
    h.attack_target.target.reset();
    h.names_unread = true;
  }

  // The remaining references, decided on a fresh read.
  read = store.get(holder);
  if (read == nullptr) return;
  const bool structure = read->category == map::entities::EntityCategory::Structure;
  const Seldom& seldom = *read->seldom;
  const auto names = [expired](const std::optional<std::uint64_t>& id) { return id == expired; };
  const bool smoke = names(seldom.damage_smoke_system_id->id);
  const bool fire = names(seldom.fire_particle_system->id);
  const bool spark = names(seldom.spark_particle_system->id);
  const bool railgun = names(seldom.railgun_particle_system->id);
  const bool natural = names(read->building->natural_particle_system);
  const bool destroy_smoke = names(read->building->destroy_smoke_particle_system);
  // A structure keeps its archive target while the object stays in the world; other holders drop
  // it either way.
  const bool archive = target_names(seldom.base_defense_response.archive_target, expired) && (removing || !structure);
  const auto& navigation = read->navigation.overflow();
  const bool suspended_nav = optional_nav_names(navigation.suspended_nav_com, expired) && unseen;
  const auto nav_listed = [expired](const auto& list) {
    return std::ranges::any_of(list, [expired](const auto& target) { return nav_names(target, expired); });
  };
  const bool queued = nav_listed(navigation.nav_queue);
  const bool listed = nav_listed(navigation.nav_list);
  const bool entry = removing && read->pending_entry.id == expired;
  const bool dock = seldom.ammo && names(seldom.ammo->dock);
  // A passenger that leaves alive with strength outside scenario set-up
  // keeps its link to the transport.
  const bool keeps_transport = facts.alive && facts.strength != 0 && world.scenario_init_depth == 0;
  // The facts are those of the expired transport, not of the holder. One that is alive with
  // strength 40 outside set-up keeps both the transporter link and the Inside role; at strength 0,
  // or during set-up, both are dropped.
  const bool transporter = !keeps_transport && read->passenger_role->transporter == expired;
  const bool ride = !keeps_transport && inside(*read, expired);
  const auto& mega = seldom.mega_mission;
  const bool mega_target = target_names(mega.target, expired);
  const bool mega_destination = target_names(mega.destination, expired);
  if (!(smoke || fire || spark || railgun || natural || destroy_smoke || archive || suspended_nav || queued || listed ||
        entry || dock || transporter || ride || mega_target || mega_destination)) {
    return;
  }
  GameEntity* writable = store.get_mut(holder);
  // Nothing was written since the holder was read, so its absence here is a broken invariant.
  if (writable == nullptr) util::invariant_failed("expiry listener read above");
  GameEntity& h = *writable;
  if (smoke) h.seldom->damage_smoke_system_id.write().id.reset();
  if (fire) h.seldom->fire_particle_system.write().id.reset();
  if (spark) h.seldom->spark_particle_system.write().id.reset();
  if (railgun) h.seldom->railgun_particle_system.write().id.reset();
  if (natural) h.building.write().natural_particle_system.reset();
  if (destroy_smoke) h.building.write().destroy_smoke_particle_system.reset();
  if (archive) {
    h.names_unread = true;
    h.seldom->base_defense_response.archive_target.reset();
  }
  if (suspended_nav || queued || listed) {
    // A working copy: the edits below take effect only through store_overflow.
    auto overflow = h.navigation.overflow();
    if (suspended_nav) overflow.suspended_nav_com.reset();
    // Erases each entry that names the object, so duplicates go together and the rest keep their
    // order.
    const auto drop = [expired](std::vector<components::NavTargetRef>& list) {
      std::erase_if(list, [expired](const components::NavTargetRef& target) { return nav_names(target, expired); });
    };
    if (queued) drop(overflow.nav_queue);
    if (listed) drop(overflow.nav_list);
    h.navigation.store_overflow(std::move(overflow));
    h.names_unread = true;
  }
  if (entry) h.pending_entry.id.reset();
  if (dock) {
    h.names_unread = true;
    h.seldom->ammo->dock.reset();
  }
  if (transporter) {
    h.names_unread = true;
    h.passenger_role_mut().transporter.reset();
  }
  if (ride) {
    h.names_unread = true;
    h.passenger_role_mut().role = passenger::NoRole{};
  }
  if (mega_target || mega_destination) {
    auto& mission = h.seldom->mega_mission;
    h.names_unread = true;
    // A lost target decides the destination too, even one that named something else. If the target
    // stood at cell (40, 52), the destination becomes that cell and the target none; without a
    // known cell both end empty.
    if (mega_target) {
      // The mission heads for where the target stood.
      mission.destination.reset();
      if (facts.cell) mission.destination = combat::attack_target::CellTarget{facts.cell->first, facts.cell->second};
      mission.target.reset();
    } else {
      // Only the destination named the object, so the mission's target stays.
      mission.destination.reset();
    }
  }
}

// Undoes the links that tie a holder to another entity: drop credit, lift, distributed fire,
// parasite and follower. The holder is looked up again before each step, because an earlier one
// may have changed or removed it. The context may be null, and then no parasite is brought out of
// the victim.
void entity_links_pointer_expired(Simulation& world, std::uint64_t holder, std::uint64_t expired, bool removing,
                                  bool onyx, UninitContext* context) {
  auto& store = world.substrate.store;
  const auto names = [expired](const std::optional<std::uint64_t>& id) { return id == expired; };
  const GameEntity* read = store.get(holder);
  if (read == nullptr) return;
  if (names(read->seldom->drop_credit.manipulated_by)) {
    GameEntity* h = store.get_mut(holder);
    if (h == nullptr) util::invariant_failed("same listener");
    h->seldom->drop_credit.manipulated_by.reset();
  }
  // A lift lets go from both ends; the locomotor release itself belongs to
  // the locomotion's own expiry answer.
  read = store.get(holder);
  if (read != nullptr && names(read->lift->target)) {
    // The far end may be gone from the store already; the holder's own end is cleared regardless.
    if (auto* held = store.get_mut(expired)) held->lift.write().source.reset();
    store.get_mut(holder)->lift.write().target.reset();
  }
  read = store.get(holder);
  if (read != nullptr && names(read->lift->source)) {
    if (auto* lifter = store.get_mut(expired)) lifter->lift.write().target.reset();
    store.get_mut(holder)->lift.write().source.reset();
  }
  read = store.get(holder);
  if (read != nullptr) {
    const distributed_fire::Target target = combat::attack_target::EntityTarget{expired};
    const auto& fire = *read->seldom->distributed_fire;
    // The object may stand among the candidates, in the history or in both; either is enough to
    // pass the expiry on to the fire record.
    const bool listed =
        std::ranges::any_of(fire.candidates, [&](const auto& candidate) { return candidate.target == target; }) ||
        std::ranges::find(fire.history, target) != fire.history.end();
    if (listed) store.get_mut(holder)->seldom->distributed_fire.write().pointer_expired(target);
  }
  // An eater that died lets go of its victim.
  read = store.get(holder);
  if (read != nullptr && names(read->parasite.eater)) {
    const GameEntity* eater = store.get(expired);
    // An eater still stored with health above 0 stays linked here, whether it is being removed or
    // not.
    if (eater == nullptr || eater->health.current <= 0) store.get_mut(holder)->parasite.eater.reset();
  }
  // A living parasite inside the expiring victim comes out beside it, or
  // dies with it.
  read = store.get(holder);
  // This step needs the victim to be answered as its own holder, which is why the expired entity
  // belongs among its listeners. It also needs the rules.
  if (read != nullptr && holder == expired && read->parasite.eater && context != nullptr && context->rules != nullptr) {
    combat::parasite::ContextSteps steps(*context);
    combat::parasite::Hold hold{world, *context->rules, steps};
    combat::parasite::release_for_expired_victim(hold, expired, removing, onyx);
  }
  read = store.get(holder);
  // Whatever the release left is cleared, with one exception: when onyx is true and the victim
  // stays in the world, the link to its eater is kept.
  if (read != nullptr && holder == expired && (removing || !onyx) && read->parasite.eater) {
    store.get_mut(holder)->parasite.eater.reset();
  }
  read = store.get(holder);
  if (read != nullptr && names(read->seldom->unit_follower)) {
    if (read->category != map::entities::EntityCategory::Unit) {
      util::invariant_failed("only a Unit follows another unit");
    }
    GameEntity& h = *store.get_mut(holder);
    h.names_unread = true;
    h.seldom->unit_follower.reset();
  }
}

// Brings the holder's next passive scan forward after it lost its target. Does nothing during
// scenario set-up, for an entity without a scan, or when at most 10 frames are left. A timer with
// 45 frames left at frame 1000 that draws 6 is restarted at 1000 for 6 frames.
bool shorten_passive_scan_timer(Simulation& world, std::uint64_t holder) {
  auto& store = world.substrate.store;
  if (world.scenario_init_depth != 0) return false;
  const auto scan = store.passive_scan(holder);
  if (!scan) return false;
  const auto now = static_cast<std::int32_t>(world.session.binary_frame);
  if (scan->timer.time_left(now) <= 10) return false;
  // The draw comes from the scenario's shared random stream, so it is made only after every early
  // return; an extra or missing draw would shift all later ones.
  const auto frames = static_cast<std::int32_t>(world.scenario_rng.next_range_u32_inclusive(4, 8));
  auto row = store.get_mut_with_passive_scan(holder);
  if (!row) util::invariant_failed("queried passive timer owner remains present");
  row->second->timer = timer::CdTimer::started(now, frames);
  return true;
}

}  // namespace sim::world::lifecycle
