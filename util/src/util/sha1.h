/*
 * Declares a one-call SHA-1 that returns the 20 raw digest bytes.
 */
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace util::sha1 {

using Sha1Digest = std::array<std::uint8_t, 20>;

Sha1Digest sha1_bytes(std::span<const std::uint8_t> bytes);

}  // namespace util::sha1
