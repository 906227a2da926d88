#pragma once

// The production lines of a match: one factory per house and production
// category (or per factory building of the classic computer player), each
// with at most one object in production, a queue behind it, the progress in
// 54 steps, the step timer and the money still owed; and the registry that
// steps, hashes and lists them in their insertion order.

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "sim/components/economy.h"
#include "sim/components/timer.h"
#include "sim/intern/intern.h"
#include "sim/production/production_category.h"
#include "util/error.h"
#include "util/native_x87.h"
#include "util/save_codec/forms.h"
#include "util/state_hasher.h"

namespace sim::production::factory {

using production_category::ProductionCategory;

// The steps of one production; 54 means complete.
inline constexpr std::uint16_t kSteps = 54;

// House lines sort before building lines; house keys by owner, then category.
using HouseKey = std::pair<intern::InternedId, ProductionCategory>;
using FactoryHolder = std::variant<HouseKey, std::uint64_t>;

inline FactoryHolder house_holder(intern::InternedId owner, ProductionCategory category) {
  return FactoryHolder{std::in_place_index<0>, HouseKey{owner, category}};
}
inline FactoryHolder building_holder(std::uint64_t entity) { return FactoryHolder{std::in_place_index<1>, entity}; }

struct PendingObject {
  // Absent until the object has been constructed in limbo.
  std::optional<std::uint64_t> entity_id;
  intern::InternedId type_ident;
  bool completion_announced = false;
  bool commander_order = false;
  friend bool operator==(const PendingObject&, const PendingObject&) = default;
};

// The saved form: the two flags as one byte (bit 0 announced, bit 1
// commander order).
struct SavedPendingObject {
  std::uint32_t type_ident = 0;
  std::optional<std::uint64_t> entity_id;
  std::uint8_t delivery_flags = 0;

  static constexpr std::string_view kSavedName = "SavedPendingObject";
  template <class V>
  void fields(V& v) {
    v.field("type_id", type_ident);
    v.field("entity_id", entity_id);
    v.field("delivery_flags", delivery_flags);
  }
};

struct QueueEntry {
  std::uint64_t enqueue_order = 0;
  intern::InternedId type_ident;
  friend bool operator==(const QueueEntry&, const QueueEntry&) = default;

  static constexpr std::string_view kSavedName = "QueueEntry";
  template <class V>
  void fields(V& v) {
    v.field("type_id", type_ident);
    v.field("enqueue_order", enqueue_order);
  }
};

struct Factory {
  std::optional<PendingObject> object;
  std::deque<QueueEntry> queue;
  timer::CdTimer step_timer{timer::CdTimer::kStopped, 0};
  std::uint64_t insertion_seq = 0;
  intern::InternedId owner;
  // Never below 0.
  std::int32_t balance = 0;
  // 0 to 54.
  std::uint16_t progress = 0;
  // 1 to 255 while running; 0 while not.
  std::uint16_t step_rate_frames = 0;
  bool on_hold = false;
  bool suspended = true;
  bool auto_resume_blocked = true;
  // Set by creation, fresh starts, step attempts, resets and deliveries;
  // read and cleared by publishing. Not hashed.
  bool changed = true;
  ProductionCategory category = ProductionCategory::Building;

  friend bool operator==(const Factory&, const Factory&) = default;

  // The template of a new line: a fresh object of the type, stopped.
  static Factory fresh(std::uint64_t insertion_seq, intern::InternedId owner, ProductionCategory category,
                       intern::InternedId type_ident, std::int32_t cost);

  bool is_running() const { return step_rate_frames != 0 && !suspended; }
  // The object when complete.
  std::optional<PendingObject> complete_object() const { return progress == kSteps ? object : std::nullopt; }
  // 1 in production, 3 complete, 2 stopped.
  std::uint8_t cameo_state() const;
  void hash_state(util::state_hasher::StateHasher& hasher) const;

  static constexpr std::string_view kSavedName = "Factory";
  template <class V>
  void fields(V& v) {
    v.field("owner", owner);
    v.field("category", category);
    v.field("progress", progress);
    v.field("step_rate_frames", step_rate_frames);
    v.field("step_timer", step_timer);
    v.field("balance", balance);
    v.field("object", object);
    v.field("on_hold", on_hold);
    v.field("suspended", suspended);
    v.field("auto_resume_blocked", auto_resume_blocked);
    v.field("queue", queue);
    v.field("insertion_seq", insertion_seq);
    v.field("changed", changed);
  }
};

// The frames per step of a build time: 1 below 54, else time / 54, at most
// 255.
std::uint16_t step_rate(std::int32_t build_time);

enum class EnqueueOutcome : std::uint8_t { Started, Queued, Rejected };

// What a cancel order removes.
struct NoLine {};
struct Dequeued {};
struct ObjectGone {};
struct CancelActive {
  std::optional<std::uint64_t> entity_id;
  intern::InternedId type_ident;
  std::int32_t balance = 0;
};
using CancelOneOutcome = std::variant<NoLine, Dequeued, ObjectGone, CancelActive>;

// The economy of an owner; null for a house that is not there.
using EconomyOf = std::function<economy::Economy*(intern::InternedId owner)>;

class FactoryRegistry {
 public:
  const Factory* get(const FactoryHolder& holder) const;
  Factory* get_mut(const FactoryHolder& holder);
  const Factory* view(intern::InternedId owner, ProductionCategory category) const {
    return get(house_holder(owner, category));
  }
  const Factory* building_factory(std::uint64_t entity) const { return get(building_holder(entity)); }
  // The house line, else the first building line of that owner and
  // category in insertion order.
  const Factory* owner_view(intern::InternedId owner, ProductionCategory category) const;
  // How often the type occurs in the house line: its queue entries, and 1
  // for the object.
  std::size_t count_total(intern::InternedId owner, ProductionCategory category, intern::InternedId type) const;
  // (holder, factory) in insertion order.
  std::vector<std::pair<FactoryHolder, const Factory*>> holders_insertion_ordered() const;
  bool empty() const { return factories_.empty(); }
  std::size_t size() const { return factories_.size(); }
  const std::map<FactoryHolder, Factory>& factories() const { return factories_; }

  // Replaces a factory the holder had, with its insertion-order entry.
  void insert(const FactoryHolder& holder, Factory factory);
  void remove_factory(const FactoryHolder& holder);
  std::optional<Factory> remove_building_factory(std::uint64_t entity);
  // Moves Building(from)'s line to Building(to) whole; false, changing
  // nothing, when `to` has one or `from` has none.
  bool transfer_building_factory_attachment(std::uint64_t from, std::uint64_t to);

  EnqueueOutcome enqueue(intern::InternedId owner, ProductionCategory category, intern::InternedId type_ident,
                         std::uint64_t order, std::int32_t cost, std::int32_t queue_limit, bool blocked, bool restart);
  // Puts House(owner, category) on hold; false without a line or when it is
  // already suspended.
  bool suspend(intern::InternedId owner, ProductionCategory category, std::int32_t now, bool auto_resume_blocked);
  // Starts a suspended line with an object that is not complete; whether
  // the money covers the next step (then, with stop_again, it is stopped at
  // once).
  bool resume(const FactoryHolder& holder, std::int32_t build_time, std::int32_t now, bool stop_again,
              std::int32_t money);
  CancelOneOutcome cancel_one(intern::InternedId owner, ProductionCategory category, bool by_type,
                              intern::InternedId type_ident, bool all, bool has_build_category, bool building_queue);
  void mark_commander_order(intern::InternedId owner, ProductionCategory category);
  // Clears a complete line's object after its delivery: suspended, changed,
  // no progress or rate, the timer (now, 0). The queue stays.
  void clear_delivered(const FactoryHolder& holder, std::int32_t now);

  // One step of every running line, in insertion order, paid from its
  // owner's economy.
  void step_all(const EconomyOf& economy_of, std::int32_t now);
  // Finishes every running line of the owner whose category bit is set in
  // the mask (Building 0, Defense 1, Infantry 2, Vehicle 3, Ship 4,
  // Aircraft 5) as far as the money goes.
  void complete_now(const EconomyOf& economy_of, std::int32_t now, intern::InternedId owner,
                    std::uint32_t category_mask);

  void hash_state(util::state_hasher::StateHasher& hasher) const;

  friend bool operator==(const FactoryRegistry&, const FactoryRegistry&) = default;

 private:
  std::map<FactoryHolder, Factory> factories_;
  std::set<std::pair<std::uint64_t, FactoryHolder>> order_;
};

// The saved registry: the holder-to-factory map; the insertion order is
// rebuilt from each factory's insertion_seq.
struct SavedFactoryRegistry {
  std::map<FactoryHolder, Factory> factories;

  static constexpr std::string_view kSavedName = "FactoryRegistry";
  template <class V>
  void fields(V& v) {
    v.field("factories", factories);
  }
};

// Build-time rules changed during the match; an entry only while it
// differs from the rules.
struct LiveProductionRules {
  // The bits of the f64 build speed and of each type's f32 multiplier.
  std::optional<std::uint64_t> build_speed;
  std::map<std::string, std::uint32_t> build_time_multipliers;
  friend bool operator==(const LiveProductionRules&, const LiveProductionRules&) = default;

  static constexpr std::string_view kSavedName = "LiveProductionRules";
  template <class V>
  void fields(V& v) {
    v.field("build_speed", build_speed);
    v.field("build_time_multipliers", build_time_multipliers);
  }
};

struct ProductionState {
  std::set<std::uint64_t> primary_factories;
  // The order of new lines and queue entries; saturates.
  std::uint64_t next_enqueue_order = 0;
  FactoryRegistry factories;
  LiveProductionRules live_rules;

  friend bool operator==(const ProductionState&, const ProductionState&) = default;

  void advance_enqueue_order() {
    if (next_enqueue_order != UINT64_MAX) ++next_enqueue_order;
  }
  bool is_primary_factory(std::uint64_t id) const { return primary_factories.contains(id); }
  // The fold of the world hash's production section before ore growth.
  void hash_state(util::state_hasher::StateHasher& hasher) const;

  static constexpr std::string_view kSavedName = "ProductionState";
  template <class V>
  void fields(V& v) {
    v.field("primary_factories", primary_factories);
    v.field("next_enqueue_order", next_enqueue_order);
    v.field("factories", factories);
    v.field("live_rules", live_rules);
  }
};

// The checks a read factory must pass: progress at most 54, a step rate at
// most 255, a balance not below 0.
util::Result<void> validate_factory(const Factory& factory);

}  // namespace sim::production::factory

template <>
struct util::save_codec::VariantForm<sim::production::factory::FactoryHolder> {
  static constexpr std::string_view kName = "FactoryHolder";
  static constexpr std::array<VariantInfo, 2> kVariants = {
      {{"House", VariantKind::Tuple}, {"Building", VariantKind::Newtype}}};
};

template <>
struct util::save_codec::ProxyForm<sim::production::factory::PendingObject> {
  using Proxy = sim::production::factory::SavedPendingObject;
  static Proxy to_proxy(const sim::production::factory::PendingObject& object) {
    return Proxy{object.type_ident.value, object.entity_id,
                 static_cast<std::uint8_t>((object.completion_announced ? 1 : 0) | (object.commander_order ? 2 : 0))};
  }
  static util::Result<void> from_proxy(sim::production::factory::PendingObject& object, Proxy&& saved) {
    if (saved.delivery_flags > 3) return util::fail("invalid factory product delivery flags");
    object = {saved.entity_id, sim::intern::InternedId{saved.type_ident}, (saved.delivery_flags & 1) != 0,
              (saved.delivery_flags & 2) != 0};
    return {};
  }
};

template <>
struct util::save_codec::ProxyForm<sim::production::factory::FactoryRegistry> {
  using Proxy = sim::production::factory::SavedFactoryRegistry;
  static Proxy to_proxy(const sim::production::factory::FactoryRegistry& registry) {
    return Proxy{registry.factories()};
  }
  static util::Result<void> from_proxy(sim::production::factory::FactoryRegistry& registry, Proxy&& saved) {
    sim::production::factory::FactoryRegistry read;
    for (auto& [holder, factory] : saved.factories) {
      if (auto checked = sim::production::factory::validate_factory(factory); !checked) return checked;
      read.insert(holder, std::move(factory));
    }
    registry = std::move(read);
    return {};
  }
};
