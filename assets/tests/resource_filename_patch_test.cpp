/*
 * Exercises the reader that recovers renamed resource files from a DLL's patch records, using
 * small synthetic DLLs. Most tests describe a library as a layout, build it to bytes and compare
 * the resulting name map, where a missing entry means unchanged and an empty optional means
 * changed to something unusable. The later tests call the header check, the name derivation and
 * the merging steps directly. Addresses such as 0x826260 refer to strings of the patched host
 * program, not to places in the DLL.
 */
#include "assets/resource_filename_patch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "dll_test_writer.h"

namespace {

using namespace assets::resource_filename_patch;
using assets::asset_manager::MediaArchiveMode;
using dll_test_writer::append_patch;
using Kind = ResourceSlot::Kind;

// The explicit length keeps the zero; built from the bare literal, the view would stop at it and
// be empty.
constexpr std::string_view kZero("\0", 1);

std::string with_zero(std::string_view text) { return std::string(text) + std::string(kZero); }

// A library with one ".patch" section of the given records, a hook section
// whose record names a hook, and a host section declaring "playmd".
dll_test_writer::DllLayout patch_dll(const std::vector<std::uint8_t>& records, std::string_view host = "playmd") {
  dll_test_writer::DllLayout layout;
  // Puts the hook section on the first page boundary after the records: up to 0xFFF bytes of
  // records give 0x2000, and 0x1000 bytes give 0x3000. Large record lists therefore never overlap
  // the sections behind them.
  const std::uint32_t hooks_at = (0x1000 + static_cast<std::uint32_t>(records.size())) / 0x1000 * 0x1000 + 0x1000;
  const std::uint32_t hosts_at = hooks_at + 0x1000;
  std::vector<std::uint8_t> hooks(16, 0);
  // The record's name field is an absolute address, image base included, of the text appended
  // right behind the 16-byte record.
  dll_test_writer::put_u32(hooks, 8, layout.image_base + hooks_at + 16);
  dll_test_writer::append_text(hooks, "hook_name");
  // The padding also supplies the zero that ends the hook name, which is appended without one.
  hooks.resize(300, 0);
  std::vector<std::uint8_t> hosts(16, 0);
  dll_test_writer::put_u32(hosts, 4, layout.image_base + hosts_at + 16);
  dll_test_writer::append_text(hosts, with_zero(host));
  layout.sections = {{".patch", records, 0x1000, std::nullopt},
                     {".syhks00", hooks, hooks_at, std::nullopt},
                     {".syexe00", hosts, hosts_at, std::nullopt}};
  return layout;
}

// Builds the layout and reads it for the host "playmd.exe", which the declared "playmd" matches
// without its extension. hook_lists is the answer given when the reader asks whether hook lists
// vouch for the library.
std::optional<NameMap> read_spec(const dll_test_writer::DllLayout& layout, bool hook_lists = false) {
  const std::vector<std::uint8_t> bytes = dll_test_writer::build(layout);
  return read(
      bytes, [&] { return hook_lists; }, "playmd.exe");
}

std::vector<std::uint8_t> one_patch(std::uint32_t address, std::string_view bytes) {
  std::vector<std::uint8_t> records;
  append_patch(records, address, bytes);
  return records;
}

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(ResourceFilenamePatch, ReadsRenamesFromPatchRecords) {
  std::vector<std::uint8_t> records = one_patch(0x826260, with_zero("RULESXX.INI"));
  append_patch(records, 0x82626A, "");  // no bytes: no change
  append_patch(records, 0x8295E8, with_zero("%sZZ.INI"));
  const auto names = read_spec(patch_dll(records));
  ASSERT_TRUE(names.has_value());
  // The names come back in lower case, and for the theater pattern only the part between "%s" and
  // ".INI" is kept.
  EXPECT_EQ(*names, (NameMap{{slot(Kind::Rules), "rulesxx.ini"}, {slot(Kind::TheaterSuffix), "zz"}}));

  // A patch that straddles two strings makes both absent; one that ends at
  // the next string's address touches the earlier one only.
  EXPECT_EQ(*read_spec(patch_dll(one_patch(0x82625E, "XXRULES"))),
            (NameMap{{slot(Kind::Art), std::nullopt}, {slot(Kind::Rules), std::nullopt}}));
  EXPECT_EQ(read_spec(patch_dll(one_patch(0x82625E, "XX")))->size(), 1u);
  // An address outside the known strings gives an empty map, not a refusal: the library still
  // counts as a patch library.
  EXPECT_EQ(*read_spec(patch_dll(one_patch(0x400000, "anything"))), NameMap{});
}

TEST(ResourceFilenamePatch, SkipsLibrariesThatAreNoPatchCandidates) {
  const std::vector<std::uint8_t> records = one_patch(0x826260, with_zero("RULESXX.INI"));
  // Each call starts from a fresh valid layout, so a refusal can only come from the one change
  // made to it.
  auto changed = [&](auto change) {
    dll_test_writer::DllLayout layout = patch_dll(records);
    change(layout);
    return read_spec(layout);
  };
  // 0x20B marks a 64-bit PE32+ optional header.
  EXPECT_FALSE(changed([](auto& s) { s.magic = 0x20B; }));
  // 0x8664 is the x86-64 machine type.
  EXPECT_FALSE(changed([](auto& s) { s.machine = 0x8664; }));
  // These flags lack 0x2000, the bit that marks a DLL.
  EXPECT_FALSE(changed([](auto& s) { s.characteristics = 0x0102; }));
  // A second ".patch" section is refused even though it lies apart and holds the same valid
  // records.
  EXPECT_FALSE(changed([&](auto& s) { s.sections.push_back({".patch", records, 0x9000, std::nullopt}); }));
  EXPECT_FALSE(changed([](auto& s) { s.sections[0].virtual_size = s.sections[0].bytes.size() + 4; }));
  EXPECT_FALSE(changed([](auto& s) { s.sections[1].virtual_address = 0x1004; }));  // overlaps
  EXPECT_FALSE(read_spec(patch_dll(records, "other")));                            // another host

  // Hook evidence: the hook section, or else the hook lists.
  dll_test_writer::DllLayout listed = patch_dll(records);
  // Index 1 is the hook section, so from here on only the callback can supply the evidence.
  listed.sections.erase(listed.sections.begin() + 1);
  EXPECT_FALSE(read_spec(listed, false));
  EXPECT_TRUE(read_spec(listed, true));

  // Malformed records spoil the whole library.
  std::vector<std::uint8_t> long_record = records;
  // Adds a record header that announces 100 bytes with none behind it. The valid record before it
  // does not rescue the library.
  dll_test_writer::append_u32(long_record, 0x826260);
  dll_test_writer::append_u32(long_record, 100);
  EXPECT_FALSE(read_spec(patch_dll(long_record)));
  // 0xFFFFFFF0 plus 32 bytes runs past the end of the 32-bit address space.
  EXPECT_FALSE(read_spec(patch_dll(one_patch(0xFFFFFFF0, std::string(32, 'x')))));
}

TEST(ResourceFilenamePatch, BoundsThePatchRecords) {
  std::vector<std::uint8_t> records;
  // Records without bytes change nothing but still count: 65536 are accepted and one more refuses
  // the library.
  for (int i = 0; i < 65536; ++i) append_patch(records, 0x400000, "");
  EXPECT_TRUE(read_spec(patch_dll(records)));
  append_patch(records, 0x400000, "");
  EXPECT_FALSE(read_spec(patch_dll(records)));
}

TEST(ResourceFilenamePatch, HeaderTestAsksForBytesStepByStep) {
  const std::vector<std::uint8_t> bytes = dll_test_writer::build(patch_dll(one_patch(0x826260, "x")));
  const std::span<const std::uint8_t> all(bytes);
  // The count is the total length wanted from the start of the file, not the number of further
  // bytes. A caller can read that much and ask again.
  EXPECT_EQ(std::get<NeedBytes>(patch_header(all.first(0))).count, 64u);
  EXPECT_EQ(std::get<NeedBytes>(patch_header(all.first(64))).count, 88u);
  // 64 bytes of DOS header, 24 of PE signature and file header, 224 of optional header and three
  // section headers of 40 make 432, enough to decide without the section contents.
  EXPECT_EQ(std::get<NeedBytes>(patch_header(all.first(88))).count, 64u + 24 + 224 + 3 * 40);
  EXPECT_TRUE(std::holds_alternative<Accept>(patch_header(all.first(64 + 24 + 224 + 3 * 40))));
  // A wrong signature is refused from two bytes, without first asking for the full 64.
  EXPECT_TRUE(std::holds_alternative<Reject>(patch_header(bytes_of("ZM"))));

  dll_test_writer::DllLayout plain = patch_dll({});
  // With the section renamed, no ".patch" section is left and the headers alone rule the file out.
  plain.sections[0].name = ".text";
  EXPECT_TRUE(std::holds_alternative<Reject>(patch_header(dll_test_writer::build(plain))));
}

TEST(ResourceFilenamePatch, DerivesNamesFromPatchBytes) {
  struct Case {
    ResourceSlot slot;
    std::string_view retail;
    // Where the patch starts, counted in bytes from the start of the retail text.
    std::uint64_t offset;
    std::string patch;
    std::optional<std::string> expected;
  };
  // The patch is laid over the retail text and the result is checked. "XX" at offset 5 turns
  // RULESMD.INI into RULESXX.INI, while "X." there gives RULESX..INI, which is refused. NUL and
  // COM1 are reserved device names on Windows. Pattern slots must keep their fixed parts, such as
  // "%02d.MIX" or the MIXFILES folder, and yield only the variable part, which may not be empty.
  const Case cases[] = {
      {slot(Kind::Rules), "RULESMD.INI", 5, "XX", "rulesxx.ini"},
      {slot(Kind::Rules), "RULESMD.INI", 5, "X.", std::nullopt},
      {slot(Kind::Rules), "RULESMD.INI", 0, with_zero("NUL.INI"), std::nullopt},
      {slot(Kind::Rules), "RULESMD.INI", 0, with_zero("RULES.TXT"), std::nullopt},
      {slot(Kind::Rules), "RULESMD.INI", 0, std::string("R\0X", 3), std::nullopt},  // bytes after the zero
      {slot(Kind::Rules), "RULESMD.INI", 0, with_zero("A_VERY_LONG_RULES_NAME.INI"), std::nullopt},
      {slot(Kind::Rules), "RULESMD.INI", 12, "X", std::nullopt},  // past the text
      {slot(Kind::MapCatalog), "MISSIONSMD.PKT", 0, with_zero("M2.PKT"), "m2.pkt"},
      {slot(Kind::MoviePrefix), "MOVMD%02d.MIX", 0, with_zero("MOVYY%02d.MIX"), "movyy"},
      {slot(Kind::MoviePrefix), "MOVMD%02d.MIX", 0, with_zero("MOVYY.MIX"), std::nullopt},
      {slot(Kind::MultiplayerMix), "MULTIMD.MIX", 0, with_zero("MULTIZ.MIX"), "multiz.mix"},
      {slot(Kind::MultiplayerMix), "MULTIMD.MIX", 0, with_zero("COM1.MIX"), std::nullopt},
      {slot(Kind::TheaterSuffix), "%sMD.INI", 0, with_zero("%sMD.INI"), "md"},
      {slot(Kind::TheaterSuffix), "%sMD.INI", 0, with_zero("%s.INI"), std::nullopt},
      {cd_movie(CdMovieLiteral::Subdir01), "MIXFILES\\MOVMD01.MIX", 0, with_zero("MIXFILES\\MOVZZ01.MIX"), "movzz"},
      {cd_movie(CdMovieLiteral::Subdir01), "MIXFILES\\MOVMD01.MIX", 0, with_zero("OTHER\\MOVZZ01.MIX"), std::nullopt},
      {slot(Kind::CdMapWildcard), "MAPSMD*.MIX", 0, with_zero("MAPSZZ*.MIX"), "mapszz"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(replacement(c.slot, c.retail, c.offset, bytes_of(c.patch)), c.expected) << c.patch;
  }
}

TEST(ResourceFilenamePatch, MergesAndFinishes) {
  NameMap names;
  merge_name(names, slot(Kind::Rules), "rulesxx.ini");
  merge_name(names, slot(Kind::Rules), "rulesxx.ini");
  EXPECT_EQ(names.at(slot(Kind::Rules)), "rulesxx.ini");
  // Two different names for one slot leave it unusable, and repeating the first name afterwards
  // does not bring it back.
  merge_name(names, slot(Kind::Rules), "rulesyy.ini");
  EXPECT_EQ(names.at(slot(Kind::Rules)), std::nullopt);
  merge_name(names, slot(Kind::Rules), "rulesxx.ini");
  EXPECT_EQ(names.at(slot(Kind::Rules)), std::nullopt);

  // Names equal to the retail ones are dropped, and so are the CD entries "x" and "y", since the
  // numbered mode does not use them. The unusable Art entry has to survive.
  NameMap stock = {{slot(Kind::Rules), "rulesmd.ini"}, {slot(Kind::Modes), "mpmodesmd.ini"},
                   {slot(Kind::Art), std::nullopt},    {slot(Kind::MapPrefix), "mapsmd"},
                   {slot(Kind::CdMapWildcard), "x"},   {cd_movie(CdMovieLiteral::Root01), "y"}};
  ASSERT_TRUE(finish_names(stock, MediaArchiveMode::numbered(1)));
  EXPECT_EQ(stock, (NameMap{{slot(Kind::Art), std::nullopt}}));

  const CdMovieLiteral all[] = {CdMovieLiteral::RootWildcard, CdMovieLiteral::SubdirWildcard, CdMovieLiteral::Root01,
                                CdMovieLiteral::Subdir01,     CdMovieLiteral::Root03,         CdMovieLiteral::Subdir03};
  // Only one of the six CD movie strings is renamed, so they disagree; the MoviePrefix entry does
  // not settle it.
  NameMap one = {{cd_movie(CdMovieLiteral::RootWildcard), "movzz"}, {slot(Kind::MoviePrefix), "movqq"}};
  EXPECT_EQ(finish_names(one, MediaArchiveMode::cd_wildcard()).error().message(),
            "The mod's CD movie filenames do not form one archive family. Set [Archives] MoviePrefix in mod.ini to "
            "the family to mount.");
  // In CD mode the wildcard name replaces the MapPrefix entry, and six agreeing movie strings
  // collapse into one MoviePrefix.
  NameMap six = {{slot(Kind::MapPrefix), "mapsqq"}, {slot(Kind::CdMapWildcard), "mapszz"}};
  for (CdMovieLiteral literal : all) six.emplace(cd_movie(literal), "movzz");
  ASSERT_TRUE(finish_names(six, MediaArchiveMode::cd_wildcard()));
  EXPECT_EQ(six, (NameMap{{slot(Kind::MapPrefix), "mapszz"}, {slot(Kind::MoviePrefix), "movzz"}}));
}

}  // namespace

namespace {

// Libraries that read to names; with TILMARK_DLL_SEED_DIR set they are also
// written there as fuzz seeds (assets/fuzz/corpus/resource_filename_patch_fuzz).
TEST(ResourceFilenamePatch, FuzzSeedsRead) {
  std::vector<std::uint8_t> renames = one_patch(0x826260, with_zero("RULESXX.INI"));
  append_patch(renames, 0x826748, with_zero("MOVZZ*.MIX"));
  // Overlaps the first rename and the string before it, so the seed also covers a straddling
  // patch; the library must still read.
  append_patch(renames, 0x82625E, "XXRULES");
  dll_test_writer::DllLayout listed = patch_dll(one_patch(0x826265, "XX"));
  listed.sections.erase(listed.sections.begin() + 1);
  const std::pair<std::string_view, dll_test_writer::DllLayout> seeds[] = {{"renames.dll", patch_dll(renames)},
                                                                           {"hook_lists.dll", listed}};
  const char* dir = std::getenv("TILMARK_DLL_SEED_DIR");
  for (const auto& [name, layout] : seeds) {
    const std::vector<std::uint8_t> bytes = dll_test_writer::build(layout);
    // The callback answers true because the second seed has no hook section and would be refused
    // otherwise.
    EXPECT_TRUE(read(
                    bytes, [] { return true; }, "playmd.exe")
                    .has_value())
        << name;
    if (dir != nullptr) {
      std::ofstream out(std::filesystem::path(dir) / name, std::ios::binary);
      out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
  }
}

}  // namespace
