#pragma once

// SHA-256: the system's usual content fingerprint (rules, maps, room INIs,
// builds), in hex as 64 lower-case digits.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace util::sha256 {

using Sha256Digest = std::array<std::uint8_t, 32>;

// Incremental state; any split of the input gives the same digest.
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(Sha256&&) noexcept;
  Sha256& operator=(Sha256&&) noexcept;

  void update(std::span<const std::uint8_t> bytes);
  void update(std::string_view text);
  Sha256Digest finalize() &&;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

Sha256Digest sha256_bytes(std::span<const std::uint8_t> bytes);
std::string sha256_hex(std::span<const std::uint8_t> bytes);
std::string sha256_hex(std::string_view text);
std::string digest_hex(const Sha256Digest& digest);

}  // namespace util::sha256
