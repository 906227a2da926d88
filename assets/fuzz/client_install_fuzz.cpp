// The outside client's install reader over a folder unpacked from the input:
// its definitions, themes, multiplayer catalog and campaign menus. Every
// path the install gives must lie inside the folder.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>

#include "assets/client_install.h"
#include "test_support/fuzz_folder.h"

namespace {

// Both paths are normalised as text first, so dot-dot steps are resolved before comparing: under
// "/r", the path "/r/../out" becomes "/out" and fails. The root itself does not count as inside,
// since the item must be longer.
bool inside(const std::filesystem::path& root, const std::filesystem::path& path) {
  const std::string base = root.lexically_normal().string();
  const std::string item = path.lexically_normal().string();
  return item.size() > base.size() && item.compare(0, base.size(), base) == 0;
}

void check_inside(const std::filesystem::path& root, const std::filesystem::path& path) {
  if (!inside(root, path)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using assets::client_install::ClientInstall;
  namespace folder = test_support::fuzz_folder;
  const auto& root = folder::scratch();
  folder::write(root, std::span<const std::uint8_t>(data, size));

  auto read = ClientInstall::read_with_resource_dlls(root);
  if (!read) {
    static_cast<void>(read.error().message());
    return 0;
  }
  // A read can succeed and still hold no install, which leaves nothing to check.
  if (read->install == nullptr) return 0;
  const ClientInstall& install = *read->install;
  // The comparison is textual, so symbolic links in the root are resolved first; otherwise one
  // folder could appear under two spellings.
  const std::filesystem::path canonical = std::filesystem::weakly_canonical(root);
  for (const auto& mode : install.modes) {
    if (mode.ini) check_inside(canonical, *mode.ini);
  }
  if (install.splash) check_inside(canonical, *install.splash);
  if (install.lobby_background) check_inside(canonical, *install.lobby_background);
  if (install.campaigns) {
    for (const auto& campaign : *install.campaigns) {
      if (!campaign.loose) continue;
      // The path is built from the unresolved root but held to the resolved one.
      auto path = campaign.loose_path(root);
      if (path) check_inside(canonical, *path);
      static_cast<void>(install.loose_campaign(campaign.scenario));
    }
  }
  return 0;
}
