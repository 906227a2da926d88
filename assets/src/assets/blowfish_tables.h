#pragma once

// The initial state of the Blowfish cipher: the P-array and the four S-boxes
// hold the fractional hexadecimal digits of pi, P-array first.

#include <array>
#include <cstdint>

namespace assets::blowfish_tables {

extern const std::array<std::uint32_t, 18> kInitialP;
extern const std::array<std::array<std::uint32_t, 256>, 4> kInitialS;

}  // namespace assets::blowfish_tables
