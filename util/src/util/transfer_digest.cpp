/*
 * Checks only the form of a digest text, its length and alphabet; nothing is hashed here.
 */
#include "util/transfer_digest.h"

#include <algorithm>

namespace util::transfer_digest {

bool valid_source_sha256(std::string_view text) {
  return text.size() == 64 &&
         std::ranges::all_of(text, [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

}  // namespace util::transfer_digest
