#pragma once

// The JSON form of the entity record: an object whose members are the
// declared field names, each value in its type's JSON form (sparse parts as
// their full value, absent options as null). The five manager fields and
// `bomb` appear only while the save codec's historical-layout flag is set;
// the names-unread flag and the hot-row values never appear. Writing
// `stable_id` makes it the legacy bomb records' current id, as the saved
// form does.

#include <expected>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "util/save_codec/error.h"

namespace sim::game_entity {
struct GameEntity;
}  // namespace sim::game_entity
namespace sim::game_entity::wire {
struct GameEntityWireRef;
}  // namespace sim::game_entity::wire

namespace sim::game_entity::json_form {

// The value form: members sorted by name.
std::expected<nlohmann::json, util::save_codec::Error> to_json(const GameEntity& entity);
// The text form: members in declaration order, no white space.
std::expected<std::string, util::save_codec::Error> to_json_text(const GameEntity& entity);

// The saved record's value form, members sorted by name (its text form is
// `save_codec::to_json_text` of the view).
std::expected<nlohmann::json, util::save_codec::Error> wire_to_json(const wire::GameEntityWireRef& view);

}  // namespace sim::game_entity::json_form
