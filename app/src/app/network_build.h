#pragma once

namespace app::network_build {

// SHA-256 (64 lower-case hexadecimal digits) over the sources that decide
// network compatibility, generated at build time: two builds of the same
// sources agree, and any change to them changes it.
extern const char kNetworkBuildDigest[];

}  // namespace app::network_build
