#pragma once

// Filled pips of a pip bar.

#include <cstdint>

namespace sim::game_entity::pip_fill {

// trunc(amount / capacity × pips + 0.5) in the retail 53-bit arithmetic.
std::int32_t rounded_pip_quantity(std::int32_t amount, std::int32_t capacity, std::int32_t pips);

}  // namespace sim::game_entity::pip_fill
