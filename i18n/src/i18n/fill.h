#pragma once

// Named placeholders: "{name}" in a text is replaced by the display form of
// the argument of that name. Names are compared byte for byte; there is no
// escape for a literal brace, and an inserted value is never scanned again.

#include <concepts>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

namespace i18n {

// One (name, value) pair; the value is kept in its display form (numbers in
// plain decimal, texts as they are).
struct Arg {
  std::string_view name;
  std::string value;

  Arg(std::string_view arg_name, std::string_view text) : name(arg_name), value(text) {}
  Arg(std::string_view arg_name, const char* text) : name(arg_name), value(text) {}
  Arg(std::string_view arg_name, const std::string& text) : name(arg_name), value(text) {}
  template <class T>
    requires(std::integral<T> && !std::same_as<T, bool> && !std::same_as<T, char>)
  Arg(std::string_view arg_name, T number) : name(arg_name), value(fmt::format("{}", number)) {}
  template <std::floating_point T>
  Arg(std::string_view arg_name, T number) : name(arg_name), value(fmt::format("{}", number)) {}
};

// A view of arguments for the length of one call; a braced list works:
// fill(text, {{"name", player}, {"count", 3}}).
class Args {
 public:
  Args() = default;
  Args(std::initializer_list<Arg> args) : args_(args.begin(), args.size()) {}  // NOLINT
  Args(std::span<const Arg> args) : args_(args) {}                             // NOLINT
  Args(const std::vector<Arg>& args) : args_(args) {}                          // NOLINT

  auto begin() const { return args_.begin(); }
  auto end() const { return args_.end(); }
  bool empty() const { return args_.empty(); }

 private:
  std::span<const Arg> args_;
};

struct Filled {
  std::string text;
  bool complete;  // every placeholder was filled
};

Filled filled(std::string_view text, Args args);

// The filled text; an unknown placeholder stays as written.
std::string fill(std::string_view text, Args args);

// The filled text only when every placeholder was filled, for callers that
// must not show a half-filled text.
std::optional<std::string> fill_all(std::string_view text, Args args);

// The placeholder names of a text in order of occurrence, repeats included:
// for each "{", the text up to the next "}", when it is not empty and holds
// only ASCII letters, digits and "_".
std::vector<std::string_view> placeholders(std::string_view text);

}  // namespace i18n
