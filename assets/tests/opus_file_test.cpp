/*
 * Builds Ogg Opus files in memory and checks packet reading, decoding, trimming and the duration
 * shortcut on them. A Page describes what one page holds, page_bytes turns it into bytes with a
 * valid checksum, and ogg joins pages under rising sequence numbers. opus_file adds the two header
 * pages and one packet per audio page. Because the checksum is written last, a test that wants a
 * damaged page changes the finished bytes, while a test that wants an odd but valid page changes
 * the Page.
 */
#include "assets/opus_file.h"

#include <gtest/gtest.h>

#include <string>

#include "media_test_data.h"

namespace {

using assets::opus_file::decode;
using assets::opus_file::duration_seconds;
using assets::opus_file::OggPacketReader;
using assets::opus_file::OpusStream;
using assets::opus_file::override_name;
using media_test_data::Bytes;
using media_test_data::opus_head;
using media_test_data::opus_silence;
using media_test_data::read_fixture;

// This is the Ogg checksum: high bit first, starting from 0, with no final inversion. It must run
// over the page while the checksum field is still zero.
std::uint32_t ogg_crc(const Bytes& page) {
  std::uint32_t crc = 0;
  for (std::uint8_t b : page) {
    crc ^= static_cast<std::uint32_t>(b) << 24;
    for (int i = 0; i < 8; ++i) crc = (crc & 0x80000000u) != 0 ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
  }
  return crc;
}

// granule is the position stored for the whole page, and -1 means that no packet ends on it. In
// flags, 0x01 marks a continued packet, 0x02 the first page and 0x04 the last.
struct Page {
  std::vector<Bytes> packets;  // the last one may be left open with `open_end`
  std::int64_t granule = -1;
  std::uint8_t flags = 0;
  bool open_end = false;
  std::uint32_t serial = 7;
};

Bytes page_bytes(const Page& p, std::uint32_t sequence) {
  Bytes lacing;
  Bytes body;
  for (std::size_t i = 0; i < p.packets.size(); ++i) {
    const Bytes& packet = p.packets[i];
    std::size_t left = packet.size();
    // A segment length of 255 says that the packet goes on. A packet of 510 bytes gives 255, 255
    // and then a closing 0.
    while (left >= 255) {
      lacing.push_back(255);
      left -= 255;
    }
    // The closing length is below 255 and is written even when it is 0, since without it the next
    // packet would be joined to this one. Leaving it out is how open_end carries a packet over to
    // the next page.
    if (!(p.open_end && i + 1 == p.packets.size())) lacing.push_back(static_cast<std::uint8_t>(left));
    body.insert(body.end(), packet.begin(), packet.end());
  }
  Bytes out = {'O', 'g', 'g', 'S', 0, p.flags};
  for (int i = 0; i < 8; ++i)
    out.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(p.granule) >> (8 * i)));
  // The third value is a zero placeholder for the checksum, which is filled in once the page is
  // complete.
  for (std::uint32_t v : {p.serial, sequence, 0u}) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  // The segment count is a single byte, so the packets of one page may use at most 255 segments.
  out.push_back(static_cast<std::uint8_t>(lacing.size()));
  out.insert(out.end(), lacing.begin(), lacing.end());
  out.insert(out.end(), body.begin(), body.end());
  const std::uint32_t crc = ogg_crc(out);
  // The checksum sits at offset 22: 4 capture bytes, version, flags, 8 bytes of position, 4 of
  // serial and 4 of sequence.
  for (int i = 0; i < 4; ++i) out[22 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
  return out;
}

Bytes ogg(const std::vector<Page>& pages) {
  Bytes out;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const Bytes b = page_bytes(pages[i], static_cast<std::uint32_t>(i));
    out.insert(out.end(), b.begin(), b.end());
  }
  return out;
}

const Bytes kTags = {'O', 'p', 'u', 's', 'T', 'a', 'g', 's', 0, 0, 0, 0, 0, 0, 0, 0};

// Headers, then one 20 ms packet per page with the running granule position.
Bytes opus_file(std::uint8_t channels, std::uint16_t pre_skip, std::size_t packets, std::int64_t last_granule) {
  std::vector<Page> pages = {{.packets = {opus_head(channels, pre_skip)}, .granule = 0, .flags = 0x02},
                             {.packets = {kTags}, .granule = 0}};
  for (std::size_t i = 0; i < packets; ++i) {
    // The last page takes the caller's position, which lets a test trim the end or claim another
    // length. With no packets, only the two header pages are written.
    const bool last = i + 1 == packets;
    pages.push_back({.packets = {opus_silence(channels)},
                     .granule = last ? last_granule : static_cast<std::int64_t>((i + 1) * 960),
                     .flags = static_cast<std::uint8_t>(last ? 0x04 : 0)});
  }
  return ogg(pages);
}

// decode_next appends to out, so the sizes are running totals over all channels and the last one
// is the length of the whole decode. A file that does not open gives an empty list.
std::vector<std::size_t> step_sizes(const Bytes& file) {
  auto stream = OpusStream::open(std::span<const std::uint8_t>(file));
  std::vector<std::size_t> sizes;
  if (!stream) return sizes;
  std::vector<std::int16_t> out;
  while (stream->decode_next(out)) sizes.push_back(out.size());
  return sizes;
}

TEST(OggPacketReader, PacketsAcrossPagesWithTheirGranules) {
  const Bytes long_packet(510, 0xAB);  // two full segments, left open
  // Pages are numbered across both streams, so serial 7 has the numbers 0, 1 and 3, and the reader
  // accepts that gap.
  const Bytes file = ogg({{.packets = {{1}, {2, 2}, long_packet}, .granule = 100, .open_end = true},
                          {.packets = {{3}}, .granule = 200, .flags = 0x01},
                          {.packets = {{9}}, .serial = 8},  // another stream
                          {.packets = {{4}, {5}}, .granule = 300}});
  OggPacketReader reader(file);
  std::vector<std::uint8_t> packet;
  std::int64_t granule = 0;
  ASSERT_EQ(reader.next(packet, granule), OggPacketReader::Status::Packet);
  EXPECT_EQ(packet, Bytes{1});
  // A page's position belongs to the last packet that ends on it. {1} therefore reports -1 and {2,
  // 2} reports 100, although the open packet comes after it.
  EXPECT_EQ(granule, -1);
  ASSERT_EQ(reader.next(packet, granule), OggPacketReader::Status::Packet);
  EXPECT_EQ(granule, 100);
  ASSERT_EQ(reader.next(packet, granule), OggPacketReader::Status::Packet);
  EXPECT_EQ(packet.size(), 511u);  // 510 bytes, then the continuation's one
  // The position comes from the page where the packet ends, not from the one where it starts.
  EXPECT_EQ(granule, 200);
  ASSERT_EQ(reader.next(packet, granule), OggPacketReader::Status::Packet);
  // The page with serial 8 lies between these packets and its {9} is never returned.
  EXPECT_EQ(packet, Bytes{4});
  EXPECT_EQ(granule, -1);
  ASSERT_EQ(reader.next(packet, granule), OggPacketReader::Status::Packet);
  EXPECT_EQ(granule, 300);
  EXPECT_EQ(reader.next(packet, granule), OggPacketReader::Status::End);
}

TEST(OggPacketReader, DamagedPagesEndTheWalk) {
  Bytes file = ogg({{.packets = {{1}}, .granule = 0}, {.packets = {{2}}, .granule = 0}});
  // Both pages have 29 bytes, 27 of header, one segment length and one of data, so half the file
  // is where the second page starts.
  const std::size_t second = file.size() / 2;
  struct Case {
    const char* name;
    std::size_t at;
    std::uint8_t value;
  };
  const Case cases[] = {{"checksum", second + 27, 0x55}, {"capture", second, 'X'}, {"version", second + 4, 1}};
  for (const Case& c : cases) {
    Bytes broken = file;
    broken[c.at] ^= c.value;
    OggPacketReader reader(broken);
    std::vector<std::uint8_t> packet;
    std::int64_t granule = 0;
    // The first page is intact and must still be delivered. The damage shows only on the second
    // call, as Error and not as End.
    EXPECT_EQ(reader.next(packet, granule), OggPacketReader::Status::Packet) << c.name;
    EXPECT_EQ(reader.next(packet, granule), OggPacketReader::Status::Error) << c.name;
  }
  // Dropping one byte removes the second page's whole data, so its segment length points past the
  // end.
  Bytes truncated(file.begin(), file.end() - 1);
  OggPacketReader reader(truncated);
  std::vector<std::uint8_t> packet;
  std::int64_t granule = 0;
  EXPECT_EQ(reader.next(packet, granule), OggPacketReader::Status::Packet);
  EXPECT_EQ(reader.next(packet, granule), OggPacketReader::Status::Error);
}

TEST(OpusStream, CommittedClipDecodesToItsDuration) {
  const Bytes file = read_fixture("sound_mono.opus");
  auto sound = decode(file);
  ASSERT_TRUE(sound);
  EXPECT_EQ(sound->second, 1u);
  EXPECT_EQ(sound->first.size(), 12'000u);  // 0.25 s at 48 kHz
  // Durations are whole seconds rounded down, so a quarter of a second is 0 and still counts as a
  // valid answer.
  EXPECT_EQ(duration_seconds(file), 0u);
  auto shared = OpusStream::open(assets::shared_bytes::SharedBytes::from_vector(file));
  ASSERT_TRUE(shared);
  std::vector<std::int16_t> out;
  EXPECT_TRUE(shared->decode_next(out));
}

TEST(OpusStream, PreSkipAndEndTrim) {
  // The pre-skip swallows the first packet whole and part of the second,
  // in one step.
  EXPECT_EQ(step_sizes(opus_file(2, 1000, 3, 3 * 960)).front(), (2 * 960 - 1000) * 2u);
  // The last page's granule position cuts the last packet.
  const auto sizes = step_sizes(opus_file(1, 312, 51, 312 + 48'000));
  // One packet is 960 samples, and 960 - 312 leaves 648 after the first step. All 51 would give
  // 48,960 - 312 = 48,648, so the last page's position cuts 648 samples from the end.
  ASSERT_FALSE(sizes.empty());
  EXPECT_EQ(sizes.front(), 648u);
  EXPECT_EQ(sizes.back(), 48'000u);
}

TEST(OpusFile, WholeDecodeStopsAtTheStreamsOwnLength) {
  // Pages of 255 two-byte packets, each six empty 20 ms frames (120 ms of
  // concealed loss), claiming a huge position until the last page: the
  // decode ends at the last page's length, not after all 2,040 packets.
  const Bytes lost = {0xFB, 0x06};
  std::vector<Page> pages = {{.packets = {opus_head(1, 312)}, .granule = 0, .flags = 0x02},
                             {.packets = {kTags}, .granule = 0}};
  for (int p = 0; p < 8; ++p) {
    const bool last = p == 7;
    // At one segment each, 255 packets fill the page's segment table exactly.
    pages.push_back({.packets = std::vector<Bytes>(255, lost),
                     .granule = last ? 48'312 : std::int64_t{1} << 60,
                     .flags = static_cast<std::uint8_t>(last ? 0x04 : 0)});
  }
  auto sound = decode(ogg(pages));
  ASSERT_TRUE(sound);
  // 48,312 less the pre-skip of 312. Decoding all packets would give 2,040 * 5,760 samples, more
  // than eleven million.
  EXPECT_EQ(sound->first.size(), 48'000u);
}

TEST(OpusStream, FilesThatDoNotOpen) {
  EXPECT_FALSE(OpusStream::open(std::span<const std::uint8_t>(opus_file(6, 0, 1, 960))));
  EXPECT_FALSE(decode(opus_file(1, 0, 0, 0)));  // headers only: no sample
  // Audio in the place of the tags packet makes the file invalid, even though the head and the
  // audio are well formed.
  Bytes no_tags = ogg({{.packets = {opus_head(1, 0)}, .granule = 0}, {.packets = {opus_silence(1)}, .granule = 960}});
  EXPECT_FALSE(decode(no_tags));
  EXPECT_FALSE(decode(Bytes{}));
  // Family 1 with two uncoupled streams is not what a stereo decoder plays.
  Bytes head = opus_head(2, 0, 1);
  head.insert(head.end(), {2, 0, 0, 1});
  EXPECT_FALSE(decode(ogg({{.packets = {head}, .granule = 0},
                           {.packets = {kTags}, .granule = 0},
                           {.packets = {opus_silence(2)}, .granule = 960}})));
}

TEST(OpusFile, OverrideNames) {
  // Only a final .aud or .wav is replaced, in either case and even with nothing before it. Other
  // names get .opus appended. In the last name the four final bytes begin in the middle of a
  // two-byte character, so the check has to work on bytes.
  const std::pair<std::string, std::string> cases[] = {
      {"bleep.aud", "bleep.opus"}, {"SONG.WAV", "SONG.opus"},       {".wav", ".opus"},
      {"wav", "wav.opus"},         {"intro.mp3", "intro.mp3.opus"}, {"x\xC3\xA9wav", "x\xC3\xA9wav.opus"}};
  for (const auto& [name, want] : cases) EXPECT_EQ(override_name(name), want) << name;
}

TEST(OpusFile, DurationWithoutDecoding) {
  const auto with = [](std::int64_t granule, std::uint16_t pre_skip) {
    return duration_seconds(opus_file(1, pre_skip, 1, granule));
  };
  // The result is (position - pre-skip) / 48,000 rounded down: 96,000 samples give 2, and 47,999
  // give 0.
  EXPECT_EQ(with(96'312, 312), 2u);
  EXPECT_EQ(with(48'311, 312), 0u);
  EXPECT_EQ(with(100, 312), 0u);  // negative sample counts are 0
  // 2^32 * 48,000 is 206,158,430,208,000. One sample less still gives the largest 32-bit value,
  // while the full amount has no result.
  EXPECT_EQ(with(206'158'430'207'999 + 312, 312), 4'294'967'295u);
  EXPECT_FALSE(with(206'158'430'208'000 + 312, 312));
  EXPECT_FALSE(duration_seconds(Bytes(7, 0)));

  // A last page with a negative granule position is passed over.
  Bytes tail = opus_file(1, 312, 2, 96'312);
  const Bytes unfinished = page_bytes({.packets = {{1}}, .granule = -1}, 9);
  tail.insert(tail.end(), unfinished.begin(), unfinished.end());
  EXPECT_EQ(duration_seconds(tail), 2u);

  // An OpusHead that ends past the first 65,307 bytes, and a granule page
  // more than 65,307 bytes before the end, are not seen.
  Bytes late_head(65'307 - 4, 0);
  // 65,307 is the largest possible Ogg page: 27 header bytes, 255 segment lengths and 255 * 255
  // bytes of data. Only the first 4 bytes of the head fall inside that window here.
  const Bytes h = opus_head(1, 312);
  late_head.insert(late_head.end(), h.begin(), h.end());
  // This page is within reach of the end, so the refusal comes from the head alone.
  const Bytes last = page_bytes({.packets = {{1}}, .granule = 96'312}, 1);
  late_head.insert(late_head.end(), last.begin(), last.end());
  EXPECT_FALSE(duration_seconds(late_head));
  Bytes early_page = opus_file(1, 312, 1, 96'312);
  early_page.resize(early_page.size() + 65'307, 0);
  EXPECT_FALSE(duration_seconds(early_page));
}

}  // namespace
