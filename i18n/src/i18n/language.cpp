/*
 * Builds a Language from catalog text, attaches its companions and finds the text for a counted
 * key. from_file fills the strings map, and plural later searches that map with composed keys such
 * as KEY[one]. with_companions takes a language by value and hands it back, so it can wrap
 * from_file directly.
 */
#include "i18n/language.h"

#include <ranges>

#include "i18n/builtin_languages.h"
#include "i18n/catalog_file.h"
#include "i18n/char_classes.h"
#include "i18n/language_files.h"
#include "util/log.h"

namespace i18n {

Language Language::from_file(std::string_view tag, std::string_view text) {
  FileContents contents = parse(text);
  Language language;
  language.tag = std::string(tag);
  language.name = contents.name ? std::move(*contents.name) : language.tag;
  for (Entry& entry : contents.entries) language.strings.insert_or_assign(entry.key(), std::move(entry.text));
  // Judged after the loop, so only the texts that survived duplicate keys count.
  language.right_to_left = reads_right_to_left(std::views::values(language.strings));
  return language;
}

Language Language::with_companions(Language language, std::span<const std::filesystem::path> folders) {
  language.subtitles = companion(language.tag, kSubtitlesSuffix, folders, builtin_subtitles());
  if (assets::shared_bytes::SharedBuffer cameos = companion(language.tag, kCameosSuffix, folders, builtin_cameos())) {
    if (std::optional<CameoLabels> labels = cameo_labels::parse(*cameos)) {
      language.cameos = std::move(*labels);
    } else {
      util::log::warn("tilmark_i18n::i18n", "tilmark.{}.cameos is damaged; skipped", language.tag);
    }
  }
  return language;
}

const std::string* Language::plural(std::string_view key, PluralOperands operands) const {
  // With no strings every lookup would miss, so the plural rules are not consulted.
  if (strings.empty()) return nullptr;
  PluralForm form = cached_plural_rules(is_pseudo() ? std::string_view("en") : std::string_view(tag)).select(operands);

  std::string formed(key);
  formed.push_back('[');
  formed.append(plural_form_name(form));
  formed.push_back(']');
  if (const std::string* text = find_text(strings, formed)) return text;

  // Cuts the buffer back to the bare key before adding the fallback form, so KEY[few] becomes
  // KEY[other].
  formed.resize(key.size());
  formed.append("[other]");
  if (const std::string* text = find_text(strings, formed)) return text;

  return find_text(strings, key);
}

}  // namespace i18n
