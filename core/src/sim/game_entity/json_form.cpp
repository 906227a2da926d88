// The entity record's JSON form.

#include "sim/game_entity/json_form.h"

#include "sim/game_entity/legacy_bomb_wire.h"
#include "sim/game_entity/manager_cache.h"
#include "util/save_codec/json.h"
#include "util/save_codec/previous_layout.h"

namespace sim::game_entity::json_form {

namespace {

namespace save_codec = util::save_codec;

// The record's declared fields for the JSON writer; it never modifies them.
struct EntityJsonView {
  const GameEntity* entity = nullptr;

  static constexpr std::string_view kSavedName = "GameEntity";
  template <class V>
  void fields(V& v) {
    auto& e = const_cast<GameEntity&>(*entity);
    v.field("stable_id", e.stable_id);
    legacy_bomb_wire::current() = e.stable_id;
    v.field("emp", e.emp);
    v.field("position", e.position);
    v.field("body_facing", e.body_facing);
    v.field("owner", e.owner);
    v.field("health", e.health);
    v.field("type_ref", e.type_ref);
    v.field("category", e.category);
    v.field("veterancy", e.veterancy);
    v.field("is_voxel", e.is_voxel);
    v.field("deactivated", e.deactivated);
    v.field("lifecycle", e.lifecycle);
    v.field("in_playfield", e.in_playfield);
    v.field("foot_air", e.foot_air);
    v.field("locomotor", e.locomotor);
    v.field("navigation", e.navigation);
    v.field("foot_speed", e.foot_speed);
    v.field("flight_attitude", e.flight_attitude);
    v.field("lift", e.lift);
    v.field("attack_target", e.attack_target);
    v.field("barrel_facing", e.barrel_facing);
    v.field("gattling", e.gattling);
    v.field("voxel_recoil", e.voxel_recoil);
    v.field("building", e.building);
    v.field("building_art", e.building_art);
    v.field("unit_delivery_no_base", e.unit_delivery_no_base);
    v.field("rare_links", e.rare_links);
    v.field("damage_fires", e.damage_fires);
    v.field("on_bridge", e.on_bridge);
    v.field("animation", e.animation);
    const bool historical = save_codec::historical_layout();
    manager_cache::historical_field(v, "miner", e.miner, historical);
    manager_cache::historical_field(v, "slave_manager", e.slave_manager, historical);
    manager_cache::historical_field(v, "cloak", e.cloak, historical);
    v.field("stealth_ability", e.stealth_ability);
    v.field("low_bridge_tube_state", e.low_bridge_tube_state);
    manager_cache::historical_field(v, "capture_manager", e.capture_manager, historical);
    manager_cache::historical_field(v, "spawn_manager", e.spawn_manager, historical);
    v.field("fall", e.fall);
    v.field("invulnerability", e.invulnerability);
    v.field("temporal", e.temporal);
    v.field("being_warped_out", e.being_warped_out);
    legacy_bomb_wire::visit(v);
    v.field("berserk", e.berserk);
    v.field("pending_entry", e.pending_entry);
    v.field("death", e.death);
    v.field("crash", e.crash);
    v.field("sinking", e.sinking);
    v.field("passenger_role", e.passenger_role);
    v.field("bunker", e.bunker);
    v.field("door", e.door);
    v.field("infantry", e.infantry);
    v.field("rocking", e.rocking);
    v.field("mission", e.mission);
    v.field("mission_leaf", e.mission_leaf);
    v.field("drain", e.drain);
    v.field("parasite", e.parasite);
    v.field("seldom", *e.seldom);
  }
};

}  // namespace

std::expected<nlohmann::json, save_codec::Error> to_json(const GameEntity& entity) {
  auto json = save_codec::to_json(EntityJsonView{&entity});
  if (!json) return std::unexpected(std::move(json.error()));
  return nlohmann::json(*json);
}

std::expected<std::string, save_codec::Error> to_json_text(const GameEntity& entity) {
  return save_codec::to_json_text(EntityJsonView{&entity});
}

std::expected<nlohmann::json, save_codec::Error> wire_to_json(const wire::GameEntityWireRef& view) {
  auto json = save_codec::to_json(view);
  if (!json) return std::unexpected(std::move(json.error()));
  return nlohmann::json(*json);
}

}  // namespace sim::game_entity::json_form
