/*
 * Pins the values of a default-constructed OnyxSideExtension and of the one extra_side_defaults
 * builds, which must also come back equal from its saved bytes. A second accessor hands out one
 * shared object: several threads ask for it and must get the same address, and its value must
 * equal a freshly built one.
 */
#include "rules/onyx_side_extension.h"

#include <gtest/gtest.h>

#include <array>
#include <thread>
#include <vector>

#include "saved_bytes.h"
#include "util/save_codec/save_codec.h"

namespace {

namespace sc = util::save_codec;
using rules::onyx_side_extension::extra_side_defaults;
using rules::onyx_side_extension::extra_side_defaults_shared;
using rules::onyx_side_extension::OnyxSideExtension;

TEST(OnyxSideExtension, PlainAndExtraSideDefaults) {
  const OnyxSideExtension plain;
  EXPECT_FALSE(plain.paradrop_aircraft);
  EXPECT_FALSE(plain.crew);
  EXPECT_EQ(plain.eva_voice_index, -1);
  EXPECT_EQ(plain.tooltip_color, (std::array<std::uint8_t, 3>{0, 0, 0}));

  const OnyxSideExtension extra = extra_side_defaults();
  // The nested optional separates "not set" from "set to nothing"; here both layers hold a value,
  // while the plain extension lacks the outer one.
  EXPECT_EQ(extra.paradrop_aircraft, std::optional<std::optional<std::string>>("PDPLANE"));
  EXPECT_EQ(extra.tooltip_color, (std::array<std::uint8_t, 3>{164, 210, 255}));
  EXPECT_EQ(extra.message_text_color_index, 21);
  EXPECT_EQ(extra.sidebar_mix_file_index, 1);
  EXPECT_EQ(extra.eva_voice_index, 0);
  EXPECT_FALSE(extra.crew);
  EXPECT_FALSE(extra.graphical_text_image);
  EXPECT_EQ(extra.campaign_score_background, "SYCRBKMD.SHP");
  EXPECT_EQ(extra.multiplayer_score_bars, "mpyscrnlbar~~.pcx");
  EXPECT_EQ(extra.multiplayer_score_lose_theme, "SCORE");

  auto read = sc::deserialize<OnyxSideExtension>(saved_test::bytes_of(extra));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->value, extra);
}

TEST(OnyxSideExtension, TheSharedDefaultIsOneValueForEveryThread) {
  std::vector<const OnyxSideExtension*> seen(4);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < seen.size(); ++i) {
    // The index is captured by value because the loop changes it. Each thread writes its own
    // element, so no lock is needed.
    threads.emplace_back([&seen, i] { seen[i] = &extra_side_defaults_shared(); });
  }
  // Joining must come before seen is read, and destroying a joinable thread would terminate the
  // program.
  for (std::thread& thread : threads) thread.join();
  for (const OnyxSideExtension* shared : seen) EXPECT_EQ(shared, &extra_side_defaults_shared());
  EXPECT_EQ(extra_side_defaults_shared(), extra_side_defaults());
}

}  // namespace
