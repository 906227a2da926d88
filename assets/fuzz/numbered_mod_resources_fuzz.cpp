// A mod's resources from a mod folder unpacked from the input into a scratch
// folder, read in place; the first byte picks the media mode and whether the
// base configuration is custom, and the folder's "mod.ini", when it parses,
// is the mod's definition. A success names the folder it came from.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "assets/mod_definition.h"
#include "assets/numbered_mod_resources.h"
#include "test_support/fuzz_folder.h"
#include "util/mod_package.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace folder = test_support::fuzz_folder;
  namespace nmr = assets::numbered_mod_resources;
  using assets::mod_definition::ModDefinition;
  if (size == 0) return 0;
  const std::uint8_t flags = data[0];
  const std::span<const std::uint8_t> rest(data + 1, size - 1);
  const auto& root = folder::scratch();
  folder::write(root, rest);

  auto classic = nmr::uses_classic_du2(root);
  if (!classic) static_cast<void>(classic.error().message());

  std::string ini;
  for (const auto& file : folder::unpack(rest)) {
    if (file.name == "mod.ini") ini.assign(file.bytes.begin(), file.bytes.end());
  }
  auto definition = ModDefinition::parse(ini);
  if (!definition) definition = ModDefinition::parse("");
  if (!definition) std::abort();
  util::ini_roots::IniRootConfig base;
  if (flags & 1) base.profile = util::ini_roots::IniProfile::Custom;
  const auto media = (flags & 2) ? assets::asset_manager::MediaArchiveMode::cd_wildcard()
                                 : assets::asset_manager::MediaArchiveMode::numbered(flags >> 4);
  auto resources = nmr::mod_resources_for_media(util::mod_package::ModFolder::loose(root), *definition, base, media);
  if (resources && resources->mod_folder && resources->mod_folder->path() != root) std::abort();
  if (!resources) static_cast<void>(resources.error().message());
  return 0;
}
