#pragma once

// The path of a loose map source in JSON: "path" holds a UTF-8 path as text;
// a path that is not UTF-8 travels as its exact bytes under "native_path"
// ({"Unix": [bytes]}) with its file name, when that is a logical map name,
// as a readable "path". A native form this platform cannot use falls back
// to that file name alone.

#include <filesystem>
#include <optional>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "rules/room_inis/json.h"
#include "util/error.h"

namespace map::source::saved_path {

// Adds "path" and, for a path that is not UTF-8, "native_path" to `object`.
void serialize(const std::filesystem::path& path, nlohmann::ordered_json& object);

// The path from the values of "path" (a string) and "native_path" (absent
// or null, or its native form; any other form is ignored).
util::Result<std::filesystem::path> deserialize(const rules::room_inis::json::Value& path,
                                                const rules::room_inis::json::Value* native_path);

// The path's last component when it is UTF-8, holds no '/' or '\' and is a
// logical map name.
std::optional<std::string_view> basename(const std::filesystem::path& path);

// The text when it holds no '/' or '\' and is a logical map name.
std::optional<std::string_view> component(std::string_view text);

}  // namespace map::source::saved_path
