/*
 * Collects the build's constants into one BuildIdentity and renders it as JSON: version_report
 * pairs that identity with version_text, and version_line dumps the nested objects as one string.
 * The feature flags, target and commit are literals here, so a different build variant has to
 * change them by hand.
 */
#include "app/build_identity.h"

#include <nlohmann/json.hpp>

#include "app/network_build.h"

namespace app::build_identity {

nlohmann::ordered_json BuildIdentity::to_json() const {
  nlohmann::ordered_json j;
  j["package_version"] = package_version;
  j["network_build"] = network_build;
  j["helios"] = helios;
  j["npatch"] = npatch;
  j["tilmx"] = tilmx;
  j["target"] = target;
  // ordered_json keeps keys in order of insertion, and a build without a commit still writes the
  // key, as null.
  j["commit"] = commit ? nlohmann::ordered_json(*commit) : nlohmann::ordered_json(nullptr);
  return j;
}

nlohmann::ordered_json VersionReport::to_json() const {
  nlohmann::ordered_json j;
  j["version"] = version;
  j["build_identity"] = build_identity.to_json();
  return j;
}

BuildIdentity build_identity() {
  return BuildIdentity{
      .package_version = TILMARK_PACKAGE_VERSION,
      .network_build = network_build::kNetworkBuildDigest,
      .helios = false,
      .npatch = true,
      .tilmx = false,
      .target = "ios",
      .commit = std::nullopt,
  };
}

std::string version_text() { return std::string(TILMARK_PACKAGE_VERSION) + ":" + network_build::kNetworkBuildDigest; }

VersionReport version_report() { return VersionReport{version_text(), build_identity()}; }

std::string version_line() { return version_report().to_json().dump(); }

}  // namespace app::build_identity
