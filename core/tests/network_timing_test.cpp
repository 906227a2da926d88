/*
 * Covers creating network command timing from a list of houses and carrying it through two
 * formats, JSON and the binary save codec. Both are checked by round trip and by feeding them
 * broken input. The readers enforce the same rules as construction: a nonzero send rate, a valid
 * host and a roster that isn't empty.
 */
#include "sim/command_queue/timing.h"

#include <gtest/gtest.h>

#include <array>

#include "sim/command_queue/timing_form.h"
#include "util/save_codec/entry_points.h"

namespace {

using namespace sim::command_queue::timing;

TEST(NetworkTimingTest, CreationMergesTheRosterAndJsonRoundTripsInSlotOrder) {
  // House 3 is repeated and out of order; it must merge into one entry. Each entry starts empty,
  // since nothing has been measured yet.
  const std::array<std::int8_t, 3> houses = {3, 0, 3};
  const NetworkCommandTiming timing = NetworkCommandTiming::create(0, 2, 15, houses);
  ASSERT_EQ(timing.processing_millis.size(), 2u);
  EXPECT_FALSE(timing.processing_millis.at(0));
  EXPECT_FALSE(timing.processing_millis.at(3));
  EXPECT_EQ(timing.frames_per_second, 30);

  // The input lists slot 1 before slot 0 and has an unknown field. The reader ignores that field,
  // and the writer puts out a fixed field order with ascending slots.
  auto read = timing_from_json(R"({"processing_millis":{"1":250,"0":null},"host_house":1,"frame_send_rate":2,)"
                               R"("frames_per_second":30,"max_max_ahead":15,"other":true})");
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_FALSE(read->processing_millis.at(0));
  EXPECT_EQ(read->processing_millis.at(1), 250);
  EXPECT_EQ(timing_to_json(*read), R"({"host_house":1,"frame_send_rate":2,"frames_per_second":30,"max_max_ahead":15,)"
                                   R"("processing_millis":{"0":null,"1":250}})");
  EXPECT_EQ(timing_from_json(timing_to_json(timing)), timing);
}

TEST(NetworkTimingTest, TheReaderRefusesMissingRepeatedAndZeroFields) {
  // A valid ending shared by most cases, so each text has a single defect. The bad-key case spells
  // out its own map because the map is what's wrong there.
  const std::string tail = R"(,"processing_millis":{"0":null}})";
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {R"({"host_house":0,"frame_send_rate":2,"frames_per_second":30)" + tail, "missing field `max_max_ahead`"},
      {R"({"host_house":0,"host_house":1,"frame_send_rate":2,"frames_per_second":30,"max_max_ahead":1)" + tail,
       "duplicate field `host_house`"},
      {R"({"host_house":0,"frame_send_rate":0,"frames_per_second":30,"max_max_ahead":1)" + tail,
       "frame send rate must be nonzero"},
      {R"({"host_house":0,"frame_send_rate":2,"frames_per_second":30,"max_max_ahead":1,"processing_millis":{"x":1}})",
       "processing_millis key \"x\" is not a house slot"},
      {"[1,2", "network timing is not valid JSON"},
  };
  for (const auto& c : cases) {
    auto read = timing_from_json(c.text);
    ASSERT_FALSE(read) << c.text;
    EXPECT_EQ(read.error().message(), c.message);
  }
}

TEST(NetworkTimingTest, TheSavedFormRoundTripsAndRefusesWhatConstructionForbids) {
  namespace codec = util::save_codec;
  const std::array<std::int8_t, 2> houses = {0, 3};
  NetworkCommandTiming timing = NetworkCommandTiming::create(3, 2, 15, houses);
  timing.processing_millis.at(3) = 250;
  const auto written = codec::serialize(timing);
  ASSERT_TRUE(written);
  const std::vector<std::uint8_t>& bytes = *written;
  // Host, rate, frames per second, max-ahead, then the map of two entries.
  EXPECT_EQ(bytes.size(), 1u + 1u + 2u + 2u + 8u + (1u + 1u) + (1u + 1u + 2u));
  auto back = codec::deserialize<NetworkCommandTiming>(bytes);
  ASSERT_TRUE(back) << back.error().message();
  EXPECT_EQ(back->value, timing);
  // No bytes may be left over, and writing the value again must give identical bytes.
  EXPECT_TRUE(back->rest.empty());
  EXPECT_EQ(codec::serialize(back->value), bytes);

  // Goes through the saved form because it can hold values that construction forbids and still be
  // written, so the refusal comes from reading. Each call starts from a fresh copy, which keeps
  // the changes from piling up. If the bad value were accepted, "read" would come back and the
  // search for the message would fail.
  const auto refused = [&](auto change) {
    SavedNetworkCommandTiming saved = util::save_codec::ProxyForm<NetworkCommandTiming>::to_proxy(timing);
    change(saved);
    auto read = codec::deserialize<NetworkCommandTiming>(*codec::serialize(saved));
    return read ? std::string("read") : read.error().message();
  };
  // Searches for the message inside the error, so text the codec puts around it doesn't matter.
  EXPECT_NE(
      refused([](SavedNetworkCommandTiming& s) { s.frame_send_rate = 0; }).find("frame send rate must be nonzero"),
      std::string::npos);
  EXPECT_NE(refused([](SavedNetworkCommandTiming& s) {
              s.host_house = -1;
            }).find("network timing is installed for an admitted host House and roster"),
            std::string::npos);
  // An empty roster gives the same message as a bad host, since one check covers both.
  EXPECT_NE(refused([](SavedNetworkCommandTiming& s) {
              s.processing_millis.clear();
            }).find("network timing is installed for an admitted host House and roster"),
            std::string::npos);
  // The valid entries 0 and 3 remain, so a single negative slot is enough for refusal.
  EXPECT_NE(refused([](SavedNetworkCommandTiming& s) {
              s.processing_millis.emplace(-2, std::nullopt);
            }).find("every admitted network House has an index"),
            std::string::npos);
}

}  // namespace
