#pragma once

// The bridge to a platform credential store (saved sign-in names and
// passwords). The platform layer may install its hooks once; without them
// requests reach nothing and results stay empty. The bridge itself keeps
// only a digest of the credentials last loaded, so that saving the same
// pair again does not ask the store to write it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace util::android_credentials {

struct Hooks {
  void (*request)(std::uint64_t request_number);
  void (*cancel)();
  void (*save)(std::string_view user_name, std::string_view password);
};

// A result the platform delivered for the last request; what its fields
// hold is the platform side's.
struct Credentials {
  std::string user_name;
  std::string password;
};

// True when this call installed the hooks.
bool install(Hooks hooks);

// 64-bit FNV-1a over the ASCII-lower-cased user name, 0xFF, the password
// and 0xFF: user names compare without regard to ASCII case, passwords
// exactly, and ("ab", "c") differs from ("a", "bc").
std::uint64_t digest(std::string_view user_name, std::string_view password);

void note_loaded(std::string_view user_name, std::string_view password);
void clear_loaded();

// Nothing when either is empty. Otherwise uses up the loaded digest: when it
// was this pair, nothing more; else the save hook is called.
void save(std::string_view user_name, std::string_view password);

// With hooks: a new request number, any pending result dropped, then the
// request hook with the number. Without hooks nothing at all.
void request();
// A new request number and no pending result, then the cancel hook if any.
void cancel();
// The pending result, leaving none.
std::optional<Credentials> take();

}  // namespace util::android_credentials
