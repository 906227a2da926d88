#pragma once

// The extension's generic prerequisite catalog.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rules/object_type/category.h"
#include "rules/prerequisite.h"

namespace rules::onyx_prerequisites {

struct PrerequisiteAlternate {
  object_type::ObjectCategory category = object_type::ObjectCategory::Infantry;
  std::string id;

  static constexpr std::string_view kSavedName = "PrerequisiteAlternate";
  template <class V>
  void fields(V& v) {
    v.field("category", category);
    v.field("id", id);
  }
  friend bool operator==(const PrerequisiteAlternate&, const PrerequisiteAlternate&) = default;
};

struct GenericPrerequisite {
  std::string name;
  std::vector<prerequisite::Prerequisite> members;
  std::vector<PrerequisiteAlternate> alternates;

  static constexpr std::string_view kSavedName = "GenericPrerequisite";
  template <class V>
  void fields(V& v) {
    v.field("name", name);
    v.field("members", members);
    v.field("alternates", alternates);
  }
  friend bool operator==(const GenericPrerequisite&, const GenericPrerequisite&) = default;
};

struct GenericPrerequisites {
  std::vector<GenericPrerequisite> groups;

  static constexpr std::string_view kSavedName = "GenericPrerequisites";
  template <class V>
  void fields(V& v) {
    v.field("groups", groups);
  }
  friend bool operator==(const GenericPrerequisites&, const GenericPrerequisites&) = default;
};

// The six built-in groups, named "POWER" to "PROC", without members.
GenericPrerequisites builtin_generic_prerequisites();

}  // namespace rules::onyx_prerequisites
