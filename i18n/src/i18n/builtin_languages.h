#pragma once

// The languages built into the program: thirteen catalogs (catalogs/*.ini,
// compiled in) in the order of the language list, which is also the
// tie-break order of matching, and the built-in companion files.

#include <span>
#include <string_view>

#include "i18n/language_files.h"

namespace i18n {

struct BuiltinCatalog {
  std::string_view tag;
  std::string_view text;
};

// en, ar, de, es, ko, pt-BR, ru, sv, th, tr, vi, zh-CN, zh-TW.
std::span<const BuiltinCatalog> builtin_catalogs();

// Built-in companions (tilmark.<tag>.subtitles.txt and tilmark.<tag>.cameos),
// found after the companion folders.
CompanionTable builtin_subtitles();
CompanionTable builtin_cameos();

}  // namespace i18n
