#pragma once

// The codec's JSON value by name only, for headers that declare functions
// over it; json.h defines it.

#include <nlohmann/json_fwd.hpp>

namespace util::save_codec {

using Json = nlohmann::ordered_json;

}  // namespace util::save_codec
