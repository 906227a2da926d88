#include "app/frontend/command_line_tools.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <regex>
#include <sstream>

#include "app/build_identity.h"

namespace {

using app::frontend::ToolAnswer;

ToolAnswer run(std::vector<std::string> args, std::string* out_text) {
  std::ostringstream out;
  ToolAnswer answer = app::frontend::run_one_shot_tools(args, out);
  *out_text = out.str();
  return answer;
}

TEST(VersionTool, PrintsOneCompactJsonLine) {
  std::string out;
  ToolAnswer answer = run({"--version"}, &out);
  ASSERT_TRUE(answer.has_value());
  ASSERT_TRUE(answer->has_value());
  EXPECT_EQ(**answer, 0);
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out.back(), '\n');
  EXPECT_EQ(out.find('\n'), out.size() - 1);
  EXPECT_EQ(out.find(' '), std::string::npos);

  auto j = nlohmann::ordered_json::parse(out);
  std::string version = j["version"];
  EXPECT_TRUE(std::regex_match(version, std::regex("0\\.4\\.8:[0-9a-f]{64}"))) << version;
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
  EXPECT_EQ(version.substr(6), id["network_build"].get<std::string>());
  EXPECT_EQ(id["helios"], false);
  EXPECT_EQ(id["npatch"], true);
  EXPECT_EQ(id["tilmx"], false);
  EXPECT_EQ(id["target"], "ios");
  EXPECT_TRUE(id["commit"].is_null());
}

TEST(VersionTool, AnyFurtherArgumentIsAUsageError) {
  for (std::vector<std::string> args : {std::vector<std::string>{"--version", "--version"},
                                        std::vector<std::string>{"--version", "x"}}) {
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
  EXPECT_FALSE(run({}, &out).has_value());
  EXPECT_FALSE(run({"-SPAWN", "--version"}, &out).has_value());
}

TEST(OneShotTools, ToolsNotYetServedFailWithoutPrinting) {
  for (std::string flag : {"--replay-verify", "--check-game-data", "--check-language", "--probe", "--generate-map"}) {
    std::string out;
    ToolAnswer answer = run({flag}, &out);
    ASSERT_TRUE(answer.has_value()) << flag;
    ASSERT_FALSE(answer->has_value()) << flag;
    EXPECT_EQ(answer->error().message(), flag + " is not built yet");
    EXPECT_TRUE(out.empty());
  }
}

}  // namespace
