#include "rules/onyx_prerequisites.h"

namespace rules::onyx_prerequisites {

GenericPrerequisites builtin_generic_prerequisites() {
  GenericPrerequisites catalog;
  catalog.groups.reserve(prerequisite::kGroupNames.size());
  for (std::string_view name : prerequisite::kGroupNames)
    catalog.groups.push_back(GenericPrerequisite{std::string(name), {}, {}});
  return catalog;
}

}  // namespace rules::onyx_prerequisites
