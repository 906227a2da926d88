/*
 * Maps plural categories to their English words and back; the reverse lookup compares against the
 * forward one, so the words are spelled in a single place.
 */
#include "i18n/plural_form.h"

#include "i18n/text.h"

namespace i18n {

std::string_view plural_form_name(PluralForm form) {
  switch (form) {
    case PluralForm::Zero:
      return "zero";
    case PluralForm::One:
      return "one";
    case PluralForm::Two:
      return "two";
    case PluralForm::Few:
      return "few";
    case PluralForm::Many:
      return "many";
    case PluralForm::Other:
      return "other";
  }
  // Reached only by a value outside the enumerators, such as one cast from a larger number.
  return "other";
}

std::optional<PluralForm> plural_form_from_name(std::string_view name) {
  for (PluralForm form : kPluralForms) {
    if (equals_ascii_ignoring_case(name, plural_form_name(form))) return form;
  }
  return std::nullopt;
}

}  // namespace i18n
