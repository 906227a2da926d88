/*
 * Folds a frame's world state into one 32-bit checksum, reading it through the ChecksumWorld
 * interface. Object places and house flags are folded first, then two numbers are drawn from the
 * scenario generator, and the first is mixed in before credits, strengths, triggers and module
 * data. The second draw is returned beside the checksum without being mixed in. The running value
 * goes through rotl1 between most terms, so the order of the walks is part of the result.
 * Inconsistent house lists and objects that can't be classified end the computation with an error.
 */
#include "sim/world/frame_checksum.h"

#include <set>

#include <fmt/format.h>

#include "util/direction_tables/quantize.h"
#include "util/panic.h"

namespace sim::world::frame_checksum {

namespace {

std::string interned(std::uint64_t value) { return fmt::format("InternedId({})", value); }

// Signed division truncating toward zero, then the wrapping bits.
std::uint32_t tenth(std::int32_t v) { return static_cast<std::uint32_t>(v / 10); }

// All sums wrap at 32 bits. For x 1280, y 2560 and extra 1 the amount added to rotl1(c) is 128 +
// (256 << 16) + 1 = 0x1000081. Truncation makes a coordinate of -9 count as 0 and -15 as -1, and
// only the low 16 bits of the y tenth survive the shift.
std::uint32_t place_term(std::uint32_t c, std::int32_t x, std::int32_t y, std::uint32_t extra) {
  return tenth(x) + rotl1(c) + (tenth(y) << 16) + extra;
}

std::uint32_t facing8(std::uint16_t facing) { return util::direction_tables::quantize::round_facing16_to_8(facing); }

// 32-bit FNV-1a. Empty input returns the starting value 0x811C9DC5, so a module with an empty
// digest still changes the checksum.
std::uint32_t fnv1a(std::span<const std::uint8_t> bytes) {
  std::uint32_t h = 0x811C9DC5u;
  for (const std::uint8_t b : bytes) {
    h ^= b;
    h *= 0x01000193u;
  }
  return h;
}

// A world with nothing in it. Its empty house order matches its house count of 0, so the fold
// succeeds, and the trigger fold hands the running value back unchanged.
class EmptyWorld final : public ChecksumWorld {
 public:
  std::span<const ChecksumEntity> entities() const override { return {}; }
  std::span<const intern::InternedId> house_registration_order() const override { return {}; }
  std::size_t house_count() const override { return 0; }
  std::optional<ChecksumHouse> house(intern::InternedId) const override { return std::nullopt; }
  std::vector<std::uint64_t> display_and_logic_ids() const override { return {}; }
  std::optional<LocatedObject> locate(std::uint64_t) const override { return std::nullopt; }
  std::uint32_t fold_trigger_checksum(std::uint32_t c, std::uint32_t) const override { return c; }
  std::vector<std::optional<std::uint32_t>> module_summaries() const override { return {}; }
  std::vector<std::vector<std::uint8_t>> module_digest_bytes() const override { return {}; }
};

// Steps 1 to 3: everything folded before the draws.
std::expected<std::uint32_t, MultiplayerChecksumError> fold_places(const ChecksumWorld& world) {
  std::uint32_t c = 0;
  const std::span<const ChecksumEntity> entities = world.entities();
  // Three passes over the same list, kind 1 first, then 0, then 2, each in list order. Entities of
  // another kind add nothing here, though their strength is still folded later.
  for (const std::uint8_t kind : {std::uint8_t{1}, std::uint8_t{0}, std::uint8_t{2}}) {
    for (const ChecksumEntity& e : entities) {
      if (e.kind != kind) continue;
      c = place_term(c, e.x, e.y, facing8(e.facing));
      // The turret term is added without another rotation, and only for kind 0.
      if (kind == 0 && e.turret_facing) c += facing8(*e.turret_facing);
    }
  }

  const std::span<const intern::InternedId> order = world.house_registration_order();
  // Equal counts, no duplicates and a successful lookup for each id together prove that the order
  // names every house exactly once. The count alone would let [A, A] pass for a store of two
  // houses.
  if (order.size() != world.house_count()) {
    return std::unexpected(
        MultiplayerChecksumError{MultiplayerChecksumError::Kind::HouseCountDiffers, order.size(), world.house_count()});
  }
  std::set<intern::InternedId> seen;
  for (const intern::InternedId id : order) {
    if (!seen.insert(id).second) {
      return std::unexpected(MultiplayerChecksumError{MultiplayerChecksumError::Kind::DuplicateHouse, id.value, 0});
    }
    const std::optional<ChecksumHouse> house = world.house(id);
    if (!house) {
      return std::unexpected(MultiplayerChecksumError{MultiplayerChecksumError::Kind::MissingHouse, id.value, 0});
    }
    c = rotl1(c) + (house->map_is_clear ? 1u : 0u);
  }

  for (const std::uint64_t id : world.display_and_logic_ids()) {
    auto object = checksum_object(world, id);
    if (!object) return std::unexpected(object.error());
    // Such an object is left out entirely: it adds no term and does not rotate the running value
    // either.
    if (object->tag == 4 && object->marker == -2) continue;
    c = place_term(c, object->x, object->y, object->tag);
  }
  return c;
}

}  // namespace

std::string MultiplayerChecksumError::message() const {
  switch (kind) {
    case Kind::DuplicateHouse:
      return fmt::format("house registration order contains duplicate house {}", interned(first));
    case Kind::MissingHouse:
      return fmt::format("house registration order references missing house {}", interned(first));
    case Kind::HouseCountDiffers:
      return fmt::format("house registration order covers {} entries but the house store has {}", first, second);
    case Kind::AbsentEntry:
      return fmt::format("checksum display/LogicClass entry {} is absent from every object registry", first);
    case Kind::InvalidWaveType:
      return fmt::format("LogicClass Wave {} has invalid native wave type {}", first, second);
  }
  // Reached only when kind holds a value outside the cases above, since each of them returns.
  util::invariant_failed("internal error: entered unreachable code: multiplayer checksum error kind");
}

// Turns a located object into its coordinates and a class tag, which fold_places adds as the extra
// term. The marker stays 0 except for animations. An id that can't be located, or a wave type
// above 3, is an error.
std::expected<ObjectChecksum, MultiplayerChecksumError> checksum_object(const ChecksumWorld& world, std::uint64_t id) {
  const std::optional<LocatedObject> found = world.locate(id);
  if (!found) return std::unexpected(MultiplayerChecksumError{MultiplayerChecksumError::Kind::AbsentEntry, id, 0});
  ObjectChecksum out{found->x, found->y, 0, 0};
  switch (found->object_class) {
    case ObjectClass::Particle:
      out.tag = 22;
      break;
    case ObjectClass::Entity:
      // Categories 0, 1 and 2 give 1, 15 and 6; any other category gives 2.
      out.tag = found->category == 0 ? 1 : found->category == 1 ? 15 : found->category == 2 ? 6 : 2;
      break;
    case ObjectClass::Animation:
      out.tag = 4;
      out.marker = found->marker;
      break;
    case ObjectClass::VoxelAnimation:
      out.tag = 41;
      break;
    case ObjectClass::Spotlight:
      out.tag = 19;
      break;
    case ObjectClass::ParticleSystem:
      out.tag = 24;
      break;
    case ObjectClass::TerrainObject:
      out.tag = 36;
      break;
    case ObjectClass::Projectile:
      out.tag = 8;
      break;
    case ObjectClass::Wave:
      if (found->native_wave_type > 3) {
        return std::unexpected(
            MultiplayerChecksumError{MultiplayerChecksumError::Kind::InvalidWaveType, id, found->native_wave_type});
      }
      out.tag = 0x240;
      break;
  }
  return out;
}

std::expected<FrameChecksumValue, MultiplayerChecksumError> compute_multiplayer_frame_checksum(
    const ChecksumWorld& world, rng::SimRng& scenario_rng, std::uint32_t binary_frame) {
  auto folded = fold_places(world);
  // The draws are made whether or not the walk failed.
  const std::uint32_t r1 = scenario_rng.next_u32();
  // The generator has thus advanced by two draws on success and failure alike. Swapping the two
  // calls would change both returned values.
  const std::uint32_t r2 = scenario_rng.next_u32();
  if (!folded) return std::unexpected(folded.error());
  std::uint32_t c = r1 + rotl1(*folded);
  for (const intern::InternedId id : world.house_registration_order()) {
    const std::optional<ChecksumHouse> house = world.house(id);
    // fold_places has already looked up each of these ids, so a miss here is a broken invariant
    // and not a reportable error.
    if (!house) util::invariant_failed("no entry found for key");
    c = static_cast<std::uint32_t>(house->credits) + rotl1(c);
  }
  // Unlike the place fold, this is a single pass over all entities in list order, whatever their
  // kind.
  for (const ChecksumEntity& e : world.entities()) c = static_cast<std::uint32_t>(e.strength) + rotl1(c);
  c = world.fold_trigger_checksum(c, binary_frame);
  for (const std::optional<std::uint32_t>& summary : world.module_summaries()) {
    // A module without a summary leaves the value untouched, while a summary of 0 still rotates
    // it, so the two cases remain distinct inputs.
    if (summary) c = rotl1(c) + *summary;
  }
  for (const std::vector<std::uint8_t>& bytes : world.module_digest_bytes()) c = rotl1(c) + fnv1a(bytes);
  return FrameChecksumValue{c, r2};
}

// The returned reference stays valid after the call because the world is a function-local static,
// built on first use.
const ChecksumWorld& empty_checksum_world() {
  static const EmptyWorld kEmpty;
  return kEmpty;
}

}  // namespace sim::world::frame_checksum
