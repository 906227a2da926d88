#pragma once

// Lines of INI text: cutting them at the engine's limits, lexing them, and
// the name CRC that every lookup goes through.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rules::ini_parser {

// The longest line the engine reads, in characters.
inline constexpr std::size_t kMaxLineChars = 511;

inline constexpr std::string_view kLogTarget = "tilmark_rules::rules::ini_parser";

struct LexedLine {
  enum class Kind : std::uint8_t { Section, Entry, Ignored };
  Kind kind = Kind::Ignored;
  // Section: the name between "[" and the first "]" (untrimmed), and the
  // rest of the line after that "]". Entry: the trimmed key and value.
  std::string_view first;
  std::string_view second;

  std::string_view name() const { return first; }
  std::string_view rest() const { return second; }
  std::string_view key() const { return first; }
  std::string_view value() const { return second; }
  friend bool operator==(const LexedLine&, const LexedLine&) = default;
};

LexedLine lex_line(std::string_view line);

// What cutting a line dropped.
enum class LineCut : std::uint8_t { None, Long, Nul };

// One piece of text between line feeds made ready for lex_line: carriage
// returns removed, cut to 511 characters and before a NUL. Nothing for a
// piece that is empty once its carriage returns are gone. `scratch` holds
// the result when carriage returns had to be removed.
std::optional<std::string_view> cut_line(std::string_view piece, std::string& scratch, LineCut* cut = nullptr);

// The same for a piece of 8-bit bytes (one character each), widened; the
// result is valid until the next call with the same scratch.
std::optional<std::string_view> cut_byte_line(std::string_view bytes, std::string& scratch, LineCut* cut = nullptr);

namespace detail {
// The engine drops the text after a cut without notice; the reader says so.
void warn_line_cut(std::size_t line_number, LineCut cut);

// Text without a NUL or a byte from 0x80, whose lines both cuts only free of
// carriage returns and cut to 511 characters.
enum class PlainText : std::uint8_t { No, WithCarriageReturns, WithoutCarriageReturns };
PlainText plain_text_kind(std::string_view text);

// cut_line for a piece of plain text of that kind.
std::optional<std::string_view> cut_plain_line(std::string_view piece, PlainText kind, std::string& scratch,
                                               LineCut* cut);

template <class Cut, class OnLine>
void split_lines(std::string_view text, const Cut& cut_piece, OnLine& on_line) {
  std::string scratch;
  std::size_t start = 0;
  std::size_t line_number = 0;
  const PlainText plain = plain_text_kind(text);
  for (;;) {
    ++line_number;
    const std::size_t end = text.find('\n', start);
    const std::string_view piece =
        text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    LineCut cut = LineCut::None;
    if (auto line =
            plain != PlainText::No ? cut_plain_line(piece, plain, scratch, &cut) : cut_piece(piece, scratch, &cut)) {
      if (cut != LineCut::None) [[unlikely]]
        warn_line_cut(line_number, cut);
      on_line(*line);
    }
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
}
}  // namespace detail

// Splits the text at every line feed (the piece after the last one counts)
// and hands each line that cut_line keeps to `on_line`.
template <class OnLine>
void read_lines(std::string_view text, OnLine&& on_line) {
  detail::split_lines(text, cut_line, on_line);
}

// The same over 8-bit bytes already cut after their last line feed.
template <class OnLine>
void read_byte_lines(std::string_view bytes, OnLine&& on_line) {
  detail::split_lines(bytes, cut_byte_line, on_line);
}

// The signed CRC of a name's 8-bit bytes (cut at a zero byte), no case
// folding: "Name" and "NAME" differ.
std::int32_t ini_name_crc(std::string_view name);

// "none" or "<none>", ignoring ASCII case; nothing is trimmed.
bool is_native_none_type_name(std::string_view name);

}  // namespace rules::ini_parser
