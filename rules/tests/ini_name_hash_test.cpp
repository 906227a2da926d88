// The name tables of sections and files: names chosen to share their low
// hash bits under one seed spread out under the process's seed.

#include "rules/ini_parser/name_hash.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "rules/ini_parser/file.h"

namespace {

using rules::ini_parser::IniFile;
using rules::ini_parser::detail::hash_name_with;
using rules::ini_parser::detail::seeded_hash_name;

TEST(NameHash, NamesCollidingUnderAKnownSeedSpreadUnderTheProcesssSeed) {
  // 2,000 names whose hashes under seed 0 agree in their low ten bits: a
  // table indexed by those bits would walk one run of all of them for each.
  constexpr std::size_t kCount = 2000;
  std::vector<std::string> names;
  for (std::uint32_t i = 0; names.size() < kCount; ++i) {
    std::string name = "Key" + std::to_string(i);
    if ((hash_name_with(name, 0) & 0x3FF) == 0) names.push_back(std::move(name));
  }
  std::set<std::uint32_t> low_bits;
  for (const std::string& name : names) low_bits.insert(seeded_hash_name(name) & 0x3FF);
  // Spread at random, 2,000 names fill some 870 of 1,024 values.
  EXPECT_GT(low_bits.size(), 700u);
  EXPECT_EQ(seeded_hash_name(names[0]), seeded_hash_name(std::string(names[0])));

  // A section of those names answers every lookup.
  std::string text = "[S]\n";
  for (std::size_t i = 0; i < kCount; ++i) text += names[i] + "=" + std::to_string(i) + "\n";
  const IniFile file = IniFile::load_plain(text);
  const auto* section = file.section("S");
  ASSERT_NE(section, nullptr);
  for (std::size_t i = 0; i < kCount; ++i) ASSERT_EQ(section->get(names[i]), std::to_string(i)) << names[i];
}

}  // namespace
