#pragma once

// Builds a JSON document tree from text in one linear pass, refusing as it
// reads what a crafted text could use to blow the tree up: a key repeated
// in one object, containers nested too deep and more values than a budget.
// Include it only in the .cpp files that parse (it pulls in the JSON
// library); it works for both the plain and the ordered document types.

#include <cstddef>
#include <expected>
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
  std::optional<std::size_t> max_values = std::nullopt;  // values of every kind, keys not counted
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

  Builder(Json& root, const Limits& limits) : root_(root), limits_(limits) {}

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
    return true;
  }
  bool end_array() {
    open_.pop_back();
    return true;
  }

  bool key(string_t& k) {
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

 private:
  static constexpr bool kOrdered =
      std::is_base_of_v<std::vector<typename Json::object_t::value_type, typename Json::object_t::allocator_type>,
                        typename Json::object_t>;

  bool refuse(Error e) {
    error_ = std::move(e);
    return false;
  }

  // Places a value in the innermost open container (or as the root); null
  // when a limit refuses it.
  template <class V>
  Json* value(V&& v) {
    if (limits_.max_values && values_ == *limits_.max_values) {
      refuse(TooManyValues{});
      return nullptr;
    }
    ++values_;
    if (open_.empty()) {
      root_ = Json(std::forward<V>(v));
      return &root_;
    }
    Json& parent = *open_.back();
    if (parent.is_array()) {
      auto& list = parent.template get_ref<typename Json::array_t&>();
      list.emplace_back(std::forward<V>(v));
      return &list.back();
    }
    *member_ = Json(std::forward<V>(v));
    return member_;
  }

  bool open(typename Json::value_t kind) {
    if (open_.size() >= limits_.max_depth) return refuse(TooDeep{});
    Json* container = value(kind);
    if (container == nullptr) return false;
    open_.push_back(container);
    if constexpr (kOrdered) {
      if (kind == Json::value_t::object) keys_.emplace_back();
    }
    return true;
  }

  Json& root_;
  const Limits& limits_;
  std::vector<Json*> open_;               // the open containers, innermost last; their parents do not grow meanwhile
  std::vector<std::set<string_t>> keys_;  // ordered documents: the keys of each open object
  Json* member_ = nullptr;                // the member the next value of an object fills
  std::size_t values_ = 0;
  std::optional<Error> error_;
};

}  // namespace detail

// The document of `text` (one JSON value, nothing after it but white space),
// or the first refusal met.
template <class Json>
std::expected<Json, Error> parse(std::string_view text, const Limits& limits) {
  Json root;
  detail::Builder<Json> builder(root, limits);
  const bool ok = Json::sax_parse(text.begin(), text.end(), &builder, nlohmann::json::input_format_t::json, true);
  if (auto& error = builder.error()) return std::unexpected(std::move(*error));
  if (!ok) return std::unexpected(SyntaxError{"the JSON text ended unexpectedly"});
  return root;
}

}  // namespace util::json_dom
