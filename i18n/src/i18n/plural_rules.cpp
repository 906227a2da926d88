/*
 * Wraps ICU's cardinal plural rules behind the PluralForm type. plural_rules finds rules for a tag
 * or falls back to the root locale, and the constructor then asks ICU for its keywords to fill the
 * list of forms. select turns a number into a keyword and the keyword into a form.
 * cached_plural_rules keeps recent results per thread, so repeated lookups skip the construction.
 */
#include "i18n/plural_rules.h"

#include <algorithm>
#include <string>
#include <utility>

#include <unicode/locid.h>
#include <unicode/numberformatter.h>
#include <unicode/plurrule.h>
#include <unicode/strenum.h>
#include <unicode/unistr.h>

#include "i18n/language_tag.h"
#include "util/panic.h"

namespace i18n {

struct PluralRules::Impl {
  std::unique_ptr<icu::PluralRules> rules;
};

namespace {

std::unique_ptr<icu::PluralRules> rules_for(const icu::Locale& locale) {
  UErrorCode status = U_ZERO_ERROR;
  // The pointer is owned before the status is tested, so an object returned along with an error is
  // still freed.
  std::unique_ptr<icu::PluralRules> rules(icu::PluralRules::forLocale(locale, UPLURAL_TYPE_CARDINAL, status));
  if (U_FAILURE(status)) return nullptr;
  return rules;
}

std::unique_ptr<icu::PluralRules> rules_for_tag(std::string_view tag) {
  // A tag that fails to parse, or that ICU rejects, falls through to the root rules.
  if (std::optional<LanguageIdentifier> id = parse_language_identifier(tag)) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale = icu::Locale::forLanguageTag(id->tag(), status);
    if (U_SUCCESS(status) && !locale.isBogus()) {
      if (auto rules = rules_for(locale)) return rules;
    }
  }
  if (auto rules = rules_for(icu::Locale::getRoot())) return rules;
  util::invariant_failed("compiled plural rules hold the root locale");
}

std::optional<PluralForm> form_of_keyword(const icu::UnicodeString& keyword) {
  std::string name;
  keyword.toUTF8String(name);
  return plural_form_from_name(name);
}

// Doubles hold every whole number up to 2^53 exactly; beyond that the number
// goes to the rules as decimal digits.
constexpr std::uint64_t kExactInDouble = std::uint64_t{1} << 53;

}  // namespace

// Needs an impl whose rules are already set. Marking forms in an array indexed by their enum value
// gives a fixed order without duplicates, whatever order ICU lists them in.
PluralRules::PluralRules(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::StringEnumeration> keywords(impl_->rules->getKeywords(status));
  bool present[kPluralForms.size()] = {};
  if (U_SUCCESS(status) && keywords) {
    while (const icu::UnicodeString* keyword = keywords->snext(status)) {
      if (U_FAILURE(status)) break;
      if (auto form = form_of_keyword(*keyword)) present[static_cast<std::size_t>(*form)] = true;
    }
  }
  // Set even if the keywords could not be read, because select falls back to Other.
  present[static_cast<std::size_t>(PluralForm::Other)] = true;
  for (PluralForm form : kPluralForms) {
    if (present[static_cast<std::size_t>(form)]) forms_.push_back(form);
  }
}

// Defaulted here, where Impl is complete, as the unique_ptr must be able to delete it.
PluralRules::PluralRules(PluralRules&&) noexcept = default;
PluralRules& PluralRules::operator=(PluralRules&&) noexcept = default;
PluralRules::~PluralRules() = default;

PluralForm PluralRules::select(PluralOperands operands) const {
  icu::UnicodeString keyword;
  if (operands.i <= kExactInDouble) {
    keyword = impl_->rules->select(static_cast<double>(operands.i));
  } else {
    UErrorCode status = U_ZERO_ERROR;
    // As a double, 9007199254740993 would become 9007199254740992, and rules that look at the last
    // digit could choose another form.
    std::string digits = std::to_string(operands.i);
    icu::number::FormattedNumber number =
        icu::number::NumberFormatter::withLocale(icu::Locale::getRoot()).formatDecimal(digits, status);
    if (U_SUCCESS(status)) keyword = impl_->rules->select(number, status);
    // Covers a failure of the formatting as well as of the selection.
    if (U_FAILURE(status)) return PluralForm::Other;
  }
  return form_of_keyword(keyword).value_or(PluralForm::Other);
}

PluralRules plural_rules(std::string_view tag) {
  auto impl = std::make_unique<PluralRules::Impl>();
  impl->rules = rules_for_tag(tag);
  return PluralRules(std::move(impl));
}

const PluralRules& cached_plural_rules(std::string_view tag) {
  // Most recently used first; a handful of tags are in use at a time.
  constexpr std::size_t kCapacity = 8;
  // One cache per thread needs no lock. Tags are compared exactly, so "de" and "DE" take two
  // entries.
  thread_local std::vector<std::pair<std::string, PluralRules>> cache;
  auto hit = std::find_if(cache.begin(), cache.end(), [&](const auto& entry) { return entry.first == tag; });
  if (hit == cache.end()) {
    // The last entry is the least recently used; dropping it first keeps the size at 8 or less.
    if (cache.size() == kCapacity) cache.pop_back();
    cache.emplace(cache.begin(), std::string(tag), plural_rules(tag));
  } else if (hit != cache.begin()) {
    // Moves the hit to the front and shifts the ones before it back by one: a, b, c with a hit on
    // c becomes c, a, b.
    std::rotate(cache.begin(), hit, hit + 1);
  }
  // Refers to the front slot, not to a tag: the next call may put another language's rules there.
  return cache.front().second;
}

}  // namespace i18n
