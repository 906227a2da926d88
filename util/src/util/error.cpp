/*
 * Builds the chain back to front, since contexts_ holds the innermost context first.
 */
#include "util/error.h"

namespace util {

std::string Error::message() const {
  std::string out;
  for (auto it = contexts_.rbegin(); it != contexts_.rend(); ++it) {
    out += *it;
    out += ": ";
  }
  out += root_;
  return out;
}

}  // namespace util
