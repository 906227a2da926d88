#pragma once

// A mod's file names found in its hook libraries when "mod.ini" sets none.
// The libraries that the client install's policy loads are read as bytes
// within fixed limits (64 MiB per library, 256 KiB per hook list, 256 MiB
// for one discovery; headers within the first 64 KiB), their filename
// patches are combined, and the result is written into the mod's resources.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "assets/asset_manager/store_records.h"
#include "assets/client_install/resource_dlls.h"
#include "assets/mod_definition.h"
#include "assets/resource_filename_patch.h"
#include "util/error.h"

namespace assets::mod_filenames {

inline constexpr std::uint64_t kTotalBudget = 268435456;
inline constexpr std::uint64_t kMaxDllBytes = 67108864;
inline constexpr std::uint64_t kMaxHookListBytes = 262144;

// Bytes left to read in one discovery; empty once a limit was exceeded.
using ReadBudget = std::optional<std::uint64_t>;

using HeaderTest = std::function<resource_filename_patch::HeaderVerdict(std::span<const std::uint8_t>)>;

// The whole regular file when its header test (if any) accepts it and it
// fits the limit and the budget; a file above either exhausts the budget.
std::optional<std::vector<std::uint8_t>> read_bounded(const std::filesystem::path& path, std::uint64_t limit,
                                                      ReadBudget& budget, const HeaderTest& header_test);

// One piece of a hook-list line: a hexadecimal address, '=' and a name.
bool declares_hook(std::span<const std::uint8_t> piece);

// Discovers the names in the folder's libraries and writes them into the
// configuration; on an error the configuration may be partly changed.
util::Result<void> apply(const std::filesystem::path& folder, const client_install::resource_dlls::ResourceDlls& dlls,
                         mod_definition::ResourceConfig& config, const asset_manager::MediaArchiveMode& media);

}  // namespace assets::mod_filenames
