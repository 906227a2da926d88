#pragma once

// A suffix that tells this device apart (its name, say), from a hook the
// platform layer may install once; used to make default player names
// distinct. Without a hook there is no suffix.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace util::device_identity {

struct Hooks {
  std::optional<std::string> (*suffix)();
};

// True when this call installed the hook.
bool install(Hooks hooks);

// The hook's text with white space trimmed; none without a hook, when it
// gives none, or when nothing is left after trimming.
std::optional<std::string> handle_suffix();

// handle + "-" + trimmed suffix, cut to `max_bytes` (never inside a
// character), when that is longer than the handle; otherwise the handle.
std::string suffixed_handle(std::string_view handle, const std::optional<std::string>& suffix, std::size_t max_bytes);

}  // namespace util::device_identity
