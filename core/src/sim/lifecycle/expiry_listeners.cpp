/*
 * Finds the entities and projectiles that must hear about an object's expiry, without walking both
 * stores each time. One index per store maps a holder to the ids it references and, in reverse, an
 * id to its holders. reached_by first brings both indexes up to date from the stores' write
 * journals, then takes the candidates for the target and confirms each against its live record,
 * rereading those that fail. asked_of_every gets its answer by a full scan with the same tests.
 * The entity index and the entity check share one walk over the references, so they agree on what
 * counts as a reference.
 */
#include "sim/lifecycle/expiry_listeners.h"

#include <algorithm>
#include <variant>

#include "sim/world/simulation.h"

namespace sim::world::lifecycle {

namespace {

using game_entity::GameEntity;

// Visits the ids the entity's references name, in the enumeration's order;
// stops when the visitor returns true and reports whether it did.
template <class Visit>
bool visit_entity_references(const GameEntity& e, Visit&& visit) {
  // The helpers answer false for an empty reference, so the walk goes on. A reference field that
  // is not visited in this function is unknown to both the index and the direct check, and its
  // holder would not be reached through it.
  const auto optional = [&](const std::optional<std::uint64_t>& id) { return id && visit(*id); };
  const auto nav = [&](const components::NavTargetRef& target) {
    // Navigation targets that are not objects carry no id to visit and are passed over.
    const auto* object = std::get_if<components::NavTargetRef::Object>(&target.value);
    return object != nullptr && visit(object->id);
  };
  if (optional(e.fall->parachute_animation)) return true;
  if (e.parasite.class_ && optional(e.parasite.class_->victim)) return true;
  if (const auto& target = e.attack_target.target) {
    if (const auto* object = std::get_if<combat::attack_target::EntityTarget>(&*target)) {
      if (visit(object->id)) return true;
    }
  }
  const auto target = [&](const std::optional<combat::attack_target::TargetKind>& held) {
    const auto* object = held ? std::get_if<combat::attack_target::EntityTarget>(&*held) : nullptr;
    return object != nullptr && visit(object->id);
  };
  const auto& seldom = *e.seldom;
  if (target(seldom.base_defense_response.archive_target)) return true;
  for (const auto& contact : seldom.radio_contacts->slots) {
    if (optional(contact)) return true;
  }
  // The role is a variant, so an entity is visited either as a transport here or as a passenger
  // further down, not both.
  const auto& role = e.passenger_role->role;
  if (const auto* transport = std::get_if<passenger::Transport>(&role)) {
    for (const std::uint64_t id : transport->cargo.passengers) {
      if (visit(id)) return true;
    }
  }
  const auto& navigation = e.navigation.overflow();
  for (const auto& target : navigation.nav_queue) {
    if (nav(target)) return true;
  }
  for (const auto& target : navigation.nav_list) {
    if (nav(target)) return true;
  }
  if (navigation.suspended_nav_com && nav(*navigation.suspended_nav_com)) return true;
  if (const auto* ride = std::get_if<passenger::Inside>(&role)) {
    if (visit(ride->transport_id)) return true;
  }
  if (optional(seldom.unit_follower)) return true;
  if (optional(e.passenger_role->transporter) || optional(e.pending_entry.id) || optional(seldom.spawn_owner_id.id)) {
    return true;
  }
  if (optional(seldom.fire_particle_system->id) || optional(seldom.spark_particle_system->id) ||
      optional(seldom.railgun_particle_system->id) || optional(seldom.damage_smoke_system_id->id)) {
    return true;
  }
  if (seldom.ammo && optional(seldom.ammo->dock)) return true;
  if (optional(e.lift->target) || optional(e.lift->source) || optional(seldom.drop_credit.manipulated_by)) return true;
  if (optional(e.building->natural_particle_system) || optional(e.building->destroy_smoke_particle_system)) {
    return true;
  }
  if (target(seldom.mega_mission.destination) || target(seldom.mega_mission.target)) return true;
  // Both managers may be absent, in which case they add no references.
  if (const auto* spawns = e.spawn_manager.get()) {
    if (target(spawns->current_target) || target(spawns->queued_target)) return true;
    for (const auto& slot : spawns->slots) {
      if (optional(slot.spawn)) return true;
    }
  }
  if (const auto* captures = e.capture_manager.get()) {
    for (const auto& node : captures->nodes) {
      if (visit(node.victim)) return true;
    }
  }
  const auto& fire = *seldom.distributed_fire;
  for (const auto& candidate : fire.candidates) {
    if (target(candidate.target)) return true;
  }
  for (const auto& fired : fire.history) {
    if (target(fired)) return true;
  }
  return false;
}

// Turns 7, 3, 7 into 3, 7. StoreIndex::replace walks two lists side by side and needs them
// ascending, and a repeated id would enter the holder twice in the reverse map.
void sort_unique(std::vector<std::uint64_t>& ids) {
  std::ranges::sort(ids);
  const auto [first, last] = std::ranges::unique(ids);
  ids.erase(first, last);
}

// Re-reads one entity's holds into the index; a gone entity leaves it.
void reread_entity(StoreIndex& index, const entity_store::EntityStore& store, std::uint64_t id) {
  const GameEntity* entity = store.get(id);
  if (entity == nullptr) {
    if (index.holds_of(id) != nullptr) index.replace(id, nullptr);
    return;
  }
  // Borrows the index's scratch vector to reuse its memory between rereads; it is handed back at
  // the end. The clear is needed because the moved vector may bring old contents along.
  Holds fresh{std::move(index.scratch), false};
  fresh.ids.clear();
  fresh.asks_every = entity_expiry_holds(*entity, fresh.ids);
  sort_unique(fresh.ids);
  const Holds* current = index.holds_of(id);
  // A holder with no references that does not ask for everything gets no entry at all, which keeps
  // the index to holders that matter.
  if (fresh.ids.empty() && !fresh.asks_every) {
    if (current != nullptr) index.replace(id, nullptr);
  } else if (current == nullptr || *current != fresh) {
    index.replace(id, &fresh);
  }
  // Possible because replace copies the holds into the index and keeps no pointer to fresh.
  index.scratch = std::move(fresh.ids);
  index.scratch.clear();
}

// Re-reads one projectile's holds into the index; a gone projectile leaves
// it.
void reread_projectile(StoreIndex& index, const projectile::ProjectileStore& store, std::uint64_t id) {
  const auto found = store.iter().find(id);
  if (found == store.iter().end()) {
    if (index.holds_of(id) != nullptr) index.replace(id, nullptr);
    return;
  }
  Holds fresh{std::move(index.scratch), false};
  fresh.ids.clear();
  projectile_expiry_holds(found->second, fresh.ids);
  sort_unique(fresh.ids);
  const Holds* current = index.holds_of(id);
  // Projectiles do not use asks_every, so an empty list alone decides that the entry goes.
  if (fresh.ids.empty()) {
    if (current != nullptr) index.replace(id, nullptr);
  } else if (current == nullptr || *current != fresh) {
    index.replace(id, &fresh);
  }
  index.scratch = std::move(fresh.ids);
  index.scratch.clear();
}

}  // namespace

// A source_id of 0 means no source and is not listed. The fields read here must stay the same as
// in projectile_expiry_names: one only listed here would be rejected on confirmation, one only
// tested there would be missing from the index.
void projectile_expiry_holds(const projectile::Projectile& p, std::vector<std::uint64_t>& out) {
  if (p.source_id != 0) out.push_back(p.source_id);
  if (const auto target = projectile::object_target_id(p.target)) out.push_back(*target);
  if (p.awaited_anim) out.push_back(*p.awaited_anim);
}

bool projectile_expiry_names(const projectile::Projectile& p, std::uint64_t target) {
  // The test for 0 keeps a projectile without a source from matching a target of 0; an empty
  // optional equals no id.
  return (p.source_id != 0 && p.source_id == target) || projectile::object_target_id(p.target) == target ||
         p.awaited_anim == target;
}

// An entity with a parasite eater listens to every expiry, whichever ids it references.
bool entity_asks_every(const GameEntity& entity) { return entity.parasite.eater.has_value(); }

// Appends to out without clearing it and may repeat an id, since the visitor never stops the walk;
// callers sort and remove duplicates. The result is the asks-every answer, not whether something
// was found.
bool entity_expiry_holds(const GameEntity& entity, std::vector<std::uint64_t>& out) {
  visit_entity_references(entity, [&out](std::uint64_t id) {
    out.push_back(id);
    return false;
  });
  return entity_asks_every(entity);
}

bool entity_expiry_names(const GameEntity& entity, std::uint64_t target) {
  return visit_entity_references(entity, [target](std::uint64_t id) { return id == target; });
}

// Fills the inline slots first and spills only when they are full, so a non-empty overflow means
// full inline slots. Duplicates are not checked: the caller adds an id once.
void SmallIds::add(std::uint64_t id) {
  if (inline_count_ < inline_.size()) {
    inline_[inline_count_++] = id;
  } else {
    overflow_.push_back(id);
  }
}

bool SmallIds::remove(std::uint64_t id) {
  if (inline_count_ > inline_.size()) util::invariant_failed("a small id set holds at most two inline ids");
  for (std::uint8_t i = 0; i < inline_count_; ++i) {
    if (inline_[i] != id) continue;
    // The gap is filled from the overflow to keep the inline slots full while it holds anything:
    // inline 5, 8 with overflow 9, 12 becomes 12, 8 with 9 after removing 5. Without overflow the
    // last inline id moves in and the count drops. Order is lost either way.
    if (!overflow_.empty()) {
      inline_[i] = overflow_.back();
      overflow_.pop_back();
    } else {
      inline_[i] = inline_[inline_count_ - 1];
      --inline_count_;
    }
    return true;
  }
  const auto at = std::ranges::find(overflow_, id);
  if (at == overflow_.end()) return false;
  *at = overflow_.back();
  overflow_.pop_back();
  return true;
}

void SmallIds::append_to(std::vector<std::uint64_t>& out) const {
  out.insert(out.end(), inline_.begin(), inline_.begin() + inline_count_);
  out.insert(out.end(), overflow_.begin(), overflow_.end());
}

// The pointer leads into the index, so it must not be used after a replace for that holder.
const Holds* StoreIndex::holds_of(std::uint64_t holder) const {
  const auto found = holds_.find(holder);
  return found == holds_.end() ? nullptr : &found->second;
}

// Gives the holder new holds, or removes it when value is null, and changes the reverse map only
// where the two lists differ. Both id lists must be ascending and free of duplicates.
void StoreIndex::replace(std::uint64_t holder, const Holds* value) {
  const auto found = holds_.find(holder);
  const Holds* current = found == holds_.end() ? nullptr : &found->second;
  if (current == nullptr && value == nullptr) return;
  if (current != nullptr && value != nullptr && *current == *value) return;
  static const std::vector<std::uint64_t> kNone;
  const auto& before = current != nullptr ? current->ids : kNone;
  const auto& after = value != nullptr ? value->ids : kNone;
  const auto drop = [&](std::uint64_t id) {
    const auto entry = reverse_.find(id);
    if (entry == reverse_.end()) return;
    entry->second.remove(holder);
    // Empty sets are erased, so the reverse map keeps only ids that some holder references.
    if (entry->second.empty()) reverse_.erase(entry);
  };
  auto b = before.begin();
  auto a = after.begin();
  // Merges the lists: before 3, 5, 9 and after 5, 7 drops 3, leaves 5 alone, adds 7 and drops 9.
  while (b != before.end() || a != after.end()) {
    if (a == after.end() || (b != before.end() && *b < *a)) {
      drop(*b++);
    } else if (b == before.end() || *a < *b) {
      reverse_[*a++].add(holder);
    } else {
      ++a;
      ++b;
    }
  }
  const bool asked_before = current != nullptr && current->asks_every;
  const bool asked_after = value != nullptr && value->asks_every;
  if (asked_after && !asked_before) asks_every_.insert(holder);
  if (asked_before && !asked_after) asks_every_.erase(holder);
  // The stored holds are written last because the old list is a reference into them and is still
  // being read during the merge. With a null value the entry is known to exist, since null against
  // no entry returned at the top.
  if (value == nullptr) {
    holds_.erase(found);
  } else if (current == nullptr) {
    holds_.emplace(holder, *value);
  } else {
    found->second = *value;
  }
}

// Lists holders that ask for everything first, then those that reference the target, sorted
// because the id sets keep no order. A holder of both kinds appears twice: asking 4 and
// referencing 9, 4 gives 4, 4, 9, so callers remove duplicates.
std::vector<std::uint64_t> StoreIndex::reaching(std::uint64_t target) const {
  std::vector<std::uint64_t> out(asks_every_.begin(), asks_every_.end());
  const std::size_t second = out.size();
  if (const auto entry = reverse_.find(target); entry != reverse_.end()) entry->second.append_to(out);
  std::sort(out.begin() + static_cast<std::ptrdiff_t>(second), out.end());
  return out;
}

// Returns the indexed holders that are not in stored, which the callers then drop. stored must be
// ascending for the binary search; the result has the order of the index and is sorted by the
// callers.
std::vector<std::uint64_t> StoreIndex::rereads(const std::vector<std::uint64_t>& stored) const {
  std::vector<std::uint64_t> stale;
  for (const auto& [holder, held] : holds_) {
    if (!std::ranges::binary_search(stored, holder)) stale.push_back(holder);
  }
  return stale;
}

void ExpiryListeners::refresh_entities(Simulation& world) {
  auto& store = world.substrate.store;
  // Every id whose write the store journaled is re-read, present or gone,
  // whether or not its names-unread mark is up: a reference written without
  // the mark must not leave the index stale, and a gone holder must leave it.
  // Re-reading an unchanged entity changes nothing.
  const touch_log::Touched names = store.touch_logs()[1].take();
  const auto* listed = names.listed();
  // The short way needs a journal that lists its ids, an index filled once before, and fewer
  // writes than stored entities: 3 writes among 500 entities reread 3, while 500 writes take the
  // full pass. An empty store also takes the full pass, which empties the index.
  if (listed != nullptr && entities.primed && listed->size() < store.len()) {
    std::vector<std::uint64_t> ids = *listed;
    sort_unique(ids);
    for (const std::uint64_t id : ids) reread_entity(entities, store, id);
    return;
  }
  entities.primed = true;
  const std::vector<std::uint64_t> every = store.keys_sorted();
  std::vector<std::uint64_t> stale = entities.rereads(every);
  std::ranges::sort(stale);
  // Holders gone from the store are not among the ids reread below, so they have to be dropped
  // separately.
  for (const std::uint64_t id : stale) entities.replace(id, nullptr);
  for (const std::uint64_t id : every) reread_entity(entities, store, id);
}

void ExpiryListeners::refresh_projectiles(Simulation& world) {
  auto& store = world.substrate.projectiles;
  // The store journals its writes but not its removals: a removed holder is
  // dropped when it is next asked for.
  const touch_log::Touched touched = store.touch_log().take();
  const auto* listed = touched.listed();
  if (listed != nullptr && projectiles.primed && listed->size() < store.len()) {
    std::vector<std::uint64_t> ids = *listed;
    sort_unique(ids);
    for (const std::uint64_t id : ids) reread_projectile(projectiles, store, id);
    return;
  }
  projectiles.primed = true;
  std::vector<std::uint64_t> every;
  every.reserve(store.len());
  // rereads searches this list by halves, so it depends on the store iterating in ascending id
  // order.
  for (const auto& [id, record] : store.iter()) every.push_back(id);
  std::vector<std::uint64_t> stale = projectiles.rereads(every);
  std::ranges::sort(stale);
  for (const std::uint64_t id : stale) projectiles.replace(id, nullptr);
  for (const std::uint64_t id : every) reread_projectile(projectiles, store, id);
}

// Changes the indexes but not the stores. The result is ascending by id with each id once, and
// includes the target itself while it is a stored entity.
std::vector<Listener> ExpiryListeners::reached_by(Simulation& world, std::uint64_t target) {
  refresh_entities(world);
  refresh_projectiles(world);
  const auto& store = world.substrate.store;
  std::vector<std::uint64_t> candidates = entities.reaching(target);
  sort_unique(candidates);
  std::vector<Listener> out;
  out.reserve(candidates.size() + 1);
  for (const std::uint64_t holder : candidates) {
    const GameEntity* entity = store.get(holder);
    // The index only proposes; the live entity decides. The loop runs over its own copy of the
    // candidates, so rereading a holder here does not disturb it.
    if (entity != nullptr && (holder == target || entity_asks_every(*entity) || entity_expiry_names(*entity, target))) {
      out.push_back({holder, ObjectKind::Entity});
    } else {
      // The index was stale for this holder.
      reread_entity(entities, store, holder);
    }
  }
  // The target may already be in the list as a candidate; the final pass removes the repeat.
  if (store.contains(target)) out.push_back({target, ObjectKind::Entity});
  const auto& shots = world.substrate.projectiles;
  std::vector<std::uint64_t> shot_candidates = projectiles.reaching(target);
  sort_unique(shot_candidates);
  for (const std::uint64_t holder : shot_candidates) {
    const auto found = shots.iter().find(holder);
    if (found != shots.iter().end() && projectile_expiry_names(found->second, target)) {
      out.push_back({holder, ObjectKind::Projectile});
    } else {
      reread_projectile(projectiles, shots, holder);
    }
  }
  // The sort is stable and entities were added first, so for equal ids the entity stays in front
  // and is the one kept.
  std::ranges::stable_sort(out, {}, &Listener::id);
  const auto [first, last] = std::ranges::unique(out, {}, &Listener::id);
  out.erase(first, last);
  return out;
}

// Tests every stored record directly and touches no index, so it works on a const world and does
// not depend on the journals. The cost grows with both stores. Each entity is tested once, so the
// target needs no separate entry as it does in reached_by.
std::vector<Listener> ExpiryListeners::asked_of_every(const Simulation& world, std::uint64_t target) {
  std::vector<Listener> out;
  for (const auto& [holder, entity] : world.substrate.store.stored()) {
    if (holder == target || entity_asks_every(entity) || entity_expiry_names(entity, target)) {
      out.push_back({holder, ObjectKind::Entity});
    }
  }
  for (const auto& [holder, shot] : world.substrate.projectiles.iter()) {
    if (projectile_expiry_names(shot, target)) out.push_back({holder, ObjectKind::Projectile});
  }
  std::ranges::stable_sort(out, {}, &Listener::id);
  return out;
}

}  // namespace sim::world::lifecycle
