/*
 * Passes credential saves and requests to the installed hooks. note_loaded keeps only a digest of
 * the loaded pair, which save uses to avoid storing an unchanged pair again. Requests are
 * numbered, and starting or cancelling one drops the result still pending, which take otherwise
 * hands over once. The digest and the request slot have separate mutexes, and neither is held
 * while a hook runs.
 */
#include "util/android_credentials.h"

#include <mutex>

#include "util/ascii.h"
#include "util/fnv1a.h"
#include "util/hook_cell.h"

namespace util::android_credentials {
namespace {

hook_cell::HookCell<Hooks>& cell() {
  static hook_cell::HookCell<Hooks> hooks;
  return hooks;
}

struct Loaded {
  std::mutex mutex;
  std::optional<std::uint64_t> digest;
};

Loaded& loaded() {
  static Loaded instance;
  return instance;
}

struct RequestSlot {
  std::mutex mutex;
  std::uint64_t number = 0;
  std::optional<Credentials> pending;
};

RequestSlot& slot() {
  static RequestSlot instance;
  return instance;
}

// A new request number, dropping any pending result.
std::uint64_t next_request() {
  RequestSlot& s = slot();
  std::lock_guard lock(s.mutex);
  s.pending.reset();
  // Incremented before it is returned, so the first number is 1.
  return ++s.number;
}

}  // namespace

bool install(Hooks hooks) { return cell().fill(hooks); }

std::uint64_t digest(std::string_view user_name, std::string_view password) {
  std::uint64_t hash = fnv1a::kOffsetBasis;
  // Only the name is folded to lower case: "Ann" and "ann" with the same password give one digest,
  // while a password differing in case gives another.
  for (char c : user_name) fnv1a::mix(hash, static_cast<std::uint8_t>(ascii::to_lower(c)));
  fnv1a::mix(hash, 0xFF);
  for (char c : password) fnv1a::mix(hash, static_cast<std::uint8_t>(c));
  fnv1a::mix(hash, 0xFF);
  return hash;
}

void note_loaded(std::string_view user_name, std::string_view password) {
  const std::uint64_t value = digest(user_name, password);
  std::lock_guard lock(loaded().mutex);
  loaded().digest = value;
}

void clear_loaded() {
  std::lock_guard lock(loaded().mutex);
  loaded().digest.reset();
}

void save(std::string_view user_name, std::string_view password) {
  if (user_name.empty() || password.empty()) return;
  std::optional<std::uint64_t> previous;
  {
    std::lock_guard lock(loaded().mutex);
    // Saving uses up the digest: a second save of the same pair finds none and reaches the hook.
    // The early return for an empty name or password leaves it in place.
    previous = std::exchange(loaded().digest, std::nullopt);
  }
  if (previous && *previous == digest(user_name, password)) return;
  const Hooks* hooks = cell().get();
  if (hooks != nullptr && hooks->save != nullptr) hooks->save(user_name, password);
}

void request() {
  const Hooks* hooks = cell().get();
  if (hooks == nullptr) return;
  const std::uint64_t number = next_request();
  if (hooks->request != nullptr) hooks->request(number);
}

void cancel() {
  (void)next_request();
  // Looked up after the slot is cleared, so a pending result is dropped even when no hooks are
  // installed.
  const Hooks* hooks = cell().get();
  if (hooks != nullptr && hooks->cancel != nullptr) hooks->cancel();
}

std::optional<Credentials> take() {
  RequestSlot& s = slot();
  std::lock_guard lock(s.mutex);
  return std::exchange(s.pending, std::nullopt);
}

}  // namespace util::android_credentials
