#include "util/android_credentials.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace cr = util::android_credentials;

std::vector<std::string> g_calls;

TEST(AndroidCredentials, Digest) {
  EXPECT_EQ(cr::digest("Ann", "pw"), cr::digest("aNN", "pw"));
  EXPECT_NE(cr::digest("Ann", "pw"), cr::digest("Ann", "PW"));
  EXPECT_NE(cr::digest("ab", "c"), cr::digest("a", "bc"));
  // FNV-1a over the two separators alone.
  std::uint64_t expected = 0xcbf29ce484222325ULL;
  for (int i = 0; i < 2; ++i) expected = (expected ^ 0xFF) * 0x100000001b3ULL;
  EXPECT_EQ(cr::digest("", ""), expected);
}

// The hooks are process-wide and installed once, so one test covers their
// life.
TEST(AndroidCredentials, SaveRequestCancel) {
  cr::request();  // no hooks: nothing at all
  cr::note_loaded("Ann", "pw");
  cr::save("Ann", "new");  // no hooks: nothing to call, but the digest is used up
  EXPECT_EQ(cr::take(), std::nullopt);

  ASSERT_TRUE(cr::install({[](std::uint64_t n) { g_calls.push_back("request " + std::to_string(n)); },
                           [] { g_calls.push_back("cancel"); },
                           [](std::string_view user, std::string_view password) {
                             g_calls.push_back("save " + std::string(user) + " " + std::string(password));
                           }}));
  EXPECT_FALSE(cr::install({nullptr, nullptr, nullptr}));

  cr::note_loaded("Ann", "pw");
  cr::save("ANN", "pw");  // the store has these
  cr::save("ANN", "pw");  // the digest was used up
  cr::note_loaded("Ann", "pw");
  cr::save("Ann", "other");
  cr::note_loaded("Ann", "pw");
  cr::save("", "pw");  // nothing, and the digest stays
  cr::save("Ann", "");
  cr::save("Ann", "pw");
  cr::note_loaded("Ann", "pw");
  cr::clear_loaded();
  cr::save("Ann", "pw");

  cr::request();
  cr::request();
  cr::cancel();
  cr::request();
  EXPECT_EQ(cr::take(), std::nullopt);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"save ANN pw", "save Ann other", "save Ann pw", "request 1", "request 2",
                                               "cancel", "request 4"}));
}

}  // namespace
