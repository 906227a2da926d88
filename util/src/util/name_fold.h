#pragma once

// The key under which a case-folding file system takes a file name to be
// the same as another: ASCII names fold as ASCII (A to Z only); a name with
// other characters gets full Unicode case folding, so that the Kelvin sign
// meets "k" and the long s meets "s". Bytes that are not UTF-8 fold as ASCII.

#include <string>
#include <string_view>

namespace util::name_fold {

std::string fold(std::string_view name);

}  // namespace util::name_fold
