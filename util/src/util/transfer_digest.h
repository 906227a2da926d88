#pragma once

#include <string_view>

namespace util::transfer_digest {

// True exactly for 64 bytes of 0-9 and a-f (upper case refused).
bool valid_source_sha256(std::string_view text);

}  // namespace util::transfer_digest
