#pragma once

// The save codec's reader over one borrowed input. Every read takes bytes
// from the front and fails with UnexpectedEnd, consuming nothing, when too
// few remain. A reader built with a PreviousLayout reads records of an
// earlier layout and records the byte edits into the caller's lists.

#include <bit>
#include <cstdint>
#include <cstring>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "util/save_codec/error.h"
#include "util/save_codec/forms.h"
#include "util/save_codec/previous_layout.h"

namespace util::save_codec {

class Deserializer {
 public:
  explicit Deserializer(std::span<const std::uint8_t> input) : input_(input), input_len_(input.size()) {}
  Deserializer(std::span<const std::uint8_t> input, const PreviousLayout& previous, std::vector<Insertion>& insertions,
               std::vector<Removal>& removals)
      : input_(input), input_len_(input.size()), previous_(&previous), insertions_(&insertions), removals_(&removals) {}

  std::size_t remaining() const { return input_.size(); }
  std::span<const std::uint8_t> rest() const { return input_; }
  // Byte offset from the start of the whole input.
  std::uint64_t position() const { return input_len_ - input_.size(); }
  std::size_t input_len() const { return input_len_; }
  const PreviousLayout* previous() const { return previous_; }
  std::vector<Insertion>& insertions() { return *insertions_; }
  std::vector<Removal>& removals() { return *removals_; }

  // The unread bytes as pointers, for readers that walk them directly;
  // consume_to() takes everything before `p`.
  const std::uint8_t* cursor() const { return input_.data(); }
  const std::uint8_t* input_end() const { return input_.data() + input_.size(); }
  void consume_to(const std::uint8_t* p) { input_ = input_.subspan(static_cast<std::size_t>(p - input_.data())); }

  std::expected<std::span<const std::uint8_t>, Error> take(std::size_t n) {
    if (input_.size() < n) return std::unexpected(Error::unexpected_end());
    auto bytes = input_.first(n);
    input_ = input_.subspan(n);
    return bytes;
  }

  template <class I>
  std::expected<I, Error> read_le() {
    if (input_.size() < sizeof(I)) return std::unexpected(Error::unexpected_end());
    I v;
    std::memcpy(&v, input_.data(), sizeof(I));
    if constexpr (std::endian::native == std::endian::big) v = std::byteswap(v);
    input_ = input_.subspan(sizeof(I));
    return v;
  }

  // The same without a result object: false when too few bytes remain.
  template <class I>
  bool try_read_le(I& out) {
    if (input_.size() < sizeof(I)) return false;
    std::memcpy(&out, input_.data(), sizeof(I));
    if constexpr (std::endian::native == std::endian::big) out = std::byteswap(out);
    input_ = input_.subspan(sizeof(I));
    return true;
  }

  std::expected<std::uint64_t, Error> read_len() { return read_le<std::uint64_t>(); }

  // The u32 at the front, not consumed.
  std::expected<std::uint32_t, Error> peek_u32() const {
    if (input_.size() < 4) return std::unexpected(Error::unexpected_end());
    std::uint32_t v;
    std::memcpy(&v, input_.data(), 4);
    if constexpr (std::endian::native == std::endian::big) v = std::byteswap(v);
    return v;
  }

  std::expected<bool, Error> read_bool() {
    auto byte = read_le<std::uint8_t>();
    if (!byte) return std::unexpected(std::move(byte.error()));
    if (*byte > 1) return std::unexpected(Error::invalid_bool(*byte));
    return *byte == 1;
  }

  // An optional value's tag: true when a value follows.
  std::expected<bool, Error> read_option_tag() {
    auto tag = read_le<std::uint8_t>();
    if (!tag) return std::unexpected(std::move(tag.error()));
    if (*tag > 1) return std::unexpected(Error::invalid_option_tag(*tag));
    return *tag == 1;
  }

  std::expected<u128, Error> read_u128() {
    if (input_.size() < 16) return std::unexpected(Error::unexpected_end());
    const auto low = *read_le<std::uint64_t>();
    const auto high = *read_le<std::uint64_t>();
    return (static_cast<u128>(high) << 64) | low;
  }

  // A u64 byte length, the bytes (nothing is allocated before they are
  // there), a UTF-8 check, then a copy.
  std::expected<std::string, Error> deserialize_string();
  // The same, into an existing string (keeps its storage).
  std::expected<void, Error> deserialize_string_into(std::string& out);

  // The first error of a read, held until the reader's caller takes it
  // (the generic readers return only whether they succeeded).
  bool fail(Error error) {
    if (!error_) error_ = std::move(error);
    return false;
  }
  // The common failures, kept out of line so the readers stay small.
  [[gnu::cold, gnu::noinline]] bool fail_unexpected_end();
  [[gnu::cold, gnu::noinline]] bool fail_invalid_bool(std::uint8_t byte);
  [[gnu::cold, gnu::noinline]] bool fail_invalid_option_tag(std::uint8_t tag);
  Error take_error() {
    Error error = error_ ? std::move(*error_) : Error::custom("a read failed without an error");
    error_.reset();
    return error;
  }

  // Nesting of named types being read, bounded by kMaxNesting.
  bool enter_nested() {
    if (depth_ >= kMaxNesting) return fail_too_deep();
    ++depth_;
    return true;
  }
  [[gnu::cold, gnu::noinline]] bool fail_too_deep();
  void leave_nested() { --depth_; }

  // Elements that take no bytes (empty records, empty tuples) are counted
  // against a fixed budget per read, so a large count of them cannot make a
  // small input allocate or loop without end. The budget does not depend on
  // the input's length, so whatever one read accepts, reading its value's
  // own bytes accepts too.
  bool spend_empty_element() {
    if (empty_element_budget_ == 0) return false;
    --empty_element_budget_;
    return true;
  }
  std::size_t depth() const { return depth_; }
  void set_depth(std::size_t depth) { depth_ = depth; }

 private:
  std::span<const std::uint8_t> input_;
  std::size_t input_len_;
  const PreviousLayout* previous_ = nullptr;
  std::vector<Insertion>* insertions_ = nullptr;
  std::vector<Removal>* removals_ = nullptr;
  static constexpr std::size_t kEmptyElementBudget = std::size_t{1} << 20;

  std::size_t depth_ = 0;
  std::size_t empty_element_budget_ = kEmptyElementBudget;
  std::optional<Error> error_;
};

}  // namespace util::save_codec
