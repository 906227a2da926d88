#pragma once

// Production over the world: build times for a house, the frame's factory
// step, the start, hold and cancel orders, the start of a line's object in
// limbo, the land exit of a finished unit through its weapons factory and
// the delivery bookkeeping after it.

#include <cstdint>
#include <expected>
#include <optional>

#include "sim/intern/intern.h"
#include "sim/production/factory.h"
#include "sim/production/production_category.h"

namespace rules::ruleset {
class RuleSet;
}
namespace rules::object_type {
struct ObjectType;
}
namespace sim::world {
class Simulation;
}
namespace sim::world::lifecycle {
struct UninitContext;
}

namespace sim::match::world_production {

using production::factory::Factory;
using production::factory::FactoryHolder;
using production::production_category::ProductionCategory;
using production::production_category::ProductionSelection;

// Refusals of a start order: the selection names no type or category; no
// factory of the house can take it; the factory is busy or its queue
// refused the entry.
inline constexpr std::uint8_t kNoSuchType = 0;
inline constexpr std::uint8_t kNoFactory = 4;
inline constexpr std::uint8_t kFactoryBusy = 6;

// The build time of the type for the owner: the rules' formula (the Onyx
// one when the rules are read the Onyx way) with the owner's country,
// power and factory count, then the house's build-time scale.
std::int32_t object_time_to_build(const world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                  intern::InternedId owner, const rules::object_type::ObjectType& type);
// The build time of the object a line holds; 0 without a constructed,
// stored object of a known type.
std::int32_t held_time_to_build(const world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                const Factory& factory);

// One production step of every running line, paid from the owners'
// economies.
void step_factories(world::Simulation& world);

// Constructs the fresh line's object in limbo for its owner and starts the
// line; the object's id, or none when nothing could be started.
std::optional<std::uint64_t> start_active_production(world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                                     const FactoryHolder& holder, intern::InternedId type_ident,
                                                     bool stop_again);

// The start order of an owner for a selection.
std::expected<void, std::uint8_t> enqueue_selected(world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                                   intern::InternedId owner, const ProductionSelection& selection,
                                                   bool reissued);
// Holds the owner's line of the category; whether it was newly held.
bool suspend_production(world::Simulation& world, intern::InternedId owner, ProductionCategory category);
// Cancels one (or with all every) entry of the type, or without a type the
// object in production; a cancelled object is refunded what it had paid
// and taken out of limbo. Whether anything was cancelled.
bool cancel_production(world::Simulation& world, const rules::ruleset::RuleSet& rules, intern::InternedId owner,
                       ProductionCategory category, std::optional<intern::InternedId> type, bool all);

enum class ExitResult : std::uint8_t { Failed, Busy, Exited };

// A finished product leaves its producer: infantry and vehicles through a
// weapons factory's land exit; the other exits are not built and fail. The
// context's mark host and idle entry place the product.
ExitResult exit_produced_object(world::Simulation& world, const world::lifecycle::UninitContext& context,
                                std::uint64_t producer, std::uint64_t product);
ExitResult exit_land(world::Simulation& world, const world::lifecycle::UninitContext& context, std::uint64_t producer,
                     std::uint64_t product);
// The owner's building that serves the category (its primary factory
// first); none without one.
std::optional<std::uint64_t> find_factory_building(const world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                                   intern::InternedId owner, ProductionCategory category);
// Lets the finished unit of House(owner, category) out of its factory
// building and clears the line.
std::expected<void, std::uint8_t> place_produced_mobile(world::Simulation& world,
                                                        const world::lifecycle::UninitContext& context,
                                                        intern::InternedId owner, ProductionCategory category);

}  // namespace sim::match::world_production
