/*
 * Expands printf-style directives from a list of typed arguments. A single left-to-right scan
 * copies plain text and cuts out each directive, from its "%" to its conversion character.
 * Arguments are taken in order, and one is used up only when its type fits the conversion;
 * otherwise the directive is copied as written and the argument waits for the next one. Integers
 * honour a leading zero and a width, while texts go in whole.
 */
#include <algorithm>

#include "assets/csf_file.h"

namespace assets::csf_file {
namespace {

bool ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
// These are letters too, so the scan for a conversion stops at them and then steps over them:
// "%ld" is handled as "%d".
bool length_modifier(char c) { return c == 'L' || c == 'h' || c == 'l' || c == 'w'; }
bool digit(char c) { return c >= '0' && c <= '9'; }

// Writes the integer for the directive format[p..q] (q the conversion).
void write_integer(std::string& out, std::string_view format, std::size_t p, std::size_t q, std::int64_t value) {
  std::size_t at = p + 1;
  bool zero = false;
  // One leading zero selects zero filling. The width is read from the digits right after it, so
  // "%-5d" has width 0.
  if (q != p + 1 && format[p + 1] == '0') {
    zero = true;
    ++at;
  }
  std::size_t width = 0;
  // Capping at each digit keeps a long width from overflowing: "999" goes 9, 64, 64.
  for (; at < q && digit(format[at]); ++at) width = std::min<std::size_t>(width * 10 + (format[at] - '0'), 64);

  // Magnitude through unsigned arithmetic, so the most negative value has one.
  const bool negative = value < 0;
  std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  char digits[20];
  std::size_t count = 0;
  // Digits come out lowest first and are written back in reverse; the do-while gives zero its one
  // digit.
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  const std::size_t length = count + (negative ? 1 : 0);
  const std::size_t fill = width > length ? width - length : 0;
  // The sign goes before zeros but after spaces: -42 becomes "-0042" with "%05d" and "  -42" with
  // "%5d".
  if (zero) {
    if (negative) out += '-';
    out.append(fill, '0');
  } else {
    out.append(fill, ' ');
    if (negative) out += '-';
  }
  while (count > 0) out += digits[--count];
}

}  // namespace

std::string format_csf(std::string_view format, std::span<const CsfArg> args) {
  std::string out;
  out.reserve(format.size() + 16);
  std::size_t next = 0;
  std::size_t i = 0;
  while (i < format.size()) {
    if (format[i] != '%') {
      out += format[i++];
      continue;
    }
    const std::size_t p = i;
    std::size_t q = p + 1;
    while (q < format.size() && format[q] != '%' && !ascii_letter(format[q])) ++q;
    while (q < format.size() && length_modifier(format[q])) ++q;
    // The text ended before a conversion, so the rest is copied unchanged.
    if (q >= format.size()) {
      out.append(format.substr(p));
      break;
    }
    const char conversion = format[q];
    const std::string_view directive = format.substr(p, q - p + 1);
    switch (conversion) {
      case 'd':
      case 'i':
      case 'u':
        if (next < args.size() && std::holds_alternative<std::int64_t>(args[next].value)) {
          write_integer(out, format, p, q, std::get<std::int64_t>(args[next++].value));
        } else {
          out.append(directive);
        }
        break;
      case 's':
      case 'S':
        if (next < args.size() && std::holds_alternative<std::string_view>(args[next].value)) {
          out.append(std::get<std::string_view>(args[next++].value));
        } else {
          out.append(directive);
        }
        break;
      case '%':
        // Anything between the two percent signs is dropped, so "%5%" also writes "%".
        out += '%';
        break;
      default:
        out.append(directive);
        break;
    }
    i = q + 1;
  }
  return out;
}

}  // namespace assets::csf_file
