/*
 * Runs production lines, each building one object in 54 paid steps while further orders wait in
 * its queue. The registry keeps the lines by holder in factories_ and their sequence in order_;
 * both must change together, since the loops look up each holder of order_ with at(). A line is
 * enqueued, resumed to get a step rate, stepped until its progress is 54, and emptied by
 * clear_delivered. Stepping and hashing follow the insertion order, so results do not depend on
 * how the map orders its keys.
 */
#include "sim/production/factory.h"

#include <algorithm>

namespace sim::production::factory {

namespace {

using util::state_hasher::StateHasher;

// Keeps a negative cost from becoming a negative balance, which validate_factory rejects.
std::int32_t clamp_cost(std::int32_t cost) { return std::max(cost, 0); }

// One paid step of a line whose progress is below 54 (the stepping's steps
// 3 to 7, the timer left to the caller); false when the money runs short.
bool take_step(Factory& f, economy::Economy& economy, std::int32_t now) {
  // The old progress is kept for the cost and for undoing the step when the money is short.
  const std::uint16_t p = f.progress;
  f.on_hold = false;
  f.progress = static_cast<std::uint16_t>(p + 1);
  f.changed = true;
  const std::int32_t t = 53 - static_cast<std::int32_t>(p);
  // Spreads the remaining balance over the remaining steps: 1000 at progress 0 costs 1000 / 53 =
  // 18, then 982 / 52 = 18. At progress 52 the divisor is 1 and the whole rest is paid, so the
  // last step normally costs nothing.
  const std::int32_t cost = t != 0 ? f.balance / t : f.balance;
  if (economy.available_money() < cost) {
    // A step without money takes nothing and gives its progress back; the next attempt clears the
    // hold flag again.
    f.progress = p;
    f.on_hold = true;
    return false;
  }
  economy.spend_money(cost);
  f.balance -= cost;
  // The 54th step stops the line but keeps the object, which stays until clear_delivered takes it
  // away.
  if (p == 53) {
    f.balance = 0;
    f.suspended = true;
    f.step_rate_frames = 0;
    f.step_timer = timer::CdTimer::started(now, 0);
  }
  return true;
}

// Gives the bit that complete_now tests in its category mask; a mask of 8 selects vehicles alone.
std::size_t category_bit(ProductionCategory category) {
  switch (category) {
    case ProductionCategory::Building:
      return 0;
    case ProductionCategory::Defense:
      return 1;
    case ProductionCategory::Infantry:
      return 2;
    case ProductionCategory::Vehicle:
      return 3;
    case ProductionCategory::Ship:
      return 4;
    case ProductionCategory::Aircraft:
      break;
  }
  return 5;
}

}  // namespace

Factory Factory::fresh(std::uint64_t insertion_seq, intern::InternedId owner, ProductionCategory category,
                       intern::InternedId type_ident, std::int32_t cost) {
  Factory f;
  f.object = PendingObject{std::nullopt, type_ident, false, false};
  f.insertion_seq = insertion_seq;
  f.owner = owner;
  f.category = category;
  f.balance = clamp_cost(cost);
  return f;
}

// Gives 1 for a running line, 3 for a finished one that still has its object, and 2 for anything
// else.
std::uint8_t Factory::cameo_state() const {
  if (is_running()) return 1;
  return progress == kSteps && object ? 3 : 2;
}

// The order and width of the writes define the hash. Optional parts are preceded by a presence
// byte, and the changed flag is left out.
void Factory::hash_state(StateHasher& h) const {
  h.write_u32(owner.value);
  h.write_u8(static_cast<std::uint8_t>(category));
  h.write_u64(insertion_seq);
  h.write_u16(progress);
  h.write_u16(step_rate_frames);
  h.write_i32(step_timer.start_frame);
  h.write_i32(step_timer.duration);
  h.write_i32(balance);
  if (!object) {
    h.write_u8(0);
  } else {
    h.write_u8(1);
    h.write_u32(object->type_ident.value);
    // Written only when set, so an object without the order hashes as if the flag did not exist.
    if (object->commander_order) util::state_hasher::write_tag(h, "commander-order");
    if (object->entity_id) {
      h.write_u8(1);
      h.write_u64(*object->entity_id);
    } else {
      h.write_u8(0);
    }
  }
  h.write_u8(on_hold ? 1 : 0);
  h.write_u8(suspended ? 1 : 0);
  h.write_u8(auto_resume_blocked ? 1 : 0);
  h.write_u64(queue.size());
  for (const QueueEntry& entry : queue) {
    h.write_u32(entry.type_ident.value);
    h.write_u64(entry.enqueue_order);
  }
}

// Gives the frames per step: 900 / 54 = 16, and at most 255. The minimum of 1 matters because
// step_all treats a rate of 0 as stopped.
std::uint16_t step_rate(std::int32_t build_time) {
  if (build_time < kSteps) return 1;
  return static_cast<std::uint16_t>(std::min(build_time / kSteps, 255));
}

const Factory* FactoryRegistry::get(const FactoryHolder& holder) const {
  const auto it = factories_.find(holder);
  return it == factories_.end() ? nullptr : &it->second;
}

Factory* FactoryRegistry::get_mut(const FactoryHolder& holder) {
  const auto it = factories_.find(holder);
  return it == factories_.end() ? nullptr : &it->second;
}

// Prefers the line that view finds; otherwise takes the earliest inserted building factory of the
// same owner and category.
const Factory* FactoryRegistry::owner_view(intern::InternedId owner, ProductionCategory category) const {
  if (const Factory* f = view(owner, category)) return f;
  for (const auto& [seq, holder] : order_) {
    if (holder.index() != 1) continue;
    const Factory& f = factories_.at(holder);
    if (f.owner == owner && f.category == category) return &f;
  }
  return nullptr;
}

// Counts queued entries and the object in production, but without the fallback to building
// factories that owner_view has.
std::size_t FactoryRegistry::count_total(intern::InternedId owner, ProductionCategory category,
                                         intern::InternedId type) const {
  const Factory* f = view(owner, category);
  if (f == nullptr) return 0;
  std::size_t count = 0;
  for (const QueueEntry& entry : f->queue) count += entry.type_ident == type ? 1 : 0;
  if (f->object && f->object->type_ident == type) ++count;
  return count;
}

// The pointers refer to lines inside the registry, so they must not outlive the removal of a line.
std::vector<std::pair<FactoryHolder, const Factory*>> FactoryRegistry::holders_insertion_ordered() const {
  std::vector<std::pair<FactoryHolder, const Factory*>> out;
  out.reserve(order_.size());
  for (const auto& [seq, holder] : order_) out.emplace_back(holder, &factories_.at(holder));
  return out;
}

// An existing line of the holder is removed first, or its old sequence entry would remain in
// order_. The sequence number is read before the factory is moved.
void FactoryRegistry::insert(const FactoryHolder& holder, Factory factory) {
  remove_factory(holder);
  order_.emplace(factory.insertion_seq, holder);
  factories_.emplace(holder, std::move(factory));
}

void FactoryRegistry::remove_factory(const FactoryHolder& holder) {
  const auto it = factories_.find(holder);
  if (it == factories_.end()) return;
  // The entry is found by sequence number and holder, so insertion_seq must not change while a
  // line is stored.
  order_.erase({it->second.insertion_seq, holder});
  factories_.erase(it);
}

std::optional<Factory> FactoryRegistry::remove_building_factory(std::uint64_t entity) {
  const FactoryHolder holder = building_holder(entity);
  const auto it = factories_.find(holder);
  if (it == factories_.end()) return std::nullopt;
  Factory taken = std::move(it->second);
  order_.erase({taken.insertion_seq, holder});
  factories_.erase(it);
  return taken;
}

// The moved line keeps its insertion_seq and with it its turn in the stepping order. Nothing
// happens if the target already has a factory or the source has none.
bool FactoryRegistry::transfer_building_factory_attachment(std::uint64_t from, std::uint64_t to) {
  if (get(building_holder(to)) != nullptr || get(building_holder(from)) == nullptr) return false;
  Factory moved = *remove_building_factory(from);
  insert(building_holder(to), std::move(moved));
  return true;
}

// Starts a new line if the holder has none, reuses an idle one, and otherwise appends to the
// queue. A blocked order is rejected in all three cases.
EnqueueOutcome FactoryRegistry::enqueue(intern::InternedId owner, ProductionCategory category,
                                        intern::InternedId type_ident, std::uint64_t order, std::int32_t cost,
                                        std::int32_t queue_limit, bool blocked, bool restart) {
  const FactoryHolder holder = house_holder(owner, category);
  Factory* f = get_mut(holder);
  if (f == nullptr) {
    if (blocked) return EnqueueOutcome::Rejected;
    insert(holder, Factory::fresh(order, owner, category, type_ident, cost));
    return EnqueueOutcome::Started;
  }
  // Without restart, an empty line is reused only if nothing is queued and it is stopped. It keeps
  // its old insertion_seq, so its turn does not change.
  if (!f->object && (restart || (f->queue.empty() && (f->step_rate_frames == 0 || f->suspended)))) {
    if (blocked) return EnqueueOutcome::Rejected;
    f->object = PendingObject{std::nullopt, type_ident, false, false};
    f->step_timer = timer::CdTimer{timer::CdTimer::kStopped, 0};
    f->balance = clamp_cost(cost);
    f->progress = 0;
    f->step_rate_frames = 0;
    f->suspended = true;
    f->changed = true;
    return EnqueueOutcome::Started;
  }
  // The size check keeps the comparison within the 32-bit range; a limit of 0 or less rejects each
  // entry.
  if (f->queue.size() > 2147483647u || blocked ||
      static_cast<std::int64_t>(f->queue.size()) >= static_cast<std::int64_t>(queue_limit)) {
    return EnqueueOutcome::Rejected;
  }
  f->queue.push_back(QueueEntry{order, type_ident});
  return EnqueueOutcome::Queued;
}

bool FactoryRegistry::suspend(intern::InternedId owner, ProductionCategory category, std::int32_t now,
                              bool auto_resume_blocked) {
  Factory* f = get_mut(house_holder(owner, category));
  // A line that is already suspended also keeps its auto_resume_blocked value.
  if (f == nullptr || f->suspended) return false;
  f->auto_resume_blocked = auto_resume_blocked;
  f->suspended = true;
  f->step_rate_frames = 0;
  f->step_timer = timer::CdTimer::started(now, 0);
  return true;
}

bool FactoryRegistry::resume(const FactoryHolder& holder, std::int32_t build_time, std::int32_t now, bool stop_again,
                             std::int32_t money) {
  Factory* f = get_mut(holder);
  // Progress 54 is refused here, which also keeps the divisor below from being zero.
  if (f == nullptr || !f->object || !f->suspended || f->progress == kSteps) return false;
  f->suspended = false;
  const std::uint16_t rate = step_rate(build_time);
  f->step_rate_frames = rate;
  f->step_timer = timer::CdTimer::started(now, rate);
  // The divisor is 54 - progress here, where the steps divide by 53 - p.
  const std::int32_t cost = f->balance / (static_cast<std::int32_t>(kSteps) - f->progress);
  // The rate and timer are already set at this point, so this false differs from the one above,
  // which leaves the line untouched.
  if (money < cost) return false;
  f->auto_resume_blocked = true;
  if (stop_again) {
    f->suspended = true;
    f->step_rate_frames = 0;
    f->step_timer.duration = 0;
  }
  return true;
}

// Removes queue entries itself but only reports the object in production: CancelActive carries its
// id, type and balance, and the line still holds it afterwards.
CancelOneOutcome FactoryRegistry::cancel_one(intern::InternedId owner, ProductionCategory category, bool by_type,
                                             intern::InternedId type_ident, bool all, bool has_build_category,
                                             bool building_queue) {
  Factory* f = get_mut(house_holder(owner, category));
  if (f == nullptr) return NoLine{};
  const auto active = [&]() -> CancelOneOutcome {
    // Reads the object unchecked, so each use has to establish first that there is one.
    return CancelActive{f->object->entity_id, f->object->type_ident, f->balance};
  };
  if (!by_type) return f->object ? active() : CancelOneOutcome{ObjectGone{}};
  // Removes the first entry of the type, or with all every one; how many.
  const auto search = [&]() {
    std::size_t removed = 0;
    for (auto it = f->queue.begin(); it != f->queue.end();) {
      if (it->type_ident == type_ident) {
        it = f->queue.erase(it);
        ++removed;
        if (!all) break;
      } else {
        ++it;
      }
    }
    return removed;
  };
  const bool object_of_type = f->object && f->object->type_ident == type_ident;
  // Here the queue goes before the object. For a queue A, B, A and type A, a single cancel removes
  // the first A; with all, both go, and an active A is then reported instead of Dequeued.
  if (!has_build_category || (building_queue && f->object)) {
    const std::size_t removed = search();
    if (removed != 0 && !all) return Dequeued{};
    if (object_of_type) return active();
    if (removed != 0) return Dequeued{};
    return NoLine{};
  }
  if (building_queue) {
    if (!all) return ObjectGone{};
    if (search() != 0) return Dequeued{};
    return f->queue.empty() ? CancelOneOutcome{ObjectGone{}} : CancelOneOutcome{NoLine{}};
  }
  // On this remaining path the queue is not searched; only the object can match.
  if (object_of_type) return active();
  if (f->object) return NoLine{};
  return ObjectGone{};
}

void FactoryRegistry::mark_commander_order(intern::InternedId owner, ProductionCategory category) {
  Factory* f = get_mut(house_holder(owner, category));
  if (f != nullptr && f->object) f->object->commander_order = true;
}

// Empties a finished line but leaves it registered with its queue, so enqueue can later start a
// new object in it.
void FactoryRegistry::clear_delivered(const FactoryHolder& holder, std::int32_t now) {
  Factory* f = get_mut(holder);
  if (f == nullptr || f->progress != kSteps) return;
  f->object.reset();
  f->suspended = true;
  f->changed = true;
  f->progress = 0;
  f->step_rate_frames = 0;
  f->step_timer = timer::CdTimer::started(now, 0);
}

// Lines of one owner draw on the same money, so an earlier inserted line is served first when it
// is short.
void FactoryRegistry::step_all(const EconomyOf& economy_of, std::int32_t now) {
  for (const auto& [seq, holder] : order_) {
    Factory& f = factories_.at(holder);
    if (!f.object || f.suspended || f.progress > 53) continue;
    economy::Economy* economy = economy_of(f.owner);
    if (economy == nullptr) continue;
    if (f.step_rate_frames == 0 || f.step_timer.time_left(now) != 0) continue;
    // The timer restarts before the payment, so a line without money waits a full interval before
    // it tries again. The last step must be able to overwrite this timer with a stopped one.
    f.step_timer = timer::CdTimer::started(now, f.step_rate_frames);
    (void)take_step(f, *economy, now);
  }
}

// Pays the remaining steps of the owner's selected lines at once. A line that runs out of money
// keeps the steps already paid and stays on hold; suspended lines are passed over.
void FactoryRegistry::complete_now(const EconomyOf& economy_of, std::int32_t now, intern::InternedId owner,
                                   std::uint32_t category_mask) {
  for (const auto& [seq, holder] : order_) {
    Factory& f = factories_.at(holder);
    if (f.owner != owner || !f.object || f.suspended) continue;
    if ((category_mask >> category_bit(f.category) & 1u) == 0) continue;
    economy::Economy* economy = economy_of(owner);
    if (economy == nullptr) continue;
    for (int i = 0; i < kSteps && f.progress < kSteps; ++i) {
      if (!take_step(f, *economy, now)) break;
    }
    if (f.progress == kSteps) {
      f.step_rate_frames = 0;
      f.step_timer = timer::CdTimer::started(now, 0);
    }
  }
}

void FactoryRegistry::hash_state(StateHasher& h) const {
  for (const auto& [seq, holder] : order_) {
    const Factory& f = factories_.at(holder);
    // Only building factories write a tag and their entity id before their state; the others are
    // hashed without a prefix.
    if (holder.index() == 1) {
      util::state_hasher::write_tag(h, "building-factory-v1");
      h.write_u64(std::get<1>(holder));
    }
    f.hash_state(h);
  }
}

void ProductionState::hash_state(StateHasher& h) const {
  // Each id as the pair (id, 0) folded into one u64: the id itself.
  for (const std::uint64_t id : primary_factories) h.write_u64(id);
  h.write_u64(next_enqueue_order);
  factories.hash_state(h);
  // Without live rules nothing is written at all, not even a marker, so the hash equals that of a
  // state without this section.
  if (live_rules.build_speed || !live_rules.build_time_multipliers.empty()) {
    util::state_hasher::write_tag(h, "live-production-rules-v1");
    if (live_rules.build_speed) {
      h.write_u8(1);
      h.write_u64(*live_rules.build_speed);
    } else {
      h.write_u8(0);
    }
    h.write_u64(live_rules.build_time_multipliers.size());
    for (const auto& [name, bits] : live_rules.build_time_multipliers) {
      util::state_hasher::write_tag(h, name);
      h.write_u32(bits);
    }
  }
}

// Checks the ranges the stepping relies on. A progress above 54 could be neither stepped nor
// cleared, since clear_delivered tests for exactly 54.
util::Result<void> validate_factory(const Factory& factory) {
  if (factory.progress > kSteps) return util::fail("factory progress {} is above {}", factory.progress, kSteps);
  if (factory.step_rate_frames > 255) {
    return util::fail("factory step rate {} is above 255 frames", factory.step_rate_frames);
  }
  if (factory.balance < 0) return util::fail("factory balance {} is below 0", factory.balance);
  return {};
}

}  // namespace sim::production::factory
