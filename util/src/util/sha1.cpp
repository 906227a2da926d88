// SHA-1 through OpenSSL's EVP interface.

#include "util/sha1.h"

#include <openssl/evp.h>

#include "util/panic.h"

namespace util::sha1 {

Sha1Digest sha1_bytes(std::span<const std::uint8_t> bytes) {
  Sha1Digest out{};
  unsigned int length = 0;
  // EVP_Digest returns 1 on success and stores the byte count in length, so this also proves that
  // all 20 bytes were written.
  check_invariant(
      EVP_Digest(bytes.data(), bytes.size(), out.data(), &length, EVP_sha1(), nullptr) == 1 && length == out.size(),
      "SHA-1 of bytes in memory succeeds");
  return out;
}

}  // namespace util::sha1
