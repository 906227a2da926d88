/*
 * Tracks one autofill session shared by the whole process and passes its events to the installed
 * hooks. sync skips a snapshot whose signature matches the last one, await_authentication and
 * commit switch the flag that is_editing reads, and cancel empties the session. Each operation
 * changes the state under the mutex and releases it before calling a hook, so a hook can call back
 * into these functions without deadlock.
 */
#include "util/android_autofill.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "util/fnv1a.h"
#include "util/hook_cell.h"

namespace util::android_autofill {
namespace {

hook_cell::HookCell<Hooks>& cell() {
  static hook_cell::HookCell<Hooks> hooks;
  return hooks;
}

struct RegisteredField {
  std::string name;
  std::uint32_t number = 0;
};

struct Session {
  std::mutex mutex;
  std::vector<Batch> batches;
  std::vector<RegisteredField> fields;
  std::uint32_t next_field = 0;
  bool awaiting_authentication = false;
  std::optional<std::uint64_t> signature;
};

Session& session() {
  static Session instance;
  return instance;
}

// The bytes, then a 0xFF separator.
void mix(std::uint64_t& hash, std::string_view bytes) {
  // The separator keeps field boundaries in the hash: without it, "ab" then "c" would hash like
  // "a" then "bc".
  for (char c : bytes) fnv1a::mix(hash, static_cast<std::uint8_t>(c));
  fnv1a::mix(hash, 0xFF);
}

std::uint64_t signature_of(const EditableSnapshot& snapshot) {
  std::uint64_t hash = fnv1a::kOffsetBasis;
  for (const auto& field : snapshot.fields) {
    mix(hash, field.name);
    mix(hash, field.text);
  }
  // No focus mixes in an empty text, which differs from the "0" of a focused first field.
  mix(hash, snapshot.focused ? std::to_string(*snapshot.focused) : std::string());
  return hash;
}

}  // namespace

bool install(Hooks hooks) { return cell().fill(hooks); }

bool is_editing() {
  if (cell().get() == nullptr) return false;
  Session& s = session();
  std::lock_guard lock(s.mutex);
  return !s.awaiting_authentication;
}

std::vector<Batch> take_batches() {
  Session& s = session();
  std::lock_guard lock(s.mutex);
  return std::exchange(s.batches, {});
}

void sync(const EditableSnapshot& snapshot) {
  const Hooks* hooks = cell().get();
  if (hooks == nullptr) return;
  const std::uint64_t signature = signature_of(snapshot);
  {
    Session& s = session();
    std::lock_guard lock(s.mutex);
    if (s.signature == signature) return;
    // Stored before the hook runs, so a repeated sync of the same snapshot stops at the test
    // above.
    s.signature = signature;
    for (const auto& field : snapshot.fields) {
      const bool known =
          std::any_of(s.fields.begin(), s.fields.end(), [&](const RegisteredField& r) { return r.name == field.name; });
      // A name keeps its number until cancel. Since cancel leaves next_field alone, numbers are
      // not reused: two names numbered 0 and 1 get 2 and 3 when registered again afterwards.
      if (!known) s.fields.push_back({field.name, s.next_field++});
    }
  }
  if (hooks->start_sync != nullptr) hooks->start_sync(snapshot);
}

void await_authentication() {
  const Hooks* hooks = cell().get();
  if (hooks == nullptr) return;
  {
    Session& s = session();
    std::lock_guard lock(s.mutex);
    s.awaiting_authentication = true;
  }
  if (hooks->await_authentication != nullptr) hooks->await_authentication();
}

void commit() {
  const Hooks* hooks = cell().get();
  if (hooks == nullptr) return;
  {
    Session& s = session();
    std::lock_guard lock(s.mutex);
    s.awaiting_authentication = false;
  }
  if (hooks->commit != nullptr) hooks->commit();
}

void cancel() {
  {
    Session& s = session();
    std::lock_guard lock(s.mutex);
    // Without this reset, the same screen shown again after a cancel would not start a sync.
    s.signature.reset();
    s.fields.clear();
    s.batches.clear();
    s.awaiting_authentication = false;
  }
  const Hooks* hooks = cell().get();
  if (hooks != nullptr && hooks->cancel != nullptr) hooks->cancel();
}

}  // namespace util::android_autofill
