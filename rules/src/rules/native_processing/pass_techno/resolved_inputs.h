/*
 * Converts the names the pass has resolved into the optionals and references that the extension
 * records store. A key can be not given, given as none or given as a type. In the nested results
 * the outer optional says whether the key was given and the inner one whether it names a type. The
 * functions hold no state and depend on nothing but their argument.
 */
#pragma once

// The pass's resolved names in the forms the extension records keep.

#include <optional>
#include <string>
#include <vector>

#include "rules/native_processing/pass_processor.h"
#include "rules/onyx_ion_cannon.h"
#include "rules/superweapon_type.h"

namespace rules::native_processing::pass_techno::resolved_inputs {

using superweapon_type::TechnoTypeReference;

inline TechnoTypeReference techno_reference(const pass_processor::TechnoReference& reference) {
  return {reference.category, reference.key};
}

// Not given, none, or the type.
inline std::optional<std::optional<TechnoTypeReference>> techno(const pass_processor::TechnoKey& key) {
  switch (key.kind) {
    case pass_processor::TechnoKey::Kind::Absent:
      return std::nullopt;
    case pass_processor::TechnoKey::Kind::None:
      // Spelled out as an empty inner optional, because a plain nullopt here would empty the outer
      // one and read as not given.
      return std::optional<TechnoTypeReference>();
    case pass_processor::TechnoKey::Kind::Key:
      break;
  }
  return std::optional<TechnoTypeReference>(techno_reference(key.reference));
}

// Not given, none, or the type's key.
inline std::optional<std::optional<std::string>> type(const pass_processor::TypeKey& key) {
  switch (key.kind) {
    case pass_processor::TypeKey::Kind::Absent:
      return std::nullopt;
    case pass_processor::TypeKey::Kind::None:
      return std::optional<std::string>();
    case pass_processor::TypeKey::Kind::Key:
      break;
  }
  return std::optional<std::string>(key.key);
}

// Keep, none, or the type's key, as the warhead readers take it.
inline onyx_warhead::ResolvedName name(const pass_processor::TypeKey& key) {
  switch (key.kind) {
    case pass_processor::TypeKey::Kind::Absent:
      return onyx_warhead::ResolvedName::keep();
    case pass_processor::TypeKey::Kind::None:
      return onyx_warhead::ResolvedName::none();
    case pass_processor::TypeKey::Kind::Key:
      break;
  }
  return onyx_warhead::ResolvedName::of(key.key);
}

// Order and duplicates pass through unchanged.
inline std::vector<TechnoTypeReference> techno_list(const std::vector<pass_processor::TechnoReference>& list) {
  std::vector<TechnoTypeReference> out;
  out.reserve(list.size());
  for (const pass_processor::TechnoReference& reference : list) out.push_back(techno_reference(reference));
  return out;
}

// A list that was not given stays apart from one that is empty: nullopt gives nullopt, while an
// empty vector gives an engaged optional holding an empty vector.
inline std::optional<std::vector<TechnoTypeReference>> techno_list(
    const std::optional<std::vector<pass_processor::TechnoReference>>& list) {
  if (!list) return std::nullopt;
  return techno_list(*list);
}

}  // namespace rules::native_processing::pass_techno::resolved_inputs
