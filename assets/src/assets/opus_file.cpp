/*
 * Walks the pages of an Ogg file, joins their segments into packets and decodes Opus sound from
 * them to 16-bit samples. OggPacketReader::next pulls pages through load_page as it needs them;
 * OpusStream::open_with takes the first two packets as headers, and decode_next then turns the
 * later ones into trimmed samples. decode runs that stream to its end or to a limit.
 * duration_seconds goes another way: it searches the raw bytes near both ends of the file and
 * shares last_granule with decode.
 */
#include "assets/opus_file.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "util/ascii.h"
#include "util/read_helpers.h"

namespace assets::opus_file {
namespace {

constexpr std::size_t kPageHeader = 27;
constexpr std::uint8_t kContinued = 0x01;
constexpr std::uint8_t kLastPage = 0x04;
constexpr std::size_t kOpusHeadSize = 19;
// The search window of the duration probe: the largest Ogg page.
constexpr std::size_t kWindow = 65'307;
// Keeps the whole seconds within 32 bits: this value divided by 48,000 gives 4,294,967,295.
constexpr std::int64_t kMaxDurationSamples = 206'158'430'207'999;  // 48,000 x 2^32 - 1
// The most samples per channel a whole-file decode yields: ten minutes.
constexpr std::uint64_t kMaxDecodedSamples = 10ull * 60 * 48'000;

constexpr std::array<std::uint32_t, 256> make_crc_table() {
  std::array<std::uint32_t, 256> table{};
  // Entry i is what eight shifts make of byte i placed at the top: for i = 1 the set bit falls out
  // at the eighth shift and leaves 0x04C11DB7.
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t r = i << 24;
    for (int bit = 0; bit < 8; ++bit) r = (r & 0x80000000u) != 0 ? (r << 1) ^ 0x04C11DB7u : r << 1;
    table[i] = r;
  }
  return table;
}
constexpr auto kCrcTable = make_crc_table();

// The page checksum: CRC-32, polynomial 0x04C11DB7, not reflected, zero
// start, with the stored checksum field counted as zeros.
std::uint32_t page_crc(std::span<const std::uint8_t> page) {
  std::uint32_t crc = 0;
  for (std::size_t i = 0; i < page.size(); ++i) {
    const std::uint8_t b = (i >= 22 && i < 26) ? 0 : page[i];
    crc = (crc << 8) ^ kCrcTable[((crc >> 24) ^ b) & 0xFF];
  }
  return crc;
}

std::int64_t read_i64_le(std::span<const std::uint8_t> bytes, std::size_t at) {
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < 8; ++i) v |= static_cast<std::uint64_t>(bytes[at + i]) << (8 * i);
  return static_cast<std::int64_t>(v);
}

bool starts_with(std::span<const std::uint8_t> bytes, std::string_view magic) {
  return bytes.size() >= magic.size() && std::memcmp(bytes.data(), magic.data(), magic.size()) == 0;
}

// One stream, all channels in it, in the natural order: what a mono or
// stereo decoder plays.
bool plain_mapping(std::span<const std::uint8_t> head, std::uint8_t channels) {
  // Family 0 carries no mapping table. Otherwise bytes 19 and 20 count streams and coupled
  // streams, and the channel order follows: stereo must read 1, 1, 0, 1 and mono 1, 0, 0.
  if (head[18] == 0) return true;
  if (head.size() < kOpusHeadSize + 2 + channels) return false;
  if (head[19] != 1 || head[20] != channels - 1) return false;
  for (std::uint8_t c = 0; c < channels; ++c) {
    if (head[21 + c] != c) return false;
  }
  return true;
}

// The granule position of the last page header ("OggS", version 0) that
// starts within the last 65,307 bytes and carries a non-negative one.
std::optional<std::int64_t> last_granule(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 8) return std::nullopt;
  const std::size_t window = std::min(bytes.size(), kWindow);
  const std::size_t back_start = bytes.size() - window;
  // Starts five bytes before the end, so that the version byte at + 4 can be read, and runs down
  // to back_start itself.
  for (std::size_t at = bytes.size() - 5 + 1; at-- > back_start;) {
    if (std::memcmp(bytes.data() + at, "OggS", 4) != 0 || bytes[at + 4] != 0) continue;
    if (bytes.size() - at < 14) continue;
    const std::int64_t g = read_i64_le(bytes, at + 6);
    if (g < 0) continue;
    return g;
  }
  return std::nullopt;
}

}  // namespace

// Moves to the next page of the chosen stream. False with failed_ clear means the bytes are used
// up; false with failed_ set means a damaged page, and next then answers Error for good.
bool OggPacketReader::load_page() {
  for (;;) {
    if (pos_ >= bytes_.size()) return false;
    const auto rest = bytes_.subspan(pos_);
    if (rest.size() < kPageHeader || !starts_with(rest, "OggS") || rest[4] != 0) {
      failed_ = true;
      return false;
    }
    const std::size_t segments = rest[26];
    if (rest.size() < kPageHeader + segments) {
      failed_ = true;
      return false;
    }
    std::size_t body_size = 0;
    // Each lacing byte gives a segment's length, so a body holds at most 255 x 255 bytes and a
    // page 27 + 255 + 65,025 = 65,307.
    for (std::size_t i = 0; i < segments; ++i) body_size += rest[kPageHeader + i];
    const std::size_t page_size = kPageHeader + segments + body_size;
    if (rest.size() < page_size || page_crc(rest.first(page_size)) != *util::read_helpers::read_u32_le(rest, 22)) {
      failed_ = true;
      return false;
    }
    const std::uint32_t serial = *util::read_helpers::read_u32_le(rest, 14);
    const std::size_t page_at = pos_;
    pos_ += page_size;
    if (!serial_) serial_ = serial;
    if (serial != *serial_) continue;
    lacing_ = page_at + kPageHeader;
    segments_ = segments;
    segment_ = 0;
    body_ = lacing_ + segments;
    last_end_ = 0;
    // A lace below 255 ends a packet. With laces 255, 10, 255 last_end_ is 2, and the third
    // segment opens a packet that goes on in the next page.
    for (std::size_t i = segments; i > 0; --i) {
      if (bytes_[lacing_ + i - 1] < 255) {
        last_end_ = i;
        break;
      }
    }
    page_granule_ = read_i64_le(rest, 6);
    continued_ = (rest[5] & kContinued) != 0;
    last_page_ = (rest[5] & kLastPage) != 0;
    // A packet left open must be continued by this page, and a continued
    // start without its beginning is dropped.
    if (!continued_ && partial_) partial_ = false;
    // Laces 255, 40, 30 here skip 295 bytes and leave segment_ at 2. When each lace is 255 the
    // whole page is skipped, and so is the start of the next one if it is continued too.
    if (continued_ && !partial_) {
      while (segment_ < segments_) {
        const std::uint8_t lace = bytes_[lacing_ + segment_++];
        body_ += lace;
        if (lace < 255) break;
      }
    }
    return true;
  }
}

OggPacketReader::Status OggPacketReader::next(std::vector<std::uint8_t>& packet, std::int64_t& granule) {
  if (failed_) return Status::Error;
  if (!partial_) packet.clear();
  for (;;) {
    while (segment_ < segments_) {
      const std::uint8_t lace = bytes_[lacing_ + segment_];
      packet.insert(packet.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(body_),
                    bytes_.begin() + static_cast<std::ptrdiff_t>(body_ + lace));
      body_ += lace;
      ++segment_;
      // A packet of 600 bytes has laces 255, 255, 90; one of 255 bytes needs a closing lace of 0.
      if (lace < 255) {
        partial_ = false;
        granule = segment_ == last_end_ ? page_granule_ : -1;
        return Status::Packet;
      }
      partial_ = true;
    }
    if (last_page_) return Status::End;
    const bool was_partial = partial_;
    if (!load_page()) return failed_ ? Status::Error : Status::End;
    // load_page found that the new page does not continue the open packet, so the bytes gathered
    // so far must go before its first segment is appended.
    if (was_partial && !partial_) packet.clear();
  }
}

OpusStream::OpusStream(shared_bytes::SharedBytes owned, std::span<const std::uint8_t> bytes,
                       ogg_opus_decoder::OpusDecoder decoder, std::uint16_t channels, std::uint16_t pre_skip)
    : owned_(std::move(owned)),
      reader_(bytes),
      decoder_(std::move(decoder)),
      pcm_(ogg_opus_decoder::kMaxPacketSamples * channels, 0),
      header_pre_skip_(pre_skip),
      pre_skip_left_(pre_skip),
      channels_(channels) {}

// The stream keeps a view, so the caller's bytes must outlive it.
std::optional<OpusStream> OpusStream::open(std::span<const std::uint8_t> bytes) { return open_with({}, bytes); }

std::optional<OpusStream> OpusStream::open(shared_bytes::SharedBytes bytes) {
  // Taken before the move below, and good afterwards only if moving the owner leaves its bytes in
  // place.
  const auto view = bytes.deref();
  return open_with(std::move(bytes), view);
}

std::optional<OpusStream> OpusStream::open_with(shared_bytes::SharedBytes owned, std::span<const std::uint8_t> bytes) {
  OggPacketReader reader(bytes);
  std::vector<std::uint8_t> head;
  std::vector<std::uint8_t> tags;
  std::int64_t granule = 0;
  if (reader.next(head, granule) != OggPacketReader::Status::Packet) return std::nullopt;
  if (head.size() < kOpusHeadSize || !starts_with(head, "OpusHead")) return std::nullopt;
  const std::uint8_t channels = head[9];
  if (channels != 1 && channels != 2) return std::nullopt;
  if (!plain_mapping(head, channels)) return std::nullopt;
  if (reader.next(tags, granule) != OggPacketReader::Status::Packet || !starts_with(tags, "OpusTags")) {
    return std::nullopt;
  }
  auto decoder = ogg_opus_decoder::OpusDecoder::create(channels);
  if (!decoder) return std::nullopt;
  // Signed, in 1/256 dB: bytes 0x00, 0xFF make -256, which is -1 dB.
  const auto gain = static_cast<std::int16_t>(head[16] | (head[17] << 8));
  if (!decoder->set_gain(gain)) return std::nullopt;
  const auto pre_skip = static_cast<std::uint16_t>(head[10] | (head[11] << 8));
  OpusStream stream(std::move(owned), bytes, std::move(*decoder), channels, pre_skip);
  stream.reader_ = reader;  // past the two headers
  return stream;
}

bool OpusStream::decode_next(std::vector<std::int16_t>& out) {
  for (;;) {
    std::int64_t granule = -1;
    if (reader_.next(packet_, granule) != OggPacketReader::Status::Packet) return false;
    auto frames = decoder_.decode(packet_, std::span<std::int16_t>(pcm_));
    if (!frames) return false;
    const std::uint64_t f = *frames;
    if (f * channels_ > pcm_.size()) return false;
    // The pre-skip may span several packets. With 312 left and 960 frames, 312 are dropped and 648
    // remain.
    const std::uint64_t s = std::min(pre_skip_left_, f);
    pre_skip_left_ -= s;
    std::uint64_t remain = f - s;
    if (granule >= 0) {
      const auto g = static_cast<std::uint64_t>(granule);
      // Granule positions count the pre-skip too. Continuing with 648 emitted, a last page at
      // 1,500 ends the sound at 1,188, so the next 960 frames are cut to 540.
      const std::uint64_t end = g > header_pre_skip_ ? g - header_pre_skip_ : 0;
      const std::uint64_t allowed = end > emitted_ ? end - emitted_ : 0;
      remain = std::min(remain, allowed);
    }
    emitted_ += remain;
    // A packet trimmed to nothing is passed over, so true means samples were appended.
    if (remain == 0) continue;
    const auto first = pcm_.begin() + static_cast<std::ptrdiff_t>(s * channels_);
    out.insert(out.end(), first, first + static_cast<std::ptrdiff_t>(remain * channels_));
    return true;
  }
}

std::optional<std::pair<std::vector<std::int16_t>, std::uint16_t>> decode(std::span<const std::uint8_t> bytes) {
  auto stream = OpusStream::open(bytes);
  if (!stream) return std::nullopt;
  // The stream's own length and the cap bound the samples, whatever the
  // packets conceal; a sound that keeps to its granule positions ends first.
  // A stream without a granule position has only the cap.
  std::uint64_t duration = kMaxDecodedSamples;
  if (const auto granule = last_granule(bytes)) {
    const auto end = static_cast<std::uint64_t>(*granule);
    // A granule position within the pre-skip gives 0; the loop below then does not run and the
    // result is nothing.
    duration = end > stream->pre_skip() ? end - stream->pre_skip() : 0;
  }
  const std::uint64_t limit = std::min(duration, kMaxDecodedSamples) * stream->channels();
  std::vector<std::int16_t> samples;
  while (samples.size() < limit && stream->decode_next(samples)) {
  }
  if (samples.size() > limit) samples.resize(limit);
  if (samples.empty()) return std::nullopt;
  return std::pair{std::move(samples), stream->channels()};
}

std::string override_name(std::string_view name) {
  std::string out(name);
  // ".aud" and ".wav" are ASCII, so where they match they start a character.
  if (util::ascii::ends_with_ignore_case(out, ".aud") || util::ascii::ends_with_ignore_case(out, ".wav")) {
    out.resize(out.size() - 4);
  }
  out += ".opus";
  return out;
}

std::optional<std::uint32_t> duration_seconds(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 8) return std::nullopt;
  const std::size_t window = std::min(bytes.size(), kWindow);
  const auto front = bytes.first(window);
  constexpr std::string_view kHead = "OpusHead";
  const auto head = std::search(front.begin(), front.end(), kHead.begin(), kHead.end());
  if (head == front.end()) return std::nullopt;
  const auto head_at = static_cast<std::size_t>(head - front.begin());
  // Read from bytes, not front, since the match may end right at the window's edge.
  const auto pre_skip = util::read_helpers::read_u16_le(bytes, head_at + 10);
  if (!pre_skip) return std::nullopt;

  const auto granule = last_granule(bytes);
  if (!granule) return std::nullopt;
  // For example, 480,312 less a pre-skip of 312 is 480,000 samples, or 10 seconds; a negative
  // difference counts as 0.
  const std::int64_t samples = *granule - static_cast<std::int64_t>(*pre_skip);
  if (samples > kMaxDurationSamples) return std::nullopt;
  return static_cast<std::uint32_t>(std::max<std::int64_t>(samples, 0) / 48'000);
}

}  // namespace assets::opus_file
