/*
 * Renders rules errors in two forms, a display text and a structural one, and exposes the nested
 * UTF-8 error as the cause. Both renderers visit the variant with one handler per alternative and
 * no catch-all, so a new alternative needs a handler in each. The nested UTF-8 error supplies its
 * own text to both forms.
 */
#include "rules/error.h"

#include <fmt/format.h>

#include "util/overloaded.h"
#include "util/quoted.h"

namespace rules::error {
namespace {

// Used by the structural text alone; message() inserts its strings as they are.
constexpr auto quoted = &util::quoted::debug;

using util::overloaded::Overloaded;

}  // namespace

std::string Utf8Error::message() const {
  // With valid_up_to 1 and no length, the text is "incomplete utf-8 byte sequence from index 1".
  if (error_len) return fmt::format("invalid utf-8 sequence of {} bytes from index {}", *error_len, valid_up_to);
  return fmt::format("incomplete utf-8 byte sequence from index {}", valid_up_to);
}

std::string Utf8Error::debug() const {
  // Doubled braces are fmt's escape for literal ones: "Utf8Error { valid_up_to: 3, error_len:
  // Some(1) }".
  return fmt::format("Utf8Error {{ valid_up_to: {}, error_len: {} }}", valid_up_to,
                     error_len ? fmt::format("Some({})", *error_len) : std::string("None"));
}

std::string RulesError::message() const {
  // std::visit needs the same return type from each handler, so the fixed texts are wrapped in
  // std::string.
  return std::visit(
      Overloaded{
          [](const MissingScenarioRegistry&) {
            return std::string("map Terrain factory requires the current scenario Rules owner");
          },
          [](const InvalidSavedState& e) { return "Invalid saved Rules state: " + e.what; },
          [](const InvalidFoundation& e) {
            // These limits repeat kMaxSide and kMaxOutline of the foundation reader as plain text;
            // change them together.
            return "[" + e.type_id +
                   "] Foundation=Custom is out of range in its art: Foundation.X and Foundation.Y must lie in 0 to "
                   "65535, and FoundationOutline.Length at most 1048576";
          },
          [](const LangRuleDigestRejected&) { return std::string("LANGRULE.INI failed its Digest check"); },
          [](const ExtModule& e) { return e.message; },
          [](const InvalidUtf8& e) { return "INI data is not valid UTF-8: " + e.error.message(); },
          [](const InvalidValue& e) {
            return "Invalid value for [" + e.section + "] " + e.key + ": expected " + e.expected + ", got '" + e.value +
                   "'";
          },
      },
      variant_);
}

std::string RulesError::debug() const {
  return std::visit(
      Overloaded{
          [](const MissingScenarioRegistry&) { return std::string("MissingScenarioRegistry"); },
          [](const InvalidSavedState& e) { return "InvalidSavedState(" + quoted(e.what) + ")"; },
          [](const InvalidFoundation& e) { return "InvalidFoundation { type_id: " + quoted(e.type_id) + " }"; },
          [](const LangRuleDigestRejected&) { return std::string("LangRuleDigestRejected"); },
          [](const ExtModule& e) { return "ExtModule(" + quoted(e.message) + ")"; },
          [](const InvalidUtf8& e) { return "InvalidUtf8(" + e.error.debug() + ")"; },
          [](const InvalidValue& e) {
            return "InvalidValue { section: " + quoted(e.section) + ", key: " + quoted(e.key) +
                   ", expected: " + quoted(e.expected) + ", value: " + quoted(e.value) + " }";
          },
      },
      variant_);
}

const Utf8Error* RulesError::source() const {
  // The pointer leads into this error's own variant and lasts no longer than it.
  if (const auto* e = std::get_if<InvalidUtf8>(&variant_)) return &e->error;
  return nullptr;
}

}  // namespace rules::error
