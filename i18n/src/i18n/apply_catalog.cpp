/*
 * Rebuilds the layers that a catalog lays over a loaded game string table. Everything laid down
 * before is cleared, then English goes in as fallback and the other sources as overrides, weakest
 * first, because a later override of a label replaces an earlier one. The string-key view comes
 * last and covers whatever the steps before it wrote.
 */
#include "i18n/apply_catalog.h"

#include <string>
#include <string_view>

#include "assets/csf_file.h"
#include "i18n/catalog.h"
#include "i18n/pseudo.h"
#include "i18n/text.h"

namespace i18n {
namespace {

// Counted keys (KEY[form]) have no place in the string table.
bool counted_key(std::string_view key) { return key.ends_with(']'); }

// The tag must match as a whole: "de" does not find a set for "de-AT". The pointer leads into the
// catalog, so it is good only while the caller holds that catalog.
const StringMap* mod_set_for(const ModStrings& strings, std::string_view tag) {
  for (const auto& [set_tag, set] : strings.by_language) {
    if (equals_ascii_ignoring_case(set_tag, tag)) return &set;
  }
  return nullptr;
}

void show_keys_of(const StringMap& strings, assets::csf_file::CsfFile& table) {
  for (const auto& [key, text] : strings) {
    if (counted_key(key)) continue;
    std::string label = to_ascii_upper(key);
    table.set_override(label, label);
  }
}

}  // namespace

void apply(assets::csf_file::CsfFile& table) {
  CatalogReadAccess access = catalog();
  apply_catalog(*access, show_string_keys(), table);
}

void apply_catalog(const Catalog& catalog, bool show_keys, assets::csf_file::CsfFile& table) {
  const Language& english = catalog.english();
  const Language& selected = *catalog.selected;
  const bool pseudo_selected = selected.is_pseudo();
  const StringMap* mod_language = mod_set_for(catalog.mod_strings, selected.tag);

  // Without this, a second call would leave texts of the previous language, or labels from the key
  // view, in place.
  table.clear_localization();

  for (const auto& [key, text] : english.strings) {
    if (!counted_key(key)) table.set_fallback(key, text);
  }

  if (pseudo_selected) {
    for (const auto& [label, text] : table.entries()) table.set_override(label, pseudo(text));
  }

  for (const auto& [key, text] : selected.strings) {
    if (!counted_key(key)) table.set_override(key, text);
  }

  auto override_from_mod = [&](const StringMap& strings) {
    for (const auto& [key, text] : strings) table.set_override(key, pseudo_selected ? pseudo(text) : text);
  };
  override_from_mod(catalog.mod_strings.common);
  if (mod_language != nullptr) override_from_mod(*mod_language);

  if (show_keys) {
    for (const auto& [label, text] : table.entries()) {
      std::string upper = to_ascii_upper(label);
      table.set_override(upper, upper);
    }
    // The loop above reaches only labels the table lists; these calls add the ones known from the
    // catalog's own sources.
    show_keys_of(english.strings, table);
    show_keys_of(selected.strings, table);
    show_keys_of(catalog.mod_strings.common, table);
    if (mod_language != nullptr) show_keys_of(*mod_language, table);
  }
}

}  // namespace i18n
