/*
 * Walks a file's EBML elements twice and turns it into a movie whose frames and sound packets are
 * byte ranges of the buffer. WebmMovie::parse first runs walk_file without a sink, which checks
 * the structure and picks the tracks, then runs it again with a BlockSink that points into the
 * movie being built. Positions are absolute offsets into the file, and a child may not run past
 * its parent's end, so the kept ranges lie inside the buffer. OpusPacketDecoder carries decoder
 * state and the remaining pre-skip from call to call, so packets must go through one decoder in
 * order.
 */
#include "assets/webm_file.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

#include <fmt/format.h>

#include "util/ascii.h"
#include "util/log.h"

namespace assets::webm_file {
namespace {

constexpr std::string_view kLogTarget = "tilmark_assets::assets::webm_file";

// IDs are written with their length marker bits, the form element() gives back, so they compare
// directly with Element::id.
constexpr std::uint32_t kEbmlHeader = 0x1A45DFA3;
constexpr std::uint32_t kSegment = 0x18538067;
constexpr std::uint32_t kInfo = 0x1549A966;
constexpr std::uint32_t kTimestampScale = 0x2AD7B1;
constexpr std::uint32_t kTracks = 0x1654AE6B;
constexpr std::uint32_t kTrackEntry = 0xAE;
constexpr std::uint32_t kTrackNumber = 0xD7;
constexpr std::uint32_t kTrackType = 0x83;
constexpr std::uint32_t kCodecId = 0x86;
constexpr std::uint32_t kDefaultDuration = 0x23E383;
constexpr std::uint32_t kCodecPrivate = 0x63A2;
constexpr std::uint32_t kVideo = 0xE0;
constexpr std::uint32_t kPixelWidth = 0xB0;
constexpr std::uint32_t kPixelHeight = 0xBA;
constexpr std::uint32_t kCluster = 0x1F43B675;
constexpr std::uint32_t kTimestamp = 0xE7;
constexpr std::uint32_t kSimpleBlock = 0xA3;
constexpr std::uint32_t kBlockGroup = 0xA0;
constexpr std::uint32_t kBlock = 0xA1;
constexpr std::uint32_t kChapters = 0x1043A770;
constexpr std::uint32_t kSeekHead = 0x114D9B74;
constexpr std::uint32_t kTags = 0x1254C367;
constexpr std::uint32_t kCues = 0x1C53BB6B;

// Nanoseconds per timestamp unit, 1 ms, which holds when the Info element gives no scale. A scale
// given as zero is not replaced by this and fails the parse.
constexpr std::uint64_t kDefaultTimestampScale = 1'000'000;
constexpr std::uint64_t kMaxWidth = 7680;
constexpr std::uint64_t kMaxHeight = 4800;
// The fixed part of an OpusHead. Its last byte, at offset 18, is the mapping family that from_head
// reads.
constexpr std::size_t kOpusHeadSize = 19;
// As the Bink container: at most this many track entries, video frames and
// soundtrack packets.
constexpr std::size_t kMaxTracks = 256;
// Both limits are tested in Walk::keep before a range is added, so they bound the memory of the
// two lists.
constexpr std::size_t kMaxFrames = 1'000'000;
constexpr std::size_t kMaxPackets = 1'000'000;

using Bytes = std::span<const std::uint8_t>;

// A variable-length number with the marker bit already taken out of value; length counts the bytes
// read, the first one included.
struct Vint {
  std::uint64_t value = 0;
  std::size_t length = 0;
  bool unknown = false;  // all value bits set
};

// Both data and end are offsets from the start of the file, not from the parent element.
struct Element {
  std::uint32_t id = 0;
  std::size_t data = 0;
  std::optional<std::size_t> end;  // nothing for an unknown size
};

// The leading zero bits of the first byte give the length. For 0x40 0x7F there is one zero bit, so
// length is 2, the mask 0x3F leaves 0 and the next byte makes the value 127. A single 0xFF leaves
// 0x7F, all seven value bits set, and is reported as unknown. The limit must not exceed the
// buffer's size.
std::expected<Vint, AssetError> vint(Bytes bytes, std::size_t limit, std::size_t pos, std::size_t longest) {
  if (pos >= limit) return std::unexpected(invalid("truncated EBML number"));
  const std::uint8_t first = bytes[pos];
  // A zero first byte holds no marker and counts as 9, more than the longest length the callers
  // allow (4 or 8), so it is refused below.
  const std::size_t length = first == 0 ? 9 : static_cast<std::size_t>(std::countl_zero(first)) + 1;
  if (length > longest) return std::unexpected(invalid("EBML number too long"));
  // The subtraction cannot wrap because pos is already known to be below limit.
  if (limit - pos < length) return std::unexpected(invalid("truncated EBML number"));
  std::uint64_t value = first & (0xFFu >> length);
  for (std::size_t i = 1; i < length; ++i) value = (value << 8) | bytes[pos + i];
  const std::uint64_t all_ones = (std::uint64_t{1} << (7 * length)) - 1;
  return Vint{value, length, value == all_ones};
}

// Reads an ID and a size at pos. With 0xA3 0x84 at position 10, the ID is 0xA3, data is 12 and end
// is 16.
std::expected<Element, AssetError> element(Bytes bytes, std::size_t pos, std::size_t limit) {
  if (limit > bytes.size()) return std::unexpected(invalid("element limit out of range"));
  auto id = vint(bytes, limit, pos, 4);
  if (!id) return std::unexpected(std::move(id.error()));
  // The ID keeps its length marker bit.
  const auto marker = std::uint64_t{1} << (7 * id->length);
  // vint() removed the marker: 0xA3 came back as 0x23 with length 1, and 0x23 | 0x80 restores it.
  // Four bytes at most keep the result within 32 bits.
  const auto id_value = static_cast<std::uint32_t>(id->value | marker);
  auto size = vint(bytes, limit, pos + id->length, 8);
  if (!size) return std::unexpected(std::move(size.error()));
  Element out{id_value, pos + id->length + size->length, std::nullopt};
  // Without an end the caller must pick a boundary itself or refuse the element; end must not be
  // dereferenced before that.
  if (size->unknown) return out;
  // The size is compared with the room that is left, not added to data first, so a huge declared
  // size cannot wrap the sum.
  if (size->value > limit - out.data)
    return std::unexpected(invalid(fmt::format("element 0x{:X} runs past its parent", id_value)));
  out.end = out.data + static_cast<std::size_t>(size->value);
  return out;
}

// For levels where an unknown size is not accepted. After success the caller may dereference end
// without a test.
std::expected<Element, AssetError> sized_child(Bytes bytes, std::size_t pos, std::size_t limit) {
  auto child = element(bytes, pos, limit);
  if (!child) return child;
  if (!child->end) return std::unexpected(invalid(fmt::format("element 0x{:X} has no size", child->id)));
  return child;
}

// Big-endian, so 0x0F 0x42 0x40 gives 1000000. An empty element gives 0. The element must have an
// end.
std::expected<std::uint64_t, AssetError> uint_element(Bytes bytes, const Element& e) {
  const std::size_t length = *e.end - e.data;
  if (length > 8) return std::unexpected(invalid("integer element longer than 8 bytes"));
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < length; ++i) value = (value << 8) | bytes[e.data + i];
  return value;
}

// A sum can overflow only when both operands have the same sign, so the sign of b tells which
// limit to return.
std::int64_t saturating_add(std::int64_t a, std::int64_t b) {
  std::int64_t out = 0;
  if (__builtin_add_overflow(a, b, &out)) {
    return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
  }
  return out;
}

// Splits a block into its header (track number, two time bytes, one flag byte) and the payload
// that follows. The payload may be empty, when the header ends exactly at end.
std::expected<RawBlock, AssetError> block(Bytes bytes, std::size_t start, std::size_t end, std::int64_t cluster_time) {
  auto track = vint(bytes, bytes.size(), start, 8);
  if (!track) return std::unexpected(std::move(track.error()));
  const std::size_t header = start + track->length;
  // The track number was read against the whole file, so it may have run past the block. That is
  // tested first, which keeps end - header from wrapping.
  if (header > end || end - header < 3 || bytes.size() - header < 3) {
    return std::unexpected(invalid("truncated block header"));
  }
  // These two flag bits select lacing, where one block packs several frames. The other flags are
  // not looked at.
  if ((bytes[header + 2] & 0x06) != 0) return std::unexpected(invalid("laced blocks are not supported"));
  // The big-endian offset is signed: 0xFFF6 becomes -10, so in a cluster at 1000 the block's time
  // is 990.
  const auto relative = static_cast<std::int16_t>((bytes[header] << 8) | bytes[header + 1]);
  return RawBlock{header + 3, end, track->value, saturating_add(cluster_time, relative)};
}

// A cluster of unknown size has no end of its own and stops at the first element that belongs to
// the segment level. An ID missing from this list is read as a child of the cluster.
bool ends_unknown_cluster(std::uint32_t id) {
  switch (id) {
    case kInfo:
    case kTracks:
    case kChapters:
    case kSeekHead:
    case kTags:
    case kCues:
    case kCluster:
      return true;
    default:
      return false;
  }
}

// The comparison is exact in length, bytes and case.
bool codec_is(const TrackEntry& track, std::string_view codec) {
  return track.codec_id.size() == codec.size() && std::memcmp(track.codec_id.data(), codec.data(), codec.size()) == 0;
}

// The 128-bit product cannot overflow, so clamping afterwards is enough. A time of 40 at the
// default scale gives 40000000 ns.
std::int64_t saturating_ns(std::int64_t time, std::uint64_t scale) {
  const __int128 ns = static_cast<__int128>(time) * static_cast<__int128>(scale);
  if (ns > std::numeric_limits<std::int64_t>::max()) return std::numeric_limits<std::int64_t>::max();
  if (ns < std::numeric_limits<std::int64_t>::min()) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(ns);
}

// Where the blocks of the played tracks go: the second walk of a file, once
// the first has chosen its tracks.
struct BlockSink {
  // Numbers come from the file's track entries and are matched against the number in each block
  // header.
  std::uint64_t video_number = 0;
  // Set only together with soundtrack, which keep() dereferences on the strength of this alone.
  std::optional<std::uint64_t> audio_number;
  // Taken from the finished first walk, so an Info element that comes after the clusters still
  // governs their packet times.
  std::uint64_t timestamp_scale = kDefaultTimestampScale;
  // Borrowed, like soundtrack: both point into the movie that parse is building and must stay put
  // during the second walk.
  std::vector<ByteRange>* frames = nullptr;
  OpusTrack* soundtrack = nullptr;
};

// The segment walk. The first walk checks every element and keeps only the
// first video and the first soundtrack candidates among the track entries;
// the second keeps the blocks of the chosen tracks, so that no block of a
// track the movie does not play is ever kept.
struct Walk {
  Bytes bytes;
  std::uint64_t timestamp_scale = kDefaultTimestampScale;
  // Counts the entries of the whole walk, those of unplayed tracks and of further track lists
  // included.
  std::size_t track_count = 0;
  std::optional<TrackEntry> video_track;
  std::optional<TrackEntry> audio_track;
  // Null during the first walk, when blocks are still parsed and checked but none is stored.
  const BlockSink* sink = nullptr;

  // Receives blocks in file order, which becomes the index order of frames and packets. Blocks of
  // other tracks fall through without an error.
  std::expected<void, AssetError> keep(const RawBlock& b) {
    if (sink == nullptr) return {};
    // The video number is tested first, so it takes the blocks if both tracks carry the same
    // number.
    if (b.track_number == sink->video_number) {
      // Tested before the push: exactly 1000000 frames are accepted and the next one is an error.
      if (sink->frames->size() == kMaxFrames) {
        return std::unexpected(invalid(fmt::format("more than {} video frames", kMaxFrames)));
      }
      sink->frames->push_back({b.start, b.end});
    } else if (sink->audio_number && b.track_number == *sink->audio_number) {
      auto& packets = sink->soundtrack->packets;
      if (packets.size() == kMaxPackets) {
        return std::unexpected(invalid(fmt::format("more than {} audio packets", kMaxPackets)));
      }
      packets.emplace_back(saturating_ns(b.time, sink->timestamp_scale), ByteRange{b.start, b.end});
    }
    return {};
  }

  // Only the block inside the group is used; its other children are stepped over by size.
  std::expected<void, AssetError> block_group(const Element& group, std::int64_t cluster_time) {
    for (std::size_t pos = group.data; pos < *group.end;) {
      auto child = sized_child(bytes, pos, *group.end);
      if (!child) return std::unexpected(std::move(child.error()));
      if (child->id == kBlock) {
        auto b = block(bytes, child->data, *child->end, cluster_time);
        if (!b) return std::unexpected(std::move(b.error()));
        if (auto kept = keep(*b); !kept) return kept;
      }
      // An element takes at least one ID byte and one size byte, so this moves forward even past
      // empty children and the loop must end.
      pos = *child->end;
    }
    return {};
  }

  // Gives the position where the segment's reading goes on.
  std::expected<std::size_t, AssetError> cluster(const Element& c, std::size_t segment_end) {
    const bool unknown = !c.end;
    // With no size of its own, the cluster may reach to the end of the segment, and its children
    // are bounded by that.
    const std::size_t end = c.end.value_or(segment_end);
    // Blocks that come before the cluster's timestamp are timed relative to 0.
    std::int64_t cluster_time = 0;
    for (std::size_t pos = c.data; pos < end;) {
      auto child = element(bytes, pos, end);
      if (!child) return std::unexpected(std::move(child.error()));
      // Returns the position in front of the element, so segment() reads it again as its own
      // child. This must precede the size test below, because the next cluster may have an unknown
      // size too.
      if (unknown && ends_unknown_cluster(child->id)) return pos;
      if (!child->end) return std::unexpected(invalid("unknown-size element inside a cluster"));
      switch (child->id) {
        case kTimestamp: {
          auto t = uint_element(bytes, *child);
          if (!t) return std::unexpected(std::move(t.error()));
          // Block times are signed, so the upper half of the unsigned range has to be refused
          // before the cast.
          if (*t > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return std::unexpected(invalid("cluster timestamp out of range"));
          }
          cluster_time = static_cast<std::int64_t>(*t);
          break;
        }
        case kSimpleBlock: {
          auto b = block(bytes, child->data, *child->end, cluster_time);
          if (!b) return std::unexpected(std::move(b.error()));
          if (auto kept = keep(*b); !kept) return std::unexpected(std::move(kept.error()));
          break;
        }
        case kBlockGroup:
          if (auto ok = block_group(*child, cluster_time); !ok) return std::unexpected(std::move(ok.error()));
          break;
        default:
          break;
      }
      pos = *child->end;
    }
    return end;
  }

  // Later values replace earlier ones, so the last scale in the file counts.
  std::expected<void, AssetError> info(const Element& e) {
    for (std::size_t pos = e.data; pos < *e.end;) {
      auto child = sized_child(bytes, pos, *e.end);
      if (!child) return std::unexpected(std::move(child.error()));
      if (child->id == kTimestampScale) {
        auto scale = uint_element(bytes, *child);
        if (!scale) return std::unexpected(std::move(scale.error()));
        timestamp_scale = *scale;
      }
      pos = *child->end;
    }
    return {};
  }

  // A missing width or height stays 0, which parse later refuses as an unusable picture size.
  std::expected<void, AssetError> video(const Element& e, TrackEntry& track) {
    for (std::size_t pos = e.data; pos < *e.end;) {
      auto child = sized_child(bytes, pos, *e.end);
      if (!child) return std::unexpected(std::move(child.error()));
      if (child->id == kPixelWidth || child->id == kPixelHeight) {
        auto v = uint_element(bytes, *child);
        if (!v) return std::unexpected(std::move(v.error()));
        (child->id == kPixelWidth ? track.pixel_width : track.pixel_height) = *v;
      }
      pos = *child->end;
    }
    return {};
  }

  // Collects the children into a local entry, in whatever order they come, and keeps it only if it
  // is the first of its kind.
  std::expected<void, AssetError> track_entry(const Element& e) {
    if (track_count == kMaxTracks) return std::unexpected(invalid(fmt::format("more than {} tracks", kMaxTracks)));
    ++track_count;
    TrackEntry track;
    for (std::size_t pos = e.data; pos < *e.end;) {
      auto child = sized_child(bytes, pos, *e.end);
      if (!child) return std::unexpected(std::move(child.error()));
      // Lets the three integer elements share one decoding step after the switch; null means there
      // is nothing to decode.
      std::uint64_t* field = nullptr;
      switch (child->id) {
        case kTrackNumber:
          field = &track.track_number;
          break;
        case kTrackType:
          field = &track.track_type;
          break;
        case kDefaultDuration:
          field = &track.default_duration;
          break;
        case kCodecId:
          track.codec_id.assign(bytes.begin() + static_cast<std::ptrdiff_t>(child->data),
                                bytes.begin() + static_cast<std::ptrdiff_t>(*child->end));
          break;
        case kCodecPrivate:
          // Only the range is stored. A track without this element keeps an empty range, which
          // from_head refuses later.
          track.codec_private = {child->data, *child->end};
          break;
        case kVideo:
          if (auto ok = video(*child, track); !ok) return ok;
          break;
        default:
          break;
      }
      if (field != nullptr) {
        auto v = uint_element(bytes, *child);
        if (!v) return std::unexpected(std::move(v.error()));
        *field = *v;
      }
      pos = *child->end;
    }
    // Type 1 is video and 2 is audio. This waits for the end of the loop because type and codec
    // may come in either order. Later matching tracks do not replace the first.
    if (!video_track && track.track_type == 1 && codec_is(track, "V_AV1")) {
      video_track = std::move(track);
    } else if (!audio_track && track.track_type == 2 && codec_is(track, "A_OPUS")) {
      audio_track = std::move(track);
    }
    return {};
  }

  std::expected<void, AssetError> track_list(const Element& e) {
    for (std::size_t pos = e.data; pos < *e.end;) {
      auto child = sized_child(bytes, pos, *e.end);
      if (!child) return std::unexpected(std::move(child.error()));
      if (child->id == kTrackEntry) {
        if (auto ok = track_entry(*child); !ok) return ok;
      }
      pos = *child->end;
    }
    return {};
  }

  // Reads the segment's children in file order. Those other than clusters, Info and Tracks are
  // skipped by size, without a look at their contents.
  std::expected<void, AssetError> segment(std::size_t start, std::size_t end) {
    for (std::size_t pos = start; pos < end;) {
      auto child = element(bytes, pos, end);
      if (!child) return std::unexpected(std::move(child.error()));
      // Handled before the size test, as a cluster is the one child that may have an unknown size.
      // cluster() then says where to go on.
      if (child->id == kCluster) {
        auto next = cluster(*child, end);
        if (!next) return std::unexpected(std::move(next.error()));
        pos = *next;
        continue;
      }
      if (!child->end) return std::unexpected(invalid("unknown-size segment child"));
      if (child->id == kInfo) {
        if (auto ok = info(*child); !ok) return ok;
      } else if (child->id == kTracks) {
        if (auto ok = track_list(*child); !ok) return ok;
      }
      pos = *child->end;
    }
    return {};
  }
};

// Goes through the top level of the file. Several segments feed the same Walk, and other elements
// are skipped whole. An empty buffer passes without an error, so parse has to test for it.
std::expected<void, AssetError> walk_file(Walk& walk) {
  const Bytes bytes = walk.bytes;
  bool first = true;
  for (std::size_t pos = 0; pos < bytes.size();) {
    auto top = element(bytes, pos, bytes.size());
    if (!top) return std::unexpected(std::move(top.error()));
    // Only the ID of the header is tested; its contents are not read.
    if (first && top->id != kEbmlHeader) return std::unexpected(invalid("not an EBML file"));
    first = false;
    // A top-level element of unknown size reaches to the end of the file.
    const std::size_t end = top->end.value_or(bytes.size());
    if (top->id == kSegment) {
      if (auto ok = walk.segment(top->data, end); !ok) return ok;
    }
    pos = end;
  }
  return {};
}

}  // namespace

AssetError invalid(std::string reason) { return AssetError::WebmMovieError{std::move(reason)}; }

std::string replacement_name(std::string_view movie_name) {
  std::string out(movie_name);
  // The suffix is matched in either case, while the rest of the name keeps its own.
  if (util::ascii::ends_with_ignore_case(out, ".bik")) {
    out.resize(out.size() - 4);
  }
  out += ".webm";
  return out;
}

// Tries denominators from 1 upwards, so the simplest fitting fraction wins. 40000000 ns gives 25/1
// at once. 33366667 ns gets as far as 1001, where the numerator rounds to 30000 and the products
// differ by 10000, less than 30000, giving 30000/1001.
std::expected<std::pair<std::uint32_t, std::uint32_t>, AssetError> frame_rate(std::uint64_t duration_ns) {
  const auto no_duration = [] { return std::unexpected(invalid("video track has no frame duration")); };
  if (duration_ns == 0) return no_duration();
  using U128 = unsigned __int128;
  constexpr U128 kSecond = 1'000'000'000;
  const U128 d = duration_ns;
  for (std::uint32_t den = 1; den <= 1001; ++den) {
    const U128 num = (den * kSecond + d / 2) / d;
    // The duration is more than twice den seconds, so no frame fits yet. For 3 s this skips 1, and
    // the search ends at 1/3.
    if (num == 0) continue;
    const U128 implied = num * d;
    const U128 wanted = den * kSecond;
    const U128 distance = implied > wanted ? implied - wanted : wanted - implied;
    // Dividing both sides by num shows the test: the duration this fraction implies must be less
    // than 1 ns from the given one.
    if (distance >= num) continue;
    if (num > std::numeric_limits<std::uint32_t>::max()) return no_duration();
    return std::pair{static_cast<std::uint32_t>(num), den};
  }
  // No simple fraction fits, so the duration itself becomes the denominator, which has to fit in
  // 32 bits (about 4.29 s).
  if (duration_ns > std::numeric_limits<std::uint32_t>::max()) return no_duration();
  return std::pair{std::uint32_t{1'000'000'000}, static_cast<std::uint32_t>(duration_ns)};
}

// Bytes after the fixed part are ignored. The packets are added later by Walk::keep.
std::expected<OpusTrack, AssetError> OpusTrack::from_head(std::span<const std::uint8_t> head) {
  if (head.size() < kOpusHeadSize || std::memcmp(head.data(), "OpusHead", 8) != 0) {
    return std::unexpected(invalid("Opus track without an OpusHead"));
  }
  const std::uint8_t channels = head[9];
  if ((channels != 1 && channels != 2) || head[18] != 0) {
    return std::unexpected(invalid("only mono and stereo Opus soundtracks are played"));
  }
  OpusTrack track;
  track.channels = channels;
  // Little-endian, unlike the EBML integers: 0x38 0x01 is 312.
  track.pre_skip = static_cast<std::uint16_t>(head[10] | (head[11] << 8));
  // Signed, so 0x00 0xFF is -256, which lowers the sound by 1 dB.
  track.output_gain = static_cast<std::int16_t>(head[16] | (head[17] << 8));
  return track;
}

std::optional<std::int64_t> OpusTrack::packet_time_ns(std::size_t index) const {
  if (index >= packets.size()) return std::nullopt;
  return packets[index].first;
}

std::expected<WebmMovie, AssetError> WebmMovie::parse(shared_bytes::SharedBytes shared) {
  const Bytes bytes = shared.deref();
  if (bytes.empty()) return std::unexpected(invalid("not an EBML file"));
  Walk walk;
  walk.bytes = bytes;
  if (auto ok = walk_file(walk); !ok) return std::unexpected(std::move(ok.error()));

  if (!walk.video_track) return std::unexpected(invalid("no AV1 video track"));
  const TrackEntry& video = *walk.video_track;
  auto rate = frame_rate(video.default_duration);
  if (!rate) return std::unexpected(std::move(rate.error()));
  // Values beyond 32 bits become 0 and fail the range test below, so the casts at the end lose
  // nothing.
  const auto as_u32 = [](std::uint64_t v) -> std::uint64_t { return v > 0xFFFFFFFFu ? 0 : v; };
  const std::uint64_t width = as_u32(video.pixel_width);
  const std::uint64_t height = as_u32(video.pixel_height);
  if (width < 1 || width > kMaxWidth || height < 1 || height > kMaxHeight) {
    return std::unexpected(invalid(fmt::format("unusable picture size {}x{}", width, height)));
  }
  // With a zero scale every packet would be timed at 0.
  if (walk.timestamp_scale == 0) return std::unexpected(invalid("zero timestamp scale"));

  WebmMovie movie;
  BlockSink sink;
  sink.video_number = video.track_number;
  sink.timestamp_scale = walk.timestamp_scale;
  sink.frames = &movie.frames_;
  if (walk.audio_track) {
    const auto& audio = *walk.audio_track;
    // The range was checked against the file during the walk, and an absent element gives an empty
    // span.
    const auto head = bytes.subspan(audio.codec_private.start, audio.codec_private.end - audio.codec_private.start);
    auto track = OpusTrack::from_head(head);
    // A soundtrack that cannot be played does not fail the movie. audio_number stays unset, so the
    // second walk drops its packets.
    if (track) {
      movie.soundtrack_ = std::move(*track);
      sink.audio_number = audio.track_number;
      // The address is taken after the assignment, when the optional holds the track.
      sink.soundtrack = &*movie.soundtrack_;
    } else {
      util::log::warn(kLogTarget, "WebM movie soundtrack ignored: {}",
                      track.error().get<AssetError::WebmMovieError>()->reason);
    }
  }

  // The same walk again, keeping the blocks of the chosen tracks in file order.
  Walk blocks;
  blocks.bytes = bytes;
  blocks.sink = &sink;
  if (auto ok = walk_file(blocks); !ok) return std::unexpected(std::move(ok.error()));
  if (movie.frames_.empty()) return std::unexpected(invalid("no video frames"));
  // The movie takes over the buffer only now, since both walks read through a span borrowed from
  // shared.
  movie.bytes_ = std::move(shared);
  movie.width_ = static_cast<std::uint32_t>(width);
  movie.height_ = static_cast<std::uint32_t>(height);
  movie.fps_num_ = rate->first;
  movie.fps_den_ = rate->second;
  return movie;
}

// The span points into the movie's bytes; nothing is copied.
std::expected<std::span<const std::uint8_t>, AssetError> WebmMovie::video_packet(std::size_t frame) const {
  if (frame >= frames_.size()) return std::unexpected(invalid(fmt::format("video frame {} out of range", frame)));
  const ByteRange r = frames_[frame];
  return bytes().subspan(r.start, r.end - r.start);
}

// The sample buffer is sized once for the largest packet in all channels and reused by decode().
OpusPacketDecoder::OpusPacketDecoder(ogg_opus_decoder::OpusDecoder decoder, std::uint16_t channels,
                                     std::uint16_t pre_skip)
    : decoder_(std::move(decoder)),
      pcm_(ogg_opus_decoder::kMaxPacketSamples * channels, 0.0f),
      channels_(channels),
      pre_skip_left_(pre_skip) {}

// The gain is given to the decoder once, so decode() does not apply it to the samples itself.
std::expected<OpusPacketDecoder, AssetError> OpusPacketDecoder::create(const OpusTrack& track) {
  auto decoder = ogg_opus_decoder::OpusDecoder::create(track.channels);
  if (!decoder) return std::unexpected(invalid(fmt::format("Opus decoder: {}", decoder.error())));
  if (auto ok = decoder->set_gain(track.output_gain); !ok) {
    return std::unexpected(invalid(fmt::format("Opus decoder: {}", ok.error())));
  }
  return OpusPacketDecoder(std::move(*decoder), track.channels, track.pre_skip);
}

// Returns a new vector of the packet's samples, which is empty while the pre-skip covers the whole
// packet.
std::expected<std::vector<float>, AssetError> OpusPacketDecoder::decode(const WebmMovie& movie, std::size_t packet) {
  const auto& track = movie.soundtrack();
  const auto out_of_range = [&] {
    return std::unexpected(invalid(fmt::format("audio packet {} out of range", packet)));
  };
  if (!track || packet >= track->packets.size()) return out_of_range();
  const ByteRange r = track->packets[packet].second;
  const auto bytes = movie.bytes();
  // The range comes from the movie passed to this call, so it is checked against that movie's
  // bytes before use.
  if (r.start > r.end || r.end > bytes.size()) return out_of_range();
  auto frames = decoder_.decode(bytes.subspan(r.start, r.end - r.start), std::span<float>(pcm_));
  if (!frames) return std::unexpected(invalid(fmt::format("Opus packet {}: {}", packet, frames.error())));
  const std::uint64_t n = *frames;
  // Counted per channel. With 1000 samples to skip and packets of 960, the first call returns
  // nothing and the second drops 40 and returns 920.
  const std::uint64_t skip = std::min(pre_skip_left_, n);
  pre_skip_left_ -= skip;
  // Must come before the iterators below are formed, as they rely on the count staying inside the
  // buffer.
  if (n * channels_ > pcm_.size()) return std::unexpected(invalid("Opus decoder returned too many samples"));
  return std::vector<float>(pcm_.begin() + static_cast<std::ptrdiff_t>(skip * channels_),
                            pcm_.begin() + static_cast<std::ptrdiff_t>(n * channels_));
}

}  // namespace assets::webm_file
