/*
 * Keeps per-thread maps that carry bombs past the entity record: set_aside files each under the id
 * last stored through current(), and take_decoded later drains them.
 */
#include "sim/game_entity/legacy_bomb_wire.h"

#include <utility>

namespace sim::game_entity::legacy_bomb_wire {

namespace {

thread_local std::uint64_t current_id = kNoEntity;
thread_local BombMap offered_bombs;
thread_local BombMap decoded_bombs;

}  // namespace

std::uint64_t& current() { return current_id; }
BombMap& offered() { return offered_bombs; }
BombMap& decoded() { return decoded_bombs; }
void clear_decoded() { decoded_bombs.clear(); }

BombMap take_decoded() {
  BombMap taken = std::move(decoded_bombs);
  // A moved-from map has unspecified contents, so clearing it ensures no bomb is handed over
  // twice.
  decoded_bombs.clear();
  return taken;
}

void set_aside(std::unique_ptr<bomb::Bomb> bomb) {
  if (!bomb || current_id == kNoEntity) return;
  decoded_bombs.insert_or_assign(current_id, std::move(*bomb));
}

}  // namespace sim::game_entity::legacy_bomb_wire
