// The locomotor state: its stash chain and its state-hash fold.

#include "sim/game_entity/motion/locomotor.h"

#include <algorithm>
#include <type_traits>

#include "rules/object_type.h"
#include "util/native_x87/masked.h"
#include "util/overloaded.h"
#include "util/panic.h"
#include "util/save_codec/forms.h"

namespace sim::movement::locomotor {

// Keeps an object's locomotor as a chain of owned layers: the state in force on top, with each
// suspended state stashed beneath the one that replaced it. A piggyback moves the current state
// into the stash of a new one, while a change of type binding replaces the whole chain. Walk,
// hover, fly, jumpjet, rocket and tunnel accessors look at the top layer alone, whereas teleport
// and track accessors search downwards. Track reads and writes share one selector, and writes
// travel through it as a mutation variant. The chain is also folded into the state hash and
// converted to and from its saved form, with its depth checked on load.
StashedLocomotor::StashedLocomotor() = default;
StashedLocomotor::StashedLocomotor(LocomotorState state) : state_(std::make_unique<LocomotorState>(std::move(state))) {}
// Copying the pointed-to state copies its own piggyback through this same constructor, so the
// recursion duplicates the chain to its end and the two copies share no layer. An empty stash
// copies to an empty one.
StashedLocomotor::StashedLocomotor(const StashedLocomotor& other)
    : state_(other.state_ ? std::make_unique<LocomotorState>(*other.state_) : nullptr) {}
StashedLocomotor& StashedLocomotor::operator=(const StashedLocomotor& other) {
  // The new chain is built in full before the old one is released. This order matters when `other`
  // lies deeper in this very chain: releasing first would destroy the source before it was copied.
  if (this != &other) state_ = other.state_ ? std::make_unique<LocomotorState>(*other.state_) : nullptr;
  return *this;
}
StashedLocomotor::StashedLocomotor(StashedLocomotor&&) noexcept = default;
StashedLocomotor& StashedLocomotor::operator=(StashedLocomotor&&) noexcept = default;
// Defined here because the header declares this class while LocomotorState is only a forward
// declaration, and unique_ptr needs the complete type to delete it. Destroying one layer destroys
// those beneath it in turn.
StashedLocomotor::~StashedLocomotor() = default;

void StashedLocomotor::reset() { state_.reset(); }

bool operator==(const StashedLocomotor& a, const StashedLocomotor& b) {
  // Two empty stashes are equal, and an empty one differs from a full one. Past this line both
  // pointers are non-null.
  if (!a.state_ || !b.state_) return !a.state_ && !b.state_;
  // The state's defaulted comparison includes its piggyback, so this recurses down the chain, and
  // chains of different length compare unequal.
  return *a.state_ == *b.state_;
}

const locomotion::tunnel_movement::TunnelRuntime* LocomotorState::tunnel_runtime() const {
  // Both the kind and the payload must say tunnel; a mismatch answers null.
  if (kind != LocomotorKind::Tunnel) return nullptr;
  return runtime_payload.get_if<locomotion::tunnel_movement::TunnelRuntime>();
}

void LocomotorState::fold_hash(util::state_hasher::StateHasher& h) const {
  for (const LocomotorState* layer_state = this; layer_state != nullptr;) {
    const LocomotorState& s = *layer_state;
    // The order and width of these writes define the hash, so reordering or resizing one changes
    // the result for an unchanged state.
    h.write_u8(static_cast<std::uint8_t>(s.kind));
    h.write_u8(s.powered);
    h.write_u8(static_cast<std::uint8_t>(s.layer));
    h.write_u8(s.balloon_hover);
    // A speed type without a variant index is folded as 0, and so hashes like the variant at index
    // 0.
    h.write_i64(static_cast<std::int64_t>(util::save_codec::enum_index(s.speed_type).value_or(0)));
    h.write_i8(static_cast<std::int8_t>(s.movement_zone));
    s.runtime_payload.fold_hash(h);
    layer_state = s.piggyback.get();
    // The marker records where the chain goes on: one stashed layer gives 1 after the top layer
    // and 0 after the stashed one. It is written after the step down, so it describes the next
    // layer.
    h.write_u8(layer_state != nullptr ? 1 : 0);
  }
}

}  // namespace sim::movement::locomotor

namespace sim::movement::locomotor {
namespace {

using locomotion::drive_locomotion::DriveRuntime;
using locomotion::drive_locomotion::ShipRuntime;
using locomotion::fly_height::FlyRuntime;
using locomotion::jumpjet_movement::JumpjetRuntime;
using locomotion::runtime_payload::HoverRuntime;
using locomotion::runtime_payload::WalkRuntime;
using locomotion::teleport_movement::TeleportPhase;
using locomotion::teleport_movement::TeleportRuntime;

// The walk setters treat this coordinate as no destination. A single non-zero component is enough
// to make a real one, so (0, 0, 5) is kept.
bool is_zero(const DriveCoord& c) { return c.x == 0 && c.y == 0 && c.z == 0; }

// Walkers and mechs share the same runtime type, so the walk queries answer for both. Any other
// kind, or a payload that does not match, gives null.
const WalkRuntime* walk_of(const LocomotorState& s) {
  if (s.kind != LocomotorKind::Walk && s.kind != LocomotorKind::Mech) return nullptr;
  return s.runtime_payload.get_if<WalkRuntime>();
}

template <class T>
const T* runtime_of(const LocomotorState& s, LocomotorKind kind) {
  return s.kind == kind ? s.runtime_payload.get_if<T>() : nullptr;
}

// Seeds the runtime in force from the type (the jumpjet one from `jumpjet`
// when given).
void seed_from_type(LocomotorState& s, const rules::object_type::ObjectType& type,
                    const std::optional<JumpjetFlightParams>& jumpjet) {
  // The branch is chosen by the payload held and not by the kind. A payload that is none of the
  // three below stays as it was built.
  auto& payload = s.runtime_payload;
  if (auto* jj = payload.get_if<JumpjetRuntime>()) {
    *jj = JumpjetRuntime::with_params(jumpjet ? *jumpjet
                                              : JumpjetFlightParams::from_params(type.movement.jumpjet_params));
  } else if (auto* fly = payload.get_if<FlyRuntime>()) {
    if (type.category == rules::object_type::ObjectCategory::Aircraft) fly->airport_bound = type.movement.airport_bound;
  } else if (auto* hover = payload.get_if<HoverRuntime>()) {
    hover->facing.start_frame.reset();
    // Widening to 64 bits before doubling keeps a large rate from overflowing, and the cap of 127
    // keeps a non-negative rate within 16 bits after the scaling below. A rate of 5 gives 10 and
    // then 2560; a rate of 100 gives 200, is capped at 127 and ends as 32512.
    const std::int64_t rot = std::min<std::int64_t>(static_cast<std::int64_t>(type.combat.rot) * 2, 127);
    hover->facing.rot_per_frame = static_cast<std::uint16_t>(static_cast<std::uint64_t>(rot) * 256u);
  }
}

// The first layer down the chain of the wanted kind, when its payload
// matches and holds a retained track state.
template <class State>
auto select(State* top, bool ship)
    -> std::optional<std::conditional_t<std::is_const_v<State>, ConstTrackRuntimeRef, TrackRuntimeRef>> {
  const LocomotorKind wanted = ship ? LocomotorKind::Ship : LocomotorKind::Drive;
  // Layers of other kinds are skipped, so a drive stashed beneath a teleport piggyback is still
  // found.
  for (State* s = top; s != nullptr; s = s->piggyback.get()) {
    if (s->kind != wanted) continue;
    if (ship) {
      auto* runtime = s->runtime_payload.template get_if<ShipRuntime>();
      // The first layer of the wanted kind settles the search. If it has no retained state the
      // answer is none, even when a deeper layer of the same kind has one.
      if (runtime == nullptr || !runtime->retained) return std::nullopt;
      // The pointer aims into the layer's own payload, so it must not be kept across a replacement
      // of that layer or of its retained state.
      return &*runtime->retained;
    }
    auto* runtime = s->runtime_payload.template get_if<DriveRuntime>();
    if (runtime == nullptr || !runtime->retained) return std::nullopt;
    return &*runtime->retained;
  }
  return std::nullopt;
}

void apply(const TrackRuntimeRef& selected, const TrackStateMutation& mutation) {
  // The outer visit fixes the state type and the inner one the field to write, so one set of
  // handlers serves both drive and ship states.
  std::visit(
      [&](auto* state) {
        std::visit(util::overloaded::Overloaded{
                       [&](const track_mutation::Destination& m) { state->destination = m.value; },
                       [&](const track_mutation::Head& m) { state->head_to = m.value; },
                       [&](const track_mutation::Progress& m) { state->track = m.value; },
                       [&](const track_mutation::Valid& m) { state->track_valid = m.value; },
                       [&](const track_mutation::TurnLatched& m) { state->turn_latched = m.value; },
                       [&](const track_mutation::TargetFractionNative& m) { state->target_speed_fraction = m.value; },
                       [&](const track_mutation::DriveStraight& m) {
                         // This handler is compiled for both state types. The test lets it compile
                         // for a state without a `straight` member, where reaching it at run time
                         // is treated as a broken invariant.
                         if constexpr (requires { state->straight; }) {
                           state->straight = m.value;
                         } else {
                           util::invariant_failed(
                               "internal error: entered unreachable code: Drive-only track state selected a Ship");
                         }
                       },
                   },
                   mutation);
      },
      selected);
}

// Writes into the state selected from `top` down; false when none is.
bool store_selected(LocomotorState* top, bool ship, const TrackStateMutation& mutation) {
  const auto selected = select(top, ship);
  if (!selected) return false;
  apply(*selected, mutation);
  return true;
}

// Reads one field of the selected track state. The outer optional tells whether a state was
// selected; when the field is itself optional, the inner one tells whether it is set. The
// `decltype` only names the result type and is not evaluated, so it dereferences no empty
// selection.
template <class F>
auto read_selected(const LocomotorState& s, bool ship, F&& field) {
  using R = decltype(std::visit(field, *select(&s, ship)));
  const auto selected = select(&s, ship);
  if (!selected) return std::optional<R>();
  return std::optional<R>(std::visit(field, *selected));
}

TeleportRuntime* first_teleport(LocomotorState* top) {
  for (LocomotorState* s = top; s != nullptr; s = s->piggyback.get()) {
    // A teleport layer whose payload does not match is passed over and the search goes on, whereas
    // `select` stops at the first layer of its kind.
    if (s->kind != LocomotorKind::Teleport) continue;
    if (auto* t = s->runtime_payload.get_if<TeleportRuntime>()) return t;
  }
  return nullptr;
}

}  // namespace

bool StashedLocomotor::apply_track_state_mutation(bool ship, const TrackStateMutation& mutation) {
  // The search begins at the stashed layer and leaves out the one in force above it. An empty
  // stash passes null, which selects nothing and answers false.
  return store_selected(state_.get(), ship, mutation);
}

LocomotorState LocomotorState::from_object_type(const rules::object_type::ObjectType& type, std::int32_t frame) {
  const LocomotorKind kind = type.movement.locomotor;
  const bool airborne = kind == LocomotorKind::Fly || kind == LocomotorKind::Jumpjet || kind == LocomotorKind::Rocket;
  LocomotorState s{
      .kind = kind,
      .powered = true,
      .piggyback = {},
      .runtime_payload = LocomotorRuntimePayload::for_kind(kind, frame),
      .layer = airborne ? MovementLayer::Air : MovementLayer::Ground,
      .balloon_hover = type.movement.balloon_hover,
      .speed_type = type.movement.speed_type,
      .movement_zone = type.movement.movement_zone,
  };
  // Without explicit parameters, a jumpjet runtime takes those of the type.
  seed_from_type(s, type, std::nullopt);
  return s;
}

void LocomotorState::change_type_binding(LocomotorKind old_kind, const rules::object_type::ObjectType& new_type,
                                         std::int32_t frame) {
  // The comparison uses the caller's `old_kind` and not the member `kind`, which names the
  // piggyback's kind while one is in force. With `old_kind` Drive and a new type that also drives,
  // nothing changes, even if a teleport is on top.
  if (new_type.movement.locomotor == old_kind) return;
  // Saved first because the assignment below overwrites every member, and the fresh state picks
  // its layer from its kind. A drive on the Bridge layer that becomes a Fly type thus stays on
  // Bridge and does not jump to Air.
  const MovementLayer kept = layer;
  *this = from_object_type(new_type, frame);
  layer = kept;
}

bool LocomotorState::begin_piggyback(LocomotorKind new_kind, std::int32_t frame) {
  // The new state is built completely, reading this object's layer and movement facts, before the
  // call moves this object into the stash.
  suspend_beneath(LocomotorState{
      .kind = new_kind,
      .powered = true,
      .piggyback = {},
      .runtime_payload = LocomotorRuntimePayload::for_kind(new_kind, frame),
      .layer = layer,
      .balloon_hover = balloon_hover,
      .speed_type = speed_type,
      .movement_zone = movement_zone,
  });
  return true;
}

bool LocomotorState::begin_piggyback_linked(LocomotorKind new_kind, const rules::object_type::ObjectType& type,
                                            std::int32_t frame, const std::optional<JumpjetFlightParams>& jumpjet) {
  begin_piggyback(new_kind, frame);
  // By now this object is the new top layer, so the seeding leaves the stashed state alone.
  seed_from_type(*this, type, jumpjet);
  return true;
}

void LocomotorState::suspend_beneath(LocomotorState top) {
  // The current state has to be moved out before the next assignment overwrites it.
  LocomotorState previous = std::move(*this);
  *this = std::move(top);
  // Done last, because the assignment above also brings in the piggyback of `top`; linking earlier
  // would lose the previous chain.
  piggyback = StashedLocomotor(std::move(previous));
}

std::optional<bool> LocomotorState::walk_is_moving() const {
  const auto* walk = walk_of(*this);
  // An empty answer means there is no walk runtime, which is different from a walker that is
  // present but not moving.
  if (walk == nullptr) return std::nullopt;
  return walk->moving;
}

std::optional<std::optional<DriveCoord>> LocomotorState::walk_destination() const {
  const auto* walk = walk_of(*this);
  if (walk == nullptr) return std::nullopt;
  return walk->destination;
}

void LocomotorState::set_walk_destination(const std::optional<DriveCoord>& destination) {
  // The cast lets this method reuse the const lookup; it is non-const itself, so it may change the
  // state.
  auto* walk = const_cast<WalkRuntime*>(walk_of(*this));
  if (walk == nullptr) return;
  if (destination && !is_zero(*destination)) {
    walk->destination = destination;
    walk->moving = true;
    return;
  }
  walk->destination.reset();
  // While a head is still set, `moving` keeps its value and is not forced on.
  if (!walk->head) walk->moving = false;
}

void LocomotorState::mech_move_to(const DriveCoord& destination) {
  // Plain walkers are turned away here although they share the mech's runtime type.
  if (kind != LocomotorKind::Mech) return;
  auto* walk = runtime_payload.get_if<WalkRuntime>();
  if (walk == nullptr) return;
  if (is_zero(destination)) {
    walk->destination.reset();
  } else {
    walk->destination = destination;
  }
  walk->moving = true;
}

std::optional<std::optional<DriveCoord>> LocomotorState::step_head() const {
  // A walker without a head still returns from here, with the outer optional filled and the inner
  // one empty. Only a layer that is neither walker, mech nor hover reaches the last return.
  if (const auto* walk = walk_of(*this)) return walk->head;
  if (const auto* hover = runtime_of<HoverRuntime>(*this, LocomotorKind::Hover)) return hover->head;
  return std::nullopt;
}

std::optional<util::native_x87::NativeF64Bits> LocomotorState::current_fly_speed() const {
  const auto* fly = runtime_of<FlyRuntime>(*this, LocomotorKind::Fly);
  if (fly == nullptr) return std::nullopt;
  return fly->current_speed_bits;
}

std::optional<std::pair<bool, bool>> LocomotorState::fly_phase_callbacks() const {
  const auto* fly = runtime_of<FlyRuntime>(*this, LocomotorKind::Fly);
  if (fly == nullptr) return std::nullopt;
  return std::pair{fly->taking_off, fly->landing};
}

locomotion::rocket_movement::RocketRuntime* LocomotorState::rocket_runtime_mut() {
  return const_cast<locomotion::rocket_movement::RocketRuntime*>(
      runtime_of<locomotion::rocket_movement::RocketRuntime>(*this, LocomotorKind::Rocket));
}

const JumpjetRuntime* LocomotorState::jumpjet_runtime() const {
  return runtime_of<JumpjetRuntime>(*this, LocomotorKind::Jumpjet);
}

const TeleportRuntime* LocomotorState::warp_teleport() const {
  for (const LocomotorState* s = this; s != nullptr; s = s->piggyback.get()) {
    const auto* t = runtime_of<TeleportRuntime>(*s, LocomotorKind::Teleport);
    // A teleport layer without a chrono record does not end the search; a deeper one may still
    // answer.
    if (t != nullptr && t->chrono) return t;
  }
  return nullptr;
}

const locomotion::teleport_movement::TeleportState* LocomotorState::teleport_effect_state() const {
  for (const LocomotorState* s = this; s != nullptr; s = s->piggyback.get()) {
    const auto* t = runtime_of<TeleportRuntime>(*s, LocomotorKind::Teleport);
    if (t != nullptr && t->warp) return &*t->warp;
  }
  return nullptr;
}

void LocomotorState::teleport_process_stop() {
  // Only the first teleport runtime is touched, so a deeper one keeps its warp.
  TeleportRuntime* t = first_teleport(this);
  if (t == nullptr) return;
  // Cleared before the warp is checked, so the request is dropped even when no warp is armed.
  t->requested = false;
  if (!t->warp) return;
  if (t->warp->phase == TeleportPhase::Relocate) {
    t->warp.reset();
  } else {
    t->warp->destination.reset();
  }
}

std::optional<ConstTrackRuntimeRef> LocomotorState::selected_track_runtime(bool ship) const {
  return select(this, ship);
}

std::optional<TrackRuntimeRef> LocomotorState::selected_track_runtime(bool ship) { return select(this, ship); }

std::optional<std::optional<DriveCoord>> LocomotorState::track_destination(bool ship) const {
  return read_selected(*this, ship, [](const auto* s) { return s->destination; });
}

std::optional<std::optional<DriveCoord>> LocomotorState::track_head(bool ship) const {
  return read_selected(*this, ship, [](const auto* s) { return s->head_to; });
}

std::optional<TrackProgress> LocomotorState::track_progress(bool ship) const {
  return read_selected(*this, ship, [](const auto* s) { return s->track; });
}

std::optional<bool> LocomotorState::track_valid(bool ship) const {
  return read_selected(*this, ship, [](const auto* s) { return s->track_valid; });
}

std::optional<bool> LocomotorState::track_turn_latched(bool ship) const {
  return read_selected(*this, ship, [](const auto* s) { return s->turn_latched; });
}

std::optional<bool> LocomotorState::drive_straight() const {
  // Bypasses `read_selected`, whose callback has to compile for ship states as well. Selecting
  // with `false` yields only the drive alternative, so the `std::get` below cannot fail.
  const auto selected = select(this, false);
  if (!selected) return std::nullopt;
  return std::get<const DriveLocomotionRuntime*>(*selected)->straight;
}

std::optional<util::native_x87::NativeF64Bits> LocomotorState::track_target_fraction_native(bool ship) const {
  return read_selected(*this, ship, [](const auto* s) {
    // std::visit needs the same result type for both alternatives, and the cast fixes it.
    return static_cast<util::native_x87::NativeF64Bits>(s->target_speed_fraction);
  });
}

bool LocomotorState::store_track_destination(bool ship, const std::optional<DriveCoord>& destination) {
  return store_selected(this, ship, track_mutation::Destination{destination});
}

bool LocomotorState::store_track_head(bool ship, const std::optional<DriveCoord>& head) {
  return store_selected(this, ship, track_mutation::Head{head});
}

bool LocomotorState::store_track_progress(bool ship, const TrackProgress& progress) {
  return store_selected(this, ship, track_mutation::Progress{progress});
}

bool LocomotorState::store_track_valid(bool ship, bool valid) {
  return store_selected(this, ship, track_mutation::Valid{valid});
}

bool LocomotorState::store_track_turn_latched(bool ship, bool latched) {
  return store_selected(this, ship, track_mutation::TurnLatched{latched});
}

bool LocomotorState::store_track_target_fraction_native(bool ship, util::native_x87::NativeF64Bits fraction) {
  return store_selected(this, ship, track_mutation::TargetFractionNative{fraction});
}

bool LocomotorState::store_drive_straight(bool straight) {
  // Passing `false` selects drive states only, so this mutation cannot reach the ship branch that
  // stops the program.
  return store_selected(this, false, track_mutation::DriveStraight{straight});
}

bool LocomotorState::ensure_installed_track_state() {
  if (kind == LocomotorKind::Drive) {
    auto* drive = runtime_payload.get_if<DriveRuntime>();
    if (drive == nullptr) return false;
    // Created only when missing, so calling this again keeps the track progress already stored.
    if (!drive->retained) drive->retained = DriveLocomotionRuntime{};
    return true;
  }
  if (kind == LocomotorKind::Ship) {
    auto* ship = runtime_payload.get_if<ShipRuntime>();
    if (ship == nullptr) return false;
    if (!ship->retained) ship->retained = ShipLocomotionRuntime{};
    return true;
  }
  return false;
}

void locomotor_power_off(LocomotorPowerHost& world, std::uint64_t id) {
  // When the host reports the entity as handled, the work ends here and this function leaves
  // `powered` as it is.
  if (world.hover_power_off(id)) return;
  if (world.fly_power_off(id)) return;
  if (LocomotorState* s = world.locomotor_mut(id)) s->powered = false;
}

bool LocomotorReadyState::is_moving_now() const {
  using util::native_x87::MaskedX87Chop53;
  using util::native_x87::MaskedX87Ordering;
  // Rejects infinities and NaN before comparing, so only a finite value above zero passes.
  const auto positive_finite = [](util::native_x87::NativeF64Bits bits) {
    const auto v = MaskedX87Chop53::load_f64(bits.bits());
    return v.is_finite() && MaskedX87Chop53::compare(v, MaskedX87Chop53::load_i32(0)) == MaskedX87Ordering::Greater;
  };
  // Drive and Ship facts both derive from Track and share its handler. For a teleport the mask
  // drops the bit worth 2, so 1 and 3 count as moving while 0, 2 and 5 do not. A jumpjet is still
  // in flight states 0 and 2, and a tunneller moves when its state's underlying value is above 1.
  return std::visit(
      util::overloaded::Overloaded{
          [](const ready_state::Track& t) {
            // Turning the body is enough by itself. Otherwise all three conditions must hold, so a
            // travelling object with a head but speed 0 is not moving.
            return t.body_turning || (t.travelling && t.head_present && t.current_speed > 0);
          },
          [](const ready_state::Hover& h) {
            const auto v = MaskedX87Chop53::load_f64(h.requested_speed.bits());
            // Any finite non-zero speed counts, even a negative one, whereas the walk case asks
            // for a value above zero. The finite check must come first, since `finite()` is read
            // only after it.
            return h.has_destination_or_head && v.is_finite() && !(v.finite().is_zero());
          },
          [&](const ready_state::Walk& w) { return w.moving && positive_finite(w.speed_factor) && w.head_present; },
          [](const ready_state::Teleport& t) { return (t.is_moving & ~std::uint8_t{2}) == 1; },
          [](const ready_state::Jumpjet& j) { return j.flight_state != 0 && j.flight_state != 2; },
          [](const ready_state::Tunnel& t) { return static_cast<std::uint8_t>(t.state) > 1; },
          [](const ready_state::Mech& m) { return m.body_turning || m.walking; },
      },
      facts);
}

}  // namespace sim::movement::locomotor

const sim::movement::locomotor::LocomotorState& util::save_codec::NewtypeForm<
    sim::movement::locomotor::StashedLayer>::get(const sim::movement::locomotor::StashedLayer& layer) {
  // A layer being saved borrows its state and a layer just loaded owns it; the borrowed one takes
  // precedence. With neither there is nothing to return, and the program stops.
  if (layer.written != nullptr) return *layer.written;
  if (layer.read == nullptr) util::invariant_failed("a stashed locomotor written from a layer that holds none");
  return *layer.read;
}

void util::save_codec::NewtypeForm<sim::movement::locomotor::StashedLayer>::set(
    sim::movement::locomotor::StashedLayer& layer, Inner&& inner) {
  // Cleared because `get` prefers the borrowed pointer and would otherwise hide the state just
  // read.
  layer.written = nullptr;
  layer.read = std::make_unique<Inner>(std::move(inner));
}

util::save_codec::ProxyForm<sim::movement::locomotor::StashedLocomotor>::Proxy util::save_codec::ProxyForm<
    sim::movement::locomotor::StashedLocomotor>::to_proxy(const sim::movement::locomotor::StashedLocomotor& stash) {
  if (!stash.has_value()) return std::nullopt;
  // Wraps a borrowed pointer without copying, so the stash must outlive the proxy. Deeper layers
  // are not wrapped here; they are saved through the nested state's own piggyback field.
  return sim::movement::locomotor::StashedLayer{stash.get(), nullptr};
}

util::Result<> util::save_codec::ProxyForm<sim::movement::locomotor::StashedLocomotor>::from_proxy(
    sim::movement::locomotor::StashedLocomotor& stash, Proxy&& read) {
  // Each level is refused as soon as it is read, so the count never runs
  // past one more than the bound.
  std::unique_ptr<sim::movement::locomotor::LocomotorState> state = read ? std::move(read->read) : nullptr;
  std::size_t depth = 0;
  for (const auto* layer = state.get(); layer != nullptr; layer = layer->piggyback.get()) {
    // The count rises before the test, so a chain of exactly 64 stashed layers is accepted and the
    // 65th is refused.
    if (++depth > sim::movement::locomotor::kMaxPiggybackDepth) {
      return util::fail("piggyback chain nests more than {} stashed locomotors",
                        sim::movement::locomotor::kMaxPiggybackDepth);
    }
  }
  // Reached only when the depth is within bounds, so a refused chain leaves the caller's stash as
  // it was. A proxy without a state empties the stash.
  stash.boxed() = std::move(state);
  return {};
}
