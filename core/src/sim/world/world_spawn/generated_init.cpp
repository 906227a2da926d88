/*
 * Binds recorded constructor words and native ids to map objects by their index, and refuses a
 * table that does not fit the map. A table is built keyed by index, checked against the whole map
 * in one go, and then asked object by object for the word to construct with. Where an object has
 * no record, the word comes from the scenario generator instead. Failures are passed back as typed
 * error values and become text only when a message is asked for. The init pointers handed out
 * point into the table, so the table must outlive them.
 */
#include "sim/world/world_spawn/generated_init.h"

#include <fmt/format.h>

#include "map/entities.h"
#include "sim/rng/sim_rng.h"
#include "util/ascii.h"
#include "util/overloaded.h"

namespace sim::world::world_spawn::generated_init {

namespace {

std::string cell_text(CellPair cell) { return fmt::format("({}, {})", cell.first, cell.second); }

}  // namespace

// std::visit needs a handler for each alternative of Kind, so a new error kind does not compile
// until it has its text here.
std::string GeneratedTechnoInitError::message() const {
  return std::visit(
      util::overloaded::Overloaded{
          [](const TraceOrdinalMismatch& e) {
            return fmt::format("generated construction trace expected ordinal {}, found {}", e.expected, e.found);
          },
          [](const DuplicateEntityIndex& e) {
            return fmt::format("duplicate generated Techno binding for entity index {}", e.index);
          },
          [](const MissingEntityIndex& e) {
            return fmt::format("missing generated Techno binding for entity index {}", e.index);
          },
          [](const UnexpectedEntityIndex& e) {
            return fmt::format("unexpected generated Techno binding for entity index {}", e.index);
          },
          [](const IdentityMismatch& e) {
            return fmt::format("generated Techno binding {} expected {} at {}, found {} at {}", e.entity_index,
                               e.expected_type, cell_text(e.expected_cell), e.found_type, cell_text(e.found_cell));
          },
          [](const UnresolvableEntity& e) {
            return fmt::format("generated Techno {} cannot resolve type {} or owner {}", e.entity_index, e.techno_type,
                               e.owner);
          },
          [](const UnnamedScenarioHouse& e) {
            return fmt::format("house {} has no scenario name while map objects are read by scenario house names",
                               e.house);
          },
      },
      kind_);
}

InitResult<GeneratedTechnoInitTable> GeneratedTechnoInitTable::try_new(std::vector<GeneratedTechnoInit> inits) {
  GeneratedTechnoInitTable table;
  for (GeneratedTechnoInit& init : inits) {
    // Copied out first: the key and the error both need the index after init has been moved from.
    const std::size_t index = init.entity_index;
    if (!table.inits_.emplace(index, std::move(init)).second) {
      return std::unexpected(GeneratedTechnoInitError(DuplicateEntityIndex{index}));
    }
  }
  return table;
}

InitResult<std::vector<const GeneratedTechnoInit*>> GeneratedTechnoInitTable::validate(
    const std::vector<map::entities::MapEntity>& entities, std::size_t count) const {
  // Keeps entities[i] in range below when the caller asks for more objects than the list holds.
  if (count > entities.size()) count = entities.size();
  // Keys are ascending: the first out-of-range key is the smallest.
  if (!inits_.empty() && inits_.rbegin()->first >= count) {
    // With keys 0, 1, 5 and 7 and a count of 3, the last key 7 gives the excess away and
    // lower_bound(3) reports 5. This comes before the search for gaps, so an excess key is
    // reported even when an index is missing too.
    return std::unexpected(GeneratedTechnoInitError(UnexpectedEntityIndex{inits_.lower_bound(count)->first}));
  }
  std::vector<const GeneratedTechnoInit*> ordered;
  ordered.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const auto found = inits_.find(i);
    if (found == inits_.end()) return std::unexpected(GeneratedTechnoInitError(MissingEntityIndex{i}));
    const GeneratedTechnoInit& init = found->second;
    const map::entities::MapEntity& entity = entities[i];
    const CellPair cell{entity.rx, entity.ry};
    // The type may differ in letter case, but the cell must match exactly.
    if (!util::ascii::equals_ignore_case(init.techno_type, entity.type_name) || init.cell != cell) {
      return std::unexpected(GeneratedTechnoInitError(IdentityMismatch{.entity_index = i,
                                                                       .expected_type = init.techno_type,
                                                                       .found_type = entity.type_name,
                                                                       .expected_cell = init.cell,
                                                                       .found_cell = cell}));
    }
    // The pointer is to a map node, which stays put while the table lives unchanged.
    ordered.push_back(&init);
  }
  return ordered;
}

const GeneratedTechnoInit* GeneratedTechnoInitTable::find(std::size_t index) const {
  const auto found = inits_.find(index);
  return found == inits_.end() ? nullptr : &found->second;
}

// The type name is a view into the entity, so the identity must not outlive it.
EntityIdentity identity_of(const map::entities::MapEntity& entity, std::size_t index) {
  return {.techno_type = std::string_view(entity.type_name), .entity_index = index, .cell = {entity.rx, entity.ry}};
}

InitResult<std::uint16_t> resolve_techno_constructor_word(rng::SimRng& scenario_rng, const GeneratedTechnoInit* init,
                                                          const EntityIdentity& identity) {
  // Takes one draw and keeps its low half: 0x1234ABCD gives 0xABCD. The draw moves the generator
  // on for whatever draws next.
  if (init == nullptr) return static_cast<std::uint16_t>(scenario_rng.next_u32() & 0xFFFF);
  // A recorded init cannot be matched to an object without a type name, so it counts as bound to
  // nothing.
  if (!identity.techno_type)
    return std::unexpected(GeneratedTechnoInitError(UnexpectedEntityIndex{init->entity_index}));
  if (!util::ascii::equals_ignore_case(init->techno_type, *identity.techno_type) ||
      init->entity_index != identity.entity_index || init->cell != identity.cell) {
    return std::unexpected(GeneratedTechnoInitError(IdentityMismatch{.entity_index = init->entity_index,
                                                                     .expected_type = init->techno_type,
                                                                     .found_type = std::string(*identity.techno_type),
                                                                     .expected_cell = init->cell,
                                                                     .found_cell = identity.cell}));
  }
  return init->constructor_word;
}

}  // namespace sim::world::world_spawn::generated_init
