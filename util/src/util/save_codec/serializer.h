#pragma once

// The save codec's writer: untagged little-endian bytes appended to one
// output buffer. With a non-empty absent-field table it writes an older
// layout, leaving out the fields that layout lacks.

#include <bit>
#include <cstdint>
#include <cstring>
#include <expected>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "util/save_codec/error.h"
#include "util/save_codec/forms.h"
#include "util/save_codec/previous_layout.h"

namespace util::save_codec {

class SortedMap;

class Serializer {
 public:
  explicit Serializer(std::span<const FieldList> absent_fields = {}) : absent_fields_(absent_fields) {}

  // The bytes written so far.
  std::span<const std::uint8_t> output() const { return {buffer_.data(), size_}; }
  std::vector<std::uint8_t> take_output() {
    buffer_.resize(size_);
    size_ = 0;
    return std::move(buffer_);
  }
  std::span<const FieldList> absent_fields() const { return absent_fields_; }

  void serialize_u8(std::uint8_t v) { append_le(v); }
  void serialize_u16(std::uint16_t v) { append_le(v); }
  void serialize_u32(std::uint32_t v) { append_le(v); }
  void serialize_u64(std::uint64_t v) { append_le(v); }
  void serialize_u128(u128 v) {
    append_le(static_cast<std::uint64_t>(v));
    append_le(static_cast<std::uint64_t>(v >> 64));
  }
  void serialize_f32(float v) { append_le(std::bit_cast<std::uint32_t>(v)); }
  void serialize_f64(double v) { append_le(std::bit_cast<std::uint64_t>(v)); }
  void serialize_bool(bool v) { append_le(static_cast<std::uint8_t>(v ? 1 : 0)); }
  void serialize_str(std::string_view text) {
    append_le(static_cast<std::uint64_t>(text.size()));
    append_bytes(text.data(), text.size());
  }
  void serialize_none() { append_le(std::uint8_t{0}); }
  // The tag of a present optional value; the value follows.
  void serialize_some() { append_le(std::uint8_t{1}); }
  void write_variant(std::uint32_t index) { append_le(index); }
  // Room for `size` more bytes, exactly (a size worked out in advance).
  void reserve(std::size_t size) {
    if (buffer_.size() - size_ < size) buffer_.resize(size_ + size);
  }
  // The spare room after the output, for writers that fill it through a
  // pointer: bytes go from cursor() up to room_end(), then advance_to()
  // takes the end of what was written.
  std::uint8_t* cursor() { return buffer_.data() + size_; }
  std::uint8_t* room_end() { return buffer_.data() + buffer_.size(); }
  void advance_to(const std::uint8_t* end) { size_ = static_cast<std::size_t>(end - buffer_.data()); }
  // Takes the output up to `end`, makes room for `needed` more bytes and
  // returns the new cursor().
  [[gnu::noinline]] std::uint8_t* make_room(const std::uint8_t* end, std::size_t needed) {
    advance_to(end);
    grow(needed);
    return cursor();
  }
  void append_bytes(const void* data, std::size_t size) {
    if (size == 0) return;
    if (buffer_.size() - size_ < size) grow(size);
    std::memcpy(buffer_.data() + size_, data, size);
    size_ += size;
  }

  // True when the older layout being written lacks this field of the
  // innermost struct.
  bool absent(std::string_view field) const {
    if (absent_fields_.empty() || stack_.empty()) return false;
    return lacks(absent_fields_, stack_.back(), field);
  }

  // Struct names are pushed only while an older layout is written; names
  // must outlive the write (they are the records' static names).
  void serialize_struct(std::string_view name, std::size_t /*field_count*/) {
    if (!absent_fields_.empty()) stack_.push_back(name);
  }
  void serialize_struct_variant(std::string_view enum_name, std::uint32_t index, std::string_view /*variant*/,
                                std::size_t /*field_count*/) {
    write_variant(index);
    if (!absent_fields_.empty()) stack_.push_back(enum_name);
  }
  void end() {
    if (!stack_.empty()) stack_.pop_back();
  }

  std::expected<void, Error> serialize_seq(std::optional<std::uint64_t> length) {
    if (!length) return std::unexpected(Error::unknown_length());
    append_le(*length);
    return {};
  }
  std::expected<SortedMap, Error> serialize_map(std::optional<std::uint64_t> length);

  // One field of the struct being written: nothing when the older layout
  // being written lacks it. For saved forms written by hand; field lists
  // reach the same rule through v.field().
  template <class T>
  std::expected<void, Error> serialize_field(std::string_view name, const T& value);
  // One tuple component or array element (no absent check).
  template <class T>
  std::expected<void, Error> serialize_element(const T& value);

  // Writes a whole map container through a SortedMap.
  template <class M>
  std::expected<void, Error> collect_map(const M& map);

  // The first error of a write, held until the writer's caller takes it
  // (the generic writers return only whether they succeeded).
  bool fail(Error error) {
    if (!error_) error_ = std::move(error);
    return false;
  }
  Error take_error() {
    Error error = error_ ? std::move(*error_) : Error::custom("a write failed without an error");
    error_.reset();
    return error;
  }

 private:
  template <class I>
  void append_le(I v) {
    if constexpr (std::endian::native == std::endian::big) v = std::byteswap(v);
    if (buffer_.size() - size_ < sizeof(I)) grow(sizeof(I));
    std::memcpy(buffer_.data() + size_, &v, sizeof(I));
    size_ += sizeof(I);
  }
  // The buffer grows geometrically; only the first size_ bytes are output.
  void grow(std::size_t needed);

  std::vector<std::uint8_t> buffer_;
  std::size_t size_ = 0;
  std::optional<Error> error_;
  std::vector<std::string_view> stack_;
  std::span<const FieldList> absent_fields_;
};

// One map being written. Keys and values are encoded by a writer with the
// parent's absent-field table (empty output, empty struct stack); the end
// sorts the entries by their key bytes and appends them to the parent.
class SortedMap {
 public:
  SortedMap(Serializer& parent, std::size_t capacity);

  template <class K>
  std::expected<void, Error> serialize_key(const K& key);
  template <class V>
  std::expected<void, Error> serialize_value(const V& value);
  template <class K, class V>
  std::expected<void, Error> serialize_entry(const K& key, const V& value) {
    if (auto r = serialize_key(key); !r) return r;
    return serialize_value(value);
  }
  std::expected<void, Error> end();

  // The bytes of one key or value written alone.
  template <class T>
  static std::expected<std::vector<std::uint8_t>, Error> encode(std::span<const FieldList> absent_fields,
                                                                const T& value);

 private:
  struct Entry {
    std::uint64_t key;  // the first eight key bytes, big-endian, for quick ordering
    std::uint32_t key_offset;
    std::uint32_t key_size;
    std::uint32_t value_offset;
    std::uint32_t value_size;
  };
  struct Span {
    std::size_t offset;
    std::size_t size;
  };

  Span finish_run(std::size_t start) const { return {start, scratch_.output().size() - start}; }
  // Buffers the entry of a key and its value.
  std::expected<void, Error> add_entry(Span key, Span value);

  Serializer* parent_;
  Serializer scratch_;  // keys and values back to back
  std::vector<Entry> entries_;
  std::optional<Span> pending_key_;
};

}  // namespace util::save_codec
