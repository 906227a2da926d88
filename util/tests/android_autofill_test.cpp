#include "util/android_autofill.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace af = util::android_autofill;

std::vector<std::string> g_calls;

// The hooks are process-wide and installed once, so one test covers their
// life.
TEST(AndroidAutofill, WithoutAndWithHooks) {
  const af::EditableSnapshot snapshot{{{"user", "ann"}, {"password", ""}}, 1};
  EXPECT_EQ(af::EditableSnapshot::empty(), (af::EditableSnapshot{{}, std::nullopt}));

  EXPECT_FALSE(af::is_editing());
  af::sync(snapshot);
  af::await_authentication();
  af::commit();
  af::cancel();
  EXPECT_TRUE(af::take_batches().empty());
  EXPECT_FALSE(af::is_editing());

  ASSERT_TRUE(af::install(
      {[](const af::EditableSnapshot& s) { g_calls.push_back("sync " + std::to_string(s.fields.size())); },
       [] { g_calls.push_back("await"); }, [] { g_calls.push_back("commit"); }, [] { g_calls.push_back("cancel"); }}));
  EXPECT_TRUE(af::is_editing());
  af::sync(snapshot);
  af::sync(snapshot);  // unchanged
  af::await_authentication();
  EXPECT_FALSE(af::is_editing());
  af::commit();
  EXPECT_TRUE(af::is_editing());
  af::sync(af::EditableSnapshot{{{"user", "ann"}}, std::nullopt});
  af::await_authentication();
  af::cancel();
  EXPECT_TRUE(af::is_editing());
  af::sync(snapshot);  // the signature went with the session
  EXPECT_TRUE(af::take_batches().empty());
  EXPECT_EQ(g_calls, (std::vector<std::string>{"sync 2", "await", "commit", "sync 1", "await", "cancel", "sync 2"}));
}

}  // namespace
