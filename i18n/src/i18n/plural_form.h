#pragma once

// The plural categories of the Unicode CLDR, in their order.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace i18n {

enum class PluralForm : std::uint8_t { Zero, One, Two, Few, Many, Other };

inline constexpr std::array<PluralForm, 6> kPluralForms = {PluralForm::Zero, PluralForm::One,  PluralForm::Two,
                                                           PluralForm::Few,  PluralForm::Many, PluralForm::Other};

// The lower-case English word: "zero", "one", ..., "other".
std::string_view plural_form_name(PluralForm form);

// The form named by a word in any ASCII case; nothing for any other word.
std::optional<PluralForm> plural_form_from_name(std::string_view name);

}  // namespace i18n
