#pragma once

// The short-lived overlay objects that placing an overlay makes, as the
// engine makes them: each is constructed, joins the object registries,
// takes a native id, may be marked on the map, and then settles or is
// queued for deletion and destroyed when the queue is drained. The record
// is saved with the world and folded into its hash, since the native ids
// and registry positions these steps take are part of every peer's state.

#include <array>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/lifecycle/deferred_delete.h"
#include "sim/session/native_identity.h"
#include "util/save_codec/forms.h"
#include "util/state_hasher.h"

namespace sim::world::load_object_lifecycle {

using LoadOverlayHandle = std::uint64_t;

// How an object's life ended; Constructed while it is still open.
enum class LoadOverlayTerminalPath : std::uint8_t { Constructed, UnrevealedSurvivor, CommonQueued, SlopeSurvivor };

enum class LoadObjectRegistryKind : std::uint8_t { Object, PointerExpiration, AllAbstract, TagRemoval, Overlay };

std::string_view debug_name(LoadObjectRegistryKind kind);

struct LoadOverlayObject {
  std::array<std::uint16_t, 2> cell{};
  std::array<std::int32_t, 3> world{};  // leptons
  std::optional<std::uint32_t> native_id;
  bool alive = true;
  bool limbo = true;
  bool on_map = false;
  bool redraw = false;
  // Saturates at 255.
  std::uint8_t expiration_broadcasts = 0;
  LoadOverlayTerminalPath terminal_path = LoadOverlayTerminalPath::Constructed;

  friend bool operator==(const LoadOverlayObject&, const LoadOverlayObject&) = default;

  static constexpr std::string_view kSavedName = "LoadOverlayObject";
  template <class V>
  void fields(V& v) {
    v.field("cell", cell);
    v.field("world", world);
    v.field("native_id", native_id);
    v.field("alive", alive);
    v.field("limbo", limbo);
    v.field("on_map", on_map);
    v.field("redraw", redraw);
    v.field("expiration_broadcasts", expiration_broadcasts);
    v.field("terminal_path", terminal_path);
  }
};

class LoadOverlayLifecycleError {
 public:
  enum class Kind : std::uint8_t {
    DuplicateHandle,
    UnknownHandle,
    RegistryCapacity,
    DeferredQueueCapacity,
    InvalidTransition
  };
  static LoadOverlayLifecycleError duplicate_handle(LoadOverlayHandle h) { return {Kind::DuplicateHandle, h, {}}; }
  static LoadOverlayLifecycleError unknown_handle(LoadOverlayHandle h) { return {Kind::UnknownHandle, h, {}}; }
  static LoadOverlayLifecycleError registry_capacity(LoadObjectRegistryKind r) {
    return {Kind::RegistryCapacity, 0, r};
  }
  static LoadOverlayLifecycleError deferred_queue_capacity() { return {Kind::DeferredQueueCapacity, 0, {}}; }
  static LoadOverlayLifecycleError invalid_transition(LoadOverlayHandle h) { return {Kind::InvalidTransition, h, {}}; }

  Kind kind() const { return kind_; }
  LoadOverlayHandle handle() const { return handle_; }
  LoadObjectRegistryKind registry() const { return registry_; }
  std::string message() const;
  // The variant name, the handle as a tuple field, the registry as a named one.
  std::string debug() const;
  friend bool operator==(const LoadOverlayLifecycleError&, const LoadOverlayLifecycleError&) = default;

 private:
  LoadOverlayLifecycleError(Kind kind, LoadOverlayHandle handle, LoadObjectRegistryKind registry)
      : kind_(kind), handle_(handle), registry_(registry) {}
  Kind kind_;
  LoadOverlayHandle handle_;
  LoadObjectRegistryKind registry_;
};

template <class T = void>
using LifecycleResult = std::expected<T, LoadOverlayLifecycleError>;

struct LoadObjectLifecycle {
  std::map<LoadOverlayHandle, LoadOverlayObject> objects;
  std::vector<LoadOverlayHandle> object_registry;
  std::vector<LoadOverlayHandle> pointer_expiration_registry;
  std::vector<LoadOverlayHandle> all_abstract_registry;
  std::vector<LoadOverlayHandle> tag_removal_registry;
  std::vector<LoadOverlayHandle> overlay_registry;

  // A new object at the cell (each coordinate cut to 16 bits), in limbo,
  // joined to the Object, PointerExpiration, AllAbstract and TagRemoval
  // registries, given the cursor's next native id, then joined to Overlay.
  // A world without the cursor is a broken invariant.
  LifecycleResult<LoadOverlayHandle> construct_overlay(LoadOverlayHandle handle, std::int32_t x, std::int32_t y,
                                                       std::optional<native_identity::NativeUniqueIdCursor>& cursor);
  LifecycleResult<> try_join(LoadObjectRegistryKind kind, LoadOverlayHandle handle);
  // Takes the object out of limbo onto the map at the position, or at its
  // cell's centre without one; the object's cell.
  LifecycleResult<std::array<std::uint16_t, 2>> begin_mark(LoadOverlayHandle handle,
                                                           std::optional<std::array<std::int32_t, 3>> at);
  // A marked object leaves the map and is queued for deletion.
  LifecycleResult<> finish_common(LoadOverlayHandle handle, lifecycle::DeferredDeleteQueue& queue);
  // As finish_common, with one more expiration broadcast.
  LifecycleResult<> finish_wall_reject(LoadOverlayHandle handle, lifecycle::DeferredDeleteQueue& queue);
  LifecycleResult<> finish_slope_survivor(LoadOverlayHandle handle);
  LifecycleResult<> finish_unrevealed_survivor(LoadOverlayHandle handle);
  // The drain of the object's Overlay ticket: every registry lets go of it
  // and it is gone. A handle not held is refused and changes nothing.
  LifecycleResult<> destroy_queued_overlay(LoadOverlayHandle handle);
  bool has_overlay(LoadOverlayHandle handle) const { return objects.contains(handle); }
  // Nothing while no object is held.
  void hash_state(util::state_hasher::StateHasher& hasher) const;

  friend bool operator==(const LoadObjectLifecycle&, const LoadObjectLifecycle&) = default;

  static constexpr std::string_view kSavedName = "LoadObjectLifecycle";
  template <class V>
  void fields(V& v) {
    v.field("objects", objects);
    v.field("object_registry", object_registry);
    v.field("pointer_expiration_registry", pointer_expiration_registry);
    v.field("all_abstract_registry", all_abstract_registry);
    v.field("tag_removal_registry", tag_removal_registry);
    v.field("overlay_registry", overlay_registry);
  }

 private:
  std::vector<LoadOverlayHandle>& registry(LoadObjectRegistryKind kind);
  LifecycleResult<> queue(LoadOverlayHandle handle, lifecycle::DeferredDeleteQueue& queue, std::uint8_t broadcasts);
};

}  // namespace sim::world::load_object_lifecycle

template <>
struct util::save_codec::EnumForm<sim::world::load_object_lifecycle::LoadOverlayTerminalPath> {
  static constexpr std::string_view kName = "LoadOverlayTerminalPath";
  static constexpr std::array<std::string_view, 4> kVariants = {"Constructed", "UnrevealedSurvivor", "CommonQueued",
                                                                "SlopeSurvivor"};
};
