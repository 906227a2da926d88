/*
 * Builds an escaped copy of the text in one pass, decoding one code point at a time and moving on
 * by the decoded length.
 */
#include "util/quoted.h"

#include <cstdint>

#include <fmt/format.h>

#include "util/utf8.h"

namespace util::quoted {

std::string debug(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t start = at;
    const utf8::Decoded decoded = utf8::decode_at(text, at);
    at += decoded.length;
    const char32_t c = decoded.code_point;
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\0':
        out += "\\0";
        break;
      default:
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
          out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(c));
        } else if (!decoded.valid) {
          utf8::append(out, c);
        } else {
          // A valid character keeps its original bytes; only an invalid sequence is encoded anew
          // from the decoder's code point.
          out.append(text.substr(start, at - start));
        }
    }
  }
  out += '"';
  return out;
}

}  // namespace util::quoted
