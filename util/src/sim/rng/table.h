#pragma once

// The word table of a generator as it comes back from a saved or JSON form:
// any number of words is read, and only exactly 250 make a table.

#include <cstdint>
#include <expected>
#include <span>
#include <string>

#include "sim/rng/native_random.h"

namespace sim::rng::table {

// A table read with the wrong number of words.
struct TableLengthError {
  std::uint64_t count = 0;  // the number of words read

  // "the random number table holds {count} words, not 250"
  std::string message() const;
  friend bool operator==(const TableLengthError&, const TableLengthError&) = default;
};

// The table of the words read, or the length error.
std::expected<native_random::Words, TableLengthError> from_words(std::span<const std::uint32_t> words);

// The table of a saved form's "state" field: 250 zero words while the save
// codec describes a layout (whatever was read), otherwise from_words.
std::expected<native_random::Words, TableLengthError> deserialize(std::span<const std::uint32_t> words);

}  // namespace sim::rng::table
