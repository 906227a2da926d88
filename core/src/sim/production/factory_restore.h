#pragma once

// The agreement a read factory registry must have with the entity store,
// the interner and the rules before the world it came with may run.

#include <string>

#include "sim/intern/intern.h"
#include "util/error.h"

namespace rules::ruleset {
class RuleSet;
}
namespace sim::entity_store {
class EntityStore;
}
namespace sim::intern {
class StringInterner;
}
namespace sim::production::factory {
class FactoryRegistry;
}

namespace sim::production::factory_restore {

struct FactoryRestoreError {
  intern::InternedId owner;
  std::string reason;
  friend bool operator==(const FactoryRestoreError&, const FactoryRestoreError&) = default;
};

// "factory state for owner <name>: <reason>".
std::string describe(const FactoryRestoreError& error, const intern::StringInterner& interner);

// Every key with its factory, every type in the rules, every constructed
// object in the store and in limbo, and no object held twice or held by
// another line's object; the first violation in key order.
std::expected<void, FactoryRestoreError> validate_restored_factory_state(const entity_store::EntityStore& store,
                                                                         const intern::StringInterner& interner,
                                                                         const factory::FactoryRegistry& registry,
                                                                         const rules::ruleset::RuleSet& rules);

}  // namespace sim::production::factory_restore
