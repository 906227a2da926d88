/*
 * Turns a label and a count into display text. The tr_count overloads feed one template, which
 * picks a text through catalog_plural and then fills it, with the count as the first argument.
 * catalog_plural reads a catalog the caller already has access to, while find_count obtains that
 * access itself.
 */
#include "i18n/counted.h"

#include <vector>

#include "i18n/catalog_file.h"
#include "i18n/pseudo.h"

namespace i18n {
namespace {

template <class Count>
std::string counted_text(std::string_view label, Count count, Args args) {
  if (show_string_keys()) return label_key(label);

  std::uint64_t magnitude = 0;
  if constexpr (std::is_signed_v<Count>) {
    // Through the unsigned type so the most negative count has a magnitude too.
    auto value = static_cast<std::uint64_t>(static_cast<std::int64_t>(count));
    // For a count of -5, value is 2^64 - 5 and ~value + 1 gives 5. The plural form is chosen from
    // this magnitude; the filled text still shows -5.
    magnitude = count < 0 ? ~value + 1 : value;
  } else {
    magnitude = count;
  }

  std::string text;
  {
    // Access lasts only for this block. The text is an owned copy, so filling it afterwards needs
    // nothing from the catalog.
    CatalogReadAccess access = catalog();
    std::optional<std::string> found = catalog_plural(*access, label, PluralOperands{magnitude});
    text = found ? std::move(*found) : missing(label);
  }

  std::vector<Arg> all;
  all.reserve(1 + static_cast<std::size_t>(std::distance(args.begin(), args.end())));
  all.emplace_back("count", count);
  all.insert(all.end(), args.begin(), args.end());
  return fill(text, all);
}

}  // namespace

std::optional<std::string> catalog_plural(const Catalog& catalog, std::string_view label, PluralOperands operands) {
  std::string key = label_key(label);
  const Language& selected = *catalog.selected;
  // Asked first, so a mod's text for the selected tag wins over the language's own forms; the
  // operands play no part in this lookup.
  if (const std::string* text = catalog.mod_strings.text(selected.tag, key)) {
    return selected.is_pseudo() ? pseudo(*text) : *text;
  }
  if (const std::string* text = selected.plural(key, operands)) return *text;
  if (const std::string* text = catalog.english().plural(key, operands)) return *text;
  return std::nullopt;
}

std::optional<std::string> find_count(std::string_view label, PluralOperands operands) {
  return catalog_plural(*catalog(), label, operands);
}

std::string tr_count(std::string_view label, std::uint8_t count, Args args) {
  // Widened so the count shows as a number, not a character.
  return counted_text(label, static_cast<std::uint32_t>(count), args);
}

std::string tr_count(std::string_view label, std::int32_t count, Args args) { return counted_text(label, count, args); }

std::string tr_count(std::string_view label, std::uint32_t count, Args args) {
  return counted_text(label, count, args);
}

}  // namespace i18n
