/*
 * Reads JSON text into a Value tree, checks that tree against expected shapes, and writes JSON
 * text. parse feeds the library's parser events to Builder, which assembles the tree on an
 * explicit stack. Fields::read then maps an object or array onto a list of field names, and the
 * read_ functions convert single values, with invalid_type and its siblings wording the errors.
 * Writer is separate: it appends to one string and places commas by means of two flags.
 */
#include "rules/room_inis/json.h"

#include <algorithm>
#include <exception>
#include <utility>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "util/json_dom.h"
#include "util/quoted.h"
#include "util/save_codec/json.h"

namespace rules::room_inis::json {
namespace {

namespace json_text = util::save_codec::json_detail;

// Builds the document from the parser's events; refuses deep nesting.
class Builder {
 public:
  using Json = nlohmann::json;

  // A handler that returns false stops the parser, so each refusal stores its message in error_
  // first.
  bool null() { return put(Value{}); }
  bool boolean(bool value) {
    Value v;
    v.kind = Value::Kind::Bool;
    v.boolean = value;
    return put(std::move(v));
  }
  bool number_integer(Json::number_integer_t number) {
    Value v;
    // Non-negative numbers become Unsigned whichever event brings them, so Signed means below
    // zero. read_u64 relies on this when it refuses every Signed value.
    if (number >= 0) {
      v.kind = Value::Kind::Unsigned;
      v.unsigned_number = static_cast<std::uint64_t>(number);
    } else {
      v.kind = Value::Kind::Signed;
      v.signed_number = number;
    }
    return put(std::move(v));
  }
  bool number_unsigned(Json::number_unsigned_t number) {
    Value v;
    v.kind = Value::Kind::Unsigned;
    v.unsigned_number = number;
    return put(std::move(v));
  }
  bool number_float(Json::number_float_t number, const Json::string_t&) {
    Value v;
    v.kind = Value::Kind::Float;
    v.float_number = number;
    return put(std::move(v));
  }
  bool string(Json::string_t& text) {
    Value v;
    v.kind = Value::Kind::String;
    v.text = std::move(text);
    return put(std::move(v));
  }
  bool binary(Json::binary_t&) {
    error_ = "binary values are not JSON";
    return false;
  }
  bool start_object(std::size_t) { return open(Value::Kind::Object); }
  bool key(Json::string_t& key) {
    // Holds the name until its value is complete; put then moves it into the member.
    keys_.back() = std::move(key);
    return true;
  }
  bool end_object() { return close(); }
  bool start_array(std::size_t) { return open(Value::Kind::Array); }
  bool end_array() { return close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
    std::string_view what = e.what();
    // Drop the library's "[json.exception.parse_error.101] " prefix.
    if (auto close = what.find("] "); what.starts_with("[json.exception.") && close != std::string_view::npos) {
      what.remove_prefix(close + 2);
    }
    error_ = std::string(what);
    return false;
  }

  util::Result<Value> finish(bool parsed) {
    // The message is passed as an argument, not as the format, because it can quote input
    // containing braces.
    if (!parsed || !root_) return util::fail("{}", error_.empty() ? std::string("invalid JSON") : error_);
    return std::move(*root_);
  }

 private:
  bool open(Value::Kind kind) {
    // Tested before pushing, so exactly kMaxDepth containers may be open at once and the next one
    // is refused.
    if (open_.size() >= kMaxDepth) {
      error_ = fmt::format("JSON nests more than {} containers deep", kMaxDepth);
      return false;
    }
    Value v;
    v.kind = kind;
    open_.push_back(std::move(v));
    keys_.emplace_back();
    return true;
  }
  // Both stacks are popped before put, so that the finished container lands in its parent under
  // the parent's pending key. For {"a":[1]}, the array is popped, then stored as member "a" of the
  // object, and closing the object makes it the root.
  bool close() {
    Value done = std::move(open_.back());
    open_.pop_back();
    keys_.pop_back();
    return put(std::move(done));
  }
  bool put(Value value) {
    if (open_.empty()) {
      root_ = std::move(value);
      return true;
    }
    Value& top = open_.back();
    if (top.kind == Value::Kind::Array) {
      top.items.push_back(std::move(value));
    } else {
      // Repeated keys are kept as separate members here; Fields::read is what refuses them.
      top.members.push_back(Member{std::move(keys_.back()), std::move(value)});
    }
    return true;
  }

  // The containers still open, outermost first.
  std::vector<Value> open_;
  // One pending member name per open container, kept in step with open_; the entry of an array
  // stays unused.
  std::vector<std::string> keys_;
  std::optional<Value> root_;
  std::string error_;
};

}  // namespace

util::Result<Value> parse(std::string_view text) {
  if (auto nul = util::json_dom::nul_byte_refusal(text)) return util::fail("{}", *nul);
  Builder builder;
  // Syntax errors arrive through parse_error; the catch turns exceptions thrown along the way into
  // an ordinary failure.
  try {
    const bool parsed = nlohmann::json::sax_parse(text.begin(), text.end(), &builder);
    return builder.finish(parsed);
  } catch (const std::exception& e) {
    return util::fail("{}", e.what());
  }
}

// Describes the value found, for use in error texts: a number 7 gives "integer `7`", while arrays
// and objects give just their kind.
std::string unexpected(const Value& value) {
  switch (value.kind) {
    case Value::Kind::Null:
      return "null";
    case Value::Kind::Bool:
      return fmt::format("boolean `{}`", value.boolean);
    case Value::Kind::Unsigned:
      return fmt::format("integer `{}`", value.unsigned_number);
    case Value::Kind::Signed:
      return fmt::format("integer `{}`", value.signed_number);
    case Value::Kind::Float:
      return fmt::format("floating point `{}`", json_text::float_text(value.float_number));
    case Value::Kind::String:
      return "string " + util::quoted::debug(value.text);
    case Value::Kind::Array:
      return "sequence";
    case Value::Kind::Object:
      return "map";
  }
  return "value";
}

std::string invalid_type(const Value& value, std::string_view expected) {
  return fmt::format("invalid type: {}, expected {}", unexpected(value), expected);
}

std::string invalid_value(std::string_view unexpected_text, std::string_view expected) {
  return json_text::invalid_value(unexpected_text, expected).text;
}

std::string invalid_length(std::size_t length, std::string_view expected) {
  return json_text::invalid_length(length, expected).text;
}

// Accepts an object with the fields in any order, or an array with them in the order of names. The
// result holds pointers into value, which must outlive it; a null pointer marks an optional field
// that is missing or null.
util::Result<Fields> Fields::read(const Value& value, std::string_view type_name,
                                  std::span<const std::string_view> names, std::span<const bool> optional) {
  // The optional list may be shorter than names; fields beyond its end are required.
  auto is_optional = [&](std::size_t i) { return i < optional.size() && optional[i]; };
  Fields fields;
  fields.values_.assign(names.size(), nullptr);
  if (value.kind == Value::Kind::Object) {
    // Kept apart from values_ because an optional field given as null leaves its pointer null, yet
    // a second occurrence must still count as a duplicate.
    std::vector<bool> seen(names.size(), false);
    for (const Member& member : value.members) {
      const auto found = std::find(names.begin(), names.end(), std::string_view(member.key));
      if (found == names.end()) {
        return util::fail("{}", json_text::unknown_field(member.key, names).text);
      }
      const auto i = static_cast<std::size_t>(found - names.begin());
      if (seen[i]) return util::fail("duplicate field `{}`", member.key);
      seen[i] = true;
      if (!(is_optional(i) && member.value.is_null())) fields.values_[i] = &member.value;
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (!seen[i] && !is_optional(i)) return util::fail("{}", json_text::missing_field(names[i]).text);
    }
    return fields;
  }
  if (value.kind == Value::Kind::Array) {
    const std::size_t count = value.items.size();
    if (count > names.size()) return util::fail("{}", invalid_length(count, "fewer elements in array"));
    for (std::size_t i = 0; i < names.size(); ++i) {
      // Only optional fields may be left off the end. With three names and just the last optional,
      // two items pass, while one item fails at the second name.
      if (i >= count) {
        if (is_optional(i)) continue;
        return util::fail("{}", invalid_length(count, fmt::format("{} with {} elements", type_name, names.size())));
      }
      if (!(is_optional(i) && value.items[i].is_null())) fields.values_[i] = &value.items[i];
    }
    return fields;
  }
  return util::fail("{}", invalid_type(value, type_name));
}

util::Result<std::string> read_string(const Value& value) {
  if (value.kind != Value::Kind::String) return util::fail("{}", invalid_type(value, "a string"));
  return value.text;
}

util::Result<std::uint64_t> read_u64(const Value& value) {
  if (value.kind == Value::Kind::Unsigned) return value.unsigned_number;
  // A negative integer is the right type with a bad value, so it is worded differently from a
  // string or a float.
  if (value.kind == Value::Kind::Signed) return util::fail("{}", invalid_value(unexpected(value), "u64"));
  return util::fail("{}", invalid_type(value, "u64"));
}

util::Result<std::uint8_t> read_u8(const Value& value) {
  if (value.kind == Value::Kind::Unsigned && value.unsigned_number <= 0xFF) {
    return static_cast<std::uint8_t>(value.unsigned_number);
  }
  // Integers outside 0 to 255 are reported as bad values: 255 passes, 256 and -1 end here.
  if (value.kind == Value::Kind::Unsigned || value.kind == Value::Kind::Signed) {
    return util::fail("{}", invalid_value(unexpected(value), "u8"));
  }
  return util::fail("{}", invalid_type(value, "u8"));
}

util::Result<bool> read_bool(const Value& value) {
  if (value.kind != Value::Kind::Bool) return util::fail("{}", invalid_type(value, "a boolean"));
  return value.boolean;
}

// Runs before every value. A value after a key needs no comma, since key already wrote it; an
// array item needs one unless it is the first.
void Writer::before_value() {
  if (after_key_) {
    after_key_ = false;
  } else if (!first_) {
    out_ += ',';
  }
  first_ = false;
}

// The container is itself a value of its parent, so its comma is settled before first_ is set for
// its own contents.
void Writer::open(char c) {
  before_value();
  out_ += c;
  first_ = true;
}

void Writer::close(char c) {
  out_ += c;
  // The parent now holds at least this container, so its next item needs a comma. That is why one
  // flag is enough without a stack.
  first_ = false;
}

// For {"a":1,"b":2}, "a" follows the brace and gets no comma, its value sees after_key_, and "b"
// gets the comma.
void Writer::key(std::string_view name) {
  if (!first_) out_ += ',';
  quoted(name);
  out_ += ':';
  after_key_ = true;
  first_ = false;
}

void Writer::string(std::string_view text) {
  before_value();
  quoted(text);
}

void Writer::quoted(std::string_view text) {
  out_ += '"';
  for (char c : text) {
    // Taken as unsigned because char may be signed: UTF-8 bytes from 0x80 up would otherwise be
    // negative, fall below 0x20 and be escaped.
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        out_ += "\\\"";
        break;
      case '\\':
        out_ += "\\\\";
        break;
      case '\b':
        out_ += "\\b";
        break;
      case '\f':
        out_ += "\\f";
        break;
      case '\n':
        out_ += "\\n";
        break;
      case '\r':
        out_ += "\\r";
        break;
      case '\t':
        out_ += "\\t";
        break;
      default:
        if (byte < 0x20) {
          out_ += fmt::format("\\u{:04x}", byte);
        } else {
          out_ += c;
        }
    }
  }
  out_ += '"';
}

void Writer::unsigned_number(std::uint64_t number) {
  before_value();
  out_ += std::to_string(number);
}

void Writer::boolean(bool value) {
  before_value();
  out_ += value ? "true" : "false";
}

void Writer::null() {
  before_value();
  out_ += "null";
}

}  // namespace rules::room_inis::json
