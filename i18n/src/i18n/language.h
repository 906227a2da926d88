#pragma once

// One interface language: its tag, its display name, its labelled texts and
// its two optional companions (cameo labels, movie subtitles). Immutable once
// built and shared between the catalog's list, the current-language slot and
// any reader that still holds it after the list was replaced.

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "assets/shared_bytes.h"
#include "i18n/cameo_labels.h"
#include "i18n/plural_rules.h"
#include "i18n/string_map.h"

namespace i18n {

inline constexpr std::string_view kPseudoTag = "qps-ploc";

struct Language {
  std::string tag;                               // as spelled where the language came from, such as pt-BR
  std::string name;                              // the catalog's [Language] Name, else the tag
  StringMap strings;                             // Entry::key -> text; of two entries with one key the later wins
  CameoLabels cameos;                            // from the cameos companion; empty when none or damaged
  assets::shared_bytes::SharedBuffer subtitles;  // the whole subtitles companion; null when none
  bool right_to_left = false;

  // Parses a catalog text; its problem lines are dropped here (the language
  // check reports them). No companions.
  static Language from_file(std::string_view tag, std::string_view text);

  // The language with its companions looked up in the folders, then among the
  // built-in ones: the subtitles replace `subtitles` (null when not found); a
  // cameos file replaces `cameos` when it parses, else a warning is logged and
  // `cameos` stays.
  static Language with_companions(Language language, std::span<const std::filesystem::path> folders);

  // The pseudo-language's tag is exactly "qps-ploc" (case matters).
  bool is_pseudo() const { return tag == kPseudoTag; }

  // The text of a counted key (already upper-cased) for a number: the form
  // the language's rules choose (the pseudo-language follows "en"), else
  // KEY[other], else the plain KEY; null when none is there.
  const std::string* plural(std::string_view key, PluralOperands operands) const;
};

}  // namespace i18n
