// SHA-256 through OpenSSL's EVP interface.

#include "util/sha256.h"

#include <openssl/evp.h>

#include "util/panic.h"

namespace util::sha256 {

struct Sha256::State {
  EVP_MD_CTX* ctx = nullptr;
  // EVP_MD_CTX_free accepts null, so a State whose context could not be created is still destroyed
  // correctly.
  ~State() { EVP_MD_CTX_free(ctx); }
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
  state_->ctx = EVP_MD_CTX_new();
  check_invariant(state_->ctx != nullptr && EVP_DigestInit_ex(state_->ctx, EVP_sha256(), nullptr) == 1,
                  "a SHA-256 state can be created");
}
// Defaulted here rather than in the header because destroying the unique_ptr needs the complete
// State.
Sha256::~Sha256() = default;
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;

void Sha256::update(std::span<const std::uint8_t> bytes) {
  // state_ is null once the object has been finalized or moved from.
  check_invariant(state_ != nullptr, "a SHA-256 state is used before it is finalized");
  check_invariant(EVP_DigestUpdate(state_->ctx, bytes.data(), bytes.size()) == 1, "SHA-256 update succeeds");
}

void Sha256::update(std::string_view text) {
  update(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

Sha256Digest Sha256::finalize() && {
  check_invariant(state_ != nullptr, "a SHA-256 state is finalized once");
  Sha256Digest out{};
  unsigned int length = 0;
  check_invariant(EVP_DigestFinal_ex(state_->ctx, out.data(), &length) == 1 && length == out.size(),
                  "SHA-256 finalization succeeds");
  // Frees the context at once and leaves state_ null, so a later update or finalize on this object
  // fails its check.
  state_.reset();
  return out;
}

Sha256Digest sha256_bytes(std::span<const std::uint8_t> bytes) {
  Sha256 state;
  state.update(bytes);
  // finalize is callable only on an rvalue, hence the move.
  return std::move(state).finalize();
}

std::string digest_hex(const Sha256Digest& digest) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(64);
  for (std::uint8_t b : digest) {
    // High four bits first, so byte 0x3A gives "3" and then "a"; 32 bytes give the 64 digits
    // reserved above.
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

std::string sha256_hex(std::span<const std::uint8_t> bytes) { return digest_hex(sha256_bytes(bytes)); }

std::string sha256_hex(std::string_view text) {
  return sha256_hex(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace util::sha256
