// Line cutting, lexing, name CRCs and the retail-sorted indexes.

#include <cstring>

#include "assets/mix_hash.h"
#include "rules/ini_parser.h"
#include "util/log.h"
#include "util/retail_pointer_sort.h"
#include "util/utf8.h"

namespace rules::ini_parser {
namespace {

bool any_high_byte(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  }
  return false;
}

// The line cut at its first NUL, noting the cut.
std::string_view cut_at_nul(std::string_view line, LineCut* cut) {
  const std::size_t nul = line.find('\0');
  if (nul == std::string_view::npos) return line;
  if (cut != nullptr) *cut = LineCut::Nul;
  return line.substr(0, nul);
}

// The piece without carriage returns, copied into `scratch` only when it has
// any.
std::string_view without_carriage_returns(std::string_view piece, std::string& scratch) {
  if (piece.find('\r') == std::string_view::npos) return piece;
  scratch.clear();
  for (char c : piece) {
    if (c != '\r') scratch.push_back(c);
  }
  return scratch;
}

}  // namespace

void detail::warn_line_cut(std::size_t line_number, LineCut cut) {
  if (cut == LineCut::Long) {
    util::log::warn(kLogTarget, "INI line {} is longer than {} characters; the text after them is dropped",
                    line_number, kMaxLineChars);
  } else if (cut == LineCut::Nul) {
    util::log::warn(kLogTarget, "INI line {} holds a NUL character; the text after it is dropped", line_number);
  }
}

std::optional<std::string_view> cut_line(std::string_view piece, std::string& scratch, LineCut* cut) {
  std::string_view line = without_carriage_returns(piece, scratch);
  if (line.empty()) return std::nullopt;
  // A line of at most 511 bytes has at most 511 characters.
  if (line.size() > kMaxLineChars) {
    const std::string_view kept = ini_value::truncate_native_bytes(line, kMaxLineChars);
    if (kept.size() != line.size() && cut != nullptr) *cut = LineCut::Long;
    line = kept;
  }
  return cut_at_nul(line, cut);
}

std::optional<std::string_view> cut_byte_line(std::string_view bytes, std::string& scratch, LineCut* cut) {
  std::string_view line = without_carriage_returns(bytes, scratch);
  if (line.empty()) return std::nullopt;
  if (line.size() > kMaxLineChars) {
    line = line.substr(0, kMaxLineChars);
    if (cut != nullptr) *cut = LineCut::Long;
  }
  line = cut_at_nul(line, cut);
  if (!any_high_byte(line)) return line;
  // Widen: each byte from 0x80 becomes its two-byte character.
  const bool in_scratch = !scratch.empty() && line.data() >= scratch.data() &&
                          line.data() < scratch.data() + scratch.size();
  std::size_t source_start = 0;
  std::size_t length = line.size();
  if (in_scratch) {
    source_start = static_cast<std::size_t>(line.data() - scratch.data());
  } else {
    scratch.assign(line);
  }
  const std::size_t out_start = scratch.size();
  for (std::size_t i = 0; i < length; ++i) {
    const auto b = static_cast<unsigned char>(scratch[source_start + i]);
    if (b < 0x80) {
      scratch.push_back(static_cast<char>(b));
    } else {
      scratch.push_back(static_cast<char>(0xC0 | (b >> 6)));
      scratch.push_back(static_cast<char>(0x80 | (b & 0x3F)));
    }
  }
  return std::string_view(scratch).substr(out_start);
}

LexedLine lex_line(std::string_view line) {
  const std::string_view trimmed = ini_value::strtrim_ascii(line);
  if (trimmed.empty()) return {};
  if (trimmed.front() == '[') {
    const std::size_t close = trimmed.find(']', 1);
    if (close != std::string_view::npos) {
      return LexedLine{LexedLine::Kind::Section, trimmed.substr(1, close - 1), trimmed.substr(close + 1)};
    }
  }
  std::string_view work = line;
  const std::size_t comment = work.find(';');
  if (comment != std::string_view::npos) work = ini_value::strtrim_ascii(work.substr(0, comment));
  const std::size_t equals = work.find('=');
  if (equals == std::string_view::npos) return {};
  const std::string_view key = ini_value::strtrim_ascii(work.substr(0, equals));
  const std::string_view value = ini_value::strtrim_ascii(work.substr(equals + 1));
  if (key.empty() || value.empty()) return {};
  return LexedLine{LexedLine::Kind::Entry, key, value};
}

std::int32_t ini_name_crc(std::string_view name) {
  if (!any_high_byte(name)) {
    const std::string_view bytes = cut_at_nul(name, nullptr);
    return static_cast<std::int32_t>(assets::mix_hash::crc_engine(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())));
  }
  // The 8-bit bytes of the characters (above U+00FF "?"), up to a zero byte.
  constexpr std::size_t kStackBytes = 512;
  std::uint8_t stack[kStackBytes];
  std::vector<std::uint8_t> heap;
  std::uint8_t* out = stack;
  if (name.size() > kStackBytes) {
    heap.resize(name.size());
    out = heap.data();
  }
  std::size_t length = 0;
  std::size_t at = 0;
  while (at < name.size()) {
    const char32_t c = util::utf8::next_code_point(name, at);
    const std::uint8_t byte = c <= 0xFF ? static_cast<std::uint8_t>(c) : std::uint8_t{0x3F};
    if (byte == 0) break;
    out[length++] = byte;
  }
  return static_cast<std::int32_t>(assets::mix_hash::crc_engine(std::span<const std::uint8_t>(out, length)));
}

bool is_native_none_type_name(std::string_view name) {
  return ini_value::eq_ignore_ascii_case(name, "none") || ini_value::eq_ignore_ascii_case(name, "<none>");
}

void sort_key_index(KeyIndex& index) {
  util::retail_pointer_sort::sort_by(std::span(index), [](const CrcPair<PhysicalEntry>& a,
                                                          const CrcPair<PhysicalEntry>& b) { return a.crc < b.crc; });
}

void sort_section_index(SectionIndex& index) {
  util::retail_pointer_sort::sort_by(std::span(index), [](const CrcPair<std::uint32_t>& a,
                                                          const CrcPair<std::uint32_t>& b) { return a.crc < b.crc; });
}

}  // namespace rules::ini_parser
