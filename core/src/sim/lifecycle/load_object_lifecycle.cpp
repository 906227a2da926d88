/*
 * Holds load overlay objects by handle, beside five lists of those handles, and walks each object
 * through a small state machine. construct_overlay creates the object in limbo and joins it to the
 * lists, begin_mark may put it on the map, and one of the finish methods closes its open
 * Constructed state. Once closed, begin_mark and the finish methods refuse the handle. A queued
 * object stays in the map and the lists until destroy_queued_overlay erases it, while the survivor
 * endings leave it held. Refusals and failed list growth come back as error values.
 */
#include "sim/lifecycle/load_object_lifecycle.h"

#include <fmt/format.h>

#include <algorithm>
#include <new>

#include "util/panic.h"

namespace sim::world::load_object_lifecycle {

namespace {

using util::state_hasher::StateHasher;

// Indexed by the enumerator's value in debug_name, so the order must match the declaration of
// LoadObjectRegistryKind.
constexpr std::array<std::string_view, 5> kRegistryNames = {"Object", "PointerExpiration", "AllAbstract", "TagRemoval",
                                                            "Overlay"};

// Without the test the cast would wrap 255 round to 0.
std::uint8_t add_broadcast(std::uint8_t count) { return count == 255 ? count : static_cast<std::uint8_t>(count + 1); }

// Makes room for one more handle, growing to max(2 * length, 4); false when
// that cannot be allocated.
bool make_room(std::vector<LoadOverlayHandle>& list) {
  if (list.size() < list.capacity()) return true;
  try {
    // The list is full here, so doubling really grows it: an empty list gets room for 4, a full
    // list of 4 gets room for 8.
    list.reserve(std::max<std::size_t>(2 * list.size(), 4));
  } catch (const std::bad_alloc&) {
    // A reserve that throws leaves the vector as it was, so the handles already listed survive.
    return false;
  }
  return true;
}

// The length goes in first so that neighbouring lists cannot blur together: {1},{2,3} and
// {1,2},{3} hash differently.
void hash_handles(StateHasher& hasher, const std::vector<LoadOverlayHandle>& list) {
  hasher.write_u64(list.size());
  for (const LoadOverlayHandle handle : list) hasher.write_u64(handle);
}

}  // namespace

std::string_view debug_name(LoadObjectRegistryKind kind) { return kRegistryNames[static_cast<std::size_t>(kind)]; }

std::string LoadOverlayLifecycleError::message() const {
  switch (kind_) {
    case Kind::DuplicateHandle:
      return fmt::format("load Overlay stable handle {} already exists", handle_);
    case Kind::UnknownHandle:
      return fmt::format("load Overlay handle {} does not exist", handle_);
    case Kind::RegistryCapacity:
      return fmt::format("load Overlay registry {} could not grow", debug_name(registry_));
    case Kind::DeferredQueueCapacity:
      return "load Overlay deferred-finalization queue could not grow";
    case Kind::InvalidTransition:
      return fmt::format("load Overlay handle {} crossed an invalid lifecycle transition", handle_);
  }
  return {};
}

std::string LoadOverlayLifecycleError::debug() const {
  switch (kind_) {
    case Kind::DuplicateHandle:
      return fmt::format("DuplicateHandle({})", handle_);
    case Kind::UnknownHandle:
      return fmt::format("UnknownHandle({})", handle_);
    case Kind::RegistryCapacity:
      // Doubled braces print as single ones, giving for example "RegistryCapacity { registry:
      // Object }".
      return fmt::format("RegistryCapacity {{ registry: {} }}", debug_name(registry_));
    case Kind::DeferredQueueCapacity:
      return "DeferredQueueCapacity";
    case Kind::InvalidTransition:
      return fmt::format("InvalidTransition({})", handle_);
  }
  return {};
}

std::vector<LoadOverlayHandle>& LoadObjectLifecycle::registry(LoadObjectRegistryKind kind) {
  switch (kind) {
    case LoadObjectRegistryKind::Object:
      return object_registry;
    case LoadObjectRegistryKind::PointerExpiration:
      return pointer_expiration_registry;
    case LoadObjectRegistryKind::AllAbstract:
      return all_abstract_registry;
    case LoadObjectRegistryKind::TagRemoval:
      return tag_removal_registry;
    case LoadObjectRegistryKind::Overlay:
      break;
  }
  return overlay_registry;
}

// Room is made before push_back, so the push never has to allocate and a failure leaves the list
// unchanged.
LifecycleResult<> LoadObjectLifecycle::try_join(LoadObjectRegistryKind kind, LoadOverlayHandle handle) {
  auto& list = registry(kind);
  if (!make_room(list)) return std::unexpected(LoadOverlayLifecycleError::registry_capacity(kind));
  list.push_back(handle);
  return {};
}

LifecycleResult<LoadOverlayHandle> LoadObjectLifecycle::construct_overlay(
    LoadOverlayHandle handle, std::int32_t x, std::int32_t y,
    std::optional<native_identity::NativeUniqueIdCursor>& cursor) {
  // Tested before objects[handle], which would otherwise hand back the existing object to be
  // overwritten. A refused duplicate also takes no native id.
  if (objects.contains(handle)) return std::unexpected(LoadOverlayLifecycleError::duplicate_handle(handle));
  LoadOverlayObject& object = objects[handle];
  // Only the low 16 bits are kept: 65537 becomes 1 and -1 becomes 65535.
  object.cell = {static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y)};
  for (const auto kind : {LoadObjectRegistryKind::Object, LoadObjectRegistryKind::PointerExpiration,
                          LoadObjectRegistryKind::AllAbstract, LoadObjectRegistryKind::TagRemoval}) {
    if (auto joined = try_join(kind, handle); !joined) return std::unexpected(joined.error());
  }
  if (!cursor) util::invariant_failed("runtime constructor requires the admitted Scenario native-ID cursor");
  // The id is drawn after the first four joins and before the Overlay one, so a failure among
  // those four leaves the cursor where it was. Moving this line would change which ids are used up
  // on failure.
  object.native_id = static_cast<std::uint32_t>(cursor->take_next());
  if (auto joined = try_join(LoadObjectRegistryKind::Overlay, handle); !joined) return std::unexpected(joined.error());
  return handle;
}

// Only the terminal path is tested, not limbo, so a repeated call on an open object simply stores
// the position again.
LifecycleResult<std::array<std::uint16_t, 2>> LoadObjectLifecycle::begin_mark(
    LoadOverlayHandle handle, std::optional<std::array<std::int32_t, 3>> at) {
  const auto found = objects.find(handle);
  if (found == objects.end()) return std::unexpected(LoadOverlayLifecycleError::unknown_handle(handle));
  LoadOverlayObject& object = found->second;
  if (object.terminal_path != LoadOverlayTerminalPath::Constructed) {
    return std::unexpected(LoadOverlayLifecycleError::invalid_transition(handle));
  }
  object.limbo = false;
  // A cell is 256 leptons wide and 128 reaches its middle, so cell (10, 3) gives (2688, 896, 0).
  // Widening to 32 bits first leaves room for the largest cell: 65535 gives 16777088.
  object.world = at.value_or(std::array<std::int32_t, 3>{std::int32_t{object.cell[0]} * 256 + 128,
                                                         std::int32_t{object.cell[1]} * 256 + 128, 0});
  object.on_map = true;
  object.redraw = true;
  // This is the cell from construction; a position passed in does not alter it.
  return object.cell;
}

LifecycleResult<> LoadObjectLifecycle::queue(LoadOverlayHandle handle, lifecycle::DeferredDeleteQueue& queue,
                                             std::uint8_t broadcasts) {
  const auto found = objects.find(handle);
  if (found == objects.end()) return std::unexpected(LoadOverlayLifecycleError::unknown_handle(handle));
  LoadOverlayObject& object = found->second;
  // Objects start in limbo, so begin_mark must have succeeded before an object can be queued.
  if (object.terminal_path != LoadOverlayTerminalPath::Constructed || object.limbo) {
    return std::unexpected(LoadOverlayLifecycleError::invalid_transition(handle));
  }
  for (std::uint8_t i = 0; i < broadcasts; ++i)
    object.expiration_broadcasts = add_broadcast(object.expiration_broadcasts);
  object.alive = false;
  object.limbo = true;
  object.on_map = false;
  object.terminal_path = LoadOverlayTerminalPath::CommonQueued;
  try {
    // The ticket names the object by handle, and the object itself stays in the map until
    // destroy_queued_overlay is called for it.
    queue.append({lifecycle::DeferredDeleteKind::Overlay, handle});
  } catch (const std::bad_alloc&) {
    return std::unexpected(LoadOverlayLifecycleError::deferred_queue_capacity());
  }
  return {};
}

// Shares the CommonQueued ending with finish_wall_reject; afterwards the broadcast count, 1 here
// and 2 there, is what tells the two apart.
LifecycleResult<> LoadObjectLifecycle::finish_common(LoadOverlayHandle handle, lifecycle::DeferredDeleteQueue& q) {
  return queue(handle, q, 1);
}

LifecycleResult<> LoadObjectLifecycle::finish_wall_reject(LoadOverlayHandle handle, lifecycle::DeferredDeleteQueue& q) {
  return queue(handle, q, 2);
}

LifecycleResult<> LoadObjectLifecycle::finish_slope_survivor(LoadOverlayHandle handle) {
  const auto found = objects.find(handle);
  if (found == objects.end()) return std::unexpected(LoadOverlayLifecycleError::unknown_handle(handle));
  LoadOverlayObject& object = found->second;
  if (object.terminal_path != LoadOverlayTerminalPath::Constructed || object.limbo) {
    return std::unexpected(LoadOverlayLifecycleError::invalid_transition(handle));
  }
  // Only limbo and the terminal path change: alive and on_map keep their values, no broadcast is
  // counted and nothing is queued.
  object.limbo = true;
  object.terminal_path = LoadOverlayTerminalPath::SlopeSurvivor;
  return {};
}

LifecycleResult<> LoadObjectLifecycle::finish_unrevealed_survivor(LoadOverlayHandle handle) {
  const auto found = objects.find(handle);
  if (found == objects.end()) return std::unexpected(LoadOverlayLifecycleError::unknown_handle(handle));
  LoadOverlayObject& object = found->second;
  // The opposite limbo test to the other endings: this one is for an object that begin_mark never
  // took out of limbo.
  if (object.terminal_path != LoadOverlayTerminalPath::Constructed || !object.limbo) {
    return std::unexpected(LoadOverlayLifecycleError::invalid_transition(handle));
  }
  object.terminal_path = LoadOverlayTerminalPath::UnrevealedSurvivor;
  return {};
}

LifecycleResult<> LoadObjectLifecycle::destroy_queued_overlay(LoadOverlayHandle handle) {
  if (!objects.contains(handle)) return std::unexpected(LoadOverlayLifecycleError::unknown_handle(handle));
  for (auto* list : {&overlay_registry, &object_registry, &pointer_expiration_registry, &all_abstract_registry,
                     &tag_removal_registry}) {
    // Erasing keeps the remaining handles in their order, which matters because hash_state reads
    // the lists in sequence.
    std::erase(*list, handle);
  }
  objects.erase(handle);
  return {};
}

void LoadObjectLifecycle::hash_state(StateHasher& hasher) const {
  // With no object held not even the label is written, so the hasher is left untouched.
  if (objects.empty()) return;
  util::state_hasher::hash_value(hasher, std::string_view("RetainedOverlayRegistry"));
  hasher.write_u64(objects.size());
  // The map iterates in ascending handle order, so the order of construction does not affect this
  // part of the hash.
  for (const auto& [handle, object] : objects) {
    hasher.write_u64(handle);
    hasher.write_u16(object.cell[0]);
    hasher.write_u16(object.cell[1]);
    hasher.write_u64(object.world.size());
    std::array<std::uint8_t, 12> world{};
    for (std::size_t i = 0; i < 3; ++i) {
      const auto v = static_cast<std::uint32_t>(object.world[i]);
      // Shifting writes each coordinate low byte first whatever the host's byte order: 2688
      // becomes 80 0A 00 00 in hex. The unsigned cast above gives negative values their two's
      // complement bytes.
      for (std::size_t b = 0; b < 4; ++b) world[i * 4 + b] = static_cast<std::uint8_t>(v >> (8 * b));
    }
    hasher.write(world);
    // The presence flag keeps a missing id distinct from an id of 0.
    hasher.write_i64(object.native_id ? 1 : 0);
    if (object.native_id) hasher.write_i32(static_cast<std::int32_t>(*object.native_id));
    hasher.write_u8(object.alive);
    hasher.write_u8(object.limbo);
    hasher.write_u8(object.on_map);
    hasher.write_u8(object.redraw);
    hasher.write_u8(object.expiration_broadcasts);
    // The enumerator's number is hashed, so reordering LoadOverlayTerminalPath would change the
    // result.
    hasher.write_i64(static_cast<std::int64_t>(object.terminal_path));
  }
  for (const auto* list : {&object_registry, &pointer_expiration_registry, &all_abstract_registry,
                           &tag_removal_registry, &overlay_registry}) {
    hash_handles(hasher, *list);
  }
}

}  // namespace sim::world::load_object_lifecycle
