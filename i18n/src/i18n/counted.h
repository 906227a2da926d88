#pragma once

// Counted texts: one label with a text per plural form (TILM:X[one],
// TILM:X[other]), the form chosen by the selected language's plural rules.
// A form a translation lacks falls back to its [other] text, then its plain
// text, then the English counted text (chosen by the English rules).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "i18n/catalog.h"
#include "i18n/fill.h"
#include "i18n/plural_rules.h"

namespace i18n {

// A copy of the counted text of a label; the caller holds read access. A
// mod's text (which has no forms) serves every count.
std::optional<std::string> catalog_plural(const Catalog& catalog, std::string_view label, PluralOperands operands);

// As catalog_plural, taking read access itself.
std::optional<std::string> find_count(std::string_view label, PluralOperands operands);

// The counted text filled with ("count", the count with its sign) and then the
// caller's arguments (so a caller's own "count" is never used); never nothing.
// In the string-key view, the upper-cased label, unfilled.
std::string tr_count(std::string_view label, std::uint8_t count, Args args = {});
std::string tr_count(std::string_view label, std::int32_t count, Args args = {});
std::string tr_count(std::string_view label, std::uint32_t count, Args args = {});

}  // namespace i18n
