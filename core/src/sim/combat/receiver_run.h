#pragma once

// What is hit by damage, and the accumulator of one damage commit. Callers
// describe each hit as a damage receiver; the damage kernel applies it inside
// one receiver run, and everything that followed is committed together
// afterwards.

#include <cstdint>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "sim/combat/death_effects.h"
#include "sim/intern/intern.h"
#include "sim/world/frame_effects.h"

namespace sim::combat::receiver_run {

using intern::InternedId;

// Receiver flags.
inline constexpr std::uint32_t kDamagedByVoxelAnimType = 1;

struct Attacker {
  std::uint64_t id = 0;
  InternedId house;
  friend bool operator==(const Attacker&, const Attacker&) = default;
};

// The damage a receiver takes. The interned empty name as warhead stands for
// no warhead.
struct DamageFields {
  std::optional<Attacker> attacker;
  std::int32_t damage = 0;
  InternedId warhead;
  // From the centre of the blast.
  std::int32_t distance = 0;
  std::uint32_t flags = 0;
  friend bool operator==(const DamageFields&, const DamageFields&) = default;
};

struct EntityReceiver {
  std::uint64_t entity = 0;
  DamageFields hit;
  friend bool operator==(const EntityReceiver&, const EntityReceiver&) = default;
};

struct TerrainObjectRef {
  std::uint64_t id = 0;
  friend bool operator==(const TerrainObjectRef&, const TerrainObjectRef&) = default;
};
struct CellRef {
  std::uint16_t x = 0;
  std::uint16_t y = 0;
  friend bool operator==(const CellRef&, const CellRef&) = default;
};

// A terrain object (tree, rock) with its cell, or a cell alone.
struct TerrainReceiver {
  std::variant<TerrainObjectRef, CellRef> what;
  CellRef cell;
  DamageFields hit;
  friend bool operator==(const TerrainReceiver&, const TerrainReceiver&) = default;
};

// Variant 0 an entity receiver, 1 a terrain receiver.
using DamageReceiver = std::variant<EntityReceiver, TerrainReceiver>;

// One detonation of the projectile store's list; data is the store's own.
struct ProjectileDetonation {
  std::uint64_t projectile = 0;
  std::uint64_t data = 0;
  friend bool operator==(const ProjectileDetonation&, const ProjectileDetonation&) = default;
};

using death_effects::DeathEffects;

// The accumulator of one commit: opened over a reborrowed frame-effects
// handle, empty at first.
struct ReceiverRun {
  world::frame_effects::FrameEffects effects;
  DeathEffects death;
  // Each victim whose death was handled in this run, once.
  std::vector<std::uint64_t> dead;
  // The cells whose terrain changed, in the order noted.
  std::vector<CellRef> terrain_changed;
  // The terrain objects destroyed in this run, once each.
  std::vector<std::uint64_t> terrain_destroyed;

  static ReceiverRun open(const world::frame_effects::FrameEffects& frame) {
    ReceiverRun run;
    run.effects = frame.reborrow();
    return run;
  }
  void note_terrain_changed(CellRef cell) { terrain_changed.push_back(cell); }
  // Ends the run; the cells whose terrain changed.
  std::vector<CellRef> finish() && { return std::move(terrain_changed); }
};

}  // namespace sim::combat::receiver_run
