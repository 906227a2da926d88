/*
 * Fixed texts for the owner's guards, kept as views over string literals, so they can be passed on
 * or stored without a copy and stay valid for the whole run.
 */
#pragma once

// The owner's guard sentences, shared by its source files.

#include <string_view>

namespace rules::process_owner::messages {

inline constexpr std::string_view kReentered = "Rules transition reentered";
inline constexpr std::string_view kMayNotReenter = "native Rules registry transition may not be re-entered";
inline constexpr std::string_view kPrefixPending =
    "prepared Rules prefix must be consumed or cancelled before another Rules mutation";
// This text and the next two tell three ticket refusals apart: none given, no attempt pending, and
// a ticket from another attempt.
inline constexpr std::string_view kPrefixNeedsTicket = "prepared Rules prefix requires its loading attempt's ticket";
inline constexpr std::string_view kNoPendingAttempt = "Rules prefix ticket has no pending loading attempt";
inline constexpr std::string_view kForeignTicket = "Rules prefix ticket does not belong to the current loading attempt";
inline constexpr std::string_view kPostMapTogether = "TMCJ4F Rules and its post-map callback are admitted together";
inline constexpr std::string_view kCacheHitNeedsResult = "RMG cache hit requires its retained Rules result";

}  // namespace rules::process_owner::messages
