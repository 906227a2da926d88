// The layout id of a description and its traced, once-per-process form.

#include <pthread.h>

#include <stdexcept>

#include <gtest/gtest.h>

#include "save_codec_test_support.h"
#include "util/panic.h"
#include "util/save_codec/layout_id.h"

namespace {

using namespace codec_test;
namespace layout = util::save_codec::layout;

// A record whose field list differs from one run to the next cannot be
// described.
struct Shifting {
  std::uint8_t a = 0;
  std::uint8_t b = 0;
  static constexpr std::string_view kSavedName = "Shifting";
  template <class V>
  void fields(V& v) {
    // Each visitor type V gets its own counter, because this static lives inside a member
    // template. For a given V the first walk names only "a" and the second names "a" and "b", so
    // two walks by the same visitor disagree.
    static int runs = 0;
    v.field("a", a);
    if (++runs % 2 == 0) v.field("b", b);
  }
};

TEST(SaveCodecLayoutId, DigestOfTheDescriptionWithTheTopBitSet) {
  struct Case {
    std::string_view description;
    std::uint32_t id;
  };
  const Case cases[] = {
      {"", 0xc2c4b0e3u},  // the digest's first four bytes already have bit 31
      {"Unit\n", 0x8849910du},
  };
  // The expected ids are the first four digest bytes read little-endian, with bit 31 then set. For
  // the worked example 21 5f 28 66 reads as 0x66285f21 and becomes 0xe6285f21.
  for (const Case& c : cases) EXPECT_EQ(layout::layout_id(c.description), c.id) << c.description;
  // The worked example's digest starts 21 5f 28 66: bit 31 is added.
  auto scene = layout::describe<Scene>();
  ASSERT_TRUE(scene) << scene.error().message();
  EXPECT_EQ(layout::layout_id(*scene), 0xe6285f21u);
  EXPECT_EQ(layout::kept_layout_id<Scene>(), 0xe6285f21u);
  EXPECT_EQ(layout::kept_layout_id<Scene>(), 0xe6285f21u);
}

TEST(SaveCodecLayoutId, TracedOnANamedThreadWithADeepStack) {
  std::string name;
  std::size_t stack = 0;
  const pthread_t caller = pthread_self();
  bool elsewhere = false;
  const std::uint32_t id = layout::traced_on_a_game_stack([&]() -> std::expected<std::string, layout::Error> {
    name = util::current_thread_name();
    // pthread_equal returns nonzero for the same thread, so zero here means the trace left the
    // calling thread.
    elsewhere = pthread_equal(caller, pthread_self()) == 0;
    pthread_attr_t attributes;
    // If the attributes can't be read, stack stays 0 and the size check below fails. A successful
    // pthread_getattr_np fills an object that has to be destroyed afterwards.
    if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
      pthread_attr_getstacksize(&attributes, &stack);
      pthread_attr_destroy(&attributes);
    }
    return layout::describe<Scene>();
  });
  EXPECT_EQ(id, 0xe6285f21u);
  EXPECT_TRUE(elsewhere);
  EXPECT_EQ(name, "snapshot layout");
  EXPECT_GE(stack, layout::kTraceStackBytes);
}

TEST(SaveCodecLayoutId, ARunThatEndsAbnormallyIsRunAgainOnTheCaller) {
  int runs = 0;
  bool on_caller = false;
  const pthread_t caller = pthread_self();
  const std::uint32_t id = layout::traced_on_a_game_stack([&]() -> std::expected<std::string, layout::Error> {
    // Only the first run throws. The exception must not reach the test: the second run happens on
    // the calling thread and its description gives the id, which is why runs ends at 2.
    if (++runs == 1) throw std::runtime_error("the thread stops");
    on_caller = pthread_equal(caller, pthread_self()) != 0;
    return std::string("Unit\n");
  });
  EXPECT_EQ(id, 0x8849910du);
  EXPECT_EQ(runs, 2);
  EXPECT_TRUE(on_caller);
}

TEST(SaveCodecLayoutIdDeathTest, AnUndescribableRootStopsTheProgram) {
  for (const auto trace : {&layout::traced_snapshot_layout, &layout::traced_on_a_game_stack}) {
    // The statement runs in a child process, so neither the stop nor the changed walk counter in
    // Shifting reaches the next loop step.
    EXPECT_DEATH(trace([] { return layout::describe<Shifting>(); }),
                 "cannot describe the snapshot layout: Shifting: two decodes read different layouts");
  }
}

}  // namespace
