// Facing, visual character and pip queries of the entity record.

#include <cstdlib>
#include <limits>

#include "sim/game_entity/game_entity.h"
#include "util/direction_tables/quantize.h"

namespace sim::game_entity {
namespace {

using movement::facing_class::FacingClass;

timer::CdTimer countdown(const FacingClass& facing) {
  if (!facing.start_frame) return timer::CdTimer{};
  return timer::CdTimer::started(static_cast<std::int32_t>(*facing.start_frame), facing.duration_frames);
}

// The frames left of the turn and the signed difference, when the facing
// turns at all at the frame.
struct Turn {
  std::int32_t left;
  // The signed difference from `prev` to `current`, the short way round.
  std::int32_t d;
  // The magnitude of `d`; a half turn gives 32768, which would not fit in 16 signed bits.
  std::int32_t m;
};

std::optional<Turn> turning(const FacingClass& facing, std::int32_t frame) {
  // Read as signed, so a rate of 0x8000 or more counts as no turning, just like 0.
  const auto rot = static_cast<std::int16_t>(facing.rot_per_frame);
  if (rot <= 0) return std::nullopt;
  const std::int32_t left = countdown(facing).time_left(frame);
  if (left == 0) return std::nullopt;
  // The 16-bit wrap picks the shorter direction: from 0xF000 to 0x1000 is +0x2000, not a turn of
  // −0xE000.
  const auto d = static_cast<std::int16_t>(static_cast<std::uint16_t>(facing.current - facing.prev));
  return Turn{left, d, std::abs(static_cast<std::int32_t>(d))};
}

}  // namespace

std::uint16_t facing_at(const FacingClass& facing, std::int32_t frame) { return facing.reached(frame); }

// Works backwards from the final facing: it subtracts the share of the turn that the remaining
// frames stand for. With a difference of 8192 and a rate of 1024 there are 8 steps, so 2 frames
// left put the facing 2048 short of `current`.
std::uint16_t facing_at_onyx(const FacingClass& facing, std::int32_t frame) {
  const auto turn = turning(facing, frame);
  if (!turn) return facing.current;
  const auto steps = static_cast<std::int16_t>(static_cast<std::uint32_t>(turn->m) / facing.rot_per_frame);
  // A difference smaller than one frame's rotation counts as finished, which also keeps zero out
  // of the division.
  if (steps < 1) return facing.current;
  const std::int64_t back = static_cast<std::int64_t>(turn->left) * turn->d / steps;
  // Unsigned wrap-around keeps the result on the circle when the subtraction passes 0.
  return static_cast<std::uint16_t>(facing.current - static_cast<std::uint32_t>(back));
}

std::uint16_t GameEntity::body_facing_current(std::int32_t frame) const { return facing_at(body_facing, frame); }

std::uint16_t GameEntity::body_facing_current_onyx(std::int32_t frame) const {
  return facing_at_onyx(body_facing, frame);
}

std::uint8_t GameEntity::body_facing_byte(std::int32_t frame) const {
  return static_cast<std::uint8_t>(body_facing_current(frame) >> 8);
}

std::uint8_t GameEntity::body_facing_dir(std::int32_t frame) const {
  return util::direction_tables::quantize::round_facing16_to_8(body_facing_current(frame));
}

void GameEntity::set_barrel_elevation(std::uint16_t target, std::int32_t frame) {
  auto& facing = seldom->barrel_elevation;
  // Asking again for the same target leaves a running turn undisturbed.
  if (facing.current == target) return;
  // Without a usable rate the elevation takes the target directly, and the timer fields are left
  // alone.
  if (static_cast<std::int16_t>(facing.rot_per_frame) <= 0) {
    facing.prev = facing.current;
    facing.current = target;
    return;
  }
  // Must be read before the fields are overwritten: a new target given in mid-turn starts from the
  // present angle, not from the old start or end.
  const std::uint16_t c = facing_at(facing, frame);
  const auto d = static_cast<std::int16_t>(static_cast<std::uint16_t>(target - c));
  facing.prev = c;
  facing.current = target;
  // Whole frames only: a difference of 1000 at rate 300 takes 3.
  facing.duration_frames = static_cast<std::uint16_t>(std::abs(static_cast<std::int32_t>(d)) / facing.rot_per_frame);
  facing.start_frame = static_cast<std::uint32_t>(frame);
}

movement::locomotor::MovementLayer GameEntity::movement_layer_or_ground() const {
  using movement::locomotor::MovementLayer;
  if (!locomotor) return MovementLayer::Ground;
  // Digging overrides whatever layer the locomotor itself reports.
  if (const auto* tunnel = locomotor->tunnel_runtime();
      tunnel != nullptr && tunnel->state == movement::locomotor::TunnelState::Digging) {
    return MovementLayer::Underground;
  }
  return locomotor->layer;
}

std::uint32_t GameEntity::live_particles() const {
  const Seldom& s = *seldom;
  // One byte per system, so spark and railgun together give 0x10001.
  return (s.spark_particle_system->id ? 1u : 0u) | (s.fire_particle_system->id ? 1u << 8 : 0u) |
         (s.railgun_particle_system->id ? 1u << 16 : 0u);
}

std::optional<std::pair<std::int32_t, std::int32_t>> GameEntity::infantry_sprite_pose(
    const std::pair<std::int32_t, std::int32_t>& record) const {
  const auto* leaf = std::get_if<mission::leaf::InfantryMissionLeaf>(&mission_leaf);
  if (category != EntityCategory::Infantry || leaf == nullptr) return std::nullopt;
  // Only the first number is replaced by the live `doing`; the second is passed through from the
  // record.
  return std::pair{leaf->doing, record.second};
}

// The checks run in order of precedence: digging, then the building stage, then `hidden`, then the
// cloak state, and last the cloak depth. Moving one changes which appearance wins.
std::uint8_t GameEntity::visual_character(std::int32_t stages, bool hidden, bool c,
                                          const cloak_disguise::VisualCharacterQuery& q) const {
  if (const auto* tunnel = locomotor ? locomotor->tunnel_runtime() : nullptr;
      tunnel != nullptr && tunnel->state == movement::locomotor::TunnelState::Digging) {
    return q.q0 ? kVisualHidden : kVisualRippling;
  }
  // Shadowy or hidden, by the viewer's flags.
  const auto shadowy_or_hidden = [&]() -> std::uint8_t {
    if (q.q0) return q.q2 && q.q3 ? kVisualShadowy : kVisualHidden;
    if (q.q1 && !q.q3 && !c && !(q.q2 && q.q4 && !q.q5)) return kVisualHidden;
    return kVisualShadowy;
  };
  const std::uint32_t k = cloak ? cloak->building_stage : 0;
  const std::uint32_t s = cloak ? cloak->depth : 0;
  const std::int32_t g = cloak ? cloak->state : 0;
  // A nonzero building stage decides alone: 1 to 5 are indistinct, 6 to 10 darkened, and from 11
  // on the viewer's flags settle it.
  if (k != 0) {
    if (k < 6) return kVisualIndistinct;
    if (k <= 10) return kVisualDarkened;
    return shadowy_or_hidden();
  }
  if (hidden) return c || q.q6 ? kVisualNormal : kVisualHidden;
  // Structures leave here, so depth never fades them; only the building stage above does.
  if (g == 0 || category == EntityCategory::Structure || q.q6) return kVisualNormal;
  if (g == 2) return shadowy_or_hidden();
  if (s < 1) return kVisualNormal;
  // Keeps the division below from dividing by zero.
  if (stages == 0) return kVisualIndistinct;
  // Depth in 256ths of the full cloak. With 8 stages, depth 1 gives 32 (indistinct), 2 gives 64
  // (darkened), 4 gives 128 (shadowy), 6 gives 192 (rippling) and 8 gives 256 (hidden).
  const std::int64_t r = static_cast<std::int64_t>(s) * 256 / stages;
  if (r < 64) return kVisualIndistinct;
  if (r < 128) return kVisualDarkened;
  // With `c` set and `q.q0` clear, the last two appearances are withheld and the object stays
  // shadowy at any greater depth.
  if (r >= 192 && (!c || q.q0)) return r >= 255 ? kVisualHidden : kVisualRippling;
  return kVisualShadowy;
}

std::int32_t GameEntity::techno_pip_fill_level(const PipType& type, bool forced, std::int32_t value) const {
  const std::int32_t p = type.pip_max;
  std::int64_t amount = 0;
  std::int32_t capacity = p;
  switch (type.pip_scale) {
    case PipScale::None:
    case PipScale::Power:
      return 0;
    case PipScale::Ammo:
      amount = seldom->ammo ? seldom->ammo->current : 0;
      break;
    case PipScale::Storage:
      amount = static_cast<std::int64_t>(storage_bales().size());
      // Storage is measured against the type's own capacity; the other scales use the pip maximum
      // for it.
      capacity = type.storage;
      break;
    case PipScale::Passengers:
      amount = passenger::PassengerRole::passenger_count(*passenger_role);
      break;
    case PipScale::MindControl:
      if (!capture_manager) return 0;
      // `forced` and `value` matter only on this scale, and only when a capture manager exists.
      amount = forced ? value : static_cast<std::int64_t>(capture_manager->nodes.size());
      break;
  }
  const auto clamped =
      static_cast<std::int32_t>(std::min<std::int64_t>(amount, std::numeric_limits<std::int32_t>::max()));
  const std::int32_t n = pip_fill::rounded_pip_quantity(clamped, capacity, p);
  // An amount too small to round to a pip still shows one, so that only an empty object appears
  // empty.
  return n == 0 && clamped > 0 ? 1 : n;
}

}  // namespace sim::game_entity
