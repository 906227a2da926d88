#pragma once

// The sign-in ticket that an outside launcher hands over through the
// environment (TILMARK_LAUNCH_TICKET, TILMARK_LOBBY_URL), kept in a
// process-wide slot until the online sign-in takes it. The ticket is a
// credential: it is never logged or put in a message, and it is only kept
// for an https lobby address.

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace util::launch_ticket {

inline constexpr const char* kTicketVariable = "TILMARK_LAUNCH_TICKET";
inline constexpr const char* kLobbyVariable = "TILMARK_LOBBY_URL";
inline constexpr std::size_t kTicketLength = 43;

struct LaunchTicket {
  std::string ticket;  // 43 characters of the URL-safe base64 alphabet
  std::string lobby;   // trimmed, no trailing '/', https
  friend bool operator==(const LaunchTicket&, const LaunchTicket&) = default;
};

// What the slot holds.
struct Empty {
  friend bool operator==(const Empty&, const Empty&) = default;
};
struct Ready {
  LaunchTicket ticket;
  friend bool operator==(const Ready&, const Ready&) = default;
};
// A ticket was handed over but is unusable.
struct Malformed {
  friend bool operator==(const Malformed&, const Malformed&) = default;
};
// A valid ticket without a usable lobby address.
struct NoLobby {
  friend bool operator==(const NoLobby&, const NoLobby&) = default;
};
// A valid ticket for a lobby address that is not https.
struct InsecureLobby {
  friend bool operator==(const InsecureLobby&, const InsecureLobby&) = default;
};
using TicketState = std::variant<Empty, Ready, Malformed, NoLobby, InsecureLobby>;

// The state for a handed-over ticket value and the lobby variable's value
// (nothing when unset or not valid Unicode).
TicketState classify(std::string_view ticket, std::optional<std::string_view> lobby);

// Moves a ticket handed over in the environment into the slot, removing the
// ticket variable from the environment at once. Nothing happens when the
// ticket variable is not set.
void take_from_env();

// Empties the slot; gives the ticket when it was ready. An unusable ticket is
// reported once, as a warning, here.
std::optional<LaunchTicket> take();

}  // namespace util::launch_ticket
