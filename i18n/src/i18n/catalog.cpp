/*
 * Keeps the one shared catalog behind a reader-writer lock and answers text lookups from it. The
 * access objects carry the lock with the pointer, so the catalog stays put for as long as one is
 * held. Lookups copy the text out before their access ends. The revision counter and the two
 * string-key flags are atomics beside the lock, so asking for them never waits for a writer.
 */
#include "i18n/catalog.h"

#include <atomic>
#include <mutex>

#include <fmt/format.h>

#include "assets/csf_file.h"
#include "i18n/catalog_file.h"
#include "i18n/languages.h"
#include "i18n/pseudo.h"
#include "util/panic.h"

namespace i18n {
namespace {

struct CatalogCell {
  std::shared_mutex mutex;
  std::optional<Catalog> catalog;
};

CatalogCell& cell() {
  static CatalogCell instance;
  return instance;
}

std::atomic<std::uint64_t> revision{0};
// Single bytes read without the catalog lock.
std::atomic<std::uint8_t> string_keys_allowed{0};
// Labels show only when the view is allowed and this is 0; the starting zeros therefore still show
// texts.
std::atomic<std::uint8_t> texts_shown{0};

// Caller holds the write lock.
void ensure_catalog(CatalogCell& c) {
  // Tested again under the write lock, because another thread may have made the catalog after the
  // caller last looked.
  if (!c.catalog) c.catalog.emplace(languages(std::nullopt));
}

}  // namespace

Catalog::Catalog(std::vector<std::shared_ptr<const Language>> list) : languages(std::move(list)) {
  if (languages.empty()) util::invariant_failed("a catalog holds at least the English language");
  selected = languages.front();
}

// A shared lock cannot be turned into an exclusive one, so the first use lets go of it, makes the
// catalog under the write lock and then locks for reading again. Later calls return from the first
// block.
CatalogReadAccess catalog() {
  CatalogCell& c = cell();
  {
    std::shared_lock lock(c.mutex);
    if (c.catalog) return CatalogReadAccess(std::move(lock), &*c.catalog);
  }
  {
    std::unique_lock lock(c.mutex);
    ensure_catalog(c);
  }
  // Once made, the catalog is only ever replaced, never removed.
  std::shared_lock lock(c.mutex);
  return CatalogReadAccess(std::move(lock), &*c.catalog);
}

CatalogWriteAccess write_catalog() {
  CatalogCell& c = cell();
  std::unique_lock lock(c.mutex);
  ensure_catalog(c);
  return CatalogWriteAccess(std::move(lock), &*c.catalog);
}

// Leaves the revision as it is; a caller whose change must reach cached layouts uses
// replace_catalog.
void install_catalog(Catalog replacement) {
  CatalogCell& c = cell();
  std::unique_lock lock(c.mutex);
  c.catalog.emplace(std::move(replacement));
}

void replace_catalog(Catalog replacement) {
  CatalogCell& c = cell();
  std::unique_lock lock(c.mutex);
  c.catalog.emplace(std::move(replacement));
  // Done while still locked, so whoever reads the new catalog also finds the new revision.
  advance_catalog_revision();
}

std::uint64_t catalog_revision() { return revision.load(); }
void advance_catalog_revision() { revision.fetch_add(1); }

std::optional<std::string> catalog_text(const Catalog& catalog, std::string_view label) {
  std::string key = label_key(label);
  const Language& selected = *catalog.selected;
  if (const std::string* text = catalog.mod_strings.text(selected.tag, key)) {
    // Mod texts are pseudo-localised here, at lookup; the selected language's strings are returned
    // as stored.
    return selected.is_pseudo() ? pseudo(*text) : *text;
  }
  if (const std::string* text = find_text(selected.strings, key)) return *text;
  if (const std::string* text = find_text(catalog.english().strings, key)) return *text;
  return std::nullopt;
}

// The temporary access lives to the end of the full expression, so the lock covers the copying of
// the text.
std::optional<std::string> lookup_text(std::string_view label) { return catalog_text(*catalog(), label); }

std::optional<std::string> find(std::string_view label) { return lookup_text(label); }

std::string missing(std::string_view label) { return fmt::format("MISSING:'{}'", label); }

std::string tr(std::string_view label) {
  if (show_string_keys()) return label_key(label);
  if (std::optional<std::string> text = lookup_text(label)) return std::move(*text);
  return missing(label);
}

std::string label(const assets::csf_file::CsfFile* table, std::string_view label, std::string_view fallback) {
  if (show_string_keys()) return label_key(label);
  // The prefix is case-sensitive here, unlike the lookup: "tilm:Hello" goes to the table, or to
  // the fallback without one.
  if (label.size() >= 5 && label.starts_with("TILM:")) {
    if (std::optional<std::string> text = lookup_text(label)) return std::move(*text);
    return missing(label);
  }
  if (table != nullptr) return table->text(label).into_string();
  return std::string(fallback);
}

// The qualification is needed because the parameter label hides the function of that name.
std::string label(std::string_view label, std::string_view fallback) { return i18n::label(nullptr, label, fallback); }

std::string tr_fill(std::string_view label, Args args) { return fill(tr(label), args); }

bool show_string_keys() { return string_keys_allowed.load() != 0 && texts_shown.load() == 0; }

bool string_keys_enabled() { return string_keys_allowed.load() != 0; }

void set_show_string_keys(bool allowed) {
  string_keys_allowed.store(allowed ? 1 : 0);
  texts_shown.store(1);
}

bool toggle_string_keys() {
  if (string_keys_allowed.load() == 0) return false;
  // Labels are shown now exactly when texts were shown before the flip.
  return texts_shown.fetch_xor(1) != 0;
}

}  // namespace i18n
