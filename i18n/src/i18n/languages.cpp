/*
 * Assembles the interface languages in layers: built-in catalogs first, then installed files, then
 * the player's files, and last a pseudo-language derived from the first element. Each text goes
 * through build, which parses it and attaches companions, and files from the folders go through
 * place_language, so a later layer replaces an earlier language without moving it. An unreadable
 * file leaves the layer below in effect.
 */
#include "i18n/languages.h"

#include "i18n/builtin_languages.h"
#include "i18n/check.h"
#include "i18n/language_files.h"
#include "i18n/pseudo.h"
#include "i18n/text.h"
#include "util/log.h"

namespace i18n {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kLogTarget = "tilmark_i18n::i18n";

std::shared_ptr<const Language> build(std::string_view tag, std::string_view text, std::span<const fs::path> folders) {
  return std::make_shared<const Language>(Language::with_companions(Language::from_file(tag, text), folders));
}

}  // namespace

bool place_language(LanguageList& list, std::shared_ptr<const Language> language) {
  for (std::shared_ptr<const Language>& existing : list) {
    if (equals_ascii_ignoring_case(existing->tag, language->tag)) {
      // Assigning into the slot keeps the position, so a file that replaces the first language is
      // still at the front for the pseudo-language.
      existing = std::move(language);
      return true;
    }
  }
  list.push_back(std::move(language));
  return false;
}

LanguageList languages(const std::optional<fs::path>& settings_folder) {
  return languages(settings_folder, installed_language_dir());
}

LanguageList languages(const std::optional<fs::path>& settings_folder,
                       const std::optional<fs::path>& installed_folder) {
  std::vector<fs::path> folders;
  // The order is the lookup order for companions, and the same folders serve each build: a
  // player's subtitles can therefore apply to a built-in catalog too.
  if (settings_folder) folders.push_back(*settings_folder);
  if (installed_folder) folders.push_back(*installed_folder);

  LanguageList list;
  // Appended without a duplicate test, so the built-in tags must already differ ignoring case, and
  // one must exist for list.front() below.
  for (const BuiltinCatalog& row : builtin_catalogs()) list.push_back(build(row.tag, row.text, folders));

  if (installed_folder) {
    for (const LanguageFile& file : settings_files(*installed_folder)) {
      if (std::optional<std::string> text = read_language_file(file.path)) {
        place_language(list, build(file.tag, *text, folders));
      }
    }
  }

  if (settings_folder) {
    for (const LanguageFile& file : settings_files(*settings_folder)) {
      std::optional<std::string> text = read_language_file(file.path);
      if (!text) continue;
      CheckReport report = check(to_utf8_lossy(file.path.filename().native()), *text);
      // The report only informs the player; an incomplete file is still used.
      if (!report.complete()) {
        std::string lines = report.text();
        if (lines.ends_with('\n')) lines.pop_back();
        util::log::info(kLogTarget, "{}", lines);
      }
      std::shared_ptr<const Language> language = build(file.tag, *text, folders);
      // Copied now because the pointer is moved away in the next step and would be null when the
      // message is written.
      const std::string name = language->name;
      if (place_language(list, std::move(language))) {
        util::log::info(kLogTarget, "tilmark.{}.ini in the settings folder replaces the shipped one", file.tag);
      } else {
        util::log::info(kLogTarget, "Language {} ({}) from the settings folder", file.tag, name);
      }
    }
  }

  // Comes after all replacements so that it is made from the final first element. settings_files
  // skips the pseudo tag, so no file can take its place.
  list.push_back(std::make_shared<const Language>(pseudo_language(*list.front())));
  return list;
}

}  // namespace i18n
