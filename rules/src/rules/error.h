#pragma once

// The one error type of the rules code (INI dialect, rules processing and the
// rule-set model). Each variant carries the data of its failure and renders a
// fixed message; at the application boundary it converts into util::Error
// (implicitly, or under a caller's context message).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "util/error.h"
#include "util/utf8.h"

namespace rules::error {

// Where a byte string stops being UTF-8, as a standard UTF-8 check reports it.
struct Utf8Error {
  std::size_t valid_up_to = 0;
  // The length of the invalid sequence; nothing when the input ends inside a
  // sequence that would otherwise be valid.
  std::optional<std::size_t> error_len;

  static Utf8Error from_check(const util::utf8::Check& check) { return {check.valid_up_to, check.error_len}; }

  // "invalid utf-8 sequence of {n} bytes from index {i}" or
  // "incomplete utf-8 byte sequence from index {i}".
  std::string message() const;
  std::string debug() const;

  friend bool operator==(const Utf8Error&, const Utf8Error&) = default;
};

class RulesError {
 public:
  struct MissingScenarioRegistry {
    friend bool operator==(const MissingScenarioRegistry&, const MissingScenarioRegistry&) = default;
  };
  struct InvalidSavedState {
    std::string what;  // a fixed text chosen by the raiser
    friend bool operator==(const InvalidSavedState&, const InvalidSavedState&) = default;
  };
  struct InvalidFoundation {
    std::string type_id;
    friend bool operator==(const InvalidFoundation&, const InvalidFoundation&) = default;
  };
  struct LangRuleDigestRejected {
    friend bool operator==(const LangRuleDigestRejected&, const LangRuleDigestRejected&) = default;
  };
  struct ExtModule {
    std::string message;  // shown unchanged
    friend bool operator==(const ExtModule&, const ExtModule&) = default;
  };
  struct InvalidUtf8 {
    Utf8Error error;
    friend bool operator==(const InvalidUtf8&, const InvalidUtf8&) = default;
  };
  struct InvalidValue {
    std::string section;
    std::string key;
    std::string expected;
    std::string value;
    friend bool operator==(const InvalidValue&, const InvalidValue&) = default;
  };

  using Variant = std::variant<MissingScenarioRegistry, InvalidSavedState, InvalidFoundation, LangRuleDigestRejected,
                               ExtModule, InvalidUtf8, InvalidValue>;

  RulesError(Variant variant) : variant_(std::move(variant)) {}  // NOLINT(google-explicit-constructor)

  static RulesError missing_scenario_registry() { return RulesError(MissingScenarioRegistry{}); }
  static RulesError invalid_saved_state(std::string what) { return RulesError(InvalidSavedState{std::move(what)}); }
  static RulesError invalid_foundation(std::string type_id) {
    return RulesError(InvalidFoundation{std::move(type_id)});
  }
  static RulesError lang_rule_digest_rejected() { return RulesError(LangRuleDigestRejected{}); }
  static RulesError ext_module(std::string message) { return RulesError(ExtModule{std::move(message)}); }
  static RulesError invalid_utf8(Utf8Error error) { return RulesError(InvalidUtf8{error}); }
  static RulesError invalid_value(std::string section, std::string key, std::string expected, std::string value) {
    return RulesError(InvalidValue{std::move(section), std::move(key), std::move(expected), std::move(value)});
  }

  const Variant& variant() const { return variant_; }
  template <class T>
  const T* get_if() const {
    return std::get_if<T>(&variant_);
  }

  // The display text.
  std::string message() const;
  // The structural text: the variant's name with its fields.
  std::string debug() const;
  // The underlying cause: the UTF-8 error of InvalidUtf8, nothing otherwise.
  const Utf8Error* source() const;

  // The error as the system's error value under a context message of the
  // caller's: the context is the outer text, this error its cause.
  util::Error with_context(std::string context) const { return util::Error(message()).context(std::move(context)); }

  friend bool operator==(const RulesError&, const RulesError&) = default;

 private:
  Variant variant_;
};

}  // namespace rules::error

namespace rules {
using error::RulesError;
}  // namespace rules
