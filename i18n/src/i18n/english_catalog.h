#pragma once

// The built-in English catalog (catalogs/tilmark.en.ini, compiled in): every
// label lives there first, and every other language translates some or all
// of it.

#include <string_view>

#include "i18n/catalog_file.h"

namespace i18n {

std::string_view english_catalog_text();

// The English catalog parsed once.
const FileContents& english_catalog();

}  // namespace i18n
