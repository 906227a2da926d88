#pragma once

// The process-wide interface catalog and the lookups every screen uses.
//
// CATALOG holds the loaded languages (English first, always), the selected
// one and the active mod's strings, behind a reader-writer lock. It is made
// on first use from i18n::languages without a settings folder; start-up,
// language selection, the language-file watch and the mod strings replace
// parts of it under the write lock. A lookup holds read access only while it
// finds and copies one text; the returned text is the caller's own.
//
// Lookup order for a label (ASCII case ignored): the mod strings under the
// selected language's tag, then the selected language, then English. There
// is no parent-language fallback, and counted keys such as TILM:FILES[one]
// are not found by their plain label (see counted.h).

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "i18n/fill.h"
#include "i18n/language.h"
#include "i18n/mod_strings.h"

namespace assets::csf_file {
class CsfFile;
}

namespace i18n {

struct Catalog {
  // Selects the first language. An empty list is a programming error.
  explicit Catalog(std::vector<std::shared_ptr<const Language>> languages);

  const Language& english() const { return *languages.front(); }

  std::vector<std::shared_ptr<const Language>> languages;  // never empty; [0] is English
  ModStrings mod_strings;
  std::shared_ptr<const Language> selected;
};

// Read access to CATALOG for as long as it is held. Release it before any
// call that writes the catalog on the same thread.
class CatalogReadAccess {
 public:
  const Catalog& operator*() const { return *catalog_; }
  const Catalog* operator->() const { return catalog_; }

 private:
  friend CatalogReadAccess catalog();
  CatalogReadAccess(std::shared_lock<std::shared_mutex> lock, const Catalog* catalog)
      : lock_(std::move(lock)), catalog_(catalog) {}
  std::shared_lock<std::shared_mutex> lock_;
  const Catalog* catalog_;
};

// Write access for the code that changes the catalog (selection, the watch,
// the mod strings).
class CatalogWriteAccess {
 public:
  Catalog& operator*() const { return *catalog_; }
  Catalog* operator->() const { return catalog_; }

 private:
  friend CatalogWriteAccess write_catalog();
  CatalogWriteAccess(std::unique_lock<std::shared_mutex> lock, Catalog* catalog)
      : lock_(std::move(lock)), catalog_(catalog) {}
  std::unique_lock<std::shared_mutex> lock_;
  Catalog* catalog_;
};

// Both make CATALOG on first use (once, whichever thread comes first).
CatalogReadAccess catalog();
CatalogWriteAccess write_catalog();

// Replaces the whole catalog, mod strings included, under the write lock.
void install_catalog(Catalog replacement);
// The same, advancing CATALOG_REVISION before the lock is released.
void replace_catalog(Catalog replacement);

// CATALOG_REVISION: increased by one whenever the languages or the selection
// change, so text layout can drop cached layouts.
std::uint64_t catalog_revision();
void advance_catalog_revision();

// The text of a label in a catalog the caller holds (read access held).
std::optional<std::string> catalog_text(const Catalog& catalog, std::string_view label);

// The text of a label, or nothing.
std::optional<std::string> lookup_text(std::string_view label);
std::optional<std::string> find(std::string_view label);

// "MISSING:'{label}'" with the label exactly as given.
std::string missing(std::string_view label);

// The text of a label of the system's own ("TILM:") texts; never nothing:
// the upper-cased label in the string-key view, MISSING:'…' when no
// catalog has it.
std::string tr(std::string_view label);

// For screens that show the system's own labels or the game's: labels
// beginning exactly "TILM:" come from the catalog; any other label is the
// string table's text for it (what the catalog applied to the table
// included), or the fallback when no table is given.
std::string label(const assets::csf_file::CsfFile* table, std::string_view label, std::string_view fallback);
std::string label(std::string_view label, std::string_view fallback);

std::string tr_fill(std::string_view label, Args args);

// The string-key view, for translators: labels shown in place of texts
// exactly when it is allowed and toggled on.
bool show_string_keys();
bool string_keys_enabled();
// Allows (or forbids) the view and shows texts until the next toggle.
void set_show_string_keys(bool allowed);
// False (changing nothing) when the view is not allowed; otherwise flips it
// and answers whether labels are now shown.
bool toggle_string_keys();

}  // namespace i18n
