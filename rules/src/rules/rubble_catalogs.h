#pragma once

// Art the retail engine reads from a building's SHP header: the frames that
// show its rubble, and its buildup frames and rates.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "rules/art_data.h"
#include "rules/object_image.h"
#include "rules/retail_sources/folder_files.h"
#include "util/native_x87.h"
#include "util/state_hasher.h"

namespace assets::asset_manager {
class AssetStore;
}
namespace rules::ruleset {
class RuleSet;
}

namespace rules::rubble_catalogs {

// The theater the art is bound for.
struct TheaterArt {
  std::string extension;  // "tem", "sno", ...
  object_image::ImageTheater theater;
};

struct RubbleArt {
  std::string admitted;  // the picture or SHP found
  art_data::ResolvedObjectArt art;
  std::uint16_t first_frame = 3;
  std::uint16_t last_frame = 3;  // half the frame count, plus 3
};

struct RubbleAssetCatalog {
  std::map<std::string, RubbleArt> entries;  // upper-cased building name
  // Game-folder files that decided a frame count differently from the
  // retail archives.
  retail_sources::NotedFiles input_files;

  // Every building with `LeaveRubble` whose body art has more than 7 frames.
  static RubbleAssetCatalog bind(const ruleset::RuleSet& rules, const assets::asset_manager::AssetStore& store,
                                 const TheaterArt& theater);
  void fold_admissions(util::state_hasher::StateHasher& hasher) const;
};

// (0, frame count, frame rate).
using BuildupControl = std::array<std::int32_t, 3>;

struct BuildupAssetCatalog {
  std::map<std::string, BuildupControl> controls;  // upper-cased building name
  std::map<std::string, std::int32_t> sell_rates;  // only while Onyx plays
  retail_sources::NotedFiles input_files;

  static BuildupAssetCatalog bind(const ruleset::RuleSet& rules, const assets::asset_manager::AssetStore& store,
                                  const TheaterArt& theater);
  // (0, 1, 0) for a building without buildup art.
  BuildupControl control(std::string_view name) const;
  // The Onyx sell rate, else the control's rate.
  std::int32_t sell_rate(std::string_view name) const;
};

// A gate plays stages + 1 frames, anything else half its frames; the rate
// is time × 900 / count in the x87 emulation (0 when that fails), 1 when
// the count is not positive.
BuildupControl buildup_control(std::int32_t frames, bool gate, std::int32_t stages,
                               util::native_x87::NativeF64Bits time);

// (time / count) × 900 in the x87 emulation, truncated; -2147483648 when
// that fails or leaves the 32-bit range.
std::int32_t onyx_rate(std::int32_t count, util::native_x87::NativeF64Bits time);

}  // namespace rules::rubble_catalogs
