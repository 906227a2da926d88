#pragma once

// The check every saved-form fuzz target makes: a read either fails cleanly
// or gives a value that writes, reads back and writes again to the same
// bytes (and the same JSON text, where the JSON writer takes it).

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#include "util/save_codec/save_codec.h"

namespace rules_fuzz {

inline void require(bool holds) {
  if (!holds) std::abort();
}

template <class T>
void require_stable(const T& value) {
  namespace sc = util::save_codec;
  const auto once = sc::serialize(value);
  require(once.has_value());
  const auto back = sc::deserialize<T>(*once);
  require(back.has_value() && back->rest.empty());
  const auto twice = sc::serialize(back->value);
  require(twice.has_value() && *twice == *once);
  // A value the JSON form cannot hold (a NaN float) is refused by its writer.
  const auto json = sc::to_json_text(value);
  if (!json) return;
  const auto from_json = sc::from_json_text<T>(*json);
  require(from_json.has_value());
  const auto json_again = sc::to_json_text(*from_json);
  require(json_again.has_value() && *json_again == *json);
}

// Reads the input as T in the binary form (json false) or as JSON text, and
// hands a value read to `more` after the round trip holds.
template <class T, class More>
void read_as(std::span<const std::uint8_t> input, bool json, const More& more) {
  namespace sc = util::save_codec;
  if (json) {
    const std::string_view text(reinterpret_cast<const char*>(input.data()), input.size());
    auto read = sc::from_json_text<T>(text);
    if (!read) return;
    require_stable(*read);
    more(*read);
  } else {
    auto read = sc::deserialize<T>(input);
    if (!read) return;
    require_stable(read->value);
    more(read->value);
  }
}

template <class T>
void read_as(std::span<const std::uint8_t> input, bool json) {
  read_as<T>(input, json, [](const T&) {});
}

}  // namespace rules_fuzz
