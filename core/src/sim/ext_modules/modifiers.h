#pragma once

// Extension-module modifiers of one object.

namespace sim::ext_modules::modifiers {

struct ModifierTerms {
  friend bool operator==(const ModifierTerms&, const ModifierTerms&) = default;
};

}  // namespace sim::ext_modules::modifiers
