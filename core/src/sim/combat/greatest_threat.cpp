/*
 * Finds the target an entity should attack by scoring candidates and keeping the best.
 * greatest_threat_scan turns the scanner, its type and the request into a ScanContext, then
 * searches cells around the scanner when the mask has a range or area bit, and the whole entity
 * list otherwise. Both walks filter by owner, score through evaluate_candidate and collect in
 * Best, so the order of candidates decides ties. The scan takes the world as const and returns its
 * effects in the outcome; commit_threat_scan applies them. Nothing else may draw from the scenario
 * generator between the two, because the commit overwrites it.
 */
#include "sim/combat/greatest_threat.h"

#include <algorithm>
#include <utility>
#include <variant>
#include <vector>

#include "map/cell_grid.h"
#include "rules/object_type.h"
#include "rules/ruleset/rule_set.h"
#include "rules/weapon_type.h"
#include "sim/combat/fire_error_world.h"
#include "sim/combat/greatest_threat_candidate.h"
#include "sim/combat/threat_mask.h"
#include "sim/game_entity/combat/combat_weapon.h"
#include "sim/game_entity/game_entity.h"
#include "sim/game_entity/motion/locomotor.h"
#include "sim/parallel/operations.h"
#include "sim/parallel/worker_pool.h"
#include "sim/pathfinding/zone_grid.h"
#include "sim/world/simulation.h"
#include "util/lepton.h"

namespace sim::combat::greatest_threat {

namespace {

using game_entity::GameEntity;
using map::entities::EntityCategory;
using rules::object_type::ObjectType;
using util::native_x87::X87Chop53;

constexpr std::int32_t kMissionGuard = 5;
constexpr std::int32_t kMissionAreaGuard = 11;
constexpr std::int32_t kMissionPatrol = 25;
// Bounds the ring walk when there is no terrain grid to measure against.
constexpr std::int32_t kMostRings = 1024;
// Up to this many admitted entities the list walk scores inline. A scan
// scores a candidate in well under a microsecond, so waking the pool pays
// only for lists far longer than a usual map holds; and the scans of a frame
// may themselves be spread over the pool by the pass that asks for them.
constexpr std::size_t kInlineCandidates = 2048;

// Zero here means neither bit is set, which selects the list walk.
std::int32_t method_of(std::int32_t mask) { return mask & (kThreatRange | kThreatArea); }

struct Best {
  const GameEntity* entity = nullptr;
  double score = -1;
  // Strictly greater replaces: equal scores keep the earlier candidate.
  void offer(const GameEntity& candidate, std::optional<double> s) {
    if (!s) return;
    // The first scored candidate is taken whatever its score, and a held score below 0 gives way
    // to the next scored one. For scores 3, 7, 7 the first 7 stays.
    if (entity == nullptr || score < 0 || score < *s) {
      entity = &candidate;
      score = *s;
    }
  }
  // The score a candidate must pass to replace the best; none while there
  // is no best or the walk scores every candidate in full.
  std::optional<double> to_beat(Pruning pruning) const {
    if (pruning != Pruning::ByBestScore || entity == nullptr) return std::nullopt;
    return score;
  }
};

void note_distributed(ScanState& state, const GameEntity& candidate, std::optional<double> score) {
  if (!score || !state.distributed) return;
  // The score is capped before the cast, since a larger double would not fit 32 bits; fractions
  // are cut, so 12.9 is stored as 12.
  state.distributed->push_back({candidate.stable_id, attack_target::EntityTarget{candidate.stable_id},
                                static_cast<std::int32_t>(std::min(*score, 2147483647.0))});
}

// The owner filters of the walks: allies only for friendly fire or a
// friendlies mask (which then takes only allies); a house-only request
// takes only the house the scanner's owner is told to attack.
bool owner_admits(const ScanContext& context, ScanState& state, const GameEntity& candidate) {
  const bool allied = is_ally(context, state, candidate.owner);
  // Answers at once, so the house-only test below does not apply to a friendlies mask.
  if ((context.mask & kThreatFriendlies) != 0) return allied;
  if (allied && !context.attacks_friendlies && !context.healer) return false;
  if (context.request.kind == 3 && context.request.house_only) {
    // With no enemy house set, a house-only request admits nobody.
    return context.enemy_house && candidate.owner == *context.enemy_house;
  }
  return true;
}

// Whether the cell's remaining occupants are passed over. Healers take a
// cell's occupants while they are damaged allies; an area guard stops at
// an allied building above ConditionRed.
bool cell_walk_stops_at(const ScanContext& context, ScanState& state, const GameEntity& occupant) {
  const bool healer_scan = context.healer;
  const bool area_guard = context.scanner.mission.current == kMissionAreaGuard;
  if (!healer_scan && !area_guard) return false;
  const ObjectType* type = state.types.get(context.world, context.rules, occupant);
  // An occupant of unknown type does not stop the cell.
  if (type == nullptr) return false;
  const auto ratio =
      X87Chop53::div(X87Chop53::load_i32(occupant.health.current), X87Chop53::load_i32(type->role.strength));
  const bool allied = is_ally(context, state, occupant.owner);
  if (healer_scan) {
    // A healer goes on only past a damaged ally: health 150 of 200 gives 0.75 and continues, while
    // 200 of 200, a foreign owner or an empty ratio stops the cell.
    return !ratio || !allied || X87Chop53::compare(*ratio, X87Chop53::load_i32(1)) != std::strong_ordering::less;
  }
  if (occupant.category != EntityCategory::Structure || !allied || !ratio) return false;
  const auto& red = scan_terms(context, state).condition_red;
  // The comparison is strict, so a building exactly at ConditionRed does not stop the walk, nor
  // does a missing ConditionRed value.
  return red && X87Chop53::compare(*ratio, *red) == std::strong_ordering::greater;
}

std::int32_t lepton_cells(std::int32_t leptons) { return util::lepton::lepton_to_cell(leptons); }

const GameEntity* cell_walk(const ScanContext& context, ScanState& state, Pruning pruning) {
  const auto& world = context.world;
  const auto& rules = context.rules;
  const auto& type = context.scanner_type;
  std::int32_t radius_cells = 0;
  if (context.radius_mode == RadiusMode::Radius) {
    radius_cells = lepton_cells(context.radius);
  } else {
    std::int32_t base = 0;
    if (type.projected.weapon_count >= 1 && !type.projected.is_gattling) {
      // A negative weapon number falls back to weapon 0. Weapons 0 and 1 have their ranges in the
      // context already; higher ones are looked up.
      const std::int32_t index = std::max(context.scanner.current_weapon_number(), 0);
      base = index <= 1 ? context.weapon_ranges[static_cast<std::size_t>(index)]
                        : fire_error_world::weapon_range(rules, context.scanner, type, index);
    } else {
      // A gattling or unarmed type has no single current weapon to go by, so the longer of the
      // first two ranges counts.
      base = std::max(context.weapon_ranges[0], context.weapon_ranges[1]);
    }
    // Each part is turned into cells separately, and one cell is added. At 256 leptons to a cell,
    // a range of 1536 and an air bonus of 512 give 6 + 2 + 1 = 9.
    radius_cells = lepton_cells(base) + lepton_cells(type.combat.air_range_bonus.value_or(0)) + 1;
  }
  if (radius_cells < 1) return nullptr;
  const std::int32_t cx = context.position.x / 256;
  const std::int32_t cy = context.position.y / 256;
  Best best;
  const CandidateScratch scratch{};
  // The distributed-fire list keeps every candidate's score.
  if (state.distributed) pruning = Pruning::None;

  // Airborne candidates are offered before the ground ones and so win a tie against them.
  if ((context.mask & kThreatAir) != 0) {
    // The store's spatial query order; the buckets do not depend on the
    // cell's height, so the query cell is taken at level 0.
    const auto* grid = world.resolved_terrain_grid();
    // The order of this list matters for equal scores. Without a grid the plain order of
    // airborne_ids is used.
    const auto airborne =
        grid != nullptr
            ? world.substrate.store.airborne_in_query_order(
                  entity_store::QueryCell{static_cast<std::int16_t>(cx), static_cast<std::int16_t>(cy), 0, 0},
                  static_cast<std::uint32_t>(radius_cells), grid->width, grid->height)
            : world.substrate.store.airborne_ids();
    for (const std::uint64_t id : airborne) {
      const GameEntity* candidate = world.substrate.store.get(id);
      if (candidate == nullptr || candidate->stable_id == context.scanner.stable_id) continue;
      // Each axis is tested by itself, so the area is a square, and a distance equal to the radius
      // is still inside.
      if (std::abs(candidate->position.rx - cx) > radius_cells || std::abs(candidate->position.ry - cy) > radius_cells)
        continue;
      if (!candidate->lifecycle.cell_marked || !owner_admits(context, state, *candidate)) continue;
      const auto score = evaluate_candidate(context, state, scratch, *candidate, best.to_beat(pruning));
      note_distributed(state, *candidate, score);
      best.offer(*candidate, score);
    }
  }

  std::int64_t rings = kMostRings;
  if (const auto* grid = world.resolved_terrain_grid()) {
    // Rings beyond the map's edge hold no cells of it, so the count is cut to what covers the map
    // from this centre.
    rings = map::cell_grid::square_rings_covering_rect(
        cx, cy,
        util::rect::Rect{0, 0, static_cast<std::int32_t>(grid->width), static_cast<std::int32_t>(grid->height)});
  }
  const std::int64_t last = std::min<std::int64_t>(radius_cells, rings);
  // The last ring is left out: radius 5 walks rings 0 to 4, whereas the airborne test above
  // accepts a distance of 5.
  for (std::int32_t k = 0; k < last; ++k) {
    for (const auto [x, y] : map::cell_grid::square_ring_cells(cx, cy, k)) {
      // Must precede the casts below, which would turn x = -1 into 65535 and look up another cell.
      if (x < 0 || y < 0 || x > 65535 || y > 65535) continue;
      const auto* cell = world.substrate.occupancy.get(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y));
      if (cell == nullptr || cell->empty()) continue;
      using movement::locomotor::MovementLayer;
      // One occupant on the bridge is enough to select that layer, and the ground occupants of the
      // cell are then not considered.
      const MovementLayer layer =
          cell->count_on_layer(MovementLayer::Bridge) > 0 ? MovementLayer::Bridge : MovementLayer::Ground;
      for (const auto* occupant : cell->iter_layer(layer)) {
        if (occupant->entity_id == context.scanner.stable_id) continue;
        const GameEntity* candidate = world.substrate.store.get(occupant->entity_id);
        if (candidate == nullptr) continue;
        // Leaves this cell's remaining occupants and goes on with the next cell. It stands before
        // the owner filter because an occupant the filter would reject can also end the cell.
        if (cell_walk_stops_at(context, state, *candidate)) break;
        if (!owner_admits(context, state, *candidate)) continue;
        const auto score = evaluate_candidate(context, state, scratch, *candidate, best.to_beat(pruning));
        note_distributed(state, *candidate, score);
        best.offer(*candidate, score);
      }
    }
  }
  return best.entity;
}

// Scores the list in order; more than 2048 candidates are scored on the
// worker pool, each worker on its own copy of the state, and compared in
// candidate order. On a worker of the pool (the pass is parallel already)
// the list is scored inline whatever its length.
const GameEntity* list_walk(const ScanContext& context, ScanState& state, Pruning pruning) {
  const auto& world = context.world;
  Best best;
  // Unlike the cell walk, the list walk hands the scanner's position to the scoring.
  const CandidateScratch scratch{context.position};
  // The thread's list buffer, taken for the scan and given back after, so
  // that a scan allocates only when its list outgrows the last.
  thread_local std::vector<const GameEntity*> spare;
  std::vector<const GameEntity*> admitted = std::move(spare);
  // Drops the old pointers but keeps the buffer's capacity.
  admitted.clear();
  struct GiveBack {
    std::vector<const GameEntity*>& list;
    // Runs on both return paths, so the buffer goes back whether the list was scored inline or on
    // the pool.
    ~GiveBack() { spare = std::move(list); }
  } give_back{admitted};
  for (const GameEntity& candidate : world.substrate.store.values()) {
    if (candidate.stable_id == context.scanner.stable_id) continue;
    // Filtering happens on the calling thread with the scan's own state, before any worker copies
    // it.
    if (!owner_admits(context, state, candidate)) continue;
    admitted.push_back(&candidate);
  }
  // Without a terrain grid the list is scored inline whatever its length.
  if (admitted.size() <= kInlineCandidates || world.resolved_terrain_grid() == nullptr || !parallel::caller_takes()) {
    // Each offer can raise the score to beat for the next candidate, which is why this loop
    // depends on list order.
    for (const GameEntity* candidate : admitted)
      best.offer(*candidate, evaluate_candidate(context, state, scratch, *candidate, best.to_beat(pruning)));
    return best.entity;
  }
  // What a worker reports for one candidate, so that the merge below can repeat its effects on the
  // scan's state.
  struct Row {
    std::optional<double> score;
    bool drew = false;
    bool disguise_latch = false;
  };
  // Every worker draws from its own copy of the one generator copy; a
  // candidate that drew is scored again on the scan's own state, in order.
  if (!state.rng) state.rng = world.scenario_rng;
  // No score to beat is passed, since a worker does not know the best found by the others.
  const auto rows = parallel::map_with(admitted, state, [&](ScanState& own, const GameEntity* candidate) {
    // A worker's state serves several candidates, so the latch is cleared to show what this one
    // did.
    own.disguise_latch = false;
    const std::uint32_t draws = own.draws;
    Row row{evaluate_candidate(context, own, scratch, *candidate), false, false};
    // Comparing the draw count before and after tells whether the score rests on a random number.
    row.drew = own.draws != draws;
    row.disguise_latch = own.disguise_latch;
    return row;
  });
  for (std::size_t i = 0; i < admitted.size(); ++i) {
    std::optional<double> score = rows[i].score;
    if (rows[i].drew) {
      // Workers start from the same generator position, so two candidates that drew may have used
      // the same number. Scoring them again here, in list order, gives the second the draws that
      // follow the first's. This run also sets the latch itself, so the branch below is needed
      // just for candidates that did not draw.
      score = evaluate_candidate(context, state, scratch, *admitted[i]);
    } else if (rows[i].disguise_latch) {
      state.disguise_latch = true;
    }
    // Offered in list order, not in the order the workers finished, so ties do not depend on
    // thread timing.
    best.offer(*admitted[i], score);
  }
  return best.entity;
}

}  // namespace

ThreatScanOutcome greatest_threat_for_entity(const world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                             std::uint64_t scanner_id, const ScanRequest& request,
                                             std::optional<ScanPosition> override_position) {
  return greatest_threat_scan(world, rules, scanner_id, request, override_position, Pruning::ByBestScore);
}

// Settles the mask first, because the search radius, the walk flags and the zone are derived from
// it, and then runs one walk. A missing scanner or type gives a default outcome.
ThreatScanOutcome greatest_threat_scan(const world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                       std::uint64_t scanner_id, const ScanRequest& request,
                                       std::optional<ScanPosition> override_position, Pruning pruning) {
  ThreatScanOutcome outcome;
  const GameEntity* scanner = world.substrate.store.get(scanner_id);
  if (scanner == nullptr) return outcome;
  const ObjectType* type = fire_error_world::type_of(world, rules, *scanner);
  if (type == nullptr) return outcome;

  const std::uint16_t rank = combat_weapon::rank_of(scanner->veterancy.raw.bits());
  ScanContext context{world, rules, *scanner, *type, request};
  context.rank = rank;
  context.position = in_range::entity_center(world, rules, *scanner);
  if (override_position) {
    context.position = {override_position->x, override_position->y, override_position->z};
    // A default-valued override still moves the scan's centre but is not recorded as an override.
    if (!(*override_position == ScanPosition{})) context.override_position = context.position;
  }
  const auto* house = world.houses.get(scanner->owner);
  // An owner without a house record counts as human, and its enemy house stays unset.
  context.owner_human = house == nullptr || house->is_human;
  if (house != nullptr) context.enemy_house = house->enemy_house;
  context.attacks_friendlies = type->behaviour.attack_friendlies;
  context.weapon_ranges = {fire_error_world::weapon_range(rules, *scanner, *type, 0),
                           fire_error_world::weapon_range(rules, *scanner, *type, 1)};
  context.armed = is_armed(rules, *type, rank);
  {
    // A gattling type is judged by weapon 0, whatever stage it is in.
    const std::int32_t index = type->projected.weapon_count < 1 || type->projected.is_gattling
                                   ? 0
                                   : std::max(scanner->current_weapon_number(), 0);
    const auto record = combat_weapon::weapon_for_index(*type, rank, index);
    const auto* weapon = record ? combat_weapon::resolve(rules, *record) : nullptr;
    // Negative damage marks a weapon that heals, which changes the mask, the owner filter and the
    // radius below.
    context.healer = weapon != nullptr && weapon->damage < 0;
  }

  // Threat mask.
  std::int32_t base = 0;
  // Kinds other than 0, 1 and 3 start with an empty mask, which leads to the list walk unless the
  // category adds a range bit.
  switch (request.kind) {
    case 0:
      base = kThreatRange;
      break;
    case 1:
      base = kThreatArea;
      break;
    case 3:
      base = request.mask;
      break;
    default:
      base = 0;
  }
  const bool retarget = scanner->foot_retarget_after_stop();
  const bool onyx = rules.onyx_form();
  std::int32_t mask = base;
  switch (scanner->category) {
    case EntityCategory::Infantry: {
      // Engineers, thieves and infiltrators adjust the mask first; the
      // adjustment may answer the scan at once.
      const auto facts = threat_mask::infantry_scan_facts(world, rules, *scanner, *type, rank, context.owner_human);
      const auto adjusted = threat_mask::infantry_override(static_cast<std::uint32_t>(base), world, rules, facts);
      // This answer and the direct target below return before any walk and before clears_retarget
      // is assigned.
      if (std::holds_alternative<threat_mask::NoScan>(adjusted)) return outcome;
      if (const auto* target = std::get_if<threat_mask::ScanTarget>(&adjusted)) {
        outcome.target = attack_target::EntityTarget{target->id};
        return outcome;
      }
      std::int32_t m2 = static_cast<std::int32_t>(std::get<threat_mask::ScanMask>(adjusted).mask);
      // A pending retarget swaps the method bits for a range scan and keeps the class bits.
      if (retarget) m2 = (m2 & ~3) | kThreatRange;
      if (context.healer) {
        // A healer keeps the method bits; its class bits are replaced, not added to.
        mask = (m2 & 3) | (onyx ? 0x403C : 0x4008);
      } else if (type->transport.engineer) {
        mask = m2 & ~(kThreatInfantry | kThreatVehicles);
      } else {
        mask = m2;
      }
      break;
    }
    case EntityCategory::Unit: {
      // Class bits from the weapons are added only where the request named none of its own, so an
      // explicit choice is kept.
      std::int32_t with_class = (base & 0x1B978) == 0 ? base | passive_scan_class_bits(rules, *type, rank) : base;
      const std::int32_t method = retarget ? kThreatRange : method_of(base);
      if (context.healer) {
        mask = method | (onyx ? 0x403C : 0x4010);
      } else {
        mask = retarget ? (with_class & ~3) | kThreatRange : with_class;
      }
      break;
    }
    case EntityCategory::Structure:
      // The range bit is forced, so a structure is served by the cell walk.
      mask = base | passive_scan_class_bits(rules, *type, rank) | kThreatRange;
      break;
    case EntityCategory::Aircraft:
      mask = retarget ? (base & ~3) | kThreatRange : base;
      break;
  }
  context.mask = mask;
  // Structures are left out, so the commit does not touch their retarget flag.
  outcome.clears_retarget = scanner->category != EntityCategory::Structure;

  ScanState state;
  // An engaged list, even an empty one, also switches off pruning in the cell walk.
  if (type->combat.distributed_fire) state.distributed.emplace();

  // Search radius.
  const std::int32_t m = method_of(mask);
  const std::int32_t guard = type->combat.guard_range.value_or(0);
  const std::int32_t mission = scanner->mission.current;
  if (m == 0) {
    context.radius_mode = RadiusMode::Unlimited;
  } else if (context.healer && mission == kMissionGuard) {
    context.radius_mode = RadiusMode::Radius;
    // At 256 leptons to a cell this is two cells.
    context.radius = 512;
  } else if (m == kThreatArea) {
    // Twice the guard range, or twice the longer weapon range when there is none, kept within
    // limits. Ranges 1280 and 1536 give 3072; a guard range of 512 gives 1024, raised to 1792 on
    // patrol; 2560 gives 5120, cut to 4096.
    std::int64_t r = guard != 0 ? guard : std::max(context.weapon_ranges[0], context.weapon_ranges[1]);
    r *= 2;
    if (mission == kMissionPatrol) r = std::max<std::int64_t>(r, 1792);
    r = std::min<std::int64_t>(r, 4096);
    context.radius = static_cast<std::int32_t>(r);
    // A radius of 0 would end the cell walk at once, so the weapon ranges take over.
    context.radius_mode = r != 0 ? RadiusMode::Radius : RadiusMode::FromWeapons;
  } else {
    const bool engineer = scanner->category == EntityCategory::Infantry && type->transport.engineer;
    // An engineer's guard range is ignored, which leaves the radius to the weapon ranges.
    context.radius = engineer ? 0 : guard;
    context.radius_mode = context.radius != 0 ? RadiusMode::Radius : RadiusMode::FromWeapons;
  }

  // Walk flags.
  std::int32_t walk = mask & kThreatAir;
  // Already contains the bits that the three tests below can add.
  if ((mask & kThreatCivilians) != 0) walk |= 0x8042;
  if ((mask & 0x1BA60) != 0) walk |= 0x40;
  if ((mask & kThreatInfantry) != 0) walk |= 0x8000;
  if ((mask & 0x50) != 0) walk |= 0x2;
  context.walk_flags = walk;

  // Scanner zone.
  if ((scanner->category == EntityCategory::Unit || scanner->category == EntityCategory::Infantry) &&
      (mask & kThreatRange) == 0 && world.zone_grid) {
    // The zone is taken at the scan's centre, which may be the override position, and with the
    // scanner's own bridge level.
    if (const auto* zones = world.zone_grid->map_for(type->movement.movement_zone)) {
      context.zones = zones;
      context.zone = zones->zone_at(static_cast<std::uint16_t>(context.position.x / 256),
                                    static_cast<std::uint16_t>(context.position.y / 256), scanner->on_bridge.value);
    }
  }

  // These kinds end without a target but with clears_retarget set, so committing them can still
  // drop the retarget flag.
  if (request.kind == 4 || request.kind == 5) return outcome;
  const GameEntity* chosen = m != 0 ? cell_walk(context, state, pruning) : list_walk(context, state, pruning);
  if (chosen != nullptr) outcome.target = attack_target::EntityTarget{chosen->stable_id};
  outcome.distributed_candidates = std::move(state.distributed);
  outcome.disguise_latch = state.disguise_latch;
  // The generator copy may exist without having been used, so it is handed over only after a draw
  // on the scan's own state.
  if (state.draws != 0) outcome.rng = std::move(state.rng);
  return outcome;
}

std::optional<TargetKind> commit_threat_scan(world::Simulation& world, std::uint64_t scanner_id,
                                             ThreatScanOutcome outcome) {
  // Done before the scanner lookup, so the draws count even if the scanner has since gone.
  if (outcome.rng) world.scenario_rng = *outcome.rng;
  GameEntity* scanner = world.substrate.store.get_mut(scanner_id);
  if (scanner != nullptr) {
    // An engaged but empty list still replaces the old candidates; without a list they stay.
    if (outcome.distributed_candidates) {
      std::vector<game_entity::distributed_fire::DistributedFireCandidate> list;
      list.reserve(outcome.distributed_candidates->size());
      for (const auto& c : *outcome.distributed_candidates) list.push_back({c.target, c.score});
      scanner->replace_distributed_fire_candidates(std::move(list));
    }
    // The flag is kept while a target was found and cleared when the scan came back empty.
    if (outcome.clears_retarget && !outcome.target && scanner->foot_retarget_after_stop()) {
      scanner->seldom->foot_retarget_after_stop = false;
    }
  }
  return outcome.target;
}

}  // namespace sim::combat::greatest_threat
