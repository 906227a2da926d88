#include "util/android_credentials.h"

#include <mutex>

#include "util/ascii.h"
#include "util/hook_cell.h"

namespace util::android_credentials {
namespace {

constexpr std::uint64_t kFnvOffsetBasis = 0xcbf29ce484222325ULL;
constexpr std::uint64_t kFnvPrime = 0x100000001b3ULL;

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

void mix(std::uint64_t& hash, unsigned char byte) {
  hash ^= byte;
  hash *= kFnvPrime;
}

// A new request number, dropping any pending result.
std::uint64_t next_request() {
  RequestSlot& s = slot();
  std::lock_guard lock(s.mutex);
  s.pending.reset();
  return ++s.number;
}

}  // namespace

bool install(Hooks hooks) { return cell().fill(hooks); }

std::uint64_t digest(std::string_view user_name, std::string_view password) {
  std::uint64_t hash = kFnvOffsetBasis;
  for (char c : user_name) mix(hash, static_cast<unsigned char>(ascii::to_lower(c)));
  mix(hash, 0xFF);
  for (char c : password) mix(hash, static_cast<unsigned char>(c));
  mix(hash, 0xFF);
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
  const Hooks* hooks = cell().get();
  if (hooks != nullptr && hooks->cancel != nullptr) hooks->cancel();
}

std::optional<Credentials> take() {
  RequestSlot& s = slot();
  std::lock_guard lock(s.mutex);
  return std::exchange(s.pending, std::nullopt);
}

}  // namespace util::android_credentials
