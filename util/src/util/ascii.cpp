/*
 * Builds case-folded copies byte by byte, so a result has the length of its input.
 */
#include "util/ascii.h"

namespace util::ascii {

std::string lowercase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = to_lower(c);
  return out;
}

std::string uppercase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = to_upper(c);
  return out;
}

}  // namespace util::ascii
