#pragma once

// The entity store: every unit, infantry, aircraft and building of a match,
// each one boxed GameEntity under its 64-bit stable id, in slot columns kept
// in ascending id order. Every write access records itself in the touch
// logs and the slot's sleep cell; reads record nothing.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <ranges>
#include <span>
#include <utility>
#include <vector>

#include "sim/entity_store/columns.h"
#include "sim/entity_store/touch_log.h"
#include "sim/entity_store/views.h"
#include "util/panic.h"

namespace sim::entity_store {

using touch_log::Touched;
using touch_log::TouchLog;
using touch_log::TouchLogs;

class EntityStore;

// An infantry turn computed in parallel from read-only state.
struct PlannedInfantryTurn {
  // The Infantry leaf's doing value (kept unless it is −1 to 42) and the
  // stage rate restarted with it.
  struct LeafWrite {
    std::int32_t doing = -1;
    std::int32_t stage_rate = 0;
  };
  std::uint32_t frame = 0;
  // Lowers the fear level by 1, not below 0.
  bool fear_tick = false;
  bool clear_firing = false;
  // Turns the body to `facing` × 256.
  bool face = false;
  std::uint8_t facing = 0;
  std::optional<LeafWrite> leaf;
};

// What an airborne query reads of its cell: a live cell record or the
// shared out-of-map cell.
struct QueryCell {
  std::int16_t x = 0;
  std::int16_t y = 0;
  std::int8_t level = 0;
  std::uint8_t slope_ramp = 0;
};

// A cursor over stored ids from the highest down that holds no borrow of the
// store between steps: it finds its place again by id, so entities inserted
// above it are never seen and one removed at it is passed.
class DescendingIds {
 public:
  using Test = std::function<bool(EntityCategory)>;
  explicit DescendingIds(Test test) : test_(std::move(test)) {}

  std::optional<std::uint64_t> next(const EntityStore& store);

 private:
  bool yielded_ = false;
  std::uint64_t last_ = 0;
  Test test_;
};

class EntityStore {
 public:
  // Empty; all three logs all-touched; focus on id 0, which is not stored.
  EntityStore() = default;
  EntityStore(EntityStore&&) noexcept = default;
  EntityStore& operator=(EntityStore&&) noexcept = default;
  EntityStore(const EntityStore&) = delete;
  EntityStore& operator=(const EntityStore&) = delete;
  ~EntityStore() = default;

  // ---- Finding entities and slots ----

  const GameEntity* get(std::uint64_t id) const {
    const std::size_t slot = slot_or_none(id);
    return slot != kNoSlot ? columns_.entities[slot].get() : nullptr;
  }
  // The write is recorded in both change logs and the sleep cell.
  GameEntity* get_mut(std::uint64_t id);
  bool contains(std::uint64_t id) const { return slot_or_none(id) != kNoSlot; }
  std::size_t len() const { return columns_.stored_count(); }
  bool empty() const { return len() == 0; }

  // The slot of the id; generation 0 when not stored.
  EntitySlot focused_slot(std::uint64_t id) const;
  // The entity while the handle is current.
  const GameEntity* get_slot(EntitySlot slot) const;
  // The handle when current, else the id's slot (generation 0 when not
  // stored).
  EntitySlot resolve_slot(EntitySlot slot, std::uint64_t id) const;
  std::optional<std::pair<EntitySlot, const GameEntity*>> get_at_slot(EntitySlot slot, std::uint64_t id) const;
  std::optional<std::pair<EntitySlot, const GameEntity*>> get_in_hot_slot(std::uint64_t id) const;
  // The ascending ids of one owner and category.
  const SortedIds& owned_ids(InternedId owner, EntityCategory category) const;
  // Prefetches the record of an awake stored entity.
  void warm(std::uint64_t id) const;
  void focus_on(std::uint64_t id);
  std::uint64_t focus_id() const { return focus_id_; }

  // The entity of an occupied slot for writing, recorded as get_mut records
  // it; a vacant slot is a broken invariant.
  GameEntity& into_mut(std::size_t slot);
  // Every slot's entity for writing, in slot order (null for a vacant
  // slot). Every log turns all-touched and every cell is woken first.
  auto values_mut() {
    wake_and_touch_all();
    return std::views::transform(columns_.entities,
                                 [](const std::unique_ptr<GameEntity>& entity) { return entity.get(); });
  }

  // ---- Hot columns ----

  std::optional<HotRow> hot_of(std::uint64_t id) const;
  std::optional<EstimatedHealth> estimated_health(std::uint64_t id) const;
  std::optional<StageClass> stage(std::uint64_t id) const;
  std::optional<PassiveScan> passive_scan(std::uint64_t id) const;
  std::optional<bool> move_sound(std::uint64_t id) const;
  std::optional<std::uint32_t> body_frame_counter(std::uint64_t id) const;
  bool foot_occupation_enabled(std::uint64_t id) const;

  // Waking writes of one column entry: the sleep cell is woken and stamped,
  // the touch logs are left alone.
  EstimatedHealth* estimated_health_mut(std::uint64_t id);
  StageClass* stage_mut(std::uint64_t id);
  PassiveScan* passive_scan_mut(std::uint64_t id);
  MoveSoundState* move_sound_mut(std::uint64_t id);
  std::uint32_t* body_frame_counter_mut(std::uint64_t id);
  std::uint32_t* turret_anim_frame_mut(std::uint64_t id);
  // 1 while the latch is set.
  std::uint8_t* turret_rotate_latch_mut(std::uint64_t id);
  std::uint32_t* unit_firing_counter_mut(std::uint64_t id);
  // UINT32_MAX (-1) while the unit is not dying.
  std::uint32_t* unit_death_counter_mut(std::uint64_t id);
  LastFireFrame* last_fire_frame_mut(std::uint64_t id);
  AirstrikeTintState* airstrike_tint_mut(std::uint64_t id);
  ProduceCash* produce_cash_mut(std::uint64_t id);
  Flashing* flashing_mut(std::uint64_t id);

  // The entity and one column together, recorded as get_mut records it.
  std::optional<std::pair<GameEntity*, StageClass*>> get_mut_with_stage(std::uint64_t id);
  std::optional<std::pair<GameEntity*, PassiveScan*>> get_mut_with_passive_scan(std::uint64_t id);
  std::optional<std::pair<GameEntity*, ProduceCash*>> get_mut_with_produce_cash(std::uint64_t id);

  // False when not stored; otherwise the entity's EMP test given its death
  // counter.
  bool is_under_emp(std::uint64_t id) const;
  // Moves the estimate toward the entity's health: down at once, up one
  // point on frames whose bit 2 is set, never from below -29.
  bool recover_estimated_health(std::uint64_t id, std::uint32_t frame);
  // The same rule at a remembered slot with a health computed in a parallel
  // plan; a stale handle falls back to the id.
  bool apply_estimated_health_recover_at_slot(EntitySlot slot, std::uint64_t id, std::int32_t health,
                                              std::uint32_t frame);

  void set_native_stage_value(std::uint64_t id);
  void restart_native_stage(std::uint64_t id, std::int32_t value, std::uint32_t frame, std::int32_t rate);
  void suspend_foot_occupation(std::uint64_t id);
  void suspend_foot_occupation_at_slot(EntitySlot slot, std::uint64_t id);
  void resume_foot_occupation(std::uint64_t id);
  // Lowers the estimate without counting as a write of this pass.
  void debit_estimated_health(std::uint64_t id, std::int32_t amount);

  // ---- Writes for buildings, flashes, infantry turns and radio links ----

  // GameEntity::begin_building_body with the entity's stage entry.
  void begin_building_body(std::uint64_t id, std::uint8_t state, std::uint32_t frame);
  // Body state 1 with nothing queued; the stage entry restarted at the frame
  // with duration, value and rate 0.
  void initialize_building_idle_body(std::uint64_t id, std::uint32_t frame);
  // Records a Structure's tint sample in its building art; skipped while
  // nothing changed since the last sample and the airstrike flag is clear.
  void capture_building_tint_sample(std::uint64_t id, std::uint32_t frame, bool airstrike_active);
  // Sets the flashing entry unless the entity is disguised.
  void flash_base(std::uint64_t id, std::int32_t value);
  // Applies an infantry turn planned on the worker pool; notes the blocker
  // log only.
  void apply_pure_infantry_turn_at_slot(EntitySlot slot, std::uint64_t id, const PlannedInfantryTurn& turn);
  // Removes every radio contact and tether to an object that leaves; notes
  // in both change logs the entities that named it.
  void clear_radio_contacts_for(std::uint64_t id);

  // ---- Touch logs, visits and sleeping ----

  // The blocker log (0) and the names log (1).
  TouchLogs<2>& touch_logs() { return touch_logs_; }
  const TouchLogs<2>& touch_logs() const { return touch_logs_; }
  TouchLog& look_log() { return look_log_[0]; }
  const TouchLog& look_log() const { return look_log_[0]; }
  TouchLog& blocker_log() { return touch_logs_[0]; }

  std::uint16_t pass_epoch() const { return pass_epoch_; }
  // One step of the object pass's epoch; past 65,535 every write stamp
  // becomes 0 and the epoch 1.
  void advance_pass_epoch();
  std::uint64_t owner_changes() const { return owner_changes_; }

  void wake(std::uint64_t id);
  void wake_all();
  void sleep_until(std::uint64_t id, std::uint32_t wake_frame, std::uint8_t power_note);
  bool fit_to_sleep(std::uint64_t id, std::uint32_t frame);
  void unfit_to_sleep(std::uint64_t id);
  void owe_visit(std::uint64_t id);
  void count_mission_ai_visit(std::uint64_t id) { owe_visit(id); }
  void unowe_visit(std::uint64_t id);
  std::uint32_t owed_visits(std::uint64_t id) const;
  bool written_this_pass(std::uint64_t id) const;
  std::optional<std::pair<const GameEntity*, std::uint8_t>> get_and_quiet(std::uint64_t id) const;
  // Counts a visit without writing the entity and, when ticking, steps its
  // stage counter.
  void count_visit_and_tick_stage_at_slot(EntitySlot slot, std::uint64_t id, bool tick, std::uint32_t frame);
  // The entities whose references changed since the last take; clears
  // their names-unread flags.
  Touched take_unread_names();
  // The quiet mark of a resting entity; cleared by its next write.
  void mark_quiet(std::uint64_t id);
  // Sets bit 2 of the quiet byte: the entity's next locomotor turn is a
  // slope sample. Cleared by its next write.
  void mark_slope_sample_due(std::uint64_t id);
  // The slot's sleep cell; an index beyond the cells is a broken invariant.
  const SleepCell& sleep_cell(std::size_t slot) const;

  // ---- Insertion, removal and owner change ----

  std::uint64_t insert_with_hot(GameEntity entity, const HotRow& hot);
  std::unique_ptr<GameEntity> remove(std::uint64_t id);
  void change_owner(std::uint64_t id, InternedId owner);
  void reindex_from(std::size_t first);
  // Puts the entity in the air bucket (or takes it out with none), keeping
  // the airborne set.
  void set_air_membership(std::uint64_t id, std::optional<std::uint16_t> bucket, std::uint64_t enter_order);
  void rebuild_class_registries();
  // After a load: the class registries, the airborne set and the animation
  // holder set, rebuilt from the stored entities in slot order.
  void rebuild_derived_orders();

  // ---- Views (ascending id order; nothing recorded) ----

  Stored stored() const { return Stored(columns_); }
  Stored iter_sorted() const { return stored(); }
  StoredValues values() const { return StoredValues(columns_); }
  StoredValues values_sorted() const { return values(); }
  std::vector<std::uint64_t> keys_sorted() const;
  SlotView<views::Occupied, views::AsItem> iter_sorted_from(std::uint64_t first) const {
    return SlotView(columns_, lower_bound(first), views::Occupied{}, views::AsItem{});
  }
  template <class Test>
  SlotView<views::OccupiedOf<Test>, views::AsEntity> values_filtered(Test test) const {
    return SlotView(columns_, 0, views::OccupiedOf<Test>{std::move(test)}, views::AsEntity{});
  }
  SlotView<views::OccupiedOf<views::IsCategory>, views::AsEntity> values_of_category(EntityCategory category) const {
    return values_filtered(views::IsCategory{category});
  }
  template <class Test>
  SlotView<views::OccupiedOf<Test>, views::AsId> ids_of_categories(Test test) const {
    return SlotView(columns_, 0, views::OccupiedOf<Test>{std::move(test)}, views::AsId{});
  }
  std::vector<std::uint64_t> unit_registry_ids() const;
  SlotView<views::Occupied, views::AsHotRow> hot_in_value_order() const {
    return SlotView(columns_, 0, views::Occupied{}, views::AsHotRow{});
  }
  // Airborne set order: bucket, entry order, id.
  std::vector<std::uint64_t> airborne_ids() const;
  // The members of the listed buckets, bucket by bucket in the list's order.
  std::vector<std::uint64_t> airborne_in_bucket_order(std::span<const std::uint16_t> buckets) const;
  // The airborne entities of the buckets a query of `radius` cells around
  // the cell visits, in the query's bucket order. A cell whose level and
  // ramp give no ground height is a broken invariant.
  std::vector<std::uint64_t> airborne_in_query_order(const QueryCell& cell, std::uint32_t radius, std::uint32_t width,
                                                     std::uint32_t height) const;
  // The still-stored holders of the animation, ascending; every pair of the
  // animation leaves the set.
  std::vector<std::uint64_t> take_anim_holders(std::uint64_t animation);

  // ---- Parallel queries (slot order whatever the number of threads) ----

  template <class F>
  auto par_map(const F& f) const;
  template <class F>
  auto par_filter_map(const F& f) const;
  template <class F>
  std::vector<std::uint64_t> par_select(const F& f) const;
  template <class OwnerTest, class F>
  auto par_filter_map_of_owners(const OwnerTest& owner_test, const F& f) const;

  // ---- Guarded and slot-addressed writes ----

  template <class Test>
  GameEntity* get_mut_if(std::uint64_t id, const Test& test);
  template <class Write>
  auto with_non_expiry_mut_at_slot(EntitySlot slot, std::uint64_t id, Write&& write)
      -> std::optional<std::invoke_result_t<Write&, GameEntity&>>;
  // Changes animations the entity holds and records each held one in the
  // animation holder set; the entity's names turn unread.
  template <class Write>
  auto write_held_anim(std::uint64_t id, Write&& write) -> std::optional<std::invoke_result_t<Write&, GameEntity&>>;
  void hold_emp_sparkle(std::uint64_t id, std::uint64_t sparkle);
  void hold_parachute_animation(std::uint64_t id, std::uint64_t parachute);
  // Starts the grapple of the entity's parasite state (phase 1, its
  // counters 0) holding `anim`; whether the state was there, nothing when
  // the id is not stored.
  std::optional<bool> begin_parasite_grapple(std::uint64_t id, std::uint64_t anim);
  // GameEntity::hold_attached_effect_anim through the store; nothing when
  // the id is not stored.
  std::optional<std::optional<std::uint64_t>> hold_attached_effect_anim(std::uint64_t id, std::size_t index,
                                                                        std::uint64_t anim);
  template <class Test, class Action>
  void for_each_entry_mut(const Test& test, Action&& action);
  template <class Test, class Action>
  void for_each_animated_entry_mut(const Test& test, Action&& action);

  // An independent copy: every column, index, registry, set and record is
  // copied, vacant slots included, so slot handles stay valid in it; the
  // touch logs start afresh and the pass epoch and owner changes at 0.
  EntityStore clone() const;

  const Columns& columns() const { return columns_; }

 private:
  friend class DescendingIds;

  // The slot of the id: the focus first, then the id map.
  [[gnu::always_inline]] std::optional<std::size_t> find_index(std::uint64_t id) const {
    const std::size_t slot = slot_or_none(id);
    if (slot == kNoSlot) return std::nullopt;
    return slot;
  }
  // As find_index with kNoSlot for none: a plain word comes back in a
  // register, where an optional was assembled on the stack a byte at a time
  // and read back whole, stalling every lookup.
  static constexpr std::size_t kNoSlot = static_cast<std::size_t>(-1);
  // The focus first, then the slot the id would hold were the ids from the
  // first one on all present, then the id map.
  std::size_t slot_or_none(std::uint64_t id) const {
    if (id == focus_id_) {
      if (focus_slot_.generation == 0) return kNoSlot;
      return checked_slot(focus_slot_.index);
    }
    if (const std::size_t guess = dense_guess(id); guess != kNoSlot) {
      return columns_.generations[guess] != 0 ? guess : kNoSlot;
    }
    return mapped_slot_or_none(id);
  }
  // The slot listing the id when it is the one `id - first id` places past
  // the first, vacant or not, else kNoSlot. Ids are strictly ascending, so no
  // other slot lists it, and a vacant slot's id is not stored.
  std::size_t dense_guess(std::uint64_t id) const {
    const std::uint64_t* const ids = columns_.ids.data();
    const std::size_t count = columns_.ids.size();
    if (count == 0) return kNoSlot;
    const std::uint64_t guess = id - ids[0];
    if (guess >= count || ids[guess] != id) return kNoSlot;
    return static_cast<std::size_t>(guess);
  }
  std::size_t mapped_slot_or_none(std::uint64_t id) const;
  std::size_t checked_slot(std::size_t index) const {
    if (index >= columns_.ids.size()) [[unlikely]] {
      index_out_of_range(index, columns_.ids.size());
    }
    return index;
  }
  [[noreturn]] static void index_out_of_range(std::size_t index, std::size_t length);
  // Steps 2 to 6 of the estimate's recovery at a slot.
  bool recover_at(std::size_t slot, std::int32_t health, std::uint32_t frame);
  void hold_anims_of(std::size_t slot);
  bool current(EntitySlot slot) const {
    return slot.index < columns_.generations.size() && slot.generation != 0 &&
           columns_.generations[slot.index] == slot.generation;
  }
  EntitySlot map_slot(std::uint64_t id) const;
  std::size_t lower_bound(std::uint64_t id) const;

  bool mobile_at(std::size_t slot) const { return map::entities::is_foot(columns_.categories[slot]); }
  // Both change logs by slot, then the wake step.
  void record_write(std::uint64_t id, std::size_t slot);
  // Ends sleep, stamps the epoch, clears the quiet mark and folds owed
  // visits into the entity.
  void wake_step(std::size_t slot);
  void refresh_focus();
  void wake_and_touch_all();
  std::uint32_t draw_generation();
  // The slot of the id for a waking write of a hot column.
  std::optional<std::size_t> wake_slot(std::uint64_t id);
  template <class T>
  T* hot_mut(std::uint64_t id, std::vector<T> HotComponents::*column);
  void add_to_registry(std::uint64_t id, ClassKey key);
  void remove_from_registry(std::uint64_t id, ClassKey key);
  void compact();

  Columns columns_;
  TouchLogs<2> touch_logs_;
  TouchLogs<1> look_log_;
  std::uint64_t focus_id_ = 0;
  EntitySlot focus_slot_;
  std::uint64_t owner_changes_ = 0;
  std::uint16_t pass_epoch_ = 0;
};

}  // namespace sim::entity_store

#include "sim/entity_store/guarded.h"
#include "sim/entity_store/parallel.h"
