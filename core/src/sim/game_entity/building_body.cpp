// The building body and construction control of the entity record.

#include "rules/mission_data.h"
#include "sim/game_entity/game_entity.h"
#include "util/panic.h"

namespace sim::game_entity {
namespace {

using rules::mission_data::is_mission;
using rules::mission_data::MissionType;

// Request kinds 0, 1 and 2 are states 0, 1 and 2; kind 3 is state 4 and
// every higher kind state 5.
std::int32_t state_for_kind(std::int32_t kind) {
  // Negative kinds pass through unchanged too.
  if (kind <= 2) return kind;
  return kind == 3 ? 4 : 5;
}

// The unscaled rate code of a state.
std::int32_t rate_code(const building_construction::BuildingBody& body, std::int32_t state, bool selling) {
  // While selling, a bound sell rate wins in every state. Otherwise only state 0 has a rate of its
  // own, the third control value, and the others get 0.
  if (selling && body.sell_rate) return *body.sell_rate;
  return state == 0 ? body.construction_control[2] : 0;
}

std::int32_t first_stage(const building_construction::BuildingBody& body, std::int32_t state) {
  return state == 0 ? body.construction_control[0] : 0;
}

}  // namespace

// Null when the entity has no building body; the queries below rely on that to answer false or
// none.
const building_construction::BuildingBody* GameEntity::body() const {
  const auto& part = building.get();
  return part.building_body ? &*part.building_body : nullptr;
}

building_construction::BuildingBody& GameEntity::body_mut() {
  auto& part = building.write();
  if (!part.building_body) util::invariant_failed("building body requires Structure");
  return *part.building_body;
}

bool GameEntity::building_up() const {
  // Reads the current or queued mission, whereas the rate choices below look at the current
  // mission alone.
  return category == EntityCategory::Structure && is_mission(mission.current_or_queued(), MissionType::Construction);
}

bool GameEntity::building_down() const {
  return category == EntityCategory::Structure && is_mission(mission.current_or_queued(), MissionType::Selling);
}

bool GameEntity::in_construction_bstate() const { return body() && body()->state == 0; }
bool GameEntity::in_active_bstate() const { return body() && body()->state == 2; }

std::optional<std::int32_t> GameEntity::building_body_state() const {
  return body() ? std::optional(body()->state) : std::nullopt;
}

std::optional<std::int32_t> GameEntity::queued_building_body_state() const {
  return body() ? std::optional(body()->queued) : std::nullopt;
}

// Answers 0 both for a clear latch and for an entity whose mission leaf is not a building's.
std::uint8_t GameEntity::building_ready_latch() const {
  const auto* leaf = std::get_if<mission::leaf::BuildingMissionLeaf>(&mission_leaf);
  return leaf ? leaf->ready_latch : 0;
}

std::optional<std::array<std::int32_t, 3>> GameEntity::built_construction_control() const {
  return body() ? std::optional(body()->construction_control) : std::nullopt;
}

std::array<std::int32_t, 3> GameEntity::building_construction_control() const {
  if (!body()) util::invariant_failed("building control requires Structure");
  return body()->construction_control;
}

// State 0 starts at once and drops a queued request. Any other state waits in the queue unless no
// state is set yet (-1). For example, kind 3 during state 0 only sets queued to 4 and leaves the
// stage alone; from -1 it becomes state 4 immediately and restarts the stage.
void GameEntity::begin_building_body(stage::StageClass& stage, std::int32_t kind, std::int32_t frame) {
  const bool selling = is_mission(mission.current, MissionType::Selling);
  auto& b = body_mut();
  const std::int32_t n = state_for_kind(kind);
  if (n != 0) {
    b.queued = n;
    if (b.state != -1) return;
  }
  b.state = n;
  b.queued = -1;
  const std::int32_t rate = rate_code(b, n, selling);
  stage.restart(first_stage(b, n), frame, rate);
}

// Carries out the request that begin_building_body left waiting. Unlike there, the rate is
// adjusted for the game speed before the stage restarts.
void GameEntity::apply_queued_building_body(stage::StageClass& stage, std::int32_t frame, std::int32_t game_speed) {
  const bool selling = is_mission(mission.current, MissionType::Selling);
  auto& part = building.write();
  if (!part.building_body || part.building_body->queued == -1) return;
  auto& b = *part.building_body;
  // A request for the state already running is dropped without restarting the stage.
  if (b.queued == b.state) {
    b.queued = -1;
    return;
  }
  b.state = b.queued;
  b.queued = -1;
  const std::int32_t rate = building_construction::speed_normalize(rate_code(b, b.state, selling), game_speed);
  stage.restart(first_stage(b, b.state), frame, rate);
}

bool GameEntity::building_body_advances(const stage::StageClass& stage, std::int32_t frame, bool gate) const {
  const auto* b = body();
  if (!b) return false;
  // An expired timer or a changed stage counts before the latch and the gate are looked at, so
  // neither can hold it back.
  if ((stage.rate() != 0 && stage.timer.time_left(frame) == 0) || stage.changed != 0) return true;
  if (building_ready_latch() == 1 && std::holds_alternative<mission::leaf::BuildingMissionLeaf>(mission_leaf)) {
    return false;
  }
  // With the gate on, a body outside construction and selling goes no further.
  if (gate) {
    const std::int32_t m = mission.current_or_queued();
    if (!is_mission(m, MissionType::Construction) && !is_mission(m, MissionType::Selling)) return false;
  }
  return b->state == -1 || stage.rate() == 0;
}

void GameEntity::advance_building_body(stage::StageClass& stage, std::int32_t frame, std::int32_t b, bool gated,
                                       std::int32_t game_speed) {
  const std::int32_t m = mission.current_or_queued();
  const bool controlled = !gated || is_mission(m, MissionType::Construction) || is_mission(m, MissionType::Selling);
  const auto* current = body();
  if (!current) return;
  // A nonzero result from the update sets the ready latch, which advance_building_down reads to
  // answer 3 instead of 2.
  if (current->update(stage, frame, b, controlled, game_speed) != 0) building_mission_leaf_mut().ready_latch = 1;
}

// Forces state 0 directly, past the queue, and clears the latch so that a finish recorded earlier
// is not taken for the end of this stage.
void GameEntity::begin_building_pack_up_stage_two(stage::StageClass& stage, std::int32_t& phase, std::int32_t frame) {
  phase = 2;
  const bool selling = is_mission(mission.current, MissionType::Selling);
  auto& b = body_mut();
  b.state = 0;
  b.queued = -1;
  const std::int32_t c = selling && b.sell_rate ? *b.sell_rate : b.construction_control[2];
  stage.restart(b.construction_control[0], frame, c);
  building_mission_leaf_mut().ready_latch = 0;
}

// Phase 0 answers 0 until no upgrades remain; the call that finds none moves to phase 1 but still
// answers 0. Phase 1 answers 1 on each call until begin_building_pack_up_stage_two sets phase 2,
// which answers 2 until the latch is set and 3 from then on.
std::int32_t GameEntity::advance_building_down(std::int32_t& phase) {
  const std::int8_t upgrades = building->building_upgrades.count;
  std::int32_t answer = 0;
  if (phase == 0) {
    if (upgrades == 0) phase = 1;
  } else if (phase == 1) {
    answer = 1;
  } else {
    answer = building_ready_latch() != 0 ? 3 : 2;
  }
  if (answer == 0 && upgrades == 0) building_mission_leaf_mut().ready_latch = 0;
  return answer;
}

void GameEntity::bind_building_construction_control(const std::array<std::int32_t, 3>& control) {
  auto& b = body_mut();
  b.construction_control = control;
  // Only a sell rate that is already bound follows the new control; an absent one stays absent, so
  // rate_code keeps using the control value.
  if (b.sell_rate) b.sell_rate = control[2];
}

void GameEntity::bind_building_sell_rate(std::int32_t rate) { body_mut().sell_rate = rate; }

bool GameEntity::sale_is_undeploy_order() const {
  if (!building_down()) return false;
  const auto& sale = building->building_sale;
  return sale && sale->undeploy_order;
}

bool GameEntity::sale_admitted_delegated_redeploy() const {
  if (!building_down()) return false;
  const auto& sale = building->building_sale;
  // The recorded owner must still be the present one, so a change of owner during the sale makes
  // this false.
  return sale && sale->delegated_owner && *sale->delegated_owner == owner;
}

}  // namespace sim::game_entity
