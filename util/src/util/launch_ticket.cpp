/*
 * Turns the launcher's two environment variables into one state and holds it in a mutex-guarded
 * slot until it is taken. take_from_env reads and classifies the values, then overwrites the slot;
 * take swaps the slot back to Empty, so one handover yields its ticket at most once. A bad ticket
 * passes silently through the first step and is only reported by the second.
 */
#include "util/launch_ticket.h"

#include <cstdlib>
#include <mutex>

#include "util/ascii.h"
#include "util/log.h"
#include "util/utf8.h"

namespace util::launch_ticket {
namespace {

std::mutex& ticket_mutex() {
  static std::mutex m;
  return m;
}

TicketState& TICKET() {
  static TicketState state;
  return state;
}

bool ticket_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// "https://" in any ASCII case, then at least one character.
bool https_address(std::string_view address) {
  constexpr std::string_view kScheme = "https://";
  return address.size() > kScheme.size() && ascii::starts_with_ignore_case(address, kScheme);
}

}  // namespace

TicketState classify(std::string_view ticket, std::optional<std::string_view> lobby) {
  if (ticket.size() != kTicketLength) return Malformed{};
  for (char c : ticket) {
    if (!ticket_char(c)) return Malformed{};
  }
  if (!lobby) return NoLobby{};
  std::string_view address = utf8::trim(*lobby);
  while (address.ends_with('/')) address.remove_suffix(1);
  if (address.empty()) return NoLobby{};
  if (!https_address(address)) return InsecureLobby{};
  return Ready{LaunchTicket{std::string(ticket), std::string(address)}};
}

void take_from_env() {
  const char* raw = std::getenv(kTicketVariable);
  if (raw == nullptr) return;
  // Copied first, because the pointer from getenv may not outlive unsetenv. Changing the
  // environment is not thread-safe, so no other thread may be using it during this call.
  std::string ticket(raw);
  ::unsetenv(kTicketVariable);
  std::optional<std::string> lobby;
  if (const char* value = std::getenv(kLobbyVariable); value != nullptr && utf8::is_valid(value)) lobby = value;
  TicketState state = classify(ticket, lobby);
  std::lock_guard lock(ticket_mutex());
  TICKET() = std::move(state);
}

std::optional<LaunchTicket> take() {
  TicketState state;
  {
    // The lock covers only the swap; the warnings below are logged after it is released.
    std::lock_guard lock(ticket_mutex());
    state = std::exchange(TICKET(), Empty{});
  }
  constexpr std::string_view kTarget = "tilmark_util::util::launch_ticket";
  if (auto* ready = std::get_if<Ready>(&state)) return std::move(ready->ticket);
  if (std::holds_alternative<Malformed>(state)) {
    log::warn(kTarget, "The launcher's sign-in ticket is malformed; it is ignored");
  } else if (std::holds_alternative<NoLobby>(state)) {
    log::warn(kTarget, "The launcher's sign-in ticket names no lobby; it is ignored");
  } else if (std::holds_alternative<InsecureLobby>(state)) {
    log::warn(kTarget, "The launcher's sign-in ticket names a lobby that is not https; it is ignored");
  }
  return std::nullopt;
}

}  // namespace util::launch_ticket
