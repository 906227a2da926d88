#include "i18n/builtin_languages.h"

#include <array>

#include "i18n/english_catalog.h"

namespace i18n {

// Generated from catalogs/tilmark.<tag>.ini.
std::string_view builtin_catalog_text_ar();
std::string_view builtin_catalog_text_de();
std::string_view builtin_catalog_text_es();
std::string_view builtin_catalog_text_ko();
std::string_view builtin_catalog_text_pt_BR();
std::string_view builtin_catalog_text_ru();
std::string_view builtin_catalog_text_sv();
std::string_view builtin_catalog_text_th();
std::string_view builtin_catalog_text_tr();
std::string_view builtin_catalog_text_vi();
std::string_view builtin_catalog_text_zh_CN();
std::string_view builtin_catalog_text_zh_TW();

std::span<const BuiltinCatalog> builtin_catalogs() {
  static const std::array<BuiltinCatalog, 13> kCatalogs = {{
      {"en", english_catalog_text()},
      {"ar", builtin_catalog_text_ar()},
      {"de", builtin_catalog_text_de()},
      {"es", builtin_catalog_text_es()},
      {"ko", builtin_catalog_text_ko()},
      {"pt-BR", builtin_catalog_text_pt_BR()},
      {"ru", builtin_catalog_text_ru()},
      {"sv", builtin_catalog_text_sv()},
      {"th", builtin_catalog_text_th()},
      {"tr", builtin_catalog_text_tr()},
      {"vi", builtin_catalog_text_vi()},
      {"zh-CN", builtin_catalog_text_zh_CN()},
      {"zh-TW", builtin_catalog_text_zh_TW()},
  }};
  return kCatalogs;
}

// No companion files ship yet: subtitles for ko, th and vi and cameo labels
// for vi are added here, in that order, as (tag, embedded bytes) rows.
CompanionTable builtin_subtitles() { return {}; }
CompanionTable builtin_cameos() { return {}; }

}  // namespace i18n
