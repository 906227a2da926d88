#pragma once

// The pseudo-language "qps-ploc": every text in accented look-alike letters,
// in square brackets, padded to about a third to a half longer, so that texts
// not looked up through the catalog and layouts too narrow for longer
// languages show on screen.

#include <string>
#include <string_view>

#include "i18n/language.h"

namespace i18n {

// "Download {name}?" gives "[Ðöŵñļöåð {name}? ~~~~]". Placeholders and
// printf-style conversions are kept whole; an empty or all-white-space text
// is returned unchanged.
std::string pseudo(std::string_view text);

// The pseudo-language over the English language: every English key with the
// pseudo-localised text, plural forms included.
Language pseudo_language(const Language& english);

}  // namespace i18n
