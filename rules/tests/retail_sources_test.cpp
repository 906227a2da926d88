/*
 * Checks an INI selection built without expansion, the identity record made from the bytes read,
 * and the predicate that decides whether the AI file is matched.
 */
#include "rules/retail_sources.h"

#include <gtest/gtest.h>

#include "util/sha256.h"

namespace {

using namespace rules::retail_sources;

TEST(SelectedIni, UnexpandedSelectionsHoldEqualCopies) {
  const auto file = rules::ini_parser::IniFile::load_plain("[A]\nk=1\n");
  const SelectedIni selected =
      SelectedIni::unexpanded(file, IniSourceIdentity{"rulesmd.ini", "loose:rulesmd.ini", 0, 0, ""});
  EXPECT_EQ(selected.ini.content_hash(), selected.physical.content_hash());
  EXPECT_TRUE(selected.included.empty());
  EXPECT_TRUE(selected.diagnostics.empty());
}

TEST(SourceIdentity, DescribesTheBytesRead) {
  // An empty payload still gets a full identity: length 0 and the SHA-256 of no bytes, not a blank
  // digest.
  const IniSourceIdentity empty =
      source_identity("rulesmd.ini", assets::asset_manager::AssetResolutionRef{{}, "loose:/g/rulesmd.ini", 7});
  EXPECT_EQ(empty.payload_len, 0u);
  EXPECT_EQ(empty.source_sha256, util::sha256::sha256_hex(std::string_view()));
  const std::uint8_t bytes[] = {'a', 'b'};
  const IniSourceIdentity two =
      source_identity("a.ini", assets::asset_manager::AssetResolutionRef{bytes, "du2md.mix -> local.mix", -5});
  // Compared as exact text, so key order counts. entry_id keeps its sign (-5), and payload_len is
  // 2, the number of bytes in the span.
  EXPECT_EQ(
      two.to_json(),
      "{\"logical_name\":\"a.ini\",\"source_archive\":\"du2md.mix -> local.mix\",\"entry_id\":-5,\"payload_len\":2,"
      "\"source_sha256\":\"" +
          util::sha256::sha256_hex(std::string_view("ab")) + "\"}");
}

TEST(MatchAiFile, OnlyStockLockstepMatchesWithoutComputers) {
  util::ini_roots::IniRoots roots;
  EXPECT_TRUE(match_ai_file(roots, false, true, false));
  EXPECT_FALSE(match_ai_file(roots, false, true, true));
  EXPECT_FALSE(match_ai_file(roots, false, false, false));
  EXPECT_FALSE(match_ai_file(roots, true, true, false));
  // Letter case does not matter here: the capitalised name still matches, while a different file
  // name does not.
  roots.ai = "AIMD.INI";
  EXPECT_TRUE(match_ai_file(roots, false, true, false));
  roots.ai = "myai.ini";
  EXPECT_FALSE(match_ai_file(roots, false, true, false));
}

}  // namespace
