#pragma once

// The cardinal plural rules of the Unicode CLDR, from the data compiled into
// ICU: a language's forms and the form of a whole number.

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "i18n/plural_form.h"

namespace i18n {

// The CLDR plural operands of a whole number: only the integer digits i are
// ever set; v, w, f, t and the compact exponent c are always 0.
struct PluralOperands {
  std::uint64_t i = 0;
};

class PluralRules {
 public:
  PluralRules(PluralRules&&) noexcept;
  PluralRules& operator=(PluralRules&&) noexcept;
  ~PluralRules();

  PluralForm select(PluralOperands operands) const;

  // The forms the language uses, in the order zero, one, two, few, many, other.
  const std::vector<PluralForm>& forms() const { return forms_; }

 private:
  struct Impl;
  explicit PluralRules(std::unique_ptr<Impl> impl);
  friend PluralRules plural_rules(std::string_view tag);

  // The same rules from a small per-thread cache, for lookups made many times
  // a frame. The reference stays valid until the thread's next call.
  const PluralRules& cached_plural_rules(std::string_view tag);

  std::unique_ptr<Impl> impl_;
  std::vector<PluralForm> forms_;
};

// The rules of a language tag such as "pt-BR": those of the tag, else of its
// language, else the root rules (other for every number). A tag that is not a
// language identifier gets the root rules. Never fails.
PluralRules plural_rules(std::string_view tag);

// The same rules from a small per-thread cache, for lookups made many times
// a frame. The reference stays valid until the thread's next call.
const PluralRules& cached_plural_rules(std::string_view tag);

}  // namespace i18n
