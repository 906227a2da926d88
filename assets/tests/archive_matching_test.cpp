/*
 * Checks the name rules of archive matching against tables of literal names. They cover
 * identifiers that point to an archive, the expansion's startup archives and wildcard families.
 * The last test reads both forms of a resolved file through the same entry().
 */
#include "assets/asset_manager/archive_matching.h"

#include <gtest/gtest.h>

#include "assets/asset_manager/resolved_asset_file.h"

namespace {

using namespace assets::asset_manager;

TEST(ArchiveMatching, IdentifiersNameArchivesWholeNestedOrAfterTheLastArrow) {
  // The whole identifier is compared as well, so "nested:foo.mix" also matches an archive that is
  // itself called "nested:FOO.mix". With several arrows just the part after the last one counts.
  struct Case {
    std::string_view identifier, name;
    bool matches;
  };
  const Case cases[] = {
      {"du2md.mix", "DU2MD.MIX", true},
      {"nested:Foo.mix", "FOO.MIX", true},
      {"nested:  Foo.mix \t", "foo.mix", true},
      {"NESTED:foo.mix", "foo.mix", false},  // the prefix is case-sensitive
      {"nested:foo.mix", "nested:FOO.mix", true},
      {"du2.mix -> local.mix", "LOCAL.MIX", true},
      {"a.mix -> b.mix -> c.mix", "c.mix", true},
      {"a.mix -> b.mix -> c.mix", "b.mix", false},
      {"du2.mix ->\xE3\x80\x80local.mix\xC2\xA0", "local.mix", true},  // Unicode white space
      {"du2.mix", "du2md.mix", false},
  };
  for (const Case& c : cases) EXPECT_EQ(archive_name_matches(c.identifier, c.name), c.matches) << c.identifier;
}

TEST(ArchiveMatching, ExpansionStartupArchives) {
  for (std::string_view name : {"expandmd01.mix", "EXPANDMD02.MIX", "du2md.mix", "langmd.mix", "langmd"}) {
    EXPECT_TRUE(is_md_startup_archive(name)) << name;
  }
  // Having "md", digits or both in the stem is not enough.
  for (std::string_view name : {"du2.mix", "md.mix", "md01.mix", "01.mix", "", "mdx.mix"}) {
    EXPECT_FALSE(is_md_startup_archive(name)) << name;
  }
}

TEST(ArchiveMatching, WildcardFamilies) {
  EXPECT_TRUE(mix_wildcard_family_matches("/game/EXPANDMD03.MIX", "expandmd"));
  EXPECT_TRUE(mix_wildcard_family_matches("expandmd.mix", "expandmd"));
  EXPECT_TRUE(mix_wildcard_family_matches("anything.Mix", ""));
  // The name has to end in the extension, in any case.
  EXPECT_FALSE(mix_wildcard_family_matches("expandmd03.mix.bak", "expandmd"));
  EXPECT_FALSE(mix_wildcard_family_matches("exp.mix", "expandmd"));
  // An empty prefix accepts any stem except an empty one.
  EXPECT_FALSE(mix_wildcard_family_matches(".mix", ""));
  // The byte 0xFF is never valid in UTF-8, so the name is refused although it starts with the
  // prefix.
  EXPECT_FALSE(mix_wildcard_family_matches("expand\xFF.mix", "expand"));
  // The prefix must end on a character boundary of the stem.
  EXPECT_FALSE(mix_wildcard_family_matches("caf\xC3\xA9.mix", "caf\xC3"));
  EXPECT_TRUE(mix_wildcard_family_matches("caf\xC3\xA9s.mix", "caf\xC3\xA9"));
}

// IDs are signed, so a negative one must come through unchanged.
TEST(ResolvedAssetFile, EntryOfEitherForm) {
  const std::uint8_t bytes[] = {1, 2, 3};
  const assets::asset_manager::ResolvedAssetFile loose{
      assets::asset_manager::ResolvedAssetFile::Loose{"/game/rules.ini", {bytes, "loose:x", 7}}};
  const assets::asset_manager::ResolvedAssetFile archive{
      assets::asset_manager::ResolvedAssetFile::Archive{{bytes, "du2.mix", -3}}};
  EXPECT_EQ(loose.entry().source, "loose:x");
  EXPECT_EQ(loose.entry().id, 7);
  EXPECT_EQ(archive.entry().id, -3);
  EXPECT_EQ(archive.entry().bytes.size(), 3u);
}

}  // namespace
