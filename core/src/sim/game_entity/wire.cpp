// The entity's saved record: the writer's view and the reader's record.

// g++ 12 sees the saved-id walk's error slot as maybe uninitialized once the
// whole record is inlined into one function; it is written before it is read.
// (clang has no such warning.)
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "sim/game_entity/wire.h"

namespace sim::game_entity::wire {

GameEntityWireRef GameEntityWireRef::from_parts(const GameEntity& entity, const HotRow& hot,
                                                std::uint32_t owed_visits) {
  GameEntityWireRef view;
  view.entity = &entity;
  view.hot = hot;
  view.foot_air = entity.foot_air ? *entity.foot_air : foot_air::FootAirState::absent_for(entity.stable_id);
  view.mission = entity.mission;
  view.mission.ai_counter += owed_visits;
  return view;
}

std::pair<GameEntity, HotRow> GameEntityWire::into_parts() && {
  GameEntity e = std::move(entity);
  if (foot_air != foot_air::FootAirState::absent_for(e.stable_id)) {
    e.foot_air.emplace(foot_air);
  } else {
    e.foot_air.reset();
  }
  e.rare_links = Sparse<RareEntityLinks>::from_value(std::move(rare));
  e.names_unread = true;
  return {std::move(e), hot};
}

snapshot::saved_ids::Result walk_saved_ids(const GameEntityWireRef& view, std::size_t name_count) {
  return snapshot::saved_ids::walk(view, name_count);
}

snapshot::saved_ids::Result walk_saved_ids(const GameEntityWire& record, std::size_t name_count) {
  return snapshot::saved_ids::walk(record, name_count);
}

}  // namespace sim::game_entity::wire
