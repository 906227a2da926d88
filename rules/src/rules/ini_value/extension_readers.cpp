// The Onyx, Helios and Zavido readers of a section. Every Onyx reader counts
// as an Onyx read for its whole duration; the Helios and Zavido readers leave
// the markers to their callers.

#include <bit>

#include "rules/ini_parser/section.h"
#include "util/ascii.h"
#include "util/native_x87/masked.h"

namespace rules::ini_parser {

using ini_value::NativeF32Bits;
using ini_value::NativeF64Bits;
using ini_value::PartialIntPair;
using ini_value::Rgb;

namespace {

using util::ascii::equals_ignore_case;
using util::native_x87::MaskedX87Chop53;
using util::native_x87::X87Chop53;

// Turns the text of one section key into a typed value by the rules of three extension dialects.
// Most readers hand read_string_with the key, this length limit, the fallback and a lambda that
// maps the running value and the text to a new value. The dialects differ mainly in what a partly
// readable text does: keep the running value, overwrite some of its parts, or start again from
// zeros. The Onyx readers first create an OnyxReads object, which must live until the read is
// over. The list and file name readers go through read_name instead and give nothing when it does.
constexpr std::size_t kExtensionBuffer = 2048;

using Triple = std::array<std::int32_t, 3>;
using Pair = std::array<std::int32_t, 2>;

// All or nothing: the numbers go into local slots, so "1,2" gives nothing and no half-read triple
// can reach the caller.
std::optional<Triple> three_onyx_fields(std::string_view text) {
  Triple slots{0, 0, 0};
  if (ini_value::scan_onyx_fields(text, slots) != 3) return std::nullopt;
  return slots;
}

// The factor 256 is applied after any percent sign, so "1.5" gives 384 and "50%" gives 128.
// Nothing comes back when the text has no leading number.
std::optional<std::int32_t> onyx_leptons(std::string_view text) {
  const auto value = ini_value::parse_onyx_double_bits(text);
  if (!value) return std::nullopt;
  return X87Chop53::ftol_f64_low_masked(std::bit_cast<double>(value->bits()) * 256.0);
}

// The whole text must equal one of the words, in any case. Only read_helios_nullable_int_pair asks
// this; there a match clears the value.
bool is_unset_word(std::string_view text) {
  return equals_ignore_case(text, "<default>") || equals_ignore_case(text, "none") ||
         equals_ignore_case(text, "<none>");
}

}  // namespace

std::int32_t IniSection::read_onyx_int(std::string_view key, std::int32_t fallback) const {
  // It has to be a named local: an unnamed temporary would be destroyed at the end of this
  // statement, before the read starts. The same holds in the other Onyx readers.
  onyx_switch::OnyxReads onyx;
  return read_string_with(key, kExtensionBuffer, fallback, [](std::int32_t running, std::string_view text) {
    return ini_value::parse_onyx_int(text).value_or(running);
  });
}

// Unreadable text keeps the running value, so a number that is already set is never cleared by the
// text.
std::optional<std::int32_t> IniSection::read_onyx_nullable_int(std::string_view key,
                                                               std::optional<std::int32_t> fallback) const {
  onyx_switch::OnyxReads onyx;
  return read_string_with(key, kExtensionBuffer, fallback,
                          [](std::optional<std::int32_t> running, std::string_view text) {
                            auto number = ini_value::parse_onyx_int(text);
                            // The running value may itself be empty, so the two optionals are
                            // chosen between whole; value_or would need a plain integer here.
                            return number ? number : running;
                          });
}

bool IniSection::read_onyx_bool(std::string_view key, bool fallback) const {
  onyx_switch::OnyxReads onyx;
  return read_string_with(key, kExtensionBuffer, fallback, [](bool running, std::string_view text) {
    // The running value serves as the parser's own fallback, for a first byte that decides
    // nothing.
    return ini_value::parse_read_bool(text, running);
  });
}

std::optional<bool> IniSection::read_onyx_nullable_bool(std::string_view key, std::optional<bool> fallback) const {
  onyx_switch::OnyxReads onyx;
  return read_string_with(key, kExtensionBuffer, fallback, [](std::optional<bool> running, std::string_view text) {
    // The three-way answer is needed because the running value may be empty and so can't be passed
    // to parse_read_bool as a plain bool.
    const std::uint8_t decision = ini_value::read_bool_decision(text);
    return decision == ini_value::kNoDecision ? running : std::optional<bool>(decision == ini_value::kDecidesTrue);
  });
}

Triple IniSection::read_onyx_coord3(std::string_view key, Triple fallback) const {
  onyx_switch::OnyxReads onyx;
  return read_string_with(key, kExtensionBuffer, fallback, [](Triple running, std::string_view text) {
    // A text with fewer than three numbers leaves the whole running triple as it was, unlike
    // read_helios_coord3.
    return three_onyx_fields(text).value_or(running);
  });
}

std::optional<Triple> IniSection::read_onyx_nullable_coord3(std::string_view key,
                                                            std::optional<Triple> fallback) const {
  onyx_switch::OnyxReads onyx;
  return read_string_with(key, kExtensionBuffer, fallback, [](std::optional<Triple> running, std::string_view text) {
    auto read = three_onyx_fields(text);
    return read ? read : running;
  });
}

std::optional<Rgb> IniSection::read_onyx_nullable_color(std::string_view key, std::optional<Rgb> fallback) const {
  onyx_switch::OnyxReads onyx;
  return read_string_with(key, kExtensionBuffer, fallback, [](std::optional<Rgb> running, std::string_view text) {
    const auto read = three_onyx_fields(text);
    if (!read) return running;
    // Bits 8 to 15 must be clear; higher bits are not looked at.
    for (std::int32_t v : *read) {
      // 256 is 0x100 and -1 has all its bits set, so either one keeps the running colour. 65537 is
      // 0x10001 and passes; the casts below then reduce it to 1.
      if ((static_cast<std::uint32_t>(v) & 0xFF00u) != 0) return running;
    }
    return std::optional<Rgb>(Rgb{static_cast<std::uint8_t>((*read)[0]), static_cast<std::uint8_t>((*read)[1]),
                                  static_cast<std::uint8_t>((*read)[2])});
  });
}

PartialIntPair IniSection::read_onyx_partial_int_pair(std::string_view key, PartialIntPair fallback) const {
  onyx_switch::OnyxReads onyx;
  return read_string_with(key, kExtensionBuffer, fallback, [](PartialIntPair running, std::string_view text) {
    // The slots start from the running pair because the scanner leaves slots it doesn't reach
    // alone. "7" over 1 and 5 gives 7 and 5 with a count of 1.
    Pair slots{running.first, running.second};
    const std::size_t read = ini_value::scan_partial_int_fields(text, slots);
    if (read == 0) return running;
    // The count is that of this text alone, so is_single() holds after a one-number text even when
    // the second number was carried over.
    return PartialIntPair{slots[0], slots[1], static_cast<std::uint8_t>(read)};
  });
}

std::int32_t IniSection::read_onyx_leptons(std::string_view key, std::int32_t fallback) const {
  onyx_switch::OnyxReads onyx;
  return read_string_with(key, kExtensionBuffer, fallback, [](std::int32_t running, std::string_view text) {
    // The running value is already scaled, so it is passed on without the factor 256.
    return onyx_leptons(text).value_or(running);
  });
}

std::optional<std::int32_t> IniSection::read_onyx_nullable_leptons(std::string_view key,
                                                                   std::optional<std::int32_t> fallback) const {
  onyx_switch::OnyxReads onyx;
  return read_string_with(key, kExtensionBuffer, fallback,
                          [](std::optional<std::int32_t> running, std::string_view text) {
                            auto read = onyx_leptons(text);
                            return read ? read : running;
                          });
}

NativeF64Bits IniSection::read_onyx_double_bits(std::string_view key, NativeF64Bits fallback) const {
  onyx_switch::OnyxReads onyx;
  return read_string_with(key, kExtensionBuffer, fallback, [](NativeF64Bits running, std::string_view text) {
    // The percent rule and the rounding toward zero are already applied in the parser; the bits
    // pass through unchanged.
    return ini_value::parse_onyx_double_bits(text).value_or(running);
  });
}

std::optional<NativeF64Bits> IniSection::read_onyx_nullable_double_bits(std::string_view key,
                                                                        std::optional<NativeF64Bits> fallback) const {
  onyx_switch::OnyxReads onyx;
  return read_string_with(key, kExtensionBuffer, fallback,
                          [](std::optional<NativeF64Bits> running, std::string_view text) {
                            auto read = ini_value::parse_onyx_double_bits(text);
                            return read ? read : running;
                          });
}

NativeF32Bits IniSection::read_onyx_float_bits(std::string_view key, NativeF32Bits fallback) const {
  onyx_switch::OnyxReads onyx;
  return read_string_with(key, kExtensionBuffer, fallback, [](NativeF32Bits running, std::string_view text) {
    const auto read = ini_value::parse_onyx_double_bits(text);
    if (!read) return running;
    // The narrowing to single precision goes toward zero as well, so "0.1" ends as 0x3DCCCCCC,
    // where rounding to nearest would give 0x3DCCCCCD.
    return NativeF32Bits::from_bits(MaskedX87Chop53::store_f32_masked_chop(MaskedX87Chop53::load_f64(read->bits())));
  });
}

// The lambda ignores the running value, so text that is neither the word, a number nor a boolean
// gives 0 and not the fallback.
std::int32_t IniSection::read_onyx_emp_threshold(std::string_view key, std::int32_t fallback) const {
  onyx_switch::OnyxReads onyx;
  return read_string_with(key, kExtensionBuffer, fallback, [](std::int32_t, std::string_view text) {
    if (equals_ignore_case(text, "inair")) return std::int32_t{-1};
    // Numbers are tried before booleans, so "2" stays 2; the boolean reading, which looks at the
    // first byte only, would lose the value.
    if (auto number = ini_value::parse_onyx_int(text)) return *number;
    return std::int32_t{ini_value::read_bool_decision(text) == ini_value::kDecidesTrue ? 1 : 0};
  });
}

std::string IniSection::read_onyx_csf_label(std::string_view key, std::string fallback) const {
  onyx_switch::OnyxReads onyx;
  return read_string_with(key, kExtensionBuffer, std::move(fallback), [](std::string, std::string_view text) {
    // The cut counts characters and not bytes, and the running label is dropped whatever the text
    // holds.
    return std::string(ini_value::truncate_native_bytes(text, 31));
  });
}

std::optional<std::vector<std::int32_t>> IniSection::read_onyx_int_list(std::string_view key) const {
  onyx_switch::OnyxReads onyx;
  const auto name = read_name(key, kExtensionBuffer);
  // Nothing means there was no name to read; a name without a single number gives an empty list
  // instead.
  if (!name) return std::nullopt;
  std::vector<std::int32_t> out;
  ini_value::Strtok pieces(*name, ",");
  while (auto piece = pieces.next()) {
    // Pieces that hold no number are left out without a gap, so a later number moves forward:
    // "1,x,3" gives 1 and 3.
    if (auto number = ini_value::parse_onyx_int(*piece)) out.push_back(*number);
  }
  return out;
}

std::optional<std::string> IniSection::read_onyx_pcx_filename(std::string_view key) const {
  onyx_switch::OnyxReads onyx;
  const auto name = read_name(key, kExtensionBuffer);
  if (!name) return std::nullopt;
  // At most 31 characters are kept, and the cut comes before the lowering.
  return util::ascii::lowercase(ini_value::truncate_native_bytes(*name, 31));
}

Rgb IniSection::read_helios_color(std::string_view key, Rgb fallback) const {
  return read_string_with(key, kExtensionBuffer, fallback, [](Rgb running, std::string_view text) {
    return ini_value::parse_helios_color(text).value_or(running);
  });
}

Pair IniSection::read_helios_int_pair(std::string_view key, Pair fallback) const {
  return read_string_with(key, kExtensionBuffer, fallback, [](Pair running, std::string_view text) {
    // Writes straight into the lambda's own copy and ignores the count, so "7" over 1 and 2 gives
    // 7 and 2.
    ini_value::scan_partial_int_fields(text, running);
    return running;
  });
}

Triple IniSection::read_helios_coord3(std::string_view key, Triple fallback) const {
  return read_string_with(key, kExtensionBuffer, fallback, [](Triple running, std::string_view text) {
    // A short text replaces only the leading parts: "5,6" over 1, 2, 3 gives 5, 6, 3.
    ini_value::scan_onyx_fields(text, running);
    return running;
  });
}

std::int32_t IniSection::read_helios_int(std::string_view key, std::int32_t fallback) const {
  return read_string_with(key, kExtensionBuffer, fallback, [](std::int32_t running, std::string_view text) {
    // A span of one slot limits the scan to the first number, so "4,9" gives 4; with no number the
    // slot keeps the running value.
    ini_value::scan_onyx_fields(text, std::span<std::int32_t>(&running, 1));
    return running;
  });
}

double IniSection::read_helios_double(std::string_view key, double fallback) const {
  return read_string_with(key, kExtensionBuffer, fallback, [](double running, std::string_view text) {
    // The parser also refuses some readable numbers, such as those too small for a normal double,
    // and these keep the running value too.
    return ini_value::parse_helios_double(text).value_or(running);
  });
}

std::optional<Pair> IniSection::read_helios_nullable_int_pair(std::string_view key,
                                                              std::optional<Pair> fallback) const {
  return read_string_with(key, kExtensionBuffer, fallback, [](std::optional<Pair> running, std::string_view text) {
    // This test has to come before the scan: the words supply no numbers, so the code below would
    // keep a running pair instead of clearing it.
    if (is_unset_word(text)) return std::optional<Pair>{};
    Pair slots = running.value_or(Pair{0, 0});
    const std::size_t read = ini_value::scan_partial_int_fields(text, slots);
    // With a pair already present one number is enough, so "7" over 1 and 2 gives 7 and 2. Without
    // one both numbers are needed, or the zeros put into the slots above would pass for read
    // values.
    if (running || read == 2) return std::optional<Pair>(slots);
    return running;
  });
}

Triple IniSection::read_zavido_coord3(std::string_view key, Triple fallback) const {
  return read_string_with(key, kExtensionBuffer, fallback, [](Triple running, std::string_view text) {
    // Starts from zeros and not from the running triple, so "5,6" over 1, 2, 3 gives 5, 6, 0. Only
    // a text without any number keeps the running value.
    Triple slots{0, 0, 0};
    return ini_value::scan_onyx_fields(text, slots) > 0 ? slots : running;
  });
}

}  // namespace rules::ini_parser
