#pragma once

// Text as error and debug output quote it: between double quotes, with a
// backslash before a double quote or a backslash; \t, \r, \n and \0 for those
// characters; \u{hex} (lower-case digits, no padding) for every other control
// character (U+0001 to U+001F and U+007F to U+009F); every other character
// as it is. Each invalid UTF-8 sequence becomes one U+FFFD, so the result is
// always UTF-8.

#include <string>
#include <string_view>

namespace util::quoted {

std::string debug(std::string_view text);

}  // namespace util::quoted
