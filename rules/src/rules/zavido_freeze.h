#pragma once

// The Zavido freeze flag of an object type, read from its "Wreck" key. It
// takes effect only in games where Zavido plays.

#include <string_view>

namespace rules::ini_parser {
class IniSection;
}

namespace rules::zavido_freeze {

struct FreezeRules {
  bool frozen = false;

  // A Zavido read of "Wreck" (boolean, default no) from the type's section.
  static FreezeRules read(const ini_parser::IniSection& section);
  friend bool operator==(const FreezeRules&, const FreezeRules&) = default;
};

}  // namespace rules::zavido_freeze
