/*
 * Turns a word list of any length into the fixed-size table, or into an error carrying the length
 * found.
 */
#include "sim/rng/table.h"

#include <algorithm>

#include <fmt/format.h>

#include "util/save_codec/layout.h"

namespace sim::rng::table {

std::string TableLengthError::message() const {
  return fmt::format("the random number table holds {} words, not {}", count, native_random::kTableWords);
}

std::expected<native_random::Words, TableLengthError> from_words(std::span<const std::uint32_t> words) {
  // Must come before the copy, which writes as many words as the source holds: 251 would run past
  // the table's end.
  if (words.size() != native_random::kTableWords) {
    return std::unexpected(TableLengthError{static_cast<std::uint64_t>(words.size())});
  }
  native_random::Words table{};
  std::ranges::copy(words, table.begin());
  return table;
}

std::expected<native_random::Words, TableLengthError> deserialize(std::span<const std::uint32_t> words) {
  if (util::save_codec::layout::describing()) return native_random::Words{};
  return from_words(words);
}

}  // namespace sim::rng::table
