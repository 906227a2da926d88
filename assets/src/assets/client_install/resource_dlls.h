#pragma once

// Which of a mod's libraries the retail engine would load, as an outside
// match client's launch settings tell it: none, all, or those matching the
// hook loader's "-i=" patterns.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace assets::client_install::resource_dlls {

inline constexpr std::string_view kHostExecutable = "playmd.exe";

class ResourceDlls {
 public:
  enum class Kind : std::uint8_t { NoneHosted, AllHosted, Listed };

  static ResourceDlls none_hosted() { return ResourceDlls(Kind::NoneHosted, {}); }
  static ResourceDlls all_hosted() { return ResourceDlls(Kind::AllHosted, {}); }
  // Patterns in order; an empty list is AllHosted.
  static ResourceDlls listed(std::vector<std::string> patterns);

  // From the values of GameExecutableNames, GameLauncherExecutableName and
  // ExtraCommandLineParams, each possibly absent.
  static ResourceDlls from_launch(std::optional<std::string_view> game_executable_names,
                                  std::optional<std::string_view> launcher_name,
                                  std::optional<std::string_view> extra_parameters);

  // "playmd.exe" when the library counts as loaded into it.
  std::optional<std::string> host_for(std::string_view dll_name) const;

  Kind kind() const { return kind_; }
  const std::vector<std::string>& patterns() const { return patterns_; }

  friend bool operator==(const ResourceDlls&, const ResourceDlls&) = default;

 private:
  ResourceDlls(Kind kind, std::vector<std::string> patterns) : kind_(kind), patterns_(std::move(patterns)) {}

  Kind kind_;
  std::vector<std::string> patterns_;
};

// '*' takes any run of characters, '?' one character but never a '.', other
// characters compare with ASCII case ignored; characters are code points.
bool pattern_matches(std::string_view pattern, std::string_view name);

}  // namespace assets::client_install::resource_dlls
