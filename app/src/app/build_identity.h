#pragma once

// The running build's identity, written by `--version` and `--probe` as
// compact JSON with keys in a fixed order.

#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace app::build_identity {

struct BuildIdentity {
  std::string package_version;
  std::string network_build;
  bool helios = false;
  bool npatch = false;
  bool tilmx = false;
  std::string target;
  std::optional<std::string> commit;

  nlohmann::ordered_json to_json() const;
};

struct VersionReport {
  std::string version;  // "<package version>:<network build digest>"
  BuildIdentity build_identity;

  nlohmann::ordered_json to_json() const;
};

BuildIdentity build_identity();

// The package version, a colon and the network build digest; the build id
// that network peers compare.
std::string version_text();

VersionReport version_report();

// The `--version` line: the version report as compact JSON, no line end.
std::string version_line();

}  // namespace app::build_identity
