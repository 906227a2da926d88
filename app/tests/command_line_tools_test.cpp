/*
 * Calls the one-shot command-line tools in-process through run_one_shot_tools and checks the
 * answer together with the captured output. The answer has two layers: no outer value means that
 * the arguments name no tool, an inner error is a message for the caller to report, and an inner
 * value is the exit status. The error tables also check that nothing was printed, so a failure
 * leaves the output stream empty. Files the tools read are written to a temporary folder first,
 * and some expected messages are built from those paths.
 */
#include "app/frontend/command_line_tools.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "app/build_identity.h"
#include "app/random_map_file.h"
#include "i18n/english_catalog.h"
#include "map/rmg/options.h"
#include "test_support/temp_dir.h"

namespace {

using app::frontend::ToolAnswer;

// Replaces *out_text with the output of this one call, so a test can pass the same string to
// several runs and see only the last. The pointer must not be null.
ToolAnswer run(std::vector<std::string> args, std::string* out_text) {
  std::ostringstream out;
  ToolAnswer answer = app::frontend::run_one_shot_tools(args, out);
  *out_text = out.str();
  return answer;
}

TEST(VersionTool, PrintsOneCompactJsonLine) {
  std::string out;
  ToolAnswer answer = run({"--version"}, &out);
  // The outer layer is checked before the inner one, and with ASSERT, so the test stops before it
  // dereferences an empty answer.
  ASSERT_TRUE(answer.has_value());
  ASSERT_TRUE(answer->has_value());
  EXPECT_EQ(**answer, 0);
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out.back(), '\n');
  // The first line end is also the last character, so there is exactly one line.
  EXPECT_EQ(out.find('\n'), out.size() - 1);
  EXPECT_EQ(out.find(' '), std::string::npos);

  // The ordered type keeps the keys as they stand in the text; the plain json type would sort them
  // and hide a changed order.
  auto j = nlohmann::ordered_json::parse(out);
  std::string version = j["version"];
  EXPECT_TRUE(std::regex_match(version, std::regex("0\\.4\\.8:[0-9a-f]{64}"))) << version;
  // Six characters for "0.4.8:" and 64 hexadecimal digits make 70.
  EXPECT_EQ(version.size(), 70u);

  std::vector<std::string> keys;
  for (auto& [key, value] : j.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"version", "build_identity"}));

  const auto& id = j["build_identity"];
  keys.clear();
  for (auto& [key, value] : id.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"package_version", "network_build", "helios", "npatch", "tilmx", "target",
                                            "commit"}));
  EXPECT_EQ(id["package_version"], "0.4.8");
  // Skips those six characters, so what remains must equal the network build.
  EXPECT_EQ(version.substr(6), id["network_build"].get<std::string>());
  EXPECT_EQ(id["helios"], false);
  EXPECT_EQ(id["npatch"], true);
  EXPECT_EQ(id["tilmx"], false);
  EXPECT_EQ(id["target"], "ios");
  EXPECT_TRUE(id["commit"].is_null());
}

TEST(VersionTool, AnyFurtherArgumentIsAUsageError) {
  // A repeated flag is refused like any other further argument.
  for (std::vector<std::string> args :
       {std::vector<std::string>{"--version", "--version"}, std::vector<std::string>{"--version", "x"}}) {
    std::string out;
    ToolAnswer answer = run(args, &out);
    ASSERT_TRUE(answer.has_value());
    ASSERT_FALSE(answer->has_value());
    EXPECT_EQ(answer->error().message(), "usage: tilmark --version");
    EXPECT_TRUE(out.empty());
  }
}

TEST(OneShotTools, OnlyTheFirstArgumentIsTheFlag) {
  std::string out;
  // An answer without an outer value makes main go on to the normal run, which is why a flag in
  // second place must not be taken as a tool call.
  EXPECT_FALSE(run({}, &out).has_value());
  EXPECT_FALSE(run({"-SPAWN", "--version"}, &out).has_value());
}

TEST(OneShotTools, ToolsNotYetServedFailWithoutPrinting) {
  for (std::string flag : {"--probe"}) {
    std::string out;
    ToolAnswer answer = run({flag}, &out);
    ASSERT_TRUE(answer.has_value()) << flag;
    ASSERT_FALSE(answer->has_value()) << flag;
    EXPECT_EQ(answer->error().message(), flag + " is not built yet");
    EXPECT_TRUE(out.empty());
  }
}

TEST(OneShotTools, ReplayAndGameDataToolsCheckTheirArguments) {
  // The replay rows go through the arguments by position: no file, nothing after it, another flag
  // in place of --du2-dir, that flag without its value, and one argument too many. The wrong flag
  // gets the same usage text as the absent one.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--replay-verify"}, "--replay-verify needs a replay file"},
      {{"--replay-verify", "r.json"}, "usage: tilmark --replay-verify <replay.json> --du2-dir <retail-directory>"},
      {{"--replay-verify", "r.json", "--map", "g"},
       "usage: tilmark --replay-verify <replay.json> --du2-dir <retail-directory>"},
      {{"--replay-verify", "r.json", "--du2-dir"}, "--du2-dir needs a retail directory"},
      {{"--replay-verify", "r.json", "--du2-dir", "g", "x"}, "unexpected replay verification argument"},
      {{"--check-game-data"}, "missing game folder after --check-game-data"},
      {{"--check-game-data", "g"}, "missing game-data report directory"},
      {{"--check-game-data", "g", "r", "x"}, "--check-game-data takes a game folder and report directory"},
  };
  for (const auto& [args, message] : cases) {
    std::string out;
    ToolAnswer answer = run(args, &out);
    ASSERT_TRUE(answer.has_value()) << message;
    ASSERT_FALSE(answer->has_value()) << message;
    EXPECT_EQ(answer->error().message(), message);
    EXPECT_TRUE(out.empty());
  }
}

TEST(GenerateMapTool, ArgumentErrors) {
  const std::string usage =
      "usage: tilmark --generate-map (--code <QR1-…> | --sed <file>) --output <map-file> [--no-mod]";
  // All rows but the last end with the usage text. The row with two outputs has no input either,
  // so it also shows that a repeated option is reported ahead of a missing one. The byte \xff
  // cannot occur in UTF-8, which makes that share code unreadable as text.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--generate-map"}, "give --code or --sed; " + usage},
      {{"--generate-map", "--no-mod", "--output", "m.map"}, "give --code or --sed; " + usage},
      {{"--generate-map", "--code", "QR1-A"}, "give --output; " + usage},
      {{"--generate-map", "--sed", "a.sed", "--code", "QR1-A", "--output", "m"},
       "give one --code or --sed and one --output; " + usage},
      {{"--generate-map", "--output", "a", "--output", "b"}, "give one --code or --sed and one --output; " + usage},
      {{"--generate-map", "--code"}, "\"--code\" needs a value; " + usage},
      {{"--generate-map", "--map", "x"}, "unexpected argument \"--map\"; " + usage},
      {{"--generate-map", "--code", "QR1-\xff", "--output", "m"}, "the share code is not Unicode text; " + usage},
      {{"--generate-map", "--code", "QR1-A", "--mod"}, "--mod needs the name of a folder in Mods"},
  };
  for (const auto& [args, message] : cases) {
    std::string out;
    ToolAnswer answer = run(args, &out);
    ASSERT_TRUE(answer.has_value()) << message;
    ASSERT_FALSE(answer->has_value()) << message;
    EXPECT_EQ(answer->error().message(), message);
    EXPECT_TRUE(out.empty());
  }
  // Only the arguments are parsed, so neither file has to exist. The output comes before the input
  // here, to show that the order of the options is free.
  auto parsed = app::frontend::parse_generate_map_args(
      std::vector<std::string>{"--output", "m.map", "--no-mod", "--sed", "s.sed"});
  ASSERT_TRUE(parsed) << parsed.error().message();
  EXPECT_EQ(parsed->output, "m.map");
  EXPECT_EQ(parsed->sed, "s.sed");
  EXPECT_FALSE(parsed->code.has_value());
  EXPECT_EQ(parsed->mod, app::launch::mod_switch::ModSwitch{app::launch::mod_switch::NoMod{}});
}

TEST(GenerateMapTool, InputsAndTheOptionsARoomRefuses) {
  test_support::TempDir temp;
  // Writes the text byte for byte and returns the full path for the command line. The unnamed
  // stream closes before the return, so the tool finds the whole file.
  const auto sed = [&](const std::string& name, std::string_view text) {
    const std::string path = (temp.path() / name).string();
    std::ofstream(path, std::ios::binary) << text;
    return path;
  };
  map::rmg::options::RmgOptions options;
  options.seed = 77;
  const std::string code = options.share_code(false);
  struct Case {
    std::vector<std::string> input;  // the flag and its value
    std::string message;
  };
  // Both paths are made before the table, because they appear in the arguments and in the expected
  // message.
  const std::string missing = (temp.path() / "gone.sed").string();
  const std::string bytes = sed("bytes.sed", "[RandomMap]\nSeed=\xff\n");
  // The theater, TilmUrban and TilmRoads rows carry a valid Seed, so the one refused key is the
  // cause of the error. The row without a Seed has other keys in the right section, so it is not
  // mistaken for a file of another kind.
  const Case cases[] = {
      {{"--code", "qr1-"}, "the share code is damaged or cut short"},
      {{"--code", "QR1-!!!!"}, "the share code is damaged or cut short"},
      {{"--sed", sed("other.sed", "[Basic]\nSeed=4\n")},
       "the input is neither a share code (QR1-…) nor .SED text with [RandomMap]"},
      {{"--sed", sed("noseed.sed", "[RandomMap]\nWidth=3\nNumPlayers=4\n")}, "the .SED text names no [RandomMap] Seed"},
      {{"--sed", sed("urban.sed", "[RandomMap]\nSeed=4\nTheater=2\n")},
       "theater 2 is not a random-map theater (0 temperate, 1 snow)"},
      {{"--sed", sed("minus.sed", "[RandomMap]\nSeed=4\nTheater=-1\n")},
       "theater -1 is not a random-map theater (0 temperate, 1 snow)"},
      {{"--sed", sed("towns.sed", "[RandomMap]\nSeed=4\nTilmUrban=1\n")},
       "random-map rooms do not take Urban Presence (TilmUrban) yet"},
      {{"--sed", sed("roads.sed", "[RandomMap]\nSeed=4\nTilmRoads=1\n")},
       "random-map rooms do not take the Extras yet"},
      {{"--sed", missing}, "read " + missing + ": No such file or directory (os error 2)"},
      {{"--sed", bytes}, bytes + " is not UTF-8 text"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--generate-map"};
    args.insert(args.end(), c.input.begin(), c.input.end());
    args.insert(args.end(), {"--output", (temp.path() / "out.map").string()});
    std::string out;
    ToolAnswer answer = run(args, &out);
    ASSERT_TRUE(answer.has_value()) << c.message;
    ASSERT_FALSE(answer->has_value()) << c.message;
    EXPECT_EQ(answer->error().message(), c.message);
    EXPECT_TRUE(out.empty());
  }
  // One check serves the whole table: every row names this same output path, so a file here would
  // mean that a refused input still wrote a map.
  EXPECT_FALSE(std::filesystem::exists(temp.path() / "out.map"));
  // The prefix in any case.
  std::string lower = code;
  // Only the two prefix letters change while the rest of the code stays as it was, so equal
  // options show that the prefix is read without regard to case.
  lower[0] = 'q';
  lower[1] = 'r';
  EXPECT_EQ(app::random_map_file::options_from_input(lower).value(),
            app::random_map_file::options_from_input(code).value());
  // The seed set at the top comes back out of the share code, so the code carries it both ways.
  EXPECT_EQ(app::random_map_file::options_from_input(code)->seed_u16(), 77);
}

// A private folder for the files of one test, removed afterwards.
class LanguageCheckTool : public ::testing::Test {
 protected:
  // Binary mode keeps the bytes as given, which the test with text that is not UTF-8 relies on.
  std::string write(const std::string& name, std::string_view bytes) {
    std::filesystem::path path = folder_ / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }

  test_support::TempDir temp_;
  // Members are initialised in the order of their declaration, so temp_ has to stay above this
  // one.
  std::filesystem::path folder_ = temp_.path();
};

TEST_F(LanguageCheckTool, UsageErrors) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {{"--check-language"}, "usage: tilmark --check-language <tilmark.<tag>.ini>"},
      {{"--check-language", "a.ini", "b.ini"}, "--check-language takes one file"},
  };
  for (const Case& c : cases) {
    std::string out;
    ToolAnswer answer = run(c.args, &out);
    ASSERT_TRUE(answer.has_value());
    ASSERT_FALSE(answer->has_value());
    EXPECT_EQ(answer->error().message(), c.message);
    EXPECT_TRUE(out.empty());
  }
}

TEST_F(LanguageCheckTool, UnreadableOrNotUtf8FileIsAnErrorNamingIt) {
  std::string missing = (folder_ / "tilmark.de.ini").string();
  std::string out;
  ToolAnswer answer = run({"--check-language", missing}, &out);
  ASSERT_TRUE(answer.has_value());
  ASSERT_FALSE(answer->has_value());
  EXPECT_EQ(answer->error().message(), "read " + missing + ": No such file or directory (os error 2)");
  EXPECT_TRUE(out.empty());

  // A folder cannot be read as a file. Only the part that names the path is compared, not the
  // cause after it.
  answer = run({"--check-language", folder_.string()}, &out);
  ASSERT_FALSE(answer->has_value());
  EXPECT_TRUE(answer->error().message().starts_with("read " + folder_.string() + ": ")) << answer->error().message();

  // In Latin-1 the byte E9 is é, but in UTF-8 it must be followed by continuation bytes, and the
  // letter l is none. The literal is split because a hexadecimal escape runs on over further
  // hexadecimal digits and would swallow the c of "charger".
  std::string latin1 = write("tilmark.fr.ini",
                             "[Strings]\nTILM:Download=T\xE9l\xE9"
                             "charger\n");
  answer = run({"--check-language", latin1}, &out);
  ASSERT_FALSE(answer->has_value());
  EXPECT_EQ(answer->error().message(), latin1 + " is not UTF-8 text");
  EXPECT_TRUE(out.empty());
}

TEST_F(LanguageCheckTool, CompleteFileEndsWithStatusZero) {
  // The English catalog is checked against itself, so no text can be missing and the status is 0.
  std::string path = write("tilmark.en.ini", i18n::english_catalog_text());
  std::string out;
  ToolAnswer answer = run({"--check-language", path}, &out);
  ASSERT_TRUE(answer.has_value());
  ASSERT_TRUE(answer->has_value());
  EXPECT_EQ(**answer, 0);
  // 1273 is the number of TILM texts, so adding or removing one changes this figure and those in
  // the next test, where one translated text leaves 1273 − 1 = 1272.
  EXPECT_EQ(out,
            "tilmark.en.ini: English (en), plural forms one, other\n"
            "1273 of 1273 TILM texts translated\n"
            "\n"
            "Complete.\n");
}

TEST_F(LanguageCheckTool, IncompleteFileEndsWithStatusOne) {
  std::string path =
      write("TILMARK.pt-BR.INI", "[Language]\nName=Português (Brasil)\n[Strings]\nTILM:Download=Baixar\n");
  std::string out;
  ToolAnswer answer = run({"--check-language", path}, &out);
  ASSERT_TRUE(answer.has_value());
  ASSERT_TRUE(answer->has_value());
  EXPECT_EQ(**answer, 1);
  // Only the beginning is compared, since the list of untranslated texts follows; a failure prints
  // the first 300 bytes. The tag is read from a file name whose other parts are in capitals, and
  // the language's name comes from the file itself.
  EXPECT_TRUE(
      out.starts_with("TILMARK.pt-BR.INI: Português (Brasil) (pt-BR), plural forms one, many, other\n"
                      "1 of 1273 TILM texts translated\n\nUntranslated, with the English (1272):\n"))
      << out.substr(0, 300);
  EXPECT_EQ(out.back(), '\n');

  // A name without a tag gives the one-line report, and status 1.
  path = write("de.ini", "[Strings]\n");
  // A bad file name is handled differently from an unreadable file: the tool still answers with a
  // status, and the explanation goes to the output, not into an error.
  answer = run({"--check-language", path}, &out);
  EXPECT_EQ(**answer, 1);
  EXPECT_EQ(out, "de.ini: name a language file tilmark.<tag>.ini, with a language tag such as de, pt-BR or zh-CN\n");
}

}  // namespace
