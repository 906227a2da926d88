#pragma once

// Builds a JSON document tree from text in one linear pass, refusing as it
// reads what a crafted text could use to blow the tree up: a key repeated
// in one object, containers nested too deep and more values than a budget.
// Include it only in the .cpp files that parse (it pulls in the JSON
// library); it works for both the plain and the ordered document types.

#include <cstddef>
#include <expected>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace util::json_dom {

struct Limits {
  std::size_t max_depth = 1024;                          // open arrays and objects
  std::optional<std::size_t> max_values = std::nullopt;  // values held at once, keys not counted
};

struct SyntaxError {
  std::string text;  // the JSON library's message, as it gives it
};
struct RepeatedKey {
  std::string key;
};
struct TooDeep {};
struct TooManyValues {};

using Error = std::variant<SyntaxError, RepeatedKey, TooDeep, TooManyValues>;

namespace detail {

template <class Json>
class Builder {
 public:
  using string_t = typename Json::string_t;
  using binary_t = typename Json::binary_t;
  using number_integer_t = typename Json::number_integer_t;
  using number_unsigned_t = typename Json::number_unsigned_t;
  using number_float_t = typename Json::number_float_t;

  // An item handed out of a streamed array; false stops the parse.
  using Stream = std::function<bool(Json&&)>;
  // A streamed array: the one under `key` of the root object (the first
  // level), or of an item of the level before.
  struct Level {
    std::string_view key;
    Stream stream;
  };

  Builder(Json& root, const Limits& limits) : root_(root), limits_(limits) {}
  // Each item of a streamed array is handed to its level's stream as soon
  // as it is complete and never kept in the tree.
  Builder(Json& root, const Limits& limits, std::vector<Level> levels)
      : root_(root), limits_(limits), levels_(std::move(levels)) {}

  bool null() { return value(nullptr) != nullptr; }
  bool boolean(bool v) { return value(v) != nullptr; }
  bool number_integer(number_integer_t v) { return value(v) != nullptr; }
  bool number_unsigned(number_unsigned_t v) { return value(v) != nullptr; }
  bool number_float(number_float_t v, const string_t&) { return value(v) != nullptr; }
  bool string(string_t& v) { return value(std::move(v)) != nullptr; }
  bool binary(binary_t& v) { return value(std::move(v)) != nullptr; }

  bool start_object(std::size_t) { return open(Json::value_t::object); }
  bool start_array(std::size_t) { return open(Json::value_t::array); }
  bool end_object() {
    open_.pop_back();
    if constexpr (kOrdered) keys_.pop_back();
    return closed();
  }
  bool end_array() {
    if (!streamed_.empty() && open_.back() == streamed_.back()) streamed_.pop_back();
    open_.pop_back();
    return closed();
  }

  bool key(string_t& k) {
    // The next level streams under its key in the root object (first
    // level) or in an item of the open streamed array.
    const std::size_t level = streamed_.size();
    stream_next_ = level < levels_.size() && k == levels_[level].key &&
                   (level == 0 ? open_.size() == 1 : open_.size() >= 2 && open_[open_.size() - 2] == streamed_.back());
    auto& object = open_.back()->template get_ref<typename Json::object_t&>();
    if constexpr (kOrdered) {
      // The ordered object is a plain list: a set per open object finds a
      // repetition in logarithmic time, and a new key is appended.
      if (!keys_.back().insert(k).second) return refuse(RepeatedKey{std::move(k)});
      auto& list = static_cast<typename Json::object_t::Container&>(object);
      list.emplace_back(std::move(k), nullptr);
      member_ = &list.back().second;
    } else {
      auto [at, added] = object.emplace(k, nullptr);
      if (!added) return refuse(RepeatedKey{std::move(k)});
      member_ = &at->second;
    }
    return true;
  }

  template <class Exception>
  bool parse_error(std::size_t, const std::string&, const Exception& e) {
    if (!error_) error_ = SyntaxError{e.what()};
    return false;
  }

  std::optional<Error>& error() { return error_; }
  // Whether the stream refused an item.
  bool stopped() const { return stopped_; }

 private:
  static constexpr bool kOrdered =
      std::is_base_of_v<std::vector<typename Json::object_t::value_type, typename Json::object_t::allocator_type>,
                        typename Json::object_t>;

  bool refuse(Error e) {
    error_ = std::move(e);
    return false;
  }

  // Places a value in the innermost open container (or as the root); null
  // when a limit refuses it. A scalar item of the streamed array is handed
  // out at once (and the result then points at the emptied array).
  template <class V>
  Json* value(V&& v) {
    stream_next_ = false;
    if (limits_.max_values && values_ == *limits_.max_values) {
      refuse(TooManyValues{});
      return nullptr;
    }
    if (open_.empty()) {
      ++values_;
      root_ = Json(std::forward<V>(v));
      return &root_;
    }
    Json& parent = *open_.back();
    if (parent.is_array()) {
      const bool item = !streamed_.empty() && &parent == streamed_.back();
      if (item) item_values_[streamed_.size() - 1] = values_;
      ++values_;
      auto& list = parent.template get_ref<typename Json::array_t&>();
      list.emplace_back(std::forward<V>(v));
      if (item && !list.back().is_structured() && !hand_out()) return nullptr;
      return list.empty() ? &parent : &list.back();
    }
    ++values_;
    *member_ = Json(std::forward<V>(v));
    return member_;
  }

  bool open(typename Json::value_t kind) {
    if (open_.size() >= limits_.max_depth) return refuse(TooDeep{});
    const bool streamed = std::exchange(stream_next_, false) && kind == Json::value_t::array;
    Json* container = value(kind);
    if (container == nullptr) return false;
    open_.push_back(container);
    if (streamed) {
      streamed_.push_back(container);
      item_values_.resize(streamed_.size());
    }
    if constexpr (kOrdered) {
      if (kind == Json::value_t::object) keys_.emplace_back();
    }
    return true;
  }

  // After a container closed: one that was an item of the innermost open
  // streamed array is handed out.
  bool closed() {
    if (streamed_.empty() || open_.empty() || open_.back() != streamed_.back()) return true;
    return hand_out();
  }

  // Takes the last item out of the innermost open streamed array; the
  // values it counted are no longer held.
  bool hand_out() {
    const std::size_t level = streamed_.size() - 1;
    auto& list = streamed_.back()->template get_ref<typename Json::array_t&>();
    Json item = std::move(list.back());
    list.pop_back();
    values_ = item_values_[level];
    if (levels_[level].stream(std::move(item))) return true;
    stopped_ = true;
    return false;
  }

  Json& root_;
  const Limits& limits_;
  std::vector<Level> levels_;
  bool stream_next_ = false;              // the value the last key names opens the next streamed array
  std::vector<Json*> streamed_;           // the open streamed arrays, one a level
  std::vector<std::size_t> item_values_;  // per open level: the values held before its current item began
  bool stopped_ = false;
  std::vector<Json*> open_;               // the open containers, innermost last; their parents do not grow meanwhile
  std::vector<std::set<string_t>> keys_;  // ordered documents: the keys of each open object
  Json* member_ = nullptr;                // the member the next value of an object fills
  std::size_t values_ = 0;
  std::optional<Error> error_;
};

}  // namespace detail

// The JSON library's lexer takes a NUL byte for the end of the text, so
// whatever follows one would pass unread: every reader of JSON text refuses
// a text that holds one, with this message, before it parses.
inline std::optional<std::string> nul_byte_refusal(std::string_view text) {
  const std::size_t at = text.find('\0');
  if (at == std::string_view::npos) return std::nullopt;
  return "the JSON text holds a NUL byte at byte " + std::to_string(at);
}

// The document of `text` (one JSON value, nothing after it but white space),
// or the first refusal met.
template <class Json>
std::expected<Json, Error> parse(std::string_view text, const Limits& limits) {
  if (auto nul = nul_byte_refusal(text)) return std::unexpected(SyntaxError{std::move(*nul)});
  Json root;
  detail::Builder<Json> builder(root, limits);
  const bool ok = Json::sax_parse(text.begin(), text.end(), &builder, nlohmann::json::input_format_t::json, true);
  if (auto& error = builder.error()) return std::unexpected(std::move(*error));
  if (!ok) return std::unexpected(SyntaxError{"the JSON text ended unexpectedly"});
  return root;
}

// The item refused by a stream of parse_streaming; the stream keeps its
// own reason.
struct StreamStopped {};

template <class Json>
using StreamLevel = typename detail::Builder<Json>::Level;

// As parse, for a text whose root is an object, with streamed arrays: the
// array under the first level's key in the root, and under each further
// level's key in an item of the level before. Each item of a streamed
// array is handed to its level's stream as soon as it is read (an inner
// level's items before the item holding them), and the tree keeps those
// arrays empty, so it never holds more than one item of each at a time
// (max_values counts what is held at once). A false answer from a stream
// ends the parse with StreamStopped.
template <class Json>
std::expected<Json, std::variant<Error, StreamStopped>> parse_streaming(std::string_view text, const Limits& limits,
                                                                        std::vector<StreamLevel<Json>> levels) {
  if (auto nul = nul_byte_refusal(text)) return std::unexpected(Error(SyntaxError{std::move(*nul)}));
  Json root;
  detail::Builder<Json> builder(root, limits, std::move(levels));
  const bool ok = Json::sax_parse(text.begin(), text.end(), &builder, nlohmann::json::input_format_t::json, true);
  if (builder.stopped()) return std::unexpected(StreamStopped{});
  if (auto& error = builder.error()) return std::unexpected(Error(std::move(*error)));
  if (!ok) return std::unexpected(Error(SyntaxError{"the JSON text ended unexpectedly"}));
  return root;
}

}  // namespace util::json_dom
