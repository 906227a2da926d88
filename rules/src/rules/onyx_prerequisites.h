#pragma once

// The extension's generic prerequisite catalog.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rules/object_type/category.h"
#include "rules/prerequisite.h"
#include "util/state_hasher.h"

namespace rules::ini_parser {
class IniFile;
}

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

// The names of one pass's list to prerequisites, pieces that name nothing
// dropped.
using PrerequisiteListParser =
    std::function<std::vector<prerequisite::Prerequisite>(const std::vector<std::string_view>& names)>;
// A name to the existing type it names, or nothing.
using AlternateResolver = std::function<std::optional<PrerequisiteAlternate>(std::string_view name)>;

// The prerequisite groups: positions 0 to 5 the built-in groups in their
// token order, then the declared groups in the order of first declaration.
// Groups are only appended, so a position stays valid once resolved.
struct GenericPrerequisites {
  std::vector<GenericPrerequisite> groups;

  // Declares the groups of [GenericPrerequisites] and reads every group's
  // members and alternates from it and from [General].
  void apply_pass(const ini_parser::IniFile& pass, const PrerequisiteListParser& parse_list,
                  const AlternateResolver& alternate);
  // The prerequisite naming the group of that name (ASCII case ignored): a
  // built-in group, or the generic prerequisite at the group's position.
  std::optional<prerequisite::Prerequisite> group_entry(std::string_view name) const;

  static constexpr std::string_view kSavedName = "GenericPrerequisites";
  template <class V>
  void fields(V& v) {
    v.field("groups", groups);
  }
  friend bool operator==(const GenericPrerequisites& a, const GenericPrerequisites& b) { return a.groups == b.groups; }

 private:
  // Upper-cased names to positions; used while it covers every group.
  std::map<std::string, std::uint32_t> index_;
  void refresh_index();
  std::optional<std::uint32_t> position_of(std::string_view name) const;
};

// Folds the groups for the rules configuration hash: per group its name,
// its members (variant index, then the group word, building index or
// catalog position) and its alternates (category, id).
void hash_groups(util::state_hasher::StateHasher& hasher, const std::vector<GenericPrerequisite>& groups);

// The six built-in groups, named "POWER" to "PROC", without members.
GenericPrerequisites builtin_generic_prerequisites();

}  // namespace rules::onyx_prerequisites
