#pragma once

// The JSON layer of the room INI records (packs, manifests, official
// rulesets, recorded room rules): a bounded reader (nlohmann's SAX parser)
// into a small document model that keeps every member of an object in
// document order (repeats included, so each record decides what a repeated
// key means), record readers in the usual forms (an object with every
// required key, or the positional array of the values in key order) with the
// usual error texts ("missing field `x`", "invalid length 1, expected struct
// Sources with 5 elements"), and a compact writer that escapes only the
// quote, the backslash and control characters.
//
// Documents come from peers and the network: the reader nests at most
// kMaxDepth containers deep and allocates only for bytes it has read.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "util/error.h"

namespace rules::room_inis::json {

inline constexpr std::size_t kMaxDepth = 32;

struct Member;

struct Value {
  enum class Kind : std::uint8_t { Null, Bool, Unsigned, Signed, Float, String, Array, Object };
  Kind kind = Kind::Null;
  bool boolean = false;
  std::uint64_t unsigned_number = 0;
  std::int64_t signed_number = 0;  // negative numbers only
  double float_number = 0.0;
  std::string text;
  std::vector<Value> items;     // Array
  std::vector<Member> members;  // Object, in document order

  bool is_null() const { return kind == Kind::Null; }
};

struct Member {
  std::string key;
  Value value;
};

// Parses one JSON document (nothing but white space may follow it).
util::Result<Value> parse(std::string_view text);

// How a value is named in a type error: "null", "boolean `true`",
// "integer `5`", "floating point `1.5`", "string \"x\"", "sequence", "map".
std::string unexpected(const Value& value);
std::string invalid_type(const Value& value, std::string_view expected);
std::string invalid_value(std::string_view unexpected, std::string_view expected);
std::string invalid_length(std::size_t length, std::string_view expected);

// The fields of one record read from its object or positional form.
class Fields {
 public:
  // `type_name` names the record in type errors ("struct Sources"); the
  // positional form names it "<type_name> with <n> elements". Optional
  // fields may be missing (and null) in either form.
  static util::Result<Fields> read(const Value& value, std::string_view type_name,
                                   std::span<const std::string_view> names, std::span<const bool> optional = {});

  // The value of field i; null for a missing optional field.
  const Value* at(std::size_t i) const { return values_[i]; }

 private:
  std::vector<const Value*> values_;
};

// Scalar readers with the usual expectations ("a string", "u64", "u8",
// "a boolean").
util::Result<std::string> read_string(const Value& value);
util::Result<std::uint64_t> read_u64(const Value& value);
util::Result<std::uint8_t> read_u8(const Value& value);
util::Result<bool> read_bool(const Value& value);

// A compact writer: no white space, strings escaped as little as JSON
// allows (quote, backslash and control characters).
class Writer {
 public:
  void begin_object() { open('{'); }
  void end_object() { close('}'); }
  void begin_array() { open('['); }
  void end_array() { close(']'); }
  void key(std::string_view name);
  void string(std::string_view text);
  void unsigned_number(std::uint64_t number);
  void boolean(bool value);
  void null();

  const std::string& text() const { return out_; }
  std::string take() { return std::move(out_); }

 private:
  void open(char c);
  void close(char c);
  void before_value();
  void quoted(std::string_view text);

  std::string out_;
  bool first_ = true;       // no value yet in the open container
  bool after_key_ = false;  // a key was written and waits for its value
};

}  // namespace rules::room_inis::json
