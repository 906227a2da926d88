#pragma once

// The bridge to a platform autofill service for the editable text fields of
// the current screen. The platform layer may install its hooks once;
// without them (as on iOS) every operation returns at once and every query
// is empty. The session state is kept under one mutex; hooks are called
// after it is released.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace util::android_autofill {

struct EditableField {
  std::string name;
  std::string text;
  friend bool operator==(const EditableField&, const EditableField&) = default;
};

struct EditableSnapshot {
  std::vector<EditableField> fields;
  std::optional<std::size_t> focused;  // index into fields; none when no field is focused

  static EditableSnapshot empty() { return {}; }
  friend bool operator==(const EditableSnapshot&, const EditableSnapshot&) = default;
};

// One autofilled value for a registered field.
struct Value {
  std::uint32_t field = 0;
  std::string text;
  friend bool operator==(const Value&, const Value&) = default;
};
using Batch = std::vector<Value>;

struct Hooks {
  void (*start_sync)(const EditableSnapshot& snapshot);
  void (*await_authentication)();
  void (*commit)();
  void (*cancel)();
};

// True when this call installed the hooks.
bool install(Hooks hooks);

// Without hooks false; with hooks true while no authentication is awaited.
bool is_editing();

// Every queued batch, leaving none.
std::vector<Batch> take_batches();

// With hooks: a snapshot that differs from the last one synchronised
// registers its new field names and starts a sync; the same one again does
// nothing.
void sync(const EditableSnapshot& snapshot);
void await_authentication();
void commit();

// Clears the session (no signature, fields, batches or awaited
// authentication), then calls the cancel hook if there is one.
void cancel();

}  // namespace util::android_autofill
