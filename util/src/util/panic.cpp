/*
 * Stops the program on a broken invariant: invariant_failed gathers the sentence, source location
 * and thread name, passes them to the process-wide hook and aborts. The hook sits in one slot
 * behind one mutex, and taking or clearing it puts the default back, so the slot is not left
 * empty.
 */
#include "util/panic.h"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include <fmt/format.h>

namespace util {
namespace {

std::mutex& hook_mutex() {
  static std::mutex m;
  return m;
}

PanicHook& hook_slot() {
  static PanicHook hook = default_panic_hook;
  return hook;
}

thread_local std::string t_thread_name;

}  // namespace

std::string PanicInfo::description() const {
  return fmt::format("thread '{}' panicked at {}:{}:{}:\n{}", thread_name.empty() ? "<unnamed>" : thread_name,
                     location.file_name(), location.line(), location.column(), message);
}

void default_panic_hook(const PanicInfo& info) {
  std::string text = info.description();
  text += '\n';
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

PanicHook take_panic_hook() {
  std::lock_guard lock(hook_mutex());
  PanicHook out = std::move(hook_slot());
  hook_slot() = default_panic_hook;
  return out;
}

void set_panic_hook(PanicHook hook) {
  std::lock_guard lock(hook_mutex());
  hook_slot() = hook ? std::move(hook) : PanicHook(default_panic_hook);
}

void set_current_thread_name(std::string_view name) {
  t_thread_name = std::string(name);
  // A pthread name holds 15 bytes and a terminator, and a longer one is refused, so it is cut here
  // while t_thread_name keeps the full name.
  std::string system_name(name.substr(0, 15));
  pthread_setname_np(pthread_self(), system_name.c_str());
}

std::string current_thread_name() {
  if (!t_thread_name.empty()) return t_thread_name;
  char buffer[16] = {};
  if (pthread_getname_np(pthread_self(), buffer, sizeof buffer) == 0) return buffer;
  return {};
}

void invariant_failed(std::string_view sentence, std::source_location location) {
  PanicInfo info{std::string(sentence), location, current_thread_name()};
  // The hook is copied under the lock but called after its release, so a hook that itself sets or
  // takes the hook does not deadlock.
  PanicHook hook;
  {
    std::lock_guard lock(hook_mutex());
    hook = hook_slot();
  }
  if (hook) hook(info);
  std::abort();
}

}  // namespace util
