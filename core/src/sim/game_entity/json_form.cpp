// The entity record's JSON form.

#include "sim/game_entity/json_form.h"

#include "sim/game_entity/saved_codec.h"
#include "util/save_codec/json.h"

namespace sim::game_entity::json_form {

namespace save_codec = util::save_codec;

std::expected<nlohmann::json, save_codec::Error> to_json(const GameEntity& entity) {
  auto json = save_codec::to_json(entity);
  // Return before `*json` is read, since dereferencing an expected that holds an error is
  // undefined.
  if (!json) return std::unexpected(std::move(json.error()));
  // nlohmann::json keeps object members in a key-sorted map, which gives the order by name.
  return nlohmann::json(*json);
}

std::expected<std::string, save_codec::Error> to_json_text(const GameEntity& entity) {
  // Passes the codec's text straight through; going by way of nlohmann::json would lose
  // declaration order.
  return save_codec::to_json_text(entity);
}

std::expected<nlohmann::json, save_codec::Error> wire_to_json(const wire::GameEntityWireRef& view) {
  auto json = save_codec::to_json(view);
  if (!json) return std::unexpected(std::move(json.error()));
  return nlohmann::json(*json);
}

}  // namespace sim::game_entity::json_form
