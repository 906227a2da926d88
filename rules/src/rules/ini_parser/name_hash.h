#pragma once

// The hash of the name tables of sections and files, seeded once per process
// (with the seed of the CRC tables), so that no text can choose names that
// share a probe run. The tables only answer whether a name is present and
// what it holds; nothing observable depends on the seed.

#include <cstdint>
#include <string_view>

namespace rules::ini_parser::detail {

// The name's hash under the given seed.
std::uint32_t hash_name_with(std::string_view name, std::uint64_t seed);

// The name's hash under the process's seed.
std::uint32_t seeded_hash_name(std::string_view name);

}  // namespace rules::ini_parser::detail
