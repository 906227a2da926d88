#pragma once

// The JSON value and error types of saved records, for headers that only
// declare JSON forms. Code that builds, reads or writes JSON includes
// util/save_codec/json.h.

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "util/save_codec/forms.h"

namespace util::save_codec {

using Json = nlohmann::ordered_json;

struct JsonError {
  std::string text;
  const std::string& message() const { return text; }
  friend bool operator==(const JsonError&, const JsonError&) = default;
};

// Arrays and objects JSON text may nest, refused while parsing so that a
// crafted text cannot build a deep tree: room for records nested
// kMaxNesting deep, each with a few arrays and objects of its own.
inline constexpr std::size_t kMaxJsonDepth = 4 * kMaxNesting;

// Parses JSON text; a key repeated in any object is refused with
// "duplicate field `key`", and arrays and objects nested past kMaxJsonDepth
// with "JSON nests more than 1024 containers deep".
std::expected<Json, JsonError> parse_json(std::string_view text);

}  // namespace util::save_codec
