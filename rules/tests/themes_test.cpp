// The movie registry of the art INI and the theme catalog of the theme INIs.

#include <gtest/gtest.h>

#include "rules/ini_parser.h"
#include "rules/movies.h"

namespace {

using rules::ini_parser::IniFile;
using rules::movies::MovieRegistry;

TEST(MovieRegistry, KeepsNoneEveryTimeAndOtherNamesOnce) {
  const IniFile art = IniFile::from_str(
                          "[Movies]\n0=Intro\n1=INTRO\n2=<none>\n3=<NONE>\n4=\n5=Briefing\n"
                          "6=ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789\n")
                          .value();
  const MovieRegistry registry = MovieRegistry::from_art(art);
  const std::vector<std::string> expected{"Intro", "<none>", "<NONE>", "Briefing", "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234"};
  EXPECT_EQ(registry.names, expected);
  EXPECT_EQ(registry.find_index("<none>"), -1);
  EXPECT_EQ(registry.find_index("<None>"), -1);
  EXPECT_EQ(registry.find_index(""), -1);
  EXPECT_EQ(registry.find_index("briefing"), 3);
  EXPECT_EQ(registry.find_index("Outro"), -1);
  EXPECT_EQ(registry.name(0), std::optional<std::string_view>("Intro"));
  EXPECT_EQ(registry.name(-1), std::nullopt);
  EXPECT_EQ(registry.name(5), std::nullopt);
}

TEST(MovieRegistry, NoMoviesSectionGivesAnEmptyRegistry) {
  EXPECT_TRUE(MovieRegistry::from_art(IniFile::from_str("[Other]\n0=Intro\n").value()).names.empty());
}

}  // namespace
