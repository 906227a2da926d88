/*
 * Loads a mod's own labels and answers lookups in them. ModStrings::read fetches the common file
 * and one file per tag through the caller's reader, and read_strings_file turns each into a map of
 * key to text. load_mod_strings supplies the tags from the shared catalog and swaps the finished
 * result in, so the catalog is never seen half updated.
 */
#include "i18n/mod_strings.h"

#include <fmt/format.h>

#include "i18n/catalog.h"
#include "i18n/catalog_file.h"
#include "i18n/text.h"
#include "util/log.h"
#include "util/mod_package.h"

namespace i18n {
namespace {

constexpr std::string_view kLogTarget = "tilmark_i18n::i18n";

// Gives nothing only when the reader has no such file; a damaged one still yields the entries that
// could be read, perhaps none.
std::optional<StringMap> read_strings_file(const std::string& name, const ModStringsReader& reader) {
  std::optional<std::span<const std::uint8_t>> bytes = reader(name);
  if (!bytes) return std::nullopt;

  std::string_view raw(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  // Declared outside the branch because raw may point into it until parsing is done.
  std::string repaired;
  if (!is_valid_utf8(raw)) {
    util::log::warn(kLogTarget, "{} is not UTF-8 text; its other letters are replaced", name);
    repaired = to_utf8_lossy(raw);
    raw = repaired;
  }

  FileContents contents = parse(raw);
  for (const std::string& problem : contents.problems) util::log::warn(kLogTarget, "{}: {}", name, problem);
  if (contents.more_problems != 0) {
    util::log::warn(kLogTarget, "{}: and {} more lines not understood", name, contents.more_problems);
  }

  StringMap strings;
  for (Entry& entry : contents.entries) {
    if (entry.form) {
      util::log::warn(kLogTarget, "{}: line {}: plural forms are not read here; give one text", name, entry.line);
      continue;
    }
    // When a key comes twice, the later text replaces the earlier.
    strings.insert_or_assign(entry.key(), std::move(entry.text));
  }
  util::log::info(kLogTarget, "{}: {} labels", name, strings.size());
  return strings;
}

}  // namespace

ModStrings ModStrings::read(std::span<const std::string> tags, const ModStringsReader& reader) {
  ModStrings strings;
  if (std::optional<StringMap> common = read_strings_file("strings.ini", reader)) strings.common = std::move(*common);
  for (const std::string& tag : tags) {
    if (std::optional<StringMap> own = read_strings_file(fmt::format("strings.{}.ini", tag), reader)) {
      // Only tags with a file get a set, so positions here don't match positions in tags.
      strings.by_language.emplace_back(tag, std::move(*own));
    }
  }
  return strings;
}

const std::string* ModStrings::text(std::string_view tag, std::string_view key) const {
  for (const auto& [set_tag, strings] : by_language) {
    if (!equals_ascii_ignoring_case(set_tag, tag)) continue;
    // The fallback works per key: with a "de" set that lacks a key, the common text is returned,
    // while its other keys still answer from "de".
    if (const std::string* found = find_text(strings, key)) return found;
    break;  // only the first set of the tag is consulted
  }
  return find_text(common, key);
}

void load_mod_strings(const ModStringsReader& reader) {
  std::vector<std::string> tags;
  {
    // The tags are copied inside this block so that the read access ends before files are read and
    // before write_catalog is called, which would otherwise compete with this thread's own access.
    CatalogReadAccess access = catalog();
    for (const auto& language : access->languages) {
      if (!language->is_pseudo()) tags.push_back(language->tag);
    }
  }
  ModStrings strings = ModStrings::read(tags, reader);
  // The previous strings are dropped after the lock is released.
  ModStrings previous = std::exchange(write_catalog()->mod_strings, std::move(strings));
}

bool is_mod_strings_file(std::string_view name) { return util::mod_package::is_mod_strings_file(name); }

}  // namespace i18n
