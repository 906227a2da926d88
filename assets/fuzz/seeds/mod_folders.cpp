// Seeds for the targets that read a mod folder or the ice pack from files
// packed into one input (a flags byte, then the files), made by the tests'
// library and archive writers.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dll_test_writer.h"
#include "mix_test_writer.h"
#include "test_support/fuzz_folder.h"
#include "test_support/fuzz_seeds.h"

namespace {

using test_support::fuzz_seeds::Register;
using test_support::fuzz_seeds::Seed;
namespace folder = test_support::fuzz_folder;
using folder::text;
using Bytes = std::vector<std::uint8_t>;

// Puts the flags byte ahead of the packed files, the layout of targets that take data[0] as flags
// and unpack the rest.
Bytes with_flags(std::uint8_t flags, const std::vector<folder::File>& files) {
  Bytes out{flags};
  const Bytes packed = folder::pack(files);
  out.insert(out.end(), packed.begin(), packed.end());
  return out;
}

// A library whose ".patch" section writes `name` at `address`.
Bytes renaming_dll(std::uint32_t address, std::string_view name) {
  Bytes records;
  // The NUL is added explicitly so that the record's data ends the name: "RULESXX.INI" becomes 12
  // bytes, not 11.
  dll_test_writer::append_patch(records, address, std::string(name) + '\0');
  dll_test_writer::DllLayout layout;
  layout.sections = {{".patch", records, 0x1000, std::nullopt}};
  return dll_test_writer::build(layout);
}

// Flags 0x41 host all libraries, with a read limit of 4 and a budget of 8. Flags 0xFA use the
// listed patterns, with limit 15 and budget 64. Both leave bit 4 clear, so media is numbered. In
// the second seed a.dll and ab.dll write different names at the same address, which makes the
// conflict.
std::vector<Seed> mod_filenames_seeds() {
  // One hook line serves every ".inj" file here; in the first seed those names differ from their
  // libraries in letter case.
  const Bytes hooks = text("4A3C10 = MyHook, 6\n");
  return {{"two-libraries", with_flags(0x41, {{"Onyx.DLL", renaming_dll(0x826260, "RULESXX.INI")},
                                              {"onyx.dll.inj", hooks},
                                              {"Maps.dll", renaming_dll(0x81C284, "MULTIZZ.MIX")},
                                              {"maps.dll.inj", hooks}})},
          {"listed-conflict", with_flags(0xFA, {{"a.dll", renaming_dll(0x826254, "ARTXX.INI")},
                                                {"ab.dll", renaming_dll(0x826254, "ARTYY.INI")},
                                                {"a.dll.inj", hooks},
                                                {"ab.dll.inj", hooks}})}};
}

// Flags 0 give numbered(0) media, 2 the CD wildcard, and 0x11 a custom base with numbered(1). Only
// "declared" brings a mod.ini, so the other two run with the definition parsed from empty text.
std::vector<Seed> numbered_mod_resources_seeds() {
  // The rules.ini inside the archive holds text, unlike the empty loose file of the same name.
  const Bytes inner = mix_test::write(mix_test::pack({{"rules.ini", mix_test::text_bytes("r")}}));
  return {
      {"classic", with_flags(0, {{"rules.ini", {}}, {"art.ini", {}}, {"expand02.mix", inner}})},
      {"declared", with_flags(2, {{"mod.ini", text("[archives]\n")}, {"rulesmd.ini", {}}})},
      {"client", with_flags(0x11, {{"Resources/ClientDefinitions.ini", text("[Settings]\nMPMapsPath=INI/none.ini\n")},
                                   {"ONYX.DLL", {}},
                                   {"Onyx.dll.inj", {}}})}};
}

// Both seeds pack the same two files, so the flags byte alone sets them apart.
std::vector<Seed> ice_pack_seeds() {
  const std::vector<folder::File> pack = {{"tilm_ice.mix", text("archive bytes")},
                                          {"tilm_ice_tiles.ini", text("[IceTiles]\n")}};
  return {{"matching", with_flags(1, pack)}, {"other-archive", with_flags(0, pack)}};
}

std::vector<Seed> client_install_seeds() {
  // Shared by both seeds, and its values must agree with their file names: theme "Blue" leads to
  // the BlueTheme folder in the first, and "Extra.ini" is supplied under INI in the second.
  const folder::File definitions = {
      "Resources/ClientDefinitions.ini",
      text("[Settings]\nExtraCommandLineParams=-i=Onyx.dll\nBattleFSFileName2=Extra.ini\n[Themes]\n0=Default,\n1=Blue,"
           "BlueTheme\n")};
  // No flags byte here: the packed files are the whole input.
  return {
      {"catalog-and-theme",
       folder::pack({definitions,
                     {"INI/MPMaps.ini", text("[GameModes]\n0=Battle\n[Battle]\n[Maps]\n0=Maps/duel.map\n"
                                             "[Maps/duel.map]\nGameModes=Battle\nMinPlayers=2\nMaxPlayers=2\n")},
                     {"INI/Map Code/Battle.ini", {}},
                     {"Settings.ini", text("[MultiPlayer]\nTheme=Blue\n")},
                     {"Resources/BlueTheme/SkirmishLobby.ini", text("[SkirmishLobby]\nBackgroundTexture=lobby.png\n")},
                     {"Resources/BlueTheme/lobby.png", {}},
                     {"Resources/splashScreen.png", {}}})},
      {"campaigns", folder::pack({definitions,
                                  {"INI/MPMaps.ini", text("[GameModes]\n")},
                                  {"INI/Battle.ini", text("[Battles]\n0=A\n[A]\nScenario=Maps/a.map\nGroup=ALLIED\n")},
                                  {"INI/Extra.ini", text("[Battles]\n0=X\n[X]\nScenario=x.map\n")},
                                  {"Resources/MainMenu.ini", text("[btnNewCampaign]\nText=Start\n")},
                                  {"Resources/CampaignStory.ini", text("[ChapterButtons]\n0=One,INI/Battle.ini\n")},
                                  {"Maps/a.map", text("[Basic]\n")}})}};
}

// The client target gets its packed files bare; the three below it get theirs behind a flags byte,
// so the lists can't be swapped between them.
const Register kClientInstall("client_install_fuzz", client_install_seeds);
const Register kModFilenames("mod_filenames_fuzz", mod_filenames_seeds);
const Register kNumberedModResources("numbered_mod_resources_fuzz", numbered_mod_resources_seeds);
const Register kIcePack("ice_pack_fuzz", ice_pack_seeds);

}  // namespace
