#pragma once

// The active mod's own texts: a default set for every language and a set per
// language, looked up before any catalog.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "i18n/string_map.h"

namespace i18n {

struct ModStrings {
  // (tag as the language list spells it, key -> text), in the order of the
  // language list.
  std::vector<std::pair<std::string, StringMap>> by_language;
  StringMap common;  // key -> text

  // The first set whose tag equals the tag ignoring ASCII case answers when
  // it has the key; otherwise the default set. Null when neither has it.
  const std::string* text(std::string_view tag, std::string_view key) const;
};

}  // namespace i18n
