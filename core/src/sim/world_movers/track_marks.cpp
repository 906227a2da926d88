// Raw occupation marks of vehicles and aircraft, and the train smash.

#include "sim/world/world_reads.h"

#include "sim/world_movers/track_marks.h"

#include <variant>

#include "map/bridge_facts.h"
#include "map/resolved_terrain/grid.h"
#include "rules/object_type.h"
#include "rules/object_type/category.h"
#include "rules/ruleset/rule_set.h"
#include "sim/entity_store/entity_store.h"
#include "sim/game_entity/game_entity.h"
#include "sim/game_entity/motion/entity_pose.h"
#include "sim/game_entity/motion/ground_pose.h"
#include "sim/locomotion/drive_track.h"
#include "sim/locomotion/jumpjet_orders.h"
#include "sim/locomotion/walk_head.h"
#include "sim/movement/bump_crush.h"
#include "sim/movement/locomotor_owner.h"
#include "sim/movement/track_raw_mark.h"
#include "sim/world/simulation.h"
#include "util/ascii.h"
#include "util/panic.h"
#include "util/wrapping.h"

namespace sim::world::track_marks {
namespace {

using game_entity::GameEntity;
using map::entities::EntityCategory;
using movement::ground_pose::kDeckRiseLeptons;
using movement::ground_pose::kLevelLeptons;
using occupancy::kAircraftBit;
using occupancy::kTrackBit;
using occupancy::RawCellOccupation;
using occupancy::RawCellOccupationGrid;

// The stored height, else the level.
std::int32_t height_of(const GameEntity& e) {
  // The test is for presence, not for zero: a stored height of 0 is used as it is. Without one,
  // level 3 gives 3 × 104 = 312 leptons, widened to 32 bits before the multiplication.
  return e.position.exact_z_leptons ? *e.position.exact_z_leptons : std::int32_t{e.position.z} * kLevelLeptons;
}

DriveCoord coord_of(const GameEntity& e) {
  const auto xy = movement::ground_pose::position_world_xy(e.position);
  return {xy.x, xy.y, height_of(e)};
}

using movement::track_raw_mark::below_deck;
using movement::track_raw_mark::clear_bit;
using movement::track_raw_mark::set_bit;
using movement::track_raw_mark::structural_bridge;

}  // namespace

std::optional<TrackState> track_state(const Simulation& world, std::uint64_t id, bool ship) {
  const GameEntity* e = world.substrate.store.get(id);
  // A missing object and one without a locomotor both answer none, so callers need one test before
  // they read the progress.
  if (e == nullptr || !e->locomotor) return std::nullopt;
  // One walk down the stash chain finds the runtime both fields come from.
  const auto selected = e->locomotor->selected_track_runtime(ship);
  if (!selected) return std::nullopt;
  // Filled in place: the answer is returned without a copy.
  std::optional<TrackState> state(std::in_place);
  // The selected runtime is one of several pointer types with the same two fields, so one generic
  // visitor serves them all.
  std::visit(
      [&](const auto* s) {
        state->progress = s->track;
        // Without a head-to coordinate the head keeps its default (0, 0, 0), which
        // track_occupation_coords reads as "no head".
        if (s->head_to) state->head = *s->head_to;
      },
      *selected);
  state->position = coord_of(*e);
  return state;
}

DriveCoord track_position(const GameEntity& unit) { return coord_of(unit); }

std::optional<RawCellOccupation> track_raw_mark_at(Simulation& world, TrackMarksServices&, const MarkPlace& place,
                                                   std::uint64_t id, const DriveCoord& at, bool mark) {
  // The bits are written whether or not the object is stored; only the
  // remembered layer needs it.
  GameEntity* e = world.substrate.store.contains(id) ? world.substrate.store.get_mut(id) : nullptr;
  // A null entity is passed on deliberately: the cell's bit is still written, and only the memory
  // of the chosen layer is lost.
  return movement::track_raw_mark::raw_mark_at(world.substrate.raw_occupation, e, place, at, mark);
}

void track_raw_mark(Simulation& world, TrackMarksServices& services, const MarkPlace& place, std::uint64_t id,
                    bool mark) {
  const GameEntity* e = world.substrate.store.get(id);
  if (e == nullptr) return;
  // The coordinate is read at the moment of the call. A clear meant to undo an earlier mark has to
  // run before the unit's position or height changes, or it goes to another cell or layer.
  track_raw_mark_at(world, services, place, id, coord_of(*e), mark);
}

OccupationCoords track_occupation_coords(const Simulation& world, std::uint64_t id, bool ship,
                                         const DriveCoord& head_to) {
  const auto state = track_state(world, id, ship);
  // A head of exactly (0, 0, 0) stands for no head, so nothing is held, not even a jump cell.
  if (!state || head_to == DriveCoord{}) return {};
  OccupationCoords coords{.jump = std::nullopt, .head = head_to};
  const TrackProgress& p = state->progress;
  namespace dt = locomotion::drive_track;
  // Both flavours index the same kTrackControl table, but each has its own row limit. The limit is
  // tested before the row is read, so an out-of-range turn index leaves just the head-to
  // coordinate.
  const std::size_t rows = ship ? dt::kFromToRows : dt::kTrackControlRows;
  if (p.reversed || p.turn_index >= rows) return coords;
  const dt::TrackControlRow& row = dt::kTrackControl[p.turn_index];
  if (row.track < 3 || row.track > 6) return coords;
  const auto jump = static_cast<std::uint32_t>(dt::kTrackSpans[row.track].handoff);
  // The jump cell is held only until the cursor reaches the handoff point. With a handoff of 12,
  // say, cursor 11 still answers both coordinates and cursor 12 only the head.
  if (p.cursor >= jump) return coords;
  const dt::TrackPoint& point = dt::raw_track_points(row.track)[jump];
  // The table's point is an offset from the head-to coordinate, and the row's flags must be
  // applied to it before it is added.
  const dt::TrackPoint moved = dt::transform_track_point(point.x, point.y, point.facing, row.flags);
  // With a head at x 2688 (cell 10) and a moved offset of -256, the jump lies at x 2432 (cell 9).
  // The height is the unit's own, not the head's, so the layer chosen for the jump cell follows
  // where the unit is now. The additions wrap on overflow.
  coords.jump =
      DriveCoord{util::wrapping::add(head_to.x, moved.x), util::wrapping::add(head_to.y, moved.y), state->position.z};
  return coords;
}

void track_apply_occupation_at(Simulation& world, TrackMarksServices& services, const MarkPlace& place,
                               std::uint64_t id, bool ship, const DriveCoord& head_to, bool mark) {
  // The coordinates are worked out afresh from the current track progress, not remembered from the
  // mark. A clear must therefore come before the cursor, turn or head changes: once the cursor has
  // passed the handoff, the jump cell is no longer answered and its bit would stay set.
  const OccupationCoords coords = track_occupation_coords(world, id, ship, head_to);
  if (coords.jump) track_raw_mark_at(world, services, place, id, *coords.jump, mark);
  if (coords.head) track_raw_mark_at(world, services, place, id, *coords.head, mark);
}

void track_apply_occupation(Simulation& world, TrackMarksServices& services, const MarkPlace& place, std::uint64_t id,
                            bool ship, bool mark) {
  const GameEntity* e = world.substrate.store.get(id);
  if (e == nullptr || !e->locomotor) return;
  // The two fallbacks unwrap two layers, a missing answer and an answer without a head. Both end
  // as (0, 0, 0), for which the call below marks nothing.
  const DriveCoord head = e->locomotor->track_head(ship).value_or(std::nullopt).value_or(DriveCoord{});
  track_apply_occupation_at(world, services, place, id, ship, head, mark);
}

bool object_raw_receiver_at(Simulation& world, TrackMarksServices& services, const MarkPlace& place, std::uint64_t id,
                            const DriveCoord& at, bool mark) {
  const GameEntity* e = world.substrate.store.get(id);
  if (e == nullptr) return false;
  // The answer tells whether the category has a raw mark at all, so a clear returns true as well,
  // whether or not a bit was set before.
  switch (e->category) {
    case EntityCategory::Unit:
      track_raw_mark_at(world, services, place, id, at, mark);
      return true;
    case EntityCategory::Infantry:
      locomotion::walk_head::raw_at(world.substrate.raw_occupation, e->owner, at, mark, place.map, place.bridges);
      return true;
    case EntityCategory::Structure:
      return false;
    case EntityCategory::Aircraft: {
      // The map is tested first because the bridge lookup needs it; without a map the ground layer
      // is used. The layer is worked out again on each call, so a clear reaches the bit its mark
      // set only if height and bridge still give the same answer.
      const bool deck = place.map != nullptr && !below_deck(place, at) && structural_bridge(place.map, at);
      if (mark) {
        set_bit(world.substrate.raw_occupation, at, deck, kAircraftBit);
      } else {
        clear_bit(world.substrate.raw_occupation, at, deck, kAircraftBit);
      }
      return true;
    }
  }
  return false;
}

bool foot_mark_raw(Simulation& world, TrackMarksServices& services, const MarkPlace& place, std::uint64_t id,
                   bool mark) {
  const GameEntity* e = world.substrate.store.get(id);
  // Infantry is turned away here although the dispatch below could mark it, so its spots are never
  // written through this function.
  if (e == nullptr || !world.substrate.store.foot_occupation_enabled(id) || e->category == EntityCategory::Infantry) {
    return false;
  }
  return object_raw_receiver_at(world, services, place, id, coord_of(*e), mark);
}

namespace {

// The locomotor owner's marks over the world; the owner's other questions
// belong to the movement pass and are never asked by a clear.
class ReleasingOwner final : public movement::locomotor_owner::LocomotorOwnerHost {
 public:
  ReleasingOwner(Simulation& world, TrackMarksServices& services, const MarkPlace& place)
      : world_(world), services_(services), place_(place) {}

  // These overrides have no return statement because asked() never returns. A new question from
  // the locomotor code during a release would stop here instead of getting an invented answer.
  bool is_moving(std::uint64_t) override { asked(); }
  std::optional<bool> owner_is_human(std::uint64_t) override { asked(); }
  bool type_is_resource_gatherer(std::uint64_t) override { asked(); }
  void queue_mission(std::uint64_t, std::int32_t, std::int32_t) override { asked(); }
  std::vector<movement::locomotor_owner::CellXy> track_occupation_cleared(std::uint64_t, bool) override { asked(); }

  void track_apply_occupation(std::uint64_t id, bool ship, bool mark) override {
    // The qualified name is needed: the member of the same name hides the free function and would
    // be found first.
    track_marks::track_apply_occupation(world_, services_, place_, id, ship, mark);
  }
  void clear_raw_receiver_at(std::uint64_t id, const DriveCoord& at) override {
    object_raw_receiver_at(world_, services_, place_, id, at, false);
  }
  void release_walk_occupation(std::uint64_t id) override {
    locomotion::walk_head::release_walk_occupation_before_foot_limbo(
        world_.substrate.store, world_.substrate.raw_occupation, place_.map, place_.bridges, id);
  }
  // A teleporter's mark at its lepton position and height.
  void release_teleport_occupation(std::uint64_t id) override {
    const GameEntity* e = world_.substrate.store.get(id);
    // An object in limbo or with another kind of locomotor is left alone, so the release does not
    // clear a bit at a coordinate it does not hold as a teleporter.
    if (e == nullptr || e->lifecycle.in_limbo || !e->locomotor ||
        e->locomotor->kind != rules::locomotor_type::LocomotorKind::Teleport) {
      return;
    }
    // The height comes from the pose facts and the map, not from coord_of, so it need not equal
    // the stored height used by the other marks.
    const auto xy = movement::ground_pose::position_world_xy(e->position);
    const DriveCoord at{
        xy.x, xy.y, movement::ground_pose::object_world_z_leptons(movement::entity_pose::pose_facts(*e), place_.map)};
    object_raw_receiver_at(world_, services_, place_, id, at, false);
  }
  void release_jumpjet_occupation(std::uint64_t id) override {
    GameEntity* e = world_.substrate.store.get_mut(id);
    if (e == nullptr) return;
    // The jumpjet code reports coordinates back through this small host, which passes them to
    // clear_raw_receiver_at and so into the dispatch by category.
    JumpjetRelease host(*this);
    locomotion::jumpjet_movement::release_jumpjet_occupation_before_foot_limbo(*e, host);
  }

 private:
  class JumpjetRelease final : public locomotion::jumpjet_movement::JumpjetOwnerHost {
   public:
    explicit JumpjetRelease(ReleasingOwner& owner) : owner_(owner) {}
    void complete_unload_by_jumpjet_move(std::uint64_t) override { asked(); }
    void release_raw_receiver_at(std::uint64_t id, const DriveCoord& at) override {
      owner_.clear_raw_receiver_at(id, at);
    }

   private:
    ReleasingOwner& owner_;
  };

  // The noreturn attribute is what lets the value-returning overrides end in this call.
  [[noreturn]] static void asked() {
    util::invariant_failed("releasing a locomotor's occupation asks only for its marks");
  }
  Simulation& world_;
  TrackMarksServices& services_;
  // Held by reference, like the world and the services; the owner must not outlive the call that
  // created it.
  const MarkPlace& place_;
};

}  // namespace

void release_locomotor_occupation(Simulation& world, TrackMarksServices& services, const MarkPlace& place,
                                  std::uint64_t id) {
  ReleasingOwner owner(world, services, place);
  // The owner is only a set of callbacks: the locomotor code picks which cells to release and
  // calls back into it. The final false asks for a clear.
  movement::locomotor_owner::OwnerWorld parts{world.substrate.store, place.map, owner, world_reads::frame_of(world)};
  movement::locomotor_owner::locomotor_mark_all_occupation_bits(parts, id, false);
}

std::uint8_t replace_foot_marked_byte(substrate::ObjectSubstrate& substrate, std::uint64_t id, std::uint8_t value) {
  if (!substrate.store.contains(id)) util::invariant_failed("marked Foot exists");
  GameEntity* e = substrate.store.get_mut(id);
  // The old value is read before the write, and any non-zero input is stored as true, so the
  // answer is 0 or 1.
  const std::uint8_t old = e->lifecycle.cell_marked ? 1 : 0;
  e->lifecycle.cell_marked = value != 0;
  return old;
}

void set_object_height_unmarked(Simulation& world, const ResolvedTerrainGrid* map, std::uint64_t id,
                                std::int32_t offset) {
  if (!world.substrate.store.contains(id)) return;
  GameEntity* e = world.substrate.store.get_mut(id);
  // The null argument stands where a bridge grid could go, so the height rests on the map and the
  // on-bridge flag. Marks made at the old height are not moved; a caller that needs them cleared
  // does so first.
  e->position.set_height(e->on_bridge.value, offset, map, nullptr);
}

bool object_crushable_by_unit(const Simulation& world, const TrackMarksServices& services, std::uint64_t crusher,
                              std::uint64_t victim, const rules::ruleset::RuleSet& rules) {
  const auto& store = world.substrate.store;
  const GameEntity* c = store.get(crusher);
  const GameEntity* v = store.get(victim);
  const auto hot = store.hot_of(victim);
  if (c == nullptr || v == nullptr || !hot) return false;
  const auto* type = world_reads::object_type_of(world, rules, *c);
  const auto& host = services.crush_host();
  const auto target = movement::bump_crush::CrushTarget::from_entity(
      *v, hot->mover_facts, static_cast<std::int32_t>(world.session.binary_frame), host);
  // An unknown crusher type only rules out the omni path; the ordinary crushable test still
  // applies.
  const bool omni = type != nullptr && type->movement.omni_crusher && target.category != EntityCategory::Structure &&
                    !target.omni_crush_resistant;
  // The omni path bypasses both the crushable and the immune answers, but not the owner, alliance
  // and invulnerability tests that follow.
  if (!omni && !(target.crushable && !target.immune)) return false;
  if (target.owner == c->owner || host.is_allied(c->owner, target.owner)) return false;
  return !target.invulnerable;
}

void track_train_smash(Simulation& world, TrackMarksServices& services, const MarkPlace& place, std::uint64_t train,
                       std::uint16_t cell_x, std::uint16_t cell_y, const rules::ruleset::RuleSet& rules) {
  const GameEntity* t = world.substrate.store.get(train);
  if (t == nullptr || t->seldom->is_unit_follower) return;
  const auto* type = world_reads::object_type_of(world, rules, *t);
  if (type == nullptr || !type->movement.is_train) return;
  const auto* name = rules.type_references.pointer("C4Warhead");
  // The tests run in this order because each one dereferences what the one before has proved
  // present. A missing entry, an empty one or a name that is no known warhead ends the smash
  // before any damage.
  if (name == nullptr || !*name || !rules.warhead_handle(**name)) return;
  // Uppercasing first makes differently cased spellings of the name share one interned id.
  const intern::InternedId warhead = world.interner.intern(util::ascii::uppercase(**name));

  // Position and layer are taken before any damage is committed, because the commits below may
  // remove the train and the entity pointer is not used again.
  const DriveCoord at = coord_of(*t);
  const auto deck_height = movement::ground_pose::ground_surface_z_at({at.x, at.y}, true, place.map, place.bridges);
  // The on-bridge flag alone is enough; otherwise the height decides. When no deck height can be
  // found, kDeckRiseLeptons serves as the threshold.
  const bool deck = t->on_bridge.value || at.z >= deck_height.value_or(kDeckRiseLeptons);

  const auto train_takes_its_share = [&] {
    // The train is looked up again each time, since an earlier share or a consequence of the smash
    // may have destroyed it.
    if (!world.substrate.store.contains(train)) return;
    services.commit_direct_damage_receiver(world, rules,
                                           DirectDamage{.receiver = train,
                                                        .source = std::nullopt,
                                                        .damage = kTrainSelfDamage,
                                                        .warhead = warhead,
                                                        .first_flag = true,
                                                        .second_flag = false});
  };
  // The list is a copy, so deaths during the loop do not disturb the iteration. For a cell with
  // one terrain object, one crushable entity and one that is not, two smashes of 10000 are
  // committed and the train, if it survives, takes 2 × 20 = 40.
  for (const CellObject& object : services.cell_objects(world, cell_x, cell_y, deck)) {
    if (object.terrain_object) {
      services.commit_noncombat_aoe_receiver(world, rules, object.id, kSmashDamage, warhead, cell_x, cell_y);
      train_takes_its_share();
      continue;
    }
    // The train itself may be listed in the cell and must be passed over. Crushable entities are
    // skipped too, and cost the train nothing.
    if (object.id == train || object_crushable_by_unit(world, services, train, object.id, rules)) continue;
    services.commit_direct_damage_receiver(world, rules,
                                           DirectDamage{.receiver = object.id,
                                                        .source = std::nullopt,
                                                        .damage = kSmashDamage,
                                                        .warhead = warhead,
                                                        .first_flag = true,
                                                        .second_flag = true});
    train_takes_its_share();
  }
}

}  // namespace sim::world::track_marks
