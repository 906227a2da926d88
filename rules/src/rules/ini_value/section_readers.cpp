// The named typed readers of a section: strings, names, lists, tokens,
// rectangles, edges, pips, packed texts and times.

#include <array>
#include <bit>

#include "assets/mix_hash.h"
#include "rules/ini_parser/section.h"
#include "util/ascii.h"
#include "util/native_x87/masked.h"
#include "util/utf8.h"

namespace rules::ini_parser {

using ini_value::NativeF32Bits;
using ini_value::NativeF64Bits;
using ini_value::PartialIntPair;
using ini_value::Rgb;

namespace {

using ini_value::cut_trim;
using util::ascii::equals_ignore_case;
using util::native_x87::MaskedX87Chop53;

// The frame is stored rather than derived from the position, because the numbers skip 6:
// "personred" sits at position 8 but has frame 10.
struct Pip {
  std::string_view name;
  std::uint32_t frame;
};
// read_pip_with also picks names from this table by position, so reordering or inserting entries
// changes its results.
constexpr std::array<Pip, 11> kPips = {{{"green", 1},
                                        {"yellow", 2},
                                        {"white", 3},
                                        {"red", 4},
                                        {"blue", 5},
                                        {"persongreen", 7},
                                        {"personyellow", 8},
                                        {"personwhite", 9},
                                        {"personred", 10},
                                        {"personblue", 11},
                                        {"personpurple", 12}}};

// Ignores case and leaves the answer for an unknown name to the caller: read_pip_with uses 1, a
// number or the running value, depending on its branch.
std::optional<std::uint32_t> pip_frame(std::string_view text) {
  for (const Pip& pip : kPips) {
    if (equals_ignore_case(text, pip.name)) return pip.frame;
  }
  return std::nullopt;
}

// Either name selects the category, so "VIP/Agent" and "vip" are the same entry.
struct Category {
  std::string_view name;
  std::string_view short_name;
};
// The position is the number that read_techno_type_category returns, "AFV" being 4, so the order
// must not change.
constexpr std::array<Category, 11> kCategories = {{{"Soldier", "Soldier"},
                                                   {"Civilian", "Civilian"},
                                                   {"VIP/Agent", "VIP"},
                                                   {"Recon Vehicle", "Recon"},
                                                   {"Armored Fighting Vehicle", "AFV"},
                                                   {"Infantry Fighting Vehicle", "IFV"},
                                                   {"Indirect Fire Support", "LRFS"},
                                                   {"Misc. Support Vehicle", "Support"},
                                                   {"Transport Vehicle", "Transport"},
                                                   {"Air Combat Support", "AirPower"},
                                                   {"Air Transport", "AirLift"}}};

// Works on bit patterns through the x87 helpers because a plain cast to float would use the host's
// rounding instead.
NativeF32Bits narrow_to_f32(double value) {
  return NativeF32Bits::from_bits(
      MaskedX87Chop53::store_f32_masked_chop(MaskedX87Chop53::load_f64(std::bit_cast<std::uint64_t>(value))));
}

}  // namespace

// `size` includes one place beyond the text, as in a C buffer, so 32 allows 31. A found but empty
// value gives an empty string; the fallback, which goes through the same cut, serves only a
// missing key.
std::string IniSection::read_string(std::string_view key, std::string_view fallback, std::size_t size) const {
  // Without this return, size - 1 would wrap to a huge limit.
  if (size == 0) return {};
  std::string_view text = fallback;
  if (auto found = get(key)) {
    onyx_switch::note_found(name_, key);
    text = *found;
  }
  return std::string(cut_trim(text, size - 1));
}

// Where projected_values gives a list, it alone decides: it is searched from the back for text
// that is not empty after the cut, and get() is not consulted even if none is found. An empty
// value counts as missing. The result is a view and must not outlive the text it points into.
std::optional<std::string_view> IniSection::read_name(std::string_view key, std::size_t size) const {
  if (size == 0) return std::nullopt;
  if (auto list = projected_values(key)) {
    // Testing before the decrement lets the unsigned index run down to 0 without wrapping.
    for (std::size_t i = list->size(); i-- > 0;) {
      const std::string_view text = cut_trim((*list)[i], size - 1);
      if (!text.empty()) return text;
    }
    return std::nullopt;
  }
  auto found = get(key);
  if (!found) return std::nullopt;
  onyx_switch::note_found(name_, key);
  const std::string_view text = cut_trim(*found, size - 1);
  if (text.empty()) return std::nullopt;
  return text;
}

// Repeated commas leave no empty entries, so positions in the list can differ from those in the
// text. The entries are views, with the same lifetime as the view from read_name.
std::optional<std::vector<std::string_view>> IniSection::read_list(std::string_view key, std::size_t size) const {
  const auto name = read_name(key, size);
  if (!name) return std::nullopt;
  return ini_value::strtok(*name, ",").collect_borrowed();
}

std::optional<std::vector<std::string_view>> IniSection::read_trimmed_list(std::string_view key,
                                                                           std::size_t size) const {
  auto list = read_list(key, size);
  if (!list) return std::nullopt;
  for (std::string_view& piece : *list) {
    const std::size_t first = piece.find_first_not_of(' ');
    if (first == std::string_view::npos) {
      // A piece of spaces only stays in the list as an empty entry, so later pieces keep their
      // positions: "a, ,b" gives three entries. Tabs are not trimmed.
      piece = piece.substr(0, 0);
      continue;
    }
    piece = piece.substr(first, piece.find_last_not_of(' ') - first + 1);
  }
  return list;
}

// Missing and empty values give nullopt, while entries that are not numbers become 0 through
// crt_atoi.
std::optional<std::vector<std::int32_t>> IniSection::read_int_list(std::string_view key) const {
  const auto name = read_name(key, 512);
  if (!name) return std::nullopt;
  return ini_value::strtok(*name, ",").collect_integers();
}

// Brackets play no part in the splitting: "(1,2,3),(4,5,6)" falls into six pieces, which are taken
// in threes. Pieces that do not fill a last group are dropped.
std::optional<std::vector<Rgb>> IniSection::read_color_list(std::string_view key) const {
  const auto name = read_name(key, 512);
  if (!name) return std::nullopt;
  const std::vector<std::string_view> pieces = ini_value::strtok(*name, ",").collect_borrowed();
  std::vector<Rgb> colors;
  // Written as i + 3 <= size because size - 3 would wrap for a list of fewer than three pieces.
  for (std::size_t i = 0; i + 3 <= pieces.size(); i += 3) {
    // The bracket characters are dropped whatever they are.
    const auto component = [](std::string_view piece) { return static_cast<std::uint8_t>(ini_value::crt_atoi(piece)); };
    // The substr calls rely on pieces having at least one character, which Strtok ensures. The
    // cast keeps the low 8 bits, so 300 becomes 44.
    colors.push_back(Rgb{component(pieces[i].substr(1)), component(pieces[i + 1]),
                         component(pieces[i + 2].substr(0, pieces[i + 2].size() - 1))});
  }
  return colors;
}

std::array<std::int32_t, 3> IniSection::read_coord_tokens(std::string_view key,
                                                          std::array<std::int32_t, 3> fallback) const {
  const auto name = read_name(key, 512);
  if (!name) return fallback;
  ini_value::Strtok pieces(*name, ",");
  // Starts from zeros, not from `fallback`, which is used only when there is no value at all:
  // "5,6" gives 5, 6, 0.
  std::array<std::int32_t, 3> out{0, 0, 0};
  for (std::int32_t& component : out) {
    auto piece = pieces.next();
    if (!piece) break;
    component = ini_value::crt_atoi(*piece);
  }
  return out;
}

std::array<NativeF32Bits, 3> IniSection::read_float_tokens(std::string_view key,
                                                           std::array<NativeF32Bits, 3> fallback) const {
  const auto name = read_name(key, 512);
  if (!name) return fallback;
  ini_value::Strtok pieces(*name, ",");
  std::array<NativeF32Bits, 3> out{};
  // There is no early exit as in read_coord_tokens: a missing or unreadable piece is 0.0 and takes
  // the same conversion as the others.
  for (NativeF32Bits& component : out) {
    auto piece = pieces.next();
    double value = 0.0;
    if (piece) value = ini_value::try_parse_leading_f64(*piece, false).value_or(0.0);
    component = narrow_to_f32(value);
  }
  return out;
}

std::array<std::int32_t, 4> IniSection::read_rect(std::string_view key, std::array<std::int32_t, 4> fallback) const {
  const auto name = read_name(key, 64);
  // A missing or empty value gives four zeros; `fallback` only fills the components that a present
  // value leaves out. With fallback 1,2,3,4 the text "10,20" gives 10, 20, 3, 4.
  if (!name) return {0, 0, 0, 0};
  std::array<std::int32_t, 4> out = fallback;
  std::string_view cursor = *name;
  for (std::size_t i = 0; i < out.size(); ++i) {
    auto value = ini_value::scan_decimal_i32(cursor);
    if (!value) break;
    out[i] = *value;
    if (i + 1 == out.size()) break;
    // scan_decimal_i32 leaves the cursor right behind the digits, so a blank before the comma, or
    // a comma with nothing after it, ends the rectangle here.
    if (cursor.size() < 2 || cursor.front() != ',') break;
    cursor.remove_prefix(1);
  }
  return out;
}

// The result is the position in kEdges, from 0 for north to 4 for air. Unknown text gives -1, not
// the fallback.
std::int32_t IniSection::read_edge(std::string_view key, std::int32_t fallback) const {
  static constexpr std::array<std::string_view, 5> kEdges = {"north", "east", "south", "west", "air"};
  return read_string_with(key, 128, fallback, [](std::int32_t, std::string_view text) {
    for (std::size_t i = 0; i < kEdges.size(); ++i) {
      if (equals_ignore_case(text, kEdges[i])) return static_cast<std::int32_t>(i);
    }
    return std::int32_t{-1};
  });
}

// Three ways to treat bad input: the onyx branch keeps the running value, the by_name branch
// returns `current` for a missing key but 1 for an unknown name, and the last branch turns
// `current` into a name and looks that up when the key is missing.
std::uint32_t IniSection::read_pip_with(std::string_view key, std::uint32_t current, bool by_name) const {
  if (onyx_switch::onyx_way()) {
    return read_string_with(key, 2048, current, [](std::uint32_t running, std::string_view text) {
      if (auto frame = pip_frame(text)) return *frame;
      auto number = ini_value::parse_onyx_int(text);
      // A number is not checked against kPips, so "20" is returned as 20; only negative ones are
      // refused.
      if (number && *number >= 0) return static_cast<std::uint32_t>(*number);
      return running;
    });
  }
  if (by_name) {
    const auto name = read_name(key, 32);
    if (!name) return current;
    return pip_frame(*name).value_or(1);
  }
  util::check_invariant(current <= 12, "ReadPip current must be a constructor or returned frame");
  // With 11 and 12 handled by name, `current` from 0 to 10 fits the 11 entries of kPips. "Ammo"
  // and "Tiberium" are not in that table, so with either as the fallback a missing key gives 1.
  std::string_view fallback = current == 11 ? "Ammo" : current == 12 ? "Tiberium" : kPips[current].name;
  return pip_frame(read_string(key, fallback, 32)).value_or(1);
}

std::string IniSection::read_packed_text() const {
  // A repeated key appends the value its lookup finds, not its own. The text
  // stops at the bytes of the lines' own values, which a section whose lines
  // each find their own value stays within: lines repeating a key cannot make
  // it many times larger than the file.
  std::size_t budget = 0;
  for (const PhysicalItem& item : physical_slots()) budget += item.value.size();
  std::string out;
  // Pieces are joined in the order of the lines with nothing between them, each cut to 127 first.
  for (const PhysicalItem& item : physical_slots()) {
    const auto value = get(item.key);
    if (!value) continue;
    const std::string_view piece = cut_trim(*value, 127);
    // `out` never grows past `budget`, so the subtraction cannot wrap, and substr shortens the
    // piece that would exceed it.
    out.append(piece.substr(0, budget - out.size()));
    if (out.size() == budget) break;
  }
  return out;
}

// The fallback arrives in frames but the key holds seconds, so it is converted to seconds for
// read_double, and whichever value comes back is multiplied by 60.
std::int32_t IniSection::read_talk_bubble_time(std::uint32_t fallback_frames) const {
  // This single lies slightly above 1/60, which offsets the chopping: a fallback of 90 frames
  // becomes just over 1.5 seconds and returns as 90 instead of 89.
  constexpr std::uint32_t kOneSixtieth = 0x3C888889u;  // the single 1/60
  const auto frames = MaskedX87Chop53::load_f64(std::bit_cast<std::uint64_t>(static_cast<double>(fallback_frames)));
  const auto seconds = MaskedX87Chop53::mul(frames, MaskedX87Chop53::load_f32(kOneSixtieth));
  const double fallback = std::bit_cast<double>(MaskedX87Chop53::store_f64_masked_chop(seconds));
  const double value = read_double("TalkBubbleTime", fallback);
  const auto product = MaskedX87Chop53::mul(MaskedX87Chop53::load_f64(std::bit_cast<std::uint64_t>(value)),
                                            MaskedX87Chop53::load_i32(60));
  return MaskedX87Chop53::ftol_i32_low_masked(product);
}

std::u16string IniSection::read_comma_hex_utf16(std::string_view key, std::u16string_view default_units,
                                                std::size_t max_units) const {
  // The fill unit: the low 16 bits of the CRC of the name's characters, each
  // reduced to its low 8 bits.
  std::vector<std::uint8_t> name_bytes;
  // A character takes at least one byte, so the byte length is enough room.
  name_bytes.reserve(name_.size());
  for (std::size_t at = 0; at < name_.size();) {
    // next_code_point moves `at` forward, which is what ends the loop. Only the low byte is kept,
    // so U+0141 enters the CRC as 0x41.
    name_bytes.push_back(static_cast<std::uint8_t>(util::utf8::next_code_point(name_, at) & 0xFF));
  }
  const auto fill = static_cast<char16_t>(assets::mix_hash::crc_engine(name_bytes) & 0xFFFFu);
  const auto value = get(key);
  if (value) onyx_switch::note_found(name_, key);
  // An absent value is passed on as it is, since the scanner then supplies the defaults. The fill
  // unit shows only when the first pieces hold no hex number.
  return ini_value::read_comma_hex_utf16(value, default_units, max_units, fill);
}

// Returns the position in kCategories by long or short name, case ignored, and -1 for text that
// matches neither.
std::int32_t IniSection::read_techno_type_category(std::string_view key, std::int32_t fallback) const {
  return read_string_with(key, 32, fallback, [](std::int32_t, std::string_view text) {
    for (std::size_t i = 0; i < kCategories.size(); ++i) {
      if (equals_ignore_case(text, kCategories[i].name) || equals_ignore_case(text, kCategories[i].short_name)) {
        return static_cast<std::int32_t>(i);
      }
    }
    return std::int32_t{-1};
  });
}

// The limit of 25 leaves 24 for the text. The lambda ignores the running value, so any text handed
// to it replaces the fallback as a whole.
std::string IniSection::read_object_alpha_image(std::string_view key, std::string fallback) const {
  return read_string_with(key, 25, std::move(fallback),
                          [](std::string, std::string_view text) { return std::string(text); });
}

}  // namespace rules::ini_parser
