#pragma once

// The expiry listener index: for any object id, the objects that hold a
// reference to it, so that the pointer-expiry broadcast tells the holders
// without asking every object. Brought up to date from the stores' change
// journals just before it answers. Runtime only: not saved, not hashed; a
// fresh or restored world reads its stores in full at the first question.

#include <array>
#include <cstdint>
#include <set>
#include <unordered_map>
#include <vector>

namespace sim::game_entity {
struct GameEntity;
}
namespace sim::projectile {
struct Projectile;
}
namespace sim::world {
class Simulation;
}

namespace sim::world::lifecycle {

// The kind of a holder, in the order of the substrate's object kinds.
enum class ObjectKind : std::uint8_t {
  Entity = 0,
  Anim = 1,
  VoxelAnim = 2,
  Spotlight = 3,
  ParticleSystem = 4,
  Terrain = 5,
  Projectile = 6,
  Wave = 7,
  Smudge = 8,
  Particle = 9,
};

struct Listener {
  std::uint64_t id = 0;
  ObjectKind kind = ObjectKind::Entity;
  friend bool operator==(const Listener&, const Listener&) = default;
};

// What one object holds: ascending ids without duplicates, and whether it is
// told of every expiry. Never stored empty without `asks_every`.
struct Holds {
  std::vector<std::uint64_t> ids;
  bool asks_every = false;
  friend bool operator==(const Holds&, const Holds&) = default;
};

// An unordered set of ids with two inline slots and an overflow list.
class SmallIds {
 public:
  void add(std::uint64_t id);
  // Removes one occurrence; false when the id is not held.
  bool remove(std::uint64_t id);
  bool empty() const { return inline_count_ == 0; }
  void append_to(std::vector<std::uint64_t>& out) const;

 private:
  std::array<std::uint64_t, 2> inline_{};
  std::uint8_t inline_count_ = 0;
  std::vector<std::uint64_t> overflow_;
};

// One holder kind's index.
class StoreIndex {
 public:
  // Makes the holder's entry equal to the value (none removes it), keeping
  // the reverse map and the asks-every set consistent.
  void replace(std::uint64_t holder, const Holds* value);
  // The asks-every holders ascending, then the target's holders ascending;
  // an id may occur in both runs.
  std::vector<std::uint64_t> reaching(std::uint64_t target) const;
  const Holds* holds_of(std::uint64_t holder) const;
  // The holders whose id is not in the ascending list of stored ids.
  std::vector<std::uint64_t> rereads(const std::vector<std::uint64_t>& stored) const;

  bool primed = false;
  // The collection buffer of a re-read, reused.
  std::vector<std::uint64_t> scratch;

 private:
  std::unordered_map<std::uint64_t, Holds> holds_;
  std::unordered_map<std::uint64_t, SmallIds> reverse_;
  std::set<std::uint64_t> asks_every_;
};

// One index per holder kind the world stores: entities and projectiles so
// far (voxel animations hold nothing; the other holder kinds have no store
// yet).
struct ExpiryListeners {
  StoreIndex entities;
  StoreIndex projectiles;

  // The listeners of the target, ascending by id, each once: refreshes the
  // indexes from the journals first. A live target entity is always its own
  // listener.
  std::vector<Listener> reached_by(Simulation& world, std::uint64_t target);
  // The same answer by asking every object; the reference for the index.
  static std::vector<Listener> asked_of_every(const Simulation& world, std::uint64_t target);
  void refresh_entities(Simulation& world);
  void refresh_projectiles(Simulation& world);
};

// The ids a projectile holds: its source when not 0, its entity or terrain
// target, and the animation it waits for.
void projectile_expiry_holds(const projectile::Projectile& projectile, std::vector<std::uint64_t>& out);
bool projectile_expiry_names(const projectile::Projectile& projectile, std::uint64_t target);

// Appends every object id the entity's references name, in one fixed order
// (duplicates possible), and returns whether the entity asks every expiry.
// Covers every reference the entity's expiry notification clears.
bool entity_expiry_holds(const game_entity::GameEntity& entity, std::vector<std::uint64_t>& out);
bool entity_expiry_names(const game_entity::GameEntity& entity, std::uint64_t target);
bool entity_asks_every(const game_entity::GameEntity& entity);

}  // namespace sim::world::lifecycle
