#pragma once

// Broken invariants. A state that no input can produce stops the program
// through invariant_failed, which runs the process-wide panic hook (the
// logger installs one that writes the panic record) and then aborts.

#include <functional>
#include <source_location>
#include <string>
#include <string_view>

namespace util {

struct PanicInfo {
  std::string message;  // the sentence naming the broken invariant
  std::source_location location;
  std::string thread_name;

  // "thread '{thread}' panicked at {file}:{line}:{column}:\n{message}"
  std::string description() const;
};

using PanicHook = std::function<void(const PanicInfo&)>;

// The default hook writes the description to standard error.
void default_panic_hook(const PanicInfo& info);

// Takes the current hook out (leaving the default in its place) and returns it.
PanicHook take_panic_hook();
void set_panic_hook(PanicHook hook);

// Names the calling thread for panic descriptions and the system's thread
// name (truncated by the system to 15 bytes).
void set_current_thread_name(std::string_view name);
std::string current_thread_name();

[[noreturn]] void invariant_failed(std::string_view sentence,
                                   std::source_location location = std::source_location::current());

// Stops the program when `holds` is false.
inline void check_invariant(bool holds, std::string_view sentence,
                            std::source_location location = std::source_location::current()) {
  if (!holds) [[unlikely]] {
    invariant_failed(sentence, location);
  }
}

}  // namespace util
