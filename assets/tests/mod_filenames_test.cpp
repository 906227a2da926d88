/*
 * Checks that apply finds the file names that a mod's DLLs write over the game's own and stores
 * them in the configuration. Each test fills a temporary folder with small libraries, whose patch
 * records pair an address with a name, and with hook lists beside them. A name counts when its
 * library is hosted, has a .patch section and has a hook list that declares a hook. The address
 * decides which slot the name fills. The last tests cover the parser for hook lines by itself.
 */
#include "assets/mod_filenames.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "dll_test_writer.h"
#include "test_support/temp_dir.h"

namespace {

using namespace assets::mod_filenames;
using assets::asset_manager::MediaArchiveMode;
using assets::client_install::resource_dlls::ResourceDlls;
using assets::mod_definition::ResourceConfig;

// The zero byte is added by hand because a string's own terminator is not part of its size and
// would be missing from the record.
std::string with_zero(std::string_view text) { return std::string(text) + '\0'; }

// A library whose one ".patch" section writes `name` at `address`; its hooks
// come from its hook lists.
std::vector<std::uint8_t> renaming_dll(std::uint32_t address, std::string_view name, bool patch_section = true) {
  std::vector<std::uint8_t> records;
  dll_test_writer::append_patch(records, address, with_zero(name));
  dll_test_writer::DllLayout layout;
  // With patch_section false the same records go into a .text section, where they must not be
  // taken for patches.
  layout.sections = {{patch_section ? ".patch" : ".text", records, 0x1000, std::nullopt}};
  return dll_test_writer::build(layout);
}

class ModFilenames : public testing::Test {
 protected:
  util::Result<void> run(const ResourceDlls& dlls = ResourceDlls::all_hosted()) {
    // config_ lives through the whole test, so a second run starts from what the first one stored.
    return apply(dir_.path(), dlls, config_, MediaArchiveMode::numbered(0));
  }
  void hook_list(std::string_view name) { test_support::write_file(dir_ / name, "4A3C10 = MyHook, 6\n"); }

  test_support::TempDir dir_;
  ResourceConfig config_;
};

TEST_F(ModFilenames, WritesFoundNamesIntoTheConfiguration) {
  ASSERT_TRUE(run());
  EXPECT_EQ(config_.ini_roots, util::ini_roots::IniRootConfig{});

  test_support::write_file(dir_ / "Onyx.DLL", renaming_dll(0x826260, "RULESXX.INI"));
  // The list must be named after the full library name, as in onyx.dll.inj, so this one does not
  // count for Onyx.DLL.
  test_support::write_file(dir_ / "onyx.inj", "4A3C10 = MyHook\n");  // belongs to no library
  ASSERT_TRUE(run());
  EXPECT_EQ(config_.ini_roots.rules, std::nullopt);  // no hook evidence yet

  // The list matches Onyx.DLL although the letter case differs.
  hook_list("onyx.dll.inj");
  test_support::write_file(dir_ / "Maps.dll", renaming_dll(0x81C284, "MULTIZZ.MIX"));
  hook_list("maps.dll.inj");
  ASSERT_TRUE(run());
  // One found root switches to the custom profile, so the art and AI roots are filled with their
  // defaults. Found names are stored in lower case.
  EXPECT_EQ(config_.ini_roots.profile, util::ini_roots::IniProfile::Custom);
  EXPECT_EQ(config_.ini_roots.rules, "rulesxx.ini");
  EXPECT_EQ(config_.ini_roots.art, "artmd.ini");
  EXPECT_EQ(config_.ini_roots.ai, "aimd.ini");
  EXPECT_EQ(config_.archive_names.multiplayer, "multizz.mix");
}

TEST_F(ModFilenames, ReadsOnlyHostedLibraries) {
  test_support::write_file(dir_ / "onyx.dll", renaming_dll(0x826260, "RULESXX.INI"));
  hook_list("onyx.dll.inj");
  ASSERT_TRUE(run(ResourceDlls::listed({"helios*.dll"})));
  EXPECT_EQ(config_.ini_roots.rules, std::nullopt);
  // The question mark may also match nothing and letter case is ignored, so this pattern accepts
  // onyx.dll.
  ASSERT_TRUE(run(ResourceDlls::listed({"ONYX?.dll"})));
  EXPECT_EQ(config_.ini_roots.rules, "rulesxx.ini");
}

TEST_F(ModFilenames, ConflictingLibrariesNameTheSlot) {
  // Both libraries write to the same address with different names. Neither can be preferred, so
  // the run fails and names the slot.
  test_support::write_file(dir_ / "a.dll", renaming_dll(0x826254, "ARTXX.INI"));
  test_support::write_file(dir_ / "b.dll", renaming_dll(0x826254, "ARTYY.INI"));
  hook_list("a.dll.inj");
  hook_list("b.dll.inj");
  EXPECT_EQ(run().error().message(),
            "The mod's DLLs give an incomplete or conflicting Art filename. Set the filenames in mod.ini.");
}

TEST_F(ModFilenames, ScanLimits) {
  const std::string limits =
      "The mod exceeds the filename scan limits (64 MiB per DLL, 256 KiB per hook list, 256 MiB total). Set the "
      "filenames in mod.ini.";
  // Sparse files: only the headers are read before the size check.
  test_support::write_file(dir_ / "plain.dll", renaming_dll(0x826260, "RULESXX.INI", false));
  // 65 MiB is over the limit for one DLL, but without a .patch section the library is passed over
  // before its size matters.
  std::filesystem::resize_file(dir_ / "plain.dll", 65 * 1024 * 1024);
  ASSERT_TRUE(run());

  // This library has no hook list, yet its size alone makes the run fail. It is removed afterwards
  // so that the next error can come from the hook list.
  test_support::write_file(dir_ / "big.dll", renaming_dll(0x826260, "RULESXX.INI"));
  std::filesystem::resize_file(dir_ / "big.dll", 65 * 1024 * 1024);
  EXPECT_EQ(run().error().message(), limits);
  std::filesystem::remove(dir_ / "big.dll");

  test_support::write_file(dir_ / "hooked.dll", renaming_dll(0x826260, "RULESXX.INI"));
  // 256 KiB is 262,144 bytes, so 300,000 spaces are too many.
  test_support::write_file(dir_ / "hooked.dll.inj", std::string(300000, ' '));
  EXPECT_EQ(run().error().message(), limits);

  test_support::write_file(dir_ / "small", "0123456789");
  // The file has 10 bytes. A budget of 9 cannot pay for it, so nothing is returned and the budget
  // becomes empty, which differs from 0. A budget of exactly 10 pays and leaves 0.
  ReadBudget budget = 9;
  EXPECT_FALSE(read_bounded(dir_ / "small", 100, budget, nullptr));
  EXPECT_FALSE(budget.has_value());
  budget = 10;
  EXPECT_EQ(read_bounded(dir_ / "small", 100, budget, nullptr)->size(), 10u);
  EXPECT_EQ(budget, 0u);
}

TEST(ModFilenamesHookLines, DeclaresHook) {
  struct Case {
    std::string line;
    bool declares;
  };
  // A hook needs at least one hexadecimal digit before the = and a name after it. A semicolon,
  // comma or zero byte ends the name, so one standing first leaves it empty. The explicit length
  // of 14 keeps the text after the zero byte.
  const Case cases[] = {
      {"4A3C10 = MyHook, 6", true},
      {"0x4a3c10=h", true},
      {"4A3C10 =", false},
      {"= Hook", false},
      {"0x = Hook", false},
      {"4G = Hook", false},
      {"; 4A3C10 = Hook", false},
      {"4A3C10 = ;Hook", false},
      {"4A3C10 = ,Hook", false},
      {std::string("4A3C10 = \0Hook", 14), false},
      {"\t4A3C10\t=\tHook\r\n", true},
  };
  for (const Case& c : cases) {
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(c.line.data()), c.line.size());
    EXPECT_EQ(declares_hook(bytes), c.declares) << c.line;
  }
}

TEST(ModFilenamesHookLines, LongLinesAreTestedInPieces) {
  test_support::TempDir dir;
  test_support::write_file(dir / "x.dll", renaming_dll(0x826260, "RULESXX.INI"));
  // The = stands at offset 256, so it lands in a later piece than the address and no piece
  // declares a hook by itself.
  test_support::write_file(dir / "x.dll.inj", "4A3C10" + std::string(250, ' ') + "= Hook\n");
  ResourceConfig config;
  ASSERT_TRUE(apply(dir.path(), ResourceDlls::all_hosted(), config, MediaArchiveMode::numbered(0)));
  EXPECT_EQ(config.ini_roots.rules, std::nullopt);
  // A long line of spaces does no harm to the line after it, which counts even without a final
  // line break.
  test_support::write_file(dir / "x.dll.inj", std::string(300, ' ') + "\n4A3C10 = Hook");
  ASSERT_TRUE(apply(dir.path(), ResourceDlls::all_hosted(), config, MediaArchiveMode::numbered(0)));
  EXPECT_EQ(config.ini_roots.rules, "rulesxx.ini");
}

}  // namespace
