/*
 * Chooses the interface language at start, switches it later and answers questions about the
 * current one. init builds a whole catalog to the side, settles its selected language and only
 * then installs it, while select changes the installed catalog in place under write access.
 * Languages are held by shared pointer, so one that was found can be kept after the access is
 * given up.
 */
#include "i18n/selection.h"

#include <algorithm>

#include "i18n/catalog.h"
#include "i18n/language_tag.h"
#include "i18n/languages.h"
#include "i18n/system_languages.h"
#include "i18n/text.h"
#include "util/log.h"

namespace i18n {
namespace {

constexpr std::string_view kLogTarget = "tilmark_i18n::i18n";

// Gives the address of the list's own pointer, which is good only while the list stands unchanged;
// callers copy the shared pointer out of it. The first match wins, and null means none.
const std::shared_ptr<const Language>* find_tag(const LanguageList& list, std::string_view tag) {
  for (const std::shared_ptr<const Language>& language : list) {
    if (equals_ascii_ignoring_case(language->tag, tag)) return &language;
  }
  return nullptr;
}

}  // namespace

std::string init(const std::optional<std::filesystem::path>& settings_folder,
                 const std::optional<std::string>& preferred) {
  return init(settings_folder, preferred, preferred_system_languages());
}

std::string init(const std::optional<std::filesystem::path>& settings_folder,
                 const std::optional<std::string>& preferred, std::span<const std::string> system_languages) {
  Catalog replacement(languages(settings_folder));
  const LanguageList& list = replacement.languages;

  bool chosen = false;
  if (preferred) {
    if (const auto* language = find_tag(list, trim_white_space(*preferred))) {
      replacement.selected = *language;
      chosen = true;
    } else {
      util::log::warn(kLogTarget, "[TILM] Language={} has no language file; following the system", *preferred);
    }
  }
  if (!chosen) {
    std::vector<std::string> available;
    // available leaves the pseudo-language out, so its indexes can differ from those of list, and
    // positions leads back. With the pseudo-language at index 1 of list, available[1] belongs to
    // list[2].
    std::vector<std::size_t> positions;
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (list[i]->is_pseudo()) continue;
      available.push_back(list[i]->tag);
      positions.push_back(i);
    }
    std::optional<std::size_t> index = best_match(available, system_languages);
    // The fallback needs a list that is not empty and has English first.
    replacement.selected = index ? list[positions[*index]] : list.front();
  }

  // Copied now because the catalog is moved away before the tag is returned.
  std::string tag = replacement.selected->tag;
  util::log::info(kLogTarget, "Interface language: {} ({})", tag, replacement.selected->name);
  replace_catalog(std::move(replacement));
  return tag;
}

bool select(std::string_view tag) {
  std::shared_ptr<const Language> chosen;
  {
    // The block ends the write access before the log line is written; chosen shares ownership, so
    // the language stays alive for it. The revision is advanced inside, together with the change
    // it announces.
    CatalogWriteAccess access = write_catalog();
    const auto* language = find_tag(access->languages, trim_white_space(tag));
    if (language == nullptr) return false;
    chosen = *language;
    access->selected = chosen;
    advance_catalog_revision();
  }
  util::log::info(kLogTarget, "Interface language: {} ({})", chosen->tag, chosen->name);
  return true;
}

std::vector<LanguageChoice> choices() {
  std::vector<LanguageChoice> entries;
  {
    CatalogReadAccess access = catalog();
    for (const std::shared_ptr<const Language>& language : access->languages) {
      if (language->is_pseudo() && language != access->selected) continue;
      entries.push_back(LanguageChoice{language->tag, language->name});
    }
  }
  if (entries.size() > 1) {
    // The first entry is left out of the sort to keep its place at the top. Tags are compared in
    // lower case because they ignore ASCII case elsewhere too.
    std::stable_sort(entries.begin() + 1, entries.end(), [](const LanguageChoice& a, const LanguageChoice& b) {
      return to_ascii_lower(a.tag) < to_ascii_lower(b.tag);
    });
  }
  return entries;
}

std::string selected_language() { return catalog()->selected->tag; }

InterfaceLanguage interface_language() {
  // One access spans all three reads, so tag, revision and direction belong to the same state;
  // separate accesses could have a switch fall between them.
  CatalogReadAccess access = catalog();
  return InterfaceLanguage{access->selected->tag, catalog_revision(), access->selected->right_to_left};
}

assets::shared_bytes::SharedBuffer subtitle_file() { return catalog()->selected->subtitles; }

}  // namespace i18n
