/*
 * Wraps the section readers so that the key groups get owned strings instead of views, and does
 * the minute and single conversions in emulated x87 arithmetic, which keeps the rounding
 * independent of the host's floating-point mode.
 */
#include "rules/object_type/group_keys.h"

#include <bit>

#include "rules/ini_parser.h"
#include "util/native_x87/masked.h"

namespace rules::object_type::group_keys {

namespace {

using util::native_x87::MaskedX87Chop53;

// An absent list and a list without pieces both come out as an empty vector, so callers cannot
// tell them apart.
std::vector<std::string> owned(const std::optional<std::vector<std::string_view>>& pieces) {
  std::vector<std::string> out;
  if (!pieces) return out;
  out.reserve(pieces->size());
  for (std::string_view piece : *pieces) out.emplace_back(piece);
  return out;
}

}  // namespace

std::optional<std::string> read_name(const ini_parser::IniSection& section, std::string_view key, std::size_t size) {
  const auto name = section.read_name(key, size);
  if (!name) return std::nullopt;
  return std::string(*name);
}

std::vector<std::string> read_list(const ini_parser::IniSection& section, std::string_view key, std::size_t size) {
  return owned(section.read_list(key, size));
}

std::vector<std::string> read_trimmed_list(const ini_parser::IniSection& section, std::string_view key,
                                           std::size_t size) {
  return owned(section.read_trimmed_list(key, size));
}

std::int32_t read_frames(const ini_parser::IniSection& section, std::string_view key, double fallback_minutes) {
  const double minutes = section.read_double(key, fallback_minutes);
  // The product is chopped, not rounded, and so is the integer conversion: 0.0125 minutes is 11.25
  // frames and gives 11.
  const auto frames = MaskedX87Chop53::mul(MaskedX87Chop53::load_f64(std::bit_cast<std::uint64_t>(minutes)),
                                           MaskedX87Chop53::load_i32(900));
  return MaskedX87Chop53::ftol_i32_low_masked(frames);
}

// Chopping drops the extra mantissa bits, so an inexact value moves toward zero; a plain cast to
// float would normally round to nearest.
NativeF32Bits chop_to_single(double value) {
  return NativeF32Bits::from_bits(
      MaskedX87Chop53::store_f32_masked_chop(MaskedX87Chop53::load_f64(std::bit_cast<std::uint64_t>(value))));
}

}  // namespace rules::object_type::group_keys
