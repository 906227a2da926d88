/*
 * Keeps one hook for the whole process and builds player handles from suffix text. handle_suffix
 * asks the hook anew on each call, while suffixed_handle touches no shared state and works on the
 * suffix its caller passes.
 */
#include "util/device_identity.h"

#include "util/hook_cell.h"
#include "util/utf8.h"

namespace util::device_identity {
namespace {

hook_cell::HookCell<Hooks>& cell() {
  static hook_cell::HookCell<Hooks> hooks;
  return hooks;
}

}  // namespace

bool install(Hooks hooks) { return cell().fill(hooks); }

std::optional<std::string> handle_suffix() {
  const Hooks* hooks = cell().get();
  if (hooks == nullptr || hooks->suffix == nullptr) return std::nullopt;
  std::optional<std::string> suffix = hooks->suffix();
  if (!suffix) return std::nullopt;
  std::string_view trimmed = utf8::trim(*suffix);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

std::string suffixed_handle(std::string_view handle, const std::optional<std::string>& suffix, std::size_t max_bytes) {
  if (!suffix) return std::string(handle);
  const std::string_view trimmed = utf8::trim(*suffix);
  if (trimmed.empty()) return std::string(handle);
  std::string candidate = std::string(handle) + "-" + std::string(trimmed);
  if (candidate.size() > max_bytes) {
    // Backs up from the limit to the start of a character: "Player-Zoë" has 11 bytes, so a limit
    // of 10 moves the cut to 9 and gives "Player-Zo".
    std::size_t cut = max_bytes;
    while (cut > 0 && utf8::is_continuation(candidate[cut])) --cut;
    candidate.resize(cut);
  }
  // The handle itself is never shortened, even when it is longer than max_bytes.
  return candidate.size() > handle.size() ? candidate : std::string(handle);
}

}  // namespace util::device_identity
