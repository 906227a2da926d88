// Line cutting, lexing, name CRCs and the retail-sorted indexes.

#include <algorithm>
#include <array>
#include <cstring>

#include "rules/ini_parser/crc_index.h"
#include "rules/ini_parser/lines.h"
#include "rules/ini_parser/name_crc.h"
#include "rules/ini_value.h"
#include "util/ascii.h"
#include "util/log.h"
#include "util/retail_pointer_sort.h"
#include "util/utf8.h"

namespace rules::ini_parser {
namespace {

// Subtracting 1 from each byte and keeping only the top bits lets the scans below test eight bytes
// with a few integer operations.
constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

// A 0x00 byte minus 1 is 0xFF, and its top bit passes ~0x00; a 0x80 byte becomes 0x7F and stays
// out. The borrow from a real zero byte can also flag a 0x01 above it, so the result tells whether
// a zero byte exists, not where.
constexpr bool has_zero_byte(std::uint64_t word) { return ((word - kOnes) & ~word & kHighBits) != 0; }

// What a line holds of the bytes its cutting looks for.
struct LineScan {
  bool carriage_return = false;
  bool high = false;
  std::size_t nul = std::string_view::npos;
};

// One pass over a line: its carriage returns, its first NUL, and whether a
// byte from 0x80 stands before that NUL.
LineScan scan_line(std::string_view line) {
  LineScan scan;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(line.data());
  constexpr std::uint64_t kCarriageReturns = 0x0D0D0D0D0D0D0D0Dull;
  std::size_t i = 0;
  for (;;) {
    while (i + 8 <= line.size()) {
      std::uint64_t word;
      std::memcpy(&word, bytes + i, 8);
      // The XOR turns a carriage return into a zero byte, so one test serves both. A hit does not
      // skip the word: bytes are then taken singly until the eight from `i` on hold none of the
      // three kinds.
      if (has_zero_byte(word) || has_zero_byte(word ^ kCarriageReturns) || (word & kHighBits) != 0) break;
      i += 8;
    }
    if (i >= line.size()) break;
    const std::uint8_t b = bytes[i];
    if (b == '\r') {
      scan.carriage_return = true;
    } else if (b == 0) {
      if (scan.nul == std::string_view::npos) scan.nul = i;
    } else if (b >= 0x80 && scan.nul == std::string_view::npos) {
      // Bytes from 0x80 behind the first NUL do not count, because both cuts drop that text
      // anyway.
      scan.high = true;
    }
    ++i;
  }
  return scan;
}

// The piece without carriage returns, copied into `scratch` only when it has
// any.
std::string_view without_carriage_returns(std::string_view piece, std::string& scratch) {
  const std::size_t first = piece.find('\r');
  if (first == std::string_view::npos) return piece;
  // The usual CR LF line: its one carriage return is its last character.
  if (first + 1 == piece.size()) return piece.substr(0, first);
  // The result is a view of `scratch` and lasts until scratch is next written. `piece` must not
  // lie in scratch itself, as this empties it before piece is read.
  scratch.clear();
  for (char c : piece) {
    if (c != '\r') scratch.push_back(c);
  }
  return scratch;
}

// strtrim_ascii, answered in place for the usual text without blanks at
// either end.
std::string_view trim(std::string_view text) {
  if (!text.empty() && !util::ascii::is_control_or_space(text.front()) &&
      !util::ascii::is_control_or_space(text.back()))
    return text;
  return ini_value::strtrim_ascii(text);
}

}  // namespace

void detail::warn_line_cut(std::size_t line_number, LineCut cut) {
  if (cut == LineCut::Long) {
    util::log::warn(kLogTarget, "INI line {} is longer than {} characters; the text after them is dropped", line_number,
                    kMaxLineChars);
  } else if (cut == LineCut::Nul) {
    util::log::warn(kLogTarget, "INI line {} holds a NUL character; the text after it is dropped", line_number);
  }
}

detail::PlainText detail::plain_text_kind(std::string_view text) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  std::size_t i = 0;
  bool carriage_returns = false;
  constexpr std::size_t kBlock = 64;
  // Whole blocks first, folded without branches.
  constexpr std::uint64_t kCarriageReturns = 0x0D0D0D0D0D0D0D0Dull;
  for (; i + kBlock <= text.size(); i += kBlock) {
    std::uint64_t flags = 0;
    std::uint64_t returns = 0;
    for (std::size_t j = 0; j < kBlock; j += 8) {
      std::uint64_t word;
      std::memcpy(&word, bytes + i + j, 8);
      flags |= ((word - kOnes) & ~word) | word;
      const std::uint64_t cr = word ^ kCarriageReturns;
      returns |= (cr - kOnes) & ~cr;
    }
    // The mask is applied once per 64 bytes: some top bit is set exactly when one of them is a NUL
    // or from 0x80.
    if ((flags & kHighBits) != 0) return PlainText::No;
    carriage_returns = carriage_returns || (returns & kHighBits) != 0;
  }
  for (; i < text.size(); ++i) {
    if (bytes[i] == 0 || bytes[i] >= 0x80) return PlainText::No;
    carriage_returns = carriage_returns || bytes[i] == '\r';
  }
  return carriage_returns ? PlainText::WithCarriageReturns : PlainText::WithoutCarriageReturns;
}

std::optional<std::string_view> detail::cut_plain_line(std::string_view piece, PlainText kind, std::string& scratch,
                                                       LineCut* cut) {
  std::string_view line = kind == PlainText::WithCarriageReturns ? without_carriage_returns(piece, scratch) : piece;
  if (line.empty()) return std::nullopt;
  // Plain text has one byte per character, so the limit can count bytes.
  if (line.size() > kMaxLineChars) {
    if (cut != nullptr) *cut = LineCut::Long;
    line = line.substr(0, kMaxLineChars);
  }
  return line;
}

std::optional<std::string_view> cut_line(std::string_view piece, std::string& scratch, LineCut* cut) {
  LineScan scan = scan_line(piece);
  std::string_view line = piece;
  if (scan.carriage_return) {
    line = without_carriage_returns(piece, scratch);
    // Scan again, since removing carriage returns moves the NUL: in "a", CR, NUL its index falls
    // from 2 to 1.
    scan = scan_line(line);
  }
  // Only a line empty before the NUL cut gives nothing; one that begins with a NUL is still
  // returned, as an empty view.
  if (line.empty()) return std::nullopt;
  // A line of at most 511 bytes has at most 511 characters.
  if (line.size() > kMaxLineChars && scan.high) {
    const std::string_view kept = ini_value::truncate_native_bytes(line, kMaxLineChars);
    if (kept.size() != line.size() && (scan.nul == std::string_view::npos || scan.nul > kept.size())) {
      if (cut != nullptr) *cut = LineCut::Long;
    }
    line = kept;
  } else if (line.size() > kMaxLineChars) {
    // Without scan.high the text up to the NUL is ASCII, so 511 bytes are 511 characters. With a
    // NUL at index 100 of 600 bytes, Long is not reported: the cut below keeps 100 bytes and
    // reports Nul instead.
    if (cut != nullptr && (scan.nul == std::string_view::npos || scan.nul > kMaxLineChars)) *cut = LineCut::Long;
    line = line.substr(0, kMaxLineChars);
  }
  // Without a NUL, scan.nul is npos, which is never below the size.
  if (scan.nul < line.size()) {
    if (cut != nullptr) *cut = LineCut::Nul;
    line = line.substr(0, scan.nul);
  }
  return line;
}

std::optional<std::string_view> cut_byte_line(std::string_view bytes, std::string& scratch, LineCut* cut) {
  LineScan scan = scan_line(bytes);
  std::string_view line = bytes;
  if (scan.carriage_return) {
    line = without_carriage_returns(bytes, scratch);
    scan = scan_line(line);
  }
  if (line.empty()) return std::nullopt;
  if (line.size() > kMaxLineChars) {
    // The limit counts the 8-bit bytes before widening, so the returned text can be up to 1022
    // bytes long.
    line = line.substr(0, kMaxLineChars);
    if (cut != nullptr && (scan.nul == std::string_view::npos || scan.nul > kMaxLineChars)) *cut = LineCut::Long;
  }
  if (scan.nul < line.size()) {
    if (cut != nullptr) *cut = LineCut::Nul;
    line = line.substr(0, scan.nul);
  }
  if (!scan.high) return line;
  bool high = false;
  // scan.high covers the text before the 511 cut. If the only byte from 0x80 stood at index 550 of
  // 600 it is gone by now, and the line can go back as it is.
  for (char c : line) high = high || static_cast<unsigned char>(c) >= 0x80;
  if (!high) return line;
  // Widen: each byte from 0x80 becomes its two-byte character.
  const bool in_scratch =
      !scratch.empty() && line.data() >= scratch.data() && line.data() < scratch.data() + scratch.size();
  std::size_t source_start = 0;
  const std::size_t length = line.size();
  if (in_scratch) {
    // The line already lies in scratch, so it must not be overwritten while it is read; the
    // widened text is appended behind it. An offset is kept instead of a pointer because push_back
    // may move the buffer.
    source_start = static_cast<std::size_t>(line.data() - scratch.data());
  } else {
    // Scratch may still hold an earlier line; assign replaces that, and the source then starts at
    // 0.
    scratch.assign(line);
  }
  const std::size_t out_start = scratch.size();
  for (std::size_t i = 0; i < length; ++i) {
    const auto b = static_cast<unsigned char>(scratch[source_start + i]);
    if (b < 0x80) {
      scratch.push_back(static_cast<char>(b));
    } else {
      // Byte 0xE9 becomes 0xC3 (0xC0 | 3) and 0xA9 (0x80 | 0x29), the UTF-8 form of U+00E9.
      scratch.push_back(static_cast<char>(0xC0 | (b >> 6)));
      scratch.push_back(static_cast<char>(0x80 | (b & 0x3F)));
    }
  }
  return std::string_view(scratch).substr(out_start);
}

// The section test comes first and sees the line with its comment, so "[a;b]" is a section named
// "a;b". A "[" without a "]" falls through and can still be an entry: "[a=1" has the key "[a". The
// returned views point into `line`, so its buffer must outlive them.
LexedLine lex_line(std::string_view line) {
  const std::string_view trimmed = trim(line);
  if (trimmed.empty()) return {};
  if (trimmed.front() == '[') {
    const std::size_t close = trimmed.find(']', 1);
    if (close != std::string_view::npos) {
      return LexedLine{LexedLine::Kind::Section, trimmed.substr(1, close - 1), trimmed.substr(close + 1)};
    }
  }
  std::string_view work = line;
  const std::size_t comment = work.find(';');
  // The comment goes before "=" is looked for, so "key;x=1" is ignored.
  if (comment != std::string_view::npos) work = trim(work.substr(0, comment));
  // The first "=" splits the line: "a=b=c" has the key "a" and the value "b=c".
  const std::size_t equals = work.find('=');
  if (equals == std::string_view::npos) return {};
  const std::string_view key = trim(work.substr(0, equals));
  const std::string_view value = trim(work.substr(equals + 1));
  // An entry needs both sides, so "key=" and "key= ;text" leave no entry.
  if (key.empty() || value.empty()) return {};
  return LexedLine{LexedLine::Kind::Entry, key, value};
}

std::int32_t ini_name_crc(std::string_view name) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(name.data());
  // The bytes up to a NUL, as long as every byte is ASCII.
  if (const std::optional<std::uint32_t> crc = detail::engine_crc_ascii(bytes, name.size()))
    return static_cast<std::int32_t>(*crc);
  // The 8-bit bytes of the characters (above U+00FF "?"), up to a zero byte.
  constexpr std::size_t kStackBytes = 512;
  std::uint8_t stack[kStackBytes];
  std::vector<std::uint8_t> heap;
  std::uint8_t* out = stack;
  if (name.size() > kStackBytes) {
    // Each character yields one byte and takes at least one, so name.size() bytes are enough.
    heap.resize(name.size());
    out = heap.data();
  }
  std::size_t narrowed = 0;
  std::size_t at = 0;
  while (at < name.size()) {
    const char32_t c = util::utf8::next_code_point(name, at);
    // Narrowing gives a UTF-8 name the CRC of its 8-bit form: 0xC3 0xA9 is hashed as the single
    // byte 0xE9.
    const std::uint8_t byte = c <= 0xFF ? static_cast<std::uint8_t>(c) : std::uint8_t{0x3F};
    if (byte == 0) break;
    out[narrowed++] = byte;
  }
  return static_cast<std::int32_t>(detail::engine_crc(out, narrowed));
}

bool is_native_none_type_name(std::string_view name) {
  return util::ascii::equals_ignore_case(name, "none") || util::ascii::equals_ignore_case(name, "<none>");
}

namespace {

// The retail sort by CRC. Where every CRC differs, the sorted order is the
// only one, so a faster sort finds it; the retail sort runs (on the order as
// given) only where equal CRCs make its steps decide.
template <class Payload>
void sort_crc_pairs(std::vector<CrcPair<Payload>>& index) {
  using Pair = CrcPair<Payload>;
  if (index.size() < 2) return;
  auto by_crc = [](const Pair& a, const Pair& b) { return a.crc < b.crc; };
  constexpr std::size_t kStackPairs = 64;
  std::array<Pair, kStackPairs> stack;
  std::vector<Pair> heap;
  std::span<Pair> given(stack.data(), index.size());
  if (index.size() > kStackPairs) {
    heap.resize(index.size());
    given = heap;
  }
  // Keep the given order, because std::sort destroys it and the retail sort may need it as its
  // input.
  std::copy(index.begin(), index.end(), given.begin());
  std::sort(index.begin(), index.end(), by_crc);
  const auto equal =
      std::adjacent_find(index.begin(), index.end(), [](const Pair& a, const Pair& b) { return a.crc == b.crc; });
  if (equal == index.end()) return;
  // CRCs 5, 3, 5 sort to 3, 5, 5 with equal neighbours, so the order 5, 3, 5 is put back and the
  // retail sort decides which 5 comes first.
  std::copy(given.begin(), given.end(), index.begin());
  util::retail_pointer_sort::sort_by(std::span(index), by_crc);
}

}  // namespace

void sort_key_index(KeyIndex& index) { sort_crc_pairs(index); }

void sort_section_index(SectionIndex& index) { sort_crc_pairs(index); }

}  // namespace rules::ini_parser
