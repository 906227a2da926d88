#pragma once

// The type references that the rules name by key, resolved after the passes.

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace rules::rules_type_references {

struct RulesTypeReferences {
  // Single-type reference keys to the type name their value gives.
  std::map<std::string, std::string> pointers;
  // List reference keys to the type names of their value, in order.
  std::map<std::string, std::vector<std::string>> lists;

  static constexpr std::string_view kSavedName = "RulesTypeReferences";
  template <class V>
  void fields(V& v) {
    v.field("pointers", pointers);
    v.field("lists", lists);
  }
  friend bool operator==(const RulesTypeReferences&, const RulesTypeReferences&) = default;
};

}  // namespace rules::rules_type_references
