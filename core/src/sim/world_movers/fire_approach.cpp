/*
 * Moves an entity to a cell from which it can fire at its attack target, or gives the target up.
 * An answer prepared by the parallel pass is applied at once; otherwise numbered steps settle
 * weapon, range and distance, and RingSearch tries cells on shrinking circles around the target.
 * WorldApproachView lets the shared approach rules read the live world, while changes go through
 * the services or straight to the mover's navigation record. Records taken from the view are
 * copies, so they are fetched again after steps that may change the mover.
 */
#include "sim/world_movers/fire_approach.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "map/resolved_terrain/cliffs.h"
#include "map/resolved_terrain/native_cell_query.h"
#include "rules/foundation.h"
#include "rules/object_type.h"
#include "rules/object_type/category.h"
#include "rules/ruleset/rule_set.h"
#include "sim/game_entity/game_entity.h"
#include "sim/game_entity/motion/ground_pose.h"
#include "sim/pathfinding/native_zone.h"
#include "sim/world/frame_hosts.h"
#include "sim/world/simulation.h"
#include "util/direction.h"
#include "util/direction_tables/native_angle.h"
#include "util/native_trig.h"
#include "util/native_x87/sqrt_approx.h"
#include "util/panic.h"

namespace sim::world::fire_approach {

namespace {

using foot_approach::ApproachObject;
using foot_approach::ApproachType;
using foot_approach::ApproachView;
using foot_approach::CellTarget;
using foot_approach::EntityTarget;
using foot_approach::WeaponChoice;
using game_entity::GameEntity;
using map::entities::EntityCategory;
using map::resolved_terrain::native_cell::NativeCellIdentity;
using map::resolved_terrain::native_cell::NativeCellQuery;

// The raw cell flag the approach passes on as a level flag.
constexpr std::uint32_t kLevelFlag = 0x100;

util::Error error(std::string_view text) { return util::Error(std::string(text)); }

util::Error wrapped(std::string_view prefix, const util::Error& inner) {
  return util::Error(std::string(prefix) + inner.message());
}

// Division cuts toward zero, unlike a shift: 300 gives cell 1, -1 gives cell 0 and -256 gives cell
// -1.
std::int32_t cell_of(std::int32_t lepton) { return lepton / 256; }

// Narrows to 16 bits, so a coordinate outside that range wraps around.
CellXy cell_xy(std::int32_t x, std::int32_t y) { return {static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)}; }

// A diagonal step counts as one: from (0, 0) to (3, 5) the distance is 5.
std::int32_t chebyshev(CellXy a, CellXy b) {
  return std::max(std::abs(a.first - b.first), std::abs(a.second - b.second));
}

NavTargetRef as_reference(const TargetKind& target) {
  if (const auto* e = std::get_if<EntityTarget>(&target)) return NavTargetRef::object(e->id);
  const auto& c = std::get<CellTarget>(target);
  return NavTargetRef::cell(c.x, c.y);
}

NavTargetRef cell_reference(CellXy cell) {
  // A negative coordinate keeps its 16 bits and turns into a large unsigned one, -1 into 65535.
  return NavTargetRef::cell(static_cast<std::uint16_t>(cell.first), static_cast<std::uint16_t>(cell.second));
}

std::expected<void, util::Error> apply_follow_ups(Simulation& world, frame_inputs::FrameInputs& inputs) {
  const auto applied = frame_hosts::apply_pending_follow_ups(world, inputs);
  // Only the message is carried over, because the follow-ups report an error type of their own.
  if (!applied) return std::unexpected(util::Error(applied.error().message()));
  return {};
}

// Drops the mover's navigation target and its suspended one.
void drop_navigation(Simulation& world, std::uint64_t mover) {
  GameEntity* e = world.substrate.store.get_mut(mover);
  if (e == nullptr) return;
  e->navigation.nav_com.reset();
  if (e->navigation.suspended_nav_com()) {
    // The overflow record is copied, changed and stored back, and only when there is a suspended
    // target to drop.
    movement::navcom::NavOverflow overflow = e->navigation.overflow();
    overflow.suspended_nav_com.reset();
    e->navigation.store_overflow(std::move(overflow));
  }
}

// Whether the owner keeps its out-of-range target under its mission; the
// mover may chase it, or its mission holds on to it.
bool keeps_target(const ApproachView& view, const ApproachObject& m, const ApproachType& type) {
  const std::int32_t mission = m.current_mission() ? *m.current_mission() : -1;
  // The sticky mission gives up the target even when the mover could chase it, and the attack
  // mission keeps it even when the mover could not. The tests below therefore see only the other
  // missions.
  if (mission == kMissionSticky) return false;
  if (mission == kMissionAttack) return true;
  // A passively acquired target counts as such only under the onyx form of the rules.
  const bool passive = view.rules().onyx_form && m.passive_scan != 0;
  const bool may_chase =
      type.can_approach_target && !m.drain && !m.bunker_occupied && !passive && !m.inside_open_topped;
  if (may_chase) return true;
  // A mover that may not chase keeps its target only on one mission, which depends on who owns it:
  // area guard for a human owner, hunt for another.
  const bool human = foot_approach::owner_counts_as_human(view, m.owner);
  return mission == (human ? kMissionAreaGuard : kMissionHunt);
}

// The approach distance of step 12 from the adjusted range.
std::int32_t approach_distance(const ApproachView& view, const ApproachObject& m, const TargetKind& target,
                               std::int32_t range) {
  std::int64_t d = range;
  if (const auto* e = std::get_if<EntityTarget>(&target)) {
    if (const std::optional<ApproachObject> o = view.object(e->id); o && o->category == EntityCategory::Structure) {
      if (const std::optional<ApproachType> t = view.type_of(o->type_ref)) {
        // Adds a quarter of a cell for each cell of width and of height: a 3 by 2 building adds 64
        // * 5 = 320 leptons.
        d += 64 * (static_cast<std::int64_t>(t->foundation_width) + t->foundation_height);
      }
    }
  }
  const std::int64_t margin = m.is_infantry() ? 281 : 179;
  // Pulls the distance inside the weapon's range. For a mover that is not infantry, 1408 becomes
  // 1408 - 180 = 1228, and both 179 and 180 become 0.
  d -= d > margin ? margin + 1 : margin;
  if (d <= 0) return 0;
  // A small positive rest is raised to one full cell, so 20 becomes 256, while 0 stays 0 and is
  // too short for the ring search.
  if (d <= 256) return 256;
  return static_cast<std::int32_t>(std::min<std::int64_t>(d, INT32_MAX));
}

// The clamp of a ring distance of 2049 cells or more to the map.
std::int32_t clamp_to_map(std::int32_t distance, CellXy target_cell, std::pair<std::int32_t, std::int32_t> size) {
  // Distances up to 524543 leptons pass unchanged.
  if ((distance >> 8) < 2049) return distance;
  const std::int64_t tx = target_cell.first;
  const std::int64_t ty = target_cell.second;
  // The farthest the map reaches from the target along x plus the farthest along y. On a 200 by
  // 200 map with the target at (50, 60) that is 150 + 140 = 290 cells.
  const std::int64_t span =
      std::max(std::abs(tx), std::abs(size.first - tx)) + std::max(std::abs(ty), std::abs(size.second - ty));
  // The low byte is kept, so the clamped search steps through the same radii as the full one and
  // only leaves out the outermost. With a span of 290, a distance of 600000 becomes 74240 + 192 +
  // 512 = 74944, which is 2051 rings further in.
  const std::int64_t clamp = span * 256 + (distance & 0xFF) + 512;
  return static_cast<std::int32_t>(std::min<std::int64_t>(distance, clamp));
}

// One call's ring search over the world.
class RingSearch {
 public:
  // Keeps references to the services, the view, the mover, the type and the choice, so all of them
  // must outlive the search. The caller sets the base facing and the target's cell and level
  // before run.
  RingSearch(FireApproachServices& services, const ApproachView& view, const ApproachObject& mover,
             const ApproachType& type, const TargetKind& target, const WeaponChoice& choice, DriveCoord centre)
      : services_(services),
        view_(view),
        mover_(mover),
        type_(type),
        choice_(choice),
        centre_(centre),
        close_range_(type.close_range),
        // A close-range search writes the mover's cell marks between its
        // points, so each point asks for the reach afresh.
        test_(view, mover.id, target, weapon(), proximity(), !close_range_) {}

  std::int32_t base_facing = 0;
  CellXy target_cell{0, 0};
  bool target_level = false;
  // The cell handed to the fallback.
  CellXy current{0, 0};

  // The accepted cell, none when every ring is exhausted.
  std::expected<std::optional<CellXy>, util::Error> run(std::int32_t distance) {
    current = target_cell;
    for (std::int32_t d = distance;;) {
      // The widest ring goes first and the first accepted angle wins, so the mover gets a place
      // far from the target before a nearer one is considered.
      for (const std::int32_t angle : foot_approach::kAngleSteps) {
        auto found = candidate(d, angle);
        if (!found) return std::unexpected(found.error());
        if (*found) return *found;
      }
      // The last ring lies between 205 and 460 leptons. A distance of 1228 is tried at 1228, 972,
      // 716 and 460; 461 is still followed by 205.
      if (d < 461) return std::nullopt;
      d -= 256;
    }
  }

 private:
  // Null when the choice names no weapon.
  const WeaponChoice* weapon() const { return choice_.weapon ? &choice_ : nullptr; }
  std::optional<DriveCoord> proximity() const { return close_range_ ? std::optional(centre_) : std::nullopt; }

  // Tests one point of a ring. An empty answer sends run on to the next angle, while an error ends
  // the whole search. A point refused by the approach test leaves current alone; a cell refused
  // later is stored there, so the fallback starts from the last such cell.
  std::expected<std::optional<CellXy>, util::Error> candidate(std::int32_t d, std::int32_t angle) {
    // Adding 128 and clearing the low byte rounds the facing to a multiple of 256: 0x12C0 becomes
    // 0x1340 and then 0x1300. The sum is unsigned, so a negative angle or a full turn simply wraps
    // within the 16 bits.
    const std::uint32_t turned =
        static_cast<std::uint32_t>(base_facing) + 128u + static_cast<std::uint32_t>(angle) * 256u;
    const auto facing = static_cast<std::uint16_t>(turned & ~0xFFu);
    const util::native_trig::Point p = util::native_trig::facing_step_world_xy({centre_.x, centre_.y}, facing, d);
    const CellXy cell = cell_xy(cell_of(p[0]), cell_of(p[1]));

    // The middle of the cell is tested, not the point on the circle: cell 10 gives 2688.
    DriveCoord point{cell.first * 256 + 128, cell.second * 256 + 128, 0};
    // Infantry in a close-range search are tested at the spot the services find for the point on
    // the circle, in place of the cell's middle.
    if (close_range_ && mover_.is_infantry()) {
      auto spot = services_.infantry_spot_at(mover_.id, DriveCoord{p[0], p[1], 0}, centre_);
      if (!spot) return std::unexpected(spot.error());
      // A cell without a free spot gives (0, 0), which is tested as it is.
      point = spot->value_or(DriveCoord{0, 0, 0});
      point.z = 0;
    }
    const std::optional<std::int32_t> z = view_.ground_target_z(point);
    if (!z) return std::unexpected(error("Approach candidate surface failed"));
    // The height always comes from the surface under the tested point, whichever way the point was
    // chosen.
    point.z = *z;
    auto accepted = test_.accepts(point);
    if (!accepted) return std::unexpected(accepted.error());
    if (!*accepted) return std::nullopt;
    if (!view_.in_playfield(cell.first, cell.second)) {
      current = cell;
      return std::nullopt;
    }
    auto admitted = admits(cell);
    if (!admitted) return std::unexpected(admitted.error());
    std::optional<CellXy> found;
    if (*admitted) {
      // Infantry take the ring's own cell or none; other movers may settle for a cell met on the
      // neighbour walk.
      found = cell;
    } else if (!mover_.is_infantry()) {
      // The neighbour walk accumulates the offsets: each step starts from
      // the previous neighbour, as the parallel plan walks them, so that a
      // batched answer and a serial one agree.
      CellXy next = cell;
      for (std::uint8_t i = 0; i < 8 && !found; ++i) {
        const util::direction::CellDelta delta = util::direction::cell_delta_unchecked(i);
        next = cell_xy(next.first + delta[0], next.second + delta[1]);
        const DriveCoord at{next.first * 256 + 128, next.second * 256 + 128, 0};
        auto ok = test_.accepts(at);
        if (!ok) return std::unexpected(ok.error());
        // A neighbour that fails the approach test is still the starting point of the next offset,
        // because next has already moved.
        if (!*ok) continue;
        auto entered = admits(next);
        if (!entered) return std::unexpected(entered.error());
        if (*entered) found = next;
      }
    }
    if (!found) {
      current = cell;
      return std::nullopt;
    }
    // The cost is checked for the cell finally chosen, which may be a neighbour. A refusal does
    // not resume the neighbour walk but moves on to the next angle.
    auto cost_ok = path_cost_accepts(*found);
    if (!cost_ok) return std::unexpected(cost_ok.error());
    if (*cost_ok) return found;
    current = *found;
    return std::nullopt;
  }

  util::Result<DriveCoord> navigation() {
    // Asked once per search; a failure is kept as well and returned on each later call.
    if (!navigation_) navigation_ = view_.foot_navigation_coordinate(mover_.id);
    return *navigation_;
  }

  std::expected<bool, util::Error> admits(CellXy cell) {
    if (close_range_) {
      // A close-range mover is tested with its own mark lifted.
      auto ok = foot_approach::approach_admits(services_.step_host(), view_, mover_.id, cell, true);
      if (!ok) return std::unexpected(ok.error());
      return *ok;
    }
    // From here on the mover is not a close-range one, and the test compares the cell with the
    // zone the mover stands in.
    if (!view_.has_zone_grids()) return std::unexpected(error("Approach requires zones"));
    if (!zone_) {
      const util::Result<DriveCoord> nav = navigation();
      if (!nav) return std::unexpected(nav.error());
      // The mover's own zone is found once, at the first cell that needs it. Without it no cell
      // could be judged, so its absence is an error and not a refusal.
      zone_ = view_.zone_id(cell_of(nav->x), cell_of(nav->y), type_.movement_zone, mover_.on_bridge);
      if (!zone_) return std::unexpected(error("Approach source zone absent"));
    }
    return foot_approach::approach_cell_is_clear_with_zone(view_, type_.speed_type, type_.movement_zone, *zone_,
                                                           cell.first, cell.second);
  }

  // Accepts the cell when either of two estimated paths is no great detour: from the cell to the
  // target, or, if that one fails, from the mover to the cell. The allowance is the straight cell
  // distance plus 8, so from (10, 10) to (14, 12) a cost of up to 12 passes.
  std::expected<bool, util::Error> path_cost_accepts(CellXy found) {
    // A jumpjet needs no path cost check.
    if (mover_.locomotor_kind == foot_approach::kLocomotorJumpjet) return true;
    // Fetched on first use and then shared by both estimates and by the later candidates, so the
    // services must keep the memo alive throughout the search.
    if (memo_ == nullptr) memo_ = &services_.threat_memo(foot_approach::threat_memo_key(view_, mover_, type_));
    // A cell whose flags cannot be read counts as ground level.
    const bool found_level = view_.cell_bridge_bit(found.first, found.second).value_or(false);
    auto to_target = view_.estimate_zone_cost(mover_.id, found, found_level, target_cell, target_level, memo_);
    if (!to_target) return std::unexpected(to_target.error());
    if (*to_target <= chebyshev(found, target_cell) + 8) return true;
    const util::Result<DriveCoord> nav = navigation();
    if (!nav) return std::unexpected(nav.error());
    // The mover's level is needed only when the first estimate fails, and it is worked out once
    // per search.
    if (!own_level_) {
      util::Result<bool> level = view_.should_be_on_bridge(mover_.id, *nav);
      if (!level) return std::unexpected(level.error());
      own_level_ = *level;
    }
    const CellXy own = cell_xy(cell_of(nav->x), cell_of(nav->y));
    auto from_own = view_.estimate_zone_cost(mover_.id, own, *own_level_, found, found_level, memo_);
    if (!from_own) return std::unexpected(from_own.error());
    return *from_own <= chebyshev(own, found) + 8;
  }

  FireApproachServices& services_;
  const ApproachView& view_;
  const ApproachObject& mover_;
  const ApproachType& type_;
  const WeaponChoice& choice_;
  DriveCoord centre_;
  bool close_range_ = false;
  // This cache and the three below it are filled on first use and never refreshed, so the mover's
  // place must not change while a search runs.
  std::optional<util::Result<DriveCoord>> navigation_;
  std::optional<std::uint32_t> zone_;
  std::optional<bool> own_level_;
  pathfinding::zone_hierarchy::ThreatPrecheckMemo* memo_ = nullptr;
  // Must stay the last member: its initialiser calls weapon and proximity, which read choice_,
  // centre_ and close_range_, and members are initialised in the order of declaration.
  foot_approach::ApproachTest test_;
};

// Step 1: the parallel pass's answer.
void apply_batched(Simulation& world, FireApproachServices& services, std::uint64_t mover,
                   const foot_approach::TakenApproach& taken) {
  // Comes before the new destination is assigned, which it would otherwise wipe out.
  if (taken.reset_nav_com) drop_navigation(world, mover);
  switch (taken.decision) {
    case foot_approach::kApproachCell:
      // A refused destination is a broken invariant here and not an error for the caller, since
      // the parallel pass has already decided on it.
      if (!services.batched_destination(mover, taken.cell)) util::invariant_failed("batched Approach destination");
      return;
    case foot_approach::kExhaustedNoCell:
    case foot_approach::kExhaustedFallback:
      // An exhausted search gives up the target first; the mover then gets either the fallback
      // cell or a null destination.
      if (!services.batched_target_clear(mover)) util::invariant_failed("batched Approach exhausted target clear");
      if (taken.decision == foot_approach::kExhaustedFallback) {
        if (!services.batched_destination(mover, taken.cell))
          util::invariant_failed("batched Approach fallback destination");
      } else {
        services.assign_null_destination(mover);
      }
      return;
    default:
      // Any other decision changes nothing beyond the navigation reset above.
      return;
  }
}

}  // namespace

WorldApproachView::WorldApproachView(const Simulation& world, const rules::ruleset::RuleSet& rules,
                                     const FireApproachFacts& facts)
    : world_(world), rule_set_(rules), facts_(facts) {
  // The rule values are copied once here, while world, rules and facts are kept by reference and
  // must outlive the view. Its queries therefore see changes made to the world after it was built.
  rule_values_.onyx_form = rules.reads_onyx_way;
  rule_values_.onyx_plays = facts.onyx_plays();
  rule_values_.counts_player_control_as_human = facts.counts_player_control_as_human();
  rule_values_.approach_target_reset_multiplier = rules.general.approach_target_reset_multiplier;
  rule_values_.crush_reach = facts.crush_reach();
  rule_values_.cloaking_stages = rules.general.cloaking_stages;
}

std::int32_t WorldApproachView::frame() const { return static_cast<std::int32_t>(world_.session.binary_frame); }

// Builds a copy of what the approach rules need to know of an entity. The copy does not follow
// later changes, so a caller asks again once the entity may have changed.
std::optional<ApproachObject> WorldApproachView::object(std::uint64_t id) const {
  const entity_store::EntityStore& store = world_.substrate.store;
  const GameEntity* e = store.get(id);
  if (e == nullptr) return std::nullopt;
  ApproachObject o;
  o.id = id;
  const entity_store::EntitySlot slot = store.focused_slot(id);
  o.slot = slot.index;
  o.generation = slot.generation;
  o.category = e->category;
  o.owner = e->owner;
  o.type_ref = e->type_ref;
  o.in_limbo = e->in_limbo();
  const movement::ground_pose::WorldXy xy = movement::ground_pose::position_world_xy(e->position);
  o.x = xy.x;
  o.y = xy.y;
  // The exact height is used when there is one; otherwise the level counts 104 leptons each, so
  // level 3 gives 312.
  o.height = e->position.exact_z_leptons.value_or(static_cast<std::int32_t>(e->position.z) * 104);
  o.on_bridge = e->on_bridge.value ? 1 : 0;
  o.in_playfield = e->in_playfield.value ? 1 : 0;
  o.attack_target = e->attack_target.target;
  o.nav_com = e->navigation.nav_com;
  o.nav_queue_empty = e->navigation.nav_queue().empty();
  o.lift_object = e->lift->target;
  o.infantry_deploy_doing = e->category == EntityCategory::Infantry && e->infantry_deploy_doing();
  if (e->locomotor) o.locomotor_kind = static_cast<std::int8_t>(e->locomotor->kind);
  // A mission number that does not fit a byte is stored as 0xFF.
  const bool mission_number = e->mission.current >= 0 && e->mission.current <= 0xFF;
  o.mission = mission_number ? static_cast<std::uint8_t>(e->mission.current) : std::uint8_t{0xFF};
  // The drain and bunker records hold no link yet: never draining, never
  // linked into a bunker.
  o.drain = false;
  o.bunker_occupied = false;
  if (e->passenger_role.is_present()) {
    if (const auto* inside = std::get_if<passenger::Inside>(&e->passenger_role->role)) {
      o.inside_open_topped = inside->open_topped;
    }
  }
  if (const std::optional<entity_store::PassiveScan> scan = store.passive_scan(id)) {
    o.passive_scan = scan->acquired ? 1 : 0;
  }
  o.threat_avoidance_coefficient = e->navigation.threat_avoidance_coefficient;
  // Called last, so the facts receive a record whose world fields are already filled in.
  facts_.complete_object(o);
  return o;
}

// As object: an object is answered for every entity the store holds.
bool WorldApproachView::holds_object(std::uint64_t id) const { return world_.substrate.store.get(id) != nullptr; }

// A type name is looked up in the categories in this order; the first that
// holds it answers.
std::optional<ApproachType> WorldApproachView::type_of(InternedId type_ref) const {
  // An id the interner never issued has no name to look up.
  if (!world_.interner.issued(type_ref)) return std::nullopt;
  const std::string_view name = world_.interner.name(type_ref);
  const rules::object_type::ObjectType* type = nullptr;
  for (const auto category :
       {rules::object_type::ObjectCategory::Vehicle, rules::object_type::ObjectCategory::Infantry,
        rules::object_type::ObjectCategory::Building, rules::object_type::ObjectCategory::Aircraft}) {
    type = rule_set_.object_in_category(static_cast<std::uint32_t>(category), name);
    if (type != nullptr) break;
  }
  if (type == nullptr) return std::nullopt;
  ApproachType t;
  t.close_range = type->behaviour.close_range;
  t.hunter_seeker = type->behaviour.hunter_seeker;
  t.vehicle_thief = type->transport.vehicle_thief;
  t.can_approach_target = type->combat.can_approach_target;
  t.can_recalc_approach_target = type->combat.can_recalc_approach_target;
  t.omni_crusher = type->movement.omni_crusher;
  t.omni_crusher_aggressive = type->techno_combat().combat.omni_crusher_aggressive;
  t.balloon_hover = type->movement.balloon_hover;
  t.deployer = type->building_services.deployer;
  t.deploy_fire = type->transport.deploy_fire;
  t.deploy_fire_weapon = type->transport.deploy_fire_weapon;
  t.cloaking_speed = type->behaviour.cloaking_speed;
  t.cloaking_stages = type->bound.cloak_power.cloak_stages;
  t.movement_zone = static_cast<std::int8_t>(type->movement.movement_zone);
  t.speed_type = static_cast<std::uint8_t>(type->movement.speed_type);
  const auto [width, height] = rules::foundation::dimensions(type->projected.foundation);
  t.foundation_width = width;
  t.foundation_height = height;
  return t;
}

bool WorldApproachView::has_terrain_grid() const { return world_.resolved_terrain_grid() != nullptr; }

bool WorldApproachView::has_zone_grids() const { return world_.zone_grid.has_value(); }

std::optional<std::pair<std::int32_t, std::int32_t>> WorldApproachView::map_size() const {
  const auto* grid = world_.resolved_terrain_grid();
  if (grid == nullptr) return std::nullopt;
  return std::pair<std::int32_t, std::int32_t>{grid->width, grid->height};
}

// None means that the grid is missing or does not hold the cell, as opposed to a cell whose flag
// is clear. The callers here read none as ground level.
std::optional<bool> WorldApproachView::cell_bridge_bit(std::int32_t x, std::int32_t y) const {
  const auto* grid = world_.resolved_terrain_grid();
  if (grid == nullptr) return std::nullopt;
  const auto index = grid->native_fixed_cell_index(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y));
  if (!index) return std::nullopt;
  return (grid->native_cell_flags(NativeCellIdentity::real(*index)) & kLevelFlag) != 0;
}

bool WorldApproachView::is_destroyable_cliff(std::int32_t x, std::int32_t y) const {
  const auto* grid = world_.resolved_terrain_grid();
  // The bounds are tested before the casts, which would otherwise wrap 65536 to cell 0 and answer
  // for the wrong cell.
  if (grid == nullptr || x < 0 || y < 0 || x > 0xFFFF || y > 0xFFFF) return false;
  return map::resolved_terrain::cliffs::is_destroyable_cliff(*grid, static_cast<std::uint16_t>(x),
                                                             static_cast<std::uint16_t>(y));
}

std::optional<std::uint32_t> WorldApproachView::zone_id(std::int32_t x, std::int32_t y, std::int8_t movement_zone,
                                                        std::uint8_t on_bridge) const {
  const auto* grid = world_.resolved_terrain_grid();
  if (grid == nullptr || !world_.zone_grid) return std::nullopt;
  // A query of its own, so that a miss stamps no shared cell.
  const NativeCellQuery query = NativeCellQuery::isolated(*grid);
  return pathfinding::zone_map::get_zone_id_native_in_query(
      *world_.zone_grid, x, y, static_cast<rules::locomotor_type::MovementZone>(movement_zone), on_bridge != 0, query);
}

std::expected<void, util::Error> approach_foot_target(Simulation& world, frame_inputs::FrameInputs& inputs,
                                                      std::uint64_t mover, FireApproachServices& services) {
  // The view reads the live world, so one view serves the whole call even though the steps below
  // change the mover.
  const WorldApproachView view(world, inputs.rules, services.facts());

  // 1. The parallel pass's answer.
  if (const std::optional<foot_approach::TakenApproach> taken = services.take_batched_approach(mover)) {
    apply_batched(world, services, mover, *taken);
    // A batched answer is final: the serial steps are not run after it.
    return apply_follow_ups(world, inputs);
  }

  // 2. The unit head.
  std::vector<foot_approach::HeadEffect> effects;
  const bool headed = foot_approach::approach_unit_head(effects, view, services.head_authority(), mover);
  // The effects are applied whether or not the head has taken the approach over; headed decides
  // only if the steps below still run.
  if (!effects.empty()) {
    if (auto applied = services.apply_head_effects(effects); !applied) return std::unexpected(applied.error());
  }
  if (auto applied = apply_follow_ups(world, inputs); !applied) return applied;
  if (headed) return {};

  // 3. Deploying infantry.
  std::optional<ApproachObject> m = view.object(mover);
  if (m && m->is_infantry() && m->attack_target && m->infantry_deploy_doing) {
    foot_approach::approach_infantry_deploy_arm(services.step_host(), view, world.substrate.store, world.scenario_rng,
                                                mover);
    return apply_follow_ups(world, inputs);
  }

  // 4. Whether the approach runs here.
  if (!foot_approach::owns_foot_approach(view, mover) || !m || !m->attack_target) return {};
  // Copied out of the record, because step 11 may put another cell in its place.
  TargetKind target = *m->attack_target;

  // 5. The type, the weapon and its range.
  const std::optional<ApproachType> type = view.type_of(m->type_ref);
  if (!type || !type->object_type) return std::unexpected(error("Approach requires mover type"));
  const std::optional<WeaponChoice> choice = foot_approach::foot_target_weapon(view, mover, target);
  // Having no choice at all ends the approach quietly. A choice without a weapon goes on and
  // counts as out of range.
  if (!choice) return {};
  if (!view.has_terrain_grid()) return std::unexpected(error("Approach requires map cells"));
  std::int32_t range = view.weapon_range(mover, choice->index);
  // Takes half a cell off ranges of two cells or more: 1536 becomes 1408 and 512 becomes 384,
  // while 511 stays as it is.
  if (range >= 512) range -= 128;

  // 6. In range.
  bool in_range = false;
  if (choice->weapon) {
    if (const auto* e = std::get_if<EntityTarget>(&target)) {
      in_range = view.can_fire_at_object(mover, e->id, *choice);
    } else {
      // The answer has three values: 1 is in range, 2 is a failed coordinate and becomes an error,
      // and the rest count as out of range.
      const std::uint8_t answer = view.cell_target_in_range(mover, std::get<CellTarget>(target), *choice);
      if (answer == 2) return std::unexpected(error("Approach CanFireAt coordinate failed"));
      in_range = answer == 1;
    }
  }

  // 7. The target clear rule.
  if (!in_range && !keeps_target(view, *m, *type)) {
    // An empty target clears the mover's attack target.
    if (auto cleared = services.assign_target(mover, std::nullopt); !cleared) {
      return std::unexpected(wrapped("Approach target clear: ", cleared.error()));
    }
    return apply_follow_ups(world, inputs);
  }

  // 8. The navigation reset.
  if (m->nav_com && !in_range && type->can_recalc_approach_target) {
    const util::Result<DriveCoord> at_target = foot_approach::approach_nav_center(view, as_reference(target));
    if (!at_target) return std::unexpected(at_target.error());
    const util::Result<DriveCoord> at_nav = foot_approach::approach_nav_center(view, *m->nav_com);
    if (!at_nav) return std::unexpected(at_nav.error());
    // Measures how far the present destination lies from the target, not how far the mover does.
    const std::int32_t distance = util::native_x87::distance_3d_leptons({at_target->x, at_target->y, at_target->z},
                                                                        {at_nav->x, at_nav->y, at_nav->z});
    // Multiplied in 64 bits so that a long range cannot overflow. The range is the shortened one
    // from step 5: a multiplier of 2 and a range of 1408 allow 2816 leptons.
    const std::int64_t limit = static_cast<std::int64_t>(view.rules().approach_target_reset_multiplier) * range;
    // Step 9 stops at a mover that still has a destination, so dropping an outdated one here is
    // what lets a new search begin.
    if (distance > limit) drop_navigation(world, mover);
  }

  // 9. The mover as it is now.
  m = view.object(mover);
  if (!m) return std::unexpected(error("Approach actor retired"));
  // A mover already under way is left alone unless the flight predicate holds for it.
  if (m->nav_com && !view.flight_predicate(mover)) return {};
  // Being in range is enough only inside the playfield; a mover outside it goes on to look for a
  // cell.
  if (in_range && m->in_playfield != 0) return {};

  // 10. A queued destination.
  if (GameEntity* e = world.substrate.store.get_mut(mover); e != nullptr && !e->navigation.nav_queue().empty()) {
    // Copied before the assignment, which may change the mover's record.
    const NavTargetRef queued = e->navigation.nav_queue().front();
    if (auto assigned = services.assign_destination_keeping_queue(mover, queued); !assigned) {
      return std::unexpected(wrapped("Approach queued destination: ", assigned.error()));
    }
    // The entry is popped only after the assignment has succeeded, so a failure leaves the queue
    // whole. The mover is fetched again because the assignment may have changed the store.
    if (GameEntity* again = world.substrate.store.get_mut(mover)) (void)again->navigation.pop_nav_queue_front();
    return apply_follow_ups(world, inputs);
  }

  // 11. A target on a destroyable cliff.
  if (const auto* c = std::get_if<CellTarget>(&target); c && view.is_destroyable_cliff(c->x, c->y)) {
    const util::Result<DriveCoord> nav = view.foot_navigation_coordinate(mover);
    if (!nav) return std::unexpected(nav.error());
    // Picks the cell by the mover's place, so a cliff of several cells is approached at the one
    // nearest to the mover.
    const CellXy nearest = foot_approach::destroyable_cliff_nearest_cell(services.cliff_cells(), c->x, c->y,
                                                                         cell_of(nav->x), cell_of(nav->y));
    const TargetKind replaced =
        CellTarget{static_cast<std::uint16_t>(nearest.first), static_cast<std::uint16_t>(nearest.second)};
    if (auto assigned = services.assign_target(mover, replaced); !assigned) {
      return std::unexpected(wrapped("Approach cliff target: ", assigned.error()));
    }
    if (auto applied = apply_follow_ups(world, inputs); !applied) return applied;
    // The local target changes along with the mover's, so distance, centre and facing below are
    // all measured from the new cell.
    target = replaced;
  }

  // 12. The approach distance.
  std::int32_t distance = approach_distance(view, *m, target, range);

  // 13. The base facing and the target's level flag.
  const util::Result<DriveCoord> centre = foot_approach::approach_nav_center(view, as_reference(target));
  if (!centre) return std::unexpected(centre.error());
  bool target_level = false;
  if (const auto* c = std::get_if<CellTarget>(&target)) {
    target_level = view.cell_bridge_bit(c->x, c->y).value_or(false);
  } else if (const std::optional<ApproachObject> o = view.object(std::get<EntityTarget>(target).id)) {
    // A structure always counts as ground level, whatever its bridge flag says.
    target_level = o->category != EntityCategory::Structure && o->on_bridge != 0;
  }

  // 14. Close range.
  bool head_for_target = false;
  if (type->close_range) {
    // Lifts the distance over the limit of 205 in step 17, even when step 12 gave 0. At exactly
    // 332 a single ring is searched, since 332 is below 461.
    if (m->is_infantry()) distance = std::max(distance, 332);
    auto spot = foot_approach::approach_close_range_spot(services.step_host(), view, mover);
    if (!spot) return std::unexpected(spot.error());
    // When set, the ring search is skipped and the target's own cell becomes the destination.
    head_for_target = *spot;
    if (auto applied = apply_follow_ups(world, inputs); !applied) return applied;
  }

  // 15. The target's surface and cell.
  if (!view.range_coords_resolve(target)) return std::unexpected(error("Approach target surface failed"));
  const CellXy target_cell = cell_xy(cell_of(centre->x), cell_of(centre->y));

  // 16. The map clamp.
  if (const auto size = view.map_size()) distance = clamp_to_map(distance, target_cell, *size);

  // 17. The ring search.
  m = view.object(mover);
  if (!m) return std::unexpected(error("Approach actor retired"));
  RingSearch search(services, view, *m, *type, target, *choice, *centre);
  // Taken between the target's centre and the mover's present place, this is the facing from which
  // the angle steps turn. The mover was read again above because the follow-ups of step 14 may
  // have moved it.
  search.base_facing = util::direction_tables::native_angle::facing16_between({centre->x, centre->y}, {m->x, m->y});
  search.target_cell = target_cell;
  search.target_level = target_level;
  // Set here as well as in run, because a distance below 205 skips run and the fallback still
  // needs a cell to start from.
  search.current = target_cell;
  std::optional<CellXy> found;
  if (distance >= 205 && !head_for_target) {
    auto searched = search.run(distance);
    if (!searched) return std::unexpected(searched.error());
    found = *searched;
  }
  if (head_for_target) found = target_cell;

  // 18. The extension modules' say, then the destination.
  if (found) {
    // The modules may answer with another cell, which is then assigned without a further test.
    const CellXy chosen = services.approach_point(mover, *found);
    if (auto assigned = services.assign_destination(mover, cell_reference(chosen)); !assigned) {
      return std::unexpected(wrapped("Approach destination: ", assigned.error()));
    }
    return apply_follow_ups(world, inputs);
  }

  // 19. No cell.
  if (type->hunter_seeker || (m->is_infantry() && type->vehicle_thief)) {
    // These movers head for the target itself and keep it as their target, so no fallback is
    // needed.
    if (auto assigned = services.assign_destination(mover, as_reference(target)); !assigned) {
      return std::unexpected(wrapped("Approach Target destination: ", assigned.error()));
    }
    return apply_follow_ups(world, inputs);
  }
  // Worked out while the mover still has its target. The view reads the live world, so clearing
  // the target first would show the fallback a different mover.
  auto fallback = foot_approach::approach_fallback(view, services.approach_bounds(), mover, search.current);
  if (!fallback) return std::unexpected(fallback.error());
  if (auto cleared = services.assign_target(mover, std::nullopt); !cleared) {
    return std::unexpected(wrapped("Approach exhausted target clear: ", cleared.error()));
  }
  if (auto applied = apply_follow_ups(world, inputs); !applied) return applied;
  if (fallback->first == foot_approach::kExhaustedFallback) {
    if (auto assigned = services.assign_destination(mover, cell_reference(fallback->second)); !assigned) {
      return std::unexpected(wrapped("Approach fallback destination: ", assigned.error()));
    }
  } else {
    // No fallback cell was found either, so the mover ends with neither a target nor a
    // destination.
    services.assign_null_destination(mover);
  }
  return apply_follow_ups(world, inputs);
}

std::expected<void, util::Error> approach_target(Simulation& world, frame_inputs::FrameInputs& inputs,
                                                 std::uint64_t mover, FireApproachServices& services) {
  // Passes the approach through and puts one common prefix before any error, in front of the
  // prefix of the step that failed.
  auto done = approach_foot_target(world, inputs, mover, services);
  if (!done)
    return std::unexpected(wrapped("ordinary Foot approach requires valid live map/navigation state: ", done.error()));
  return {};
}

}  // namespace sim::world::fire_approach
