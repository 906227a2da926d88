#pragma once

// Small value readers shared by the Helios extension's sections.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "rules/ini_value.h"
#include "util/ascii.h"

namespace rules::helios_values {

// A boolean decided by its first byte; nothing for text that decides none.
inline std::optional<bool> parse_optional_bool(std::string_view text) {
  const std::uint8_t decision = ini_value::read_bool_decision(text);
  if (decision == ini_value::kNoDecision) return std::nullopt;
  return decision == ini_value::kDecidesTrue;
}

// One row of a word table; a text names it with ASCII case ignored.
template <class E>
struct Word {
  std::string_view word;
  E value;
};

template <class E, std::size_t N>
std::optional<E> look_up_word(const Word<E> (&words)[N], std::string_view text) {
  for (const Word<E>& word : words) {
    if (util::ascii::equals_ignore_case(word.word, text)) return word.value;
  }
  return std::nullopt;
}

}  // namespace rules::helios_values
