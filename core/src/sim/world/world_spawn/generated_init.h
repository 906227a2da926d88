#pragma once

// The recorded constructor initialisations of a map's technos: per map
// object, the constructor word and native id that a generated construction
// trace assigned, validated against the map before anything is built.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "util/error.h"

namespace sim::rng {
class SimRng;
}
namespace map::entities {
struct MapEntity;
}

namespace sim::world::world_spawn::generated_init {

using CellPair = std::pair<std::uint16_t, std::uint16_t>;

struct GeneratedTechnoInit {
  std::string techno_type;
  std::size_t entity_index = 0;
  CellPair cell{};
  std::uint32_t native_id = 0;
  std::uint16_t constructor_word = 0;
  friend bool operator==(const GeneratedTechnoInit&, const GeneratedTechnoInit&) = default;
};

struct TraceOrdinalMismatch {
  std::size_t expected = 0;
  std::size_t found = 0;
  friend bool operator==(const TraceOrdinalMismatch&, const TraceOrdinalMismatch&) = default;
};
struct DuplicateEntityIndex {
  std::size_t index = 0;
  friend bool operator==(const DuplicateEntityIndex&, const DuplicateEntityIndex&) = default;
};
struct MissingEntityIndex {
  std::size_t index = 0;
  friend bool operator==(const MissingEntityIndex&, const MissingEntityIndex&) = default;
};
struct UnexpectedEntityIndex {
  std::size_t index = 0;
  friend bool operator==(const UnexpectedEntityIndex&, const UnexpectedEntityIndex&) = default;
};
struct IdentityMismatch {
  std::size_t entity_index = 0;
  std::string expected_type;
  std::string found_type;
  CellPair expected_cell{};
  CellPair found_cell{};
  friend bool operator==(const IdentityMismatch&, const IdentityMismatch&) = default;
};
struct UnresolvableEntity {
  std::size_t entity_index = 0;
  std::string techno_type;
  std::string owner;
  friend bool operator==(const UnresolvableEntity&, const UnresolvableEntity&) = default;
};
// A scenario-named owner search met a house that carries no scenario name:
// the houses were staged without their names, which map data can cause.
struct UnnamedScenarioHouse {
  std::string house;
  friend bool operator==(const UnnamedScenarioHouse&, const UnnamedScenarioHouse&) = default;
};

class GeneratedTechnoInitError {
 public:
  using Kind = std::variant<TraceOrdinalMismatch, DuplicateEntityIndex, MissingEntityIndex, UnexpectedEntityIndex,
                            IdentityMismatch, UnresolvableEntity, UnnamedScenarioHouse>;
  GeneratedTechnoInitError(Kind kind) : kind_(std::move(kind)) {}  // NOLINT(google-explicit-constructor)

  const Kind& kind() const { return kind_; }
  std::string message() const;
  friend bool operator==(const GeneratedTechnoInitError&, const GeneratedTechnoInitError&) = default;

 private:
  Kind kind_;
};

template <class T>
using InitResult = std::expected<T, GeneratedTechnoInitError>;

// The type name, index and cell of a map object as the constructor sees it.
struct EntityIdentity {
  std::optional<std::string_view> techno_type;
  std::size_t entity_index = 0;
  CellPair cell{};
};

class GeneratedTechnoInitTable {
 public:
  // The inits keyed by entity index; the first index met twice is an error.
  static InitResult<GeneratedTechnoInitTable> try_new(std::vector<GeneratedTechnoInit> inits);

  // One init per map object, in map order: every key below the object
  // count, every object bound, each init's type (letter case aside) and
  // cell the object's.
  InitResult<std::vector<const GeneratedTechnoInit*>> validate(const std::vector<map::entities::MapEntity>& entities,
                                                               std::size_t count) const;

  const GeneratedTechnoInit* find(std::size_t index) const;
  std::size_t size() const { return inits_.size(); }

 private:
  std::map<std::size_t, GeneratedTechnoInit> inits_;
};

// The identity of the map object: its type name, index and cell.
EntityIdentity identity_of(const map::entities::MapEntity& entity, std::size_t index);

// Without an init, the low 16 bits of one draw of the scenario generator;
// with one, its recorded word when it names the object (nothing drawn).
InitResult<std::uint16_t> resolve_techno_constructor_word(rng::SimRng& scenario_rng, const GeneratedTechnoInit* init,
                                                          const EntityIdentity& identity);

}  // namespace sim::world::world_spawn::generated_init
