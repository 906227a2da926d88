/*
 * Scales an entity's current health by new strength over old strength, and writes a health value
 * into the entity store. The capture functions only read, and apply_in_store overwrites the health
 * they read, so a capture must come first. One lets masked arithmetic carry odd input through; the
 * other treats a missing result as a broken invariant.
 */
#include "sim/components/conversion_health.h"

#include "sim/entity_store/entity_store.h"
#include "sim/game_entity/game_entity.h"
#include "util/native_x87/masked.h"
#include "util/panic.h"

namespace sim::conversion_health {

namespace {

using util::native_x87::MaskedX87Chop53;
using util::native_x87::MaskedX87Ordering;
using util::native_x87::X87Chop53;

// Under the unsigned compare a negative value counts as large and passes unchanged, so -5 stays
// -5; the signed compare turns it into 1.
std::int32_t at_least_one(std::int32_t value, bool unsigned_compare) {
  if (unsigned_compare) return static_cast<std::uint32_t>(value) < 2 ? 1 : value;
  return value < 2 ? 1 : value;
}

}  // namespace

std::int32_t ConversionHealth::capture_in_place(const game_entity::GameEntity& entity, std::int32_t old_strength,
                                                std::int32_t new_strength) {
  using X87 = MaskedX87Chop53;
  const auto quotient = X87::div(X87::load_i32(entity.health.current), X87::load_i32(old_strength));
  const auto ratio = X87::load_f64(X87::store_f64_masked_chop(quotient));
  if (X87::compare(ratio, X87::load_i32(0)) != MaskedX87Ordering::Greater) return 0;
  // The quotient is already truncated, so the product can fall just short of a whole number:
  // health 100 with both strengths 300 gives 99.
  const std::int32_t value = X87::ftol_i32_low_masked(X87::mul(ratio, X87::load_i32(new_strength)));
  return at_least_one(value, true);
}

std::int32_t ConversionHealth::capture(const game_entity::GameEntity& entity, std::int32_t old_strength,
                                       std::int32_t new_strength, bool round_trip) {
  using X87 = X87Chop53;
  if (old_strength == 0) return 1;
  auto ratio = X87::div(X87::load_i32(entity.health.current), X87::load_i32(old_strength));
  if (!ratio) util::invariant_failed("nonzero signed Strength produces a finite ratio");
  if (round_trip) {
    const auto stored = X87::store_f64(*ratio);
    if (!stored) util::invariant_failed("signed-dword ratio fits binary64");
    ratio = X87::load_f64(*stored);
    if (!ratio) util::invariant_failed("stored finite ratio");
  }
  const auto product = X87::ftol_i64(X87::mul(*ratio, X87::load_i32(new_strength)));
  if (!product) util::invariant_failed("product of signed-dword ratio and Strength fits signed64");
  // Only the low 32 bits are kept before the signed floor, so a product of 2147483648 wraps
  // negative and comes out as 1.
  return at_least_one(static_cast<std::int32_t>(static_cast<std::uint32_t>(*product)), false);
}

void ConversionHealth::apply_in_store(std::int32_t health, entity_store::EntityStore& store, std::uint64_t id) {
  if (game_entity::GameEntity* entity = store.get_mut(id)) entity->health.current = health;
  store.wake(id);
  if (auto* estimated = store.estimated_health_mut(id)) estimated->value = health;
}

}  // namespace sim::conversion_health
