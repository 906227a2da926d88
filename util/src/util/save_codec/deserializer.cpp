/*
 * Reads length-prefixed strings for the save reader and builds its common failures, which are
 * stored as the first error and reported as false.
 */
#include "util/save_codec/deserializer.h"

namespace util::save_codec {

std::expected<void, Error> Deserializer::deserialize_string_into(std::string& out) {
  auto length = read_len();
  if (!length) return std::unexpected(std::move(length.error()));
  // Comparing the full 64-bit length first keeps the cast below from losing bits and guarantees
  // that take() succeeds, so its result can be dereferenced unchecked.
  if (*length > input_.size()) return std::unexpected(Error::unexpected_end());
  auto bytes = *take(static_cast<std::size_t>(*length));
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (auto bad = validate_utf8(text)) return std::unexpected(Error::invalid_utf8(*bad));
  // The string changes only after the check, so a failed read leaves it as it was, though invalid
  // UTF-8 has already been consumed.
  out.assign(text);
  return {};
}

bool Deserializer::fail_unexpected_end() { return fail(Error::unexpected_end()); }
bool Deserializer::fail_invalid_bool(std::uint8_t byte) { return fail(Error::invalid_bool(byte)); }
bool Deserializer::fail_invalid_option_tag(std::uint8_t tag) { return fail(Error::invalid_option_tag(tag)); }
bool Deserializer::fail_too_deep() {
  return fail(Error::custom("saved data nests more than {} records deep", kMaxNesting));
}

std::expected<std::string, Error> Deserializer::deserialize_string() {
  std::string out;
  if (auto r = deserialize_string_into(out); !r) return std::unexpected(std::move(r.error()));
  return out;
}

}  // namespace util::save_codec
