/*
 * Decodes and encodes LZO1X streams, and wraps them in a chunked container. Decoding walks an
 * instruction stream with one read and one write position, copying literals from the input and
 * matches from the output already written. Encoding is greedy: a table keyed on three bytes
 * proposes an earlier position, and literal runs alternate with matches until the end marker. In
 * the container, a four-byte header with compressed and raw size precedes the stream of a chunk,
 * and chunks are decoded in turn against a total size limit.
 */
#include "util/lzo.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <new>

#include <fmt/format.h>

namespace util::lzo {

std::string LzoError::message() const {
  return std::visit(
      [](const auto& e) -> std::string {
        using T = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<T, InputTruncated>) {
          return "LZO: input truncated";
        } else if constexpr (std::is_same_v<T, OutputOverflow>) {
          return "LZO: output buffer overflow";
        } else {
          // Alternatives other than the first two land here, so they must have dist and
          // output_pos.
          return fmt::format("LZO: back-reference distance {} at output pos {}", e.dist, e.output_pos);
        }
      },
      value);
}

namespace {

const LzoError kTruncated{LzoError::InputTruncated{}};
const LzoError kOverflow{LzoError::OutputOverflow{}};

template <std::size_t N>
inline void copy_fixed(std::uint8_t* dst, const std::uint8_t* src) {
  std::memcpy(dst, src, N);
}

// Copies exactly n bytes between ranges that do not overlap, reading and
// writing nothing outside them: short counts as two fixed-size copies that
// may overlap each other, not as a library call.
inline void copy_exact(std::uint8_t* dst, const std::uint8_t* src, std::size_t n) {
  // For n = 6 the two 4-byte copies cover bytes 0 to 3 and 2 to 5; the shared bytes are written
  // twice with the same values.
  if (n <= 8) {
    if (n >= 4) {
      copy_fixed<4>(dst, src);
      copy_fixed<4>(dst + n - 4, src + n - 4);
    } else if (n >= 2) {
      copy_fixed<2>(dst, src);
      copy_fixed<2>(dst + n - 2, src + n - 2);
    } else if (n == 1) {
      *dst = *src;
    }
  } else if (n <= 16) {
    copy_fixed<8>(dst, src);
    copy_fixed<8>(dst + n - 8, src + n - 8);
  } else if (n <= 32) {
    copy_fixed<16>(dst, src);
    copy_fixed<16>(dst + n - 16, src + n - 16);
  } else {
    std::memcpy(dst, src, n);
  }
}

// The match copy: dst[i] = dst[i - distance] for i in 0..length, in
// increasing i, so a source that overlaps the copy repeats its pattern.
inline void copy_match(std::uint8_t* dst, std::size_t distance, std::size_t length) {
  // The distance must be at least 1: a zero step would never grow by doubling below. The decoder's
  // distance formulas guarantee this.
  if (distance >= length) {
    copy_exact(dst, dst - distance, length);
    return;
  }
  if (distance == 1) {
    std::memset(dst, dst[-1], length);
    return;
  }
  // The bytes from dst - distance on repeat with every multiple of the
  // distance as period, so each copy may read from one such multiple back:
  // the step doubles until whole 8-byte blocks fit behind the write.
  std::size_t step = distance;
  std::size_t left = length;
  // With distance 3 and length 20, this copies 3 bytes from 3 back, then 6 from 6 back, leaving
  // step 12 and 11 bytes: one 8-byte block and three single bytes. Since n never exceeds step,
  // source and destination do not overlap, as copy_exact requires.
  while (step < 8 && left != 0) {
    const std::size_t n = std::min(step, left);
    copy_exact(dst, dst - step, n);
    dst += n;
    left -= n;
    step *= 2;
  }
  for (; left >= 8; left -= 8, dst += 8) copy_fixed<8>(dst, dst - step);
  const std::uint8_t* const src = dst - step;
  for (std::size_t i = 0; i < left; ++i) dst[i] = src[i];
}

// Decoder over one stream; every read and write is checked.
class Decoder {
 public:
  Decoder(std::span<const std::uint8_t> in, std::span<std::uint8_t> out)
      : in_(in.data()), in_len_(in.size()), out_(out.data()), out_len_(out.size()) {}

  std::expected<std::size_t, LzoError> run() {
    if (in_len_ == 0) return 0;
    // State: 0 after a literal-free match, 1..3 after that many trailing
    // literals, 4 after a literal run of four or more.
    unsigned state = 0;
    std::size_t t = in_[ip_];
    // Only the first byte of a stream has this meaning: 21 announces four literals and gives state
    // 4. A first byte of 17 or less is left unread, so the loop takes it as an ordinary
    // instruction.
    if (t > 17) {
      ++ip_;
      const std::size_t n = t - 17;
      if (!literals(n)) return std::unexpected(failure());
      state = n < 4 ? static_cast<unsigned>(n) : 4;
    }
    for (;;) {
      if (ip_ >= in_len_) return std::unexpected(kTruncated);
      t = in_[ip_++];
      std::size_t length = 0;
      std::size_t distance = 0;
      std::size_t trailing = 0;
      if (t >= 64) {
        if (ip_ >= in_len_) return std::unexpected(kTruncated);
        const std::size_t next = in_[ip_++];
        // Lengths 3 to 8 and distances 1 to 2048. Bytes 140 and 12 give length 5 and distance 3 +
        // 96 + 1 = 100, with no trailing literals.
        length = (t >> 5) + 1;
        distance = ((t >> 2) & 7) + (next << 3) + 1;
        trailing = t & 3;
      } else if (t < 16) {
        // Below 16 the meaning depends on state: a literal run after a match without trailing
        // literals, otherwise a short match. Losing track of state would therefore misread the
        // rest of the stream.
        if (state == 0) {
          std::size_t n = t + 3;
          if (t == 0) {
            if (!extension(15, n)) return std::unexpected(kTruncated);
            // Bytes 0, 0, 27 give 15 + 255 + 27 + 3 = 300 literals.
            n += 3;
          }
          if (!literals(n)) return std::unexpected(failure());
          state = 4;
          continue;
        }
        if (ip_ >= in_len_) return std::unexpected(kTruncated);
        const std::size_t next = in_[ip_++];
        if (state == 4) {
          length = 3;
          // Starts at 2049, just past the reach of the two-byte form above, and ends at 3072.
          distance = (t >> 2) + (next << 2) + 2049;
        } else {
          length = 2;
          distance = (t >> 2) + (next << 2) + 1;
        }
        trailing = t & 3;
      } else if (t >= 32) {
        length = (t & 31) + 2;
        if ((t & 31) == 0) {
          if (!extension(31, length)) return std::unexpected(kTruncated);
          length += 2;
        }
        if (in_len_ - ip_ < 2) return std::unexpected(kTruncated);
        const std::size_t d = in_[ip_] | (static_cast<std::size_t>(in_[ip_ + 1]) << 8);
        ip_ += 2;
        distance = (d >> 2) + 1;
        trailing = d & 3;
      } else {
        length = (t & 7) + 2;
        if ((t & 7) == 0) {
          if (!extension(7, length)) return std::unexpected(kTruncated);
          length += 2;
        }
        if (in_len_ - ip_ < 2) return std::unexpected(kTruncated);
        const std::size_t d = in_[ip_] | (static_cast<std::size_t>(in_[ip_ + 1]) << 8);
        ip_ += 2;
        // The end marker is a zero distance field with bit 3 of the instruction clear, so 17, 0, 0
        // stops here. This is the successful exit for non-empty input; running out of bytes before
        // it is an error.
        if ((t & 8) == 0 && (d >> 2) == 0) return op_;
        // Bit 3 adds another 16384, so distances run from 16385 to 49151.
        distance = 16384 + ((t & 8) << 11) + (d >> 2);
        trailing = d & 3;
      }
      // A match may only reach back into bytes already produced. This check and the space check
      // must both precede copy_match, which has no bounds of its own.
      if (distance > op_) return std::unexpected(LzoError(LzoError::InvalidBackRef{distance, op_}));
      if (length > out_len_ - op_) return std::unexpected(kOverflow);
      copy_match(out_ + op_, distance, length);
      op_ += length;
      if (trailing != 0 && !literals(trailing)) return std::unexpected(failure());
      state = static_cast<unsigned>(trailing);
    }
  }

 private:
  // A length extension: zero bytes add 255 each, the closing non-zero byte is
  // added too, on top of `base`. False when the input ends first.
  bool extension(std::size_t base, std::size_t& value) {
    value = base;
    for (;;) {
      if (ip_ >= in_len_) return false;
      const std::uint8_t b = in_[ip_++];
      if (b != 0) {
        value += b;
        return true;
      }
      value += 255;
    }
  }

  // Copies n literal bytes; false with the cause kept for failure().
  bool literals(std::size_t n) {
    // Input is checked before output, so when both are too short the cause reported is truncation.
    // Neither position moves on failure.
    if (n > in_len_ - ip_) {
      overflow_ = false;
      return false;
    }
    if (n > out_len_ - op_) {
      overflow_ = true;
      return false;
    }
    copy_exact(out_ + op_, in_ + ip_, n);
    ip_ += n;
    op_ += n;
    return true;
  }

  // Meaningful only straight after literals() has returned false, since that call sets the flag.
  LzoError failure() const { return overflow_ ? kOverflow : kTruncated; }

  const std::uint8_t* in_;
  std::size_t in_len_;
  std::uint8_t* out_;
  std::size_t out_len_;
  // ip_ and op_ never pass in_len_ and out_len_, so the checks can subtract them without wrapping
  // around.
  std::size_t ip_ = 0;
  std::size_t op_ = 0;
  bool overflow_ = false;
};

constexpr std::size_t kTableSize = 8192;
constexpr std::size_t kNoPosition = ~std::size_t{0};
constexpr std::size_t kMaxDistance = 16384;

inline std::uint32_t key_at(std::span<const std::uint8_t> in, std::size_t i) {
  return static_cast<std::uint32_t>(in[i]) | (static_cast<std::uint32_t>(in[i + 1]) << 8) |
         (static_cast<std::uint32_t>(in[i + 2]) << 16);
}

// The shift keeps the top 13 bits of the 32-bit product, a value from 0 to 8191. It has to change
// together with kTableSize.
inline std::size_t slot_of(std::uint32_t key) { return static_cast<std::uint32_t>(key * 2654435761u) >> 19; }

inline std::uint64_t load8(const std::uint8_t* p) {
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

// 3 plus the number of bytes after the first three at `candidate` and at `i`
// that agree, up to the first difference or the end of the input; compared
// 8 bytes at a time. The source may overlap the bytes being matched.
std::size_t match_length(std::span<const std::uint8_t> input, std::size_t candidate, std::size_t i) {
  const std::uint8_t* const data = input.data();
  const std::size_t n = input.size();
  std::size_t length = 3;
  // Needs i + 3 <= n, candidate < i and three equal bytes already confirmed. As candidate lies
  // before i, bounding the read at i bounds both reads.
  while (n - i - length >= 8) {
    const std::uint64_t diff = load8(data + candidate + length) ^ load8(data + i + length);
    if (diff != 0) {
      // The first differing byte in memory is the lowest one on little-endian machines and the
      // highest on others. If two bytes agree, 16 to 23 zero bits come first, and dividing by 8
      // gives 2.
      const int same = std::endian::native == std::endian::little ? std::countr_zero(diff) : std::countl_zero(diff);
      return length + static_cast<std::size_t>(same / 8);
    }
    length += 8;
  }
  while (i + length < n && data[candidate + length] == data[i + length]) ++length;
  return length;
}

class Encoder {
 public:
  explicit Encoder(std::vector<std::uint8_t>& out) : out_(out) {}

  void extension(std::size_t value) {
    // The value must be at least 1, because a closing zero would be read as another 255. Stopping
    // at 255 keeps the last byte non-zero: 256 becomes 0, 1 and 255 stays one byte.
    while (value > 255) {
      out_.push_back(0);
      value -= 255;
    }
    out_.push_back(static_cast<std::uint8_t>(value));
  }

  void literal_run(std::span<const std::uint8_t> bytes) {
    const std::size_t n = bytes.size();
    if (n == 0) return;
    // One to three literals after a match cost no instruction byte: their count goes into the two
    // low bits that match() left clear. Runs must alternate with matches, since a later run of
    // under four bytes has no other encoding here.
    if (field_ != kNoPosition && n <= 3) {
      out_[field_] = static_cast<std::uint8_t>(out_[field_] | n);
    } else if (out_.empty() && n <= 238) {
      out_.push_back(static_cast<std::uint8_t>(n + 17));
    } else if (n <= 18) {
      out_.push_back(static_cast<std::uint8_t>(n - 3));
    } else {
      out_.push_back(0);
      // The decoder adds 15 + 3 back, hence 18: a run of 300 stores 282 as 0, 27.
      extension(n - 18);
    }
    out_.insert(out_.end(), bytes.begin(), bytes.end());
    field_ = kNoPosition;
  }

  void match(std::size_t length, std::size_t distance) {
    // Length must be at least 3; 2 would yield a first byte below 64, which selects another form.
    // Trailing bits sit in the first byte here, but in the low distance byte of the longer form.
    if (length <= 8 && distance <= 2048) {
      field_ = out_.size();
      out_.push_back(static_cast<std::uint8_t>(((length - 1) << 5) | (((distance - 1) & 7) << 2)));
      out_.push_back(static_cast<std::uint8_t>((distance - 1) >> 3));
    } else {
      if (length <= 33) {
        out_.push_back(static_cast<std::uint8_t>(0x20 | (length - 2)));
      } else {
        out_.push_back(0x20);
        extension(length - 33);
      }
      // The largest distance the search allows, 16384, becomes 65532, which still fits two bytes
      // with the low two bits free.
      const std::size_t d = (distance - 1) << 2;
      field_ = out_.size();
      out_.push_back(static_cast<std::uint8_t>(d & 0xFF));
      out_.push_back(static_cast<std::uint8_t>(d >> 8));
    }
  }

  void end() {
    out_.push_back(0x11);
    out_.push_back(0x00);
    out_.push_back(0x00);
  }

 private:
  std::vector<std::uint8_t>& out_;
  std::size_t field_ = kNoPosition;  // where the last match's trailing-literal bits lie
};

}  // namespace

std::expected<std::size_t, LzoError> lzo1x_decompress(std::span<const std::uint8_t> input,
                                                      std::span<std::uint8_t> output) {
  return Decoder(input, output).run();
}

std::vector<std::uint8_t> lzo1x_stream(std::span<const std::uint8_t> input, bool search) {
  std::vector<std::uint8_t> out;
  out.reserve(input.size() / 2 + 16);
  Encoder encoder(out);
  const std::size_t n = input.size();
  if (!search || n < 3) {
    encoder.literal_run(input);
    encoder.end();
    return out;
  }
  auto table = std::make_unique<std::array<std::size_t, kTableSize>>();
  table->fill(kNoPosition);
  std::size_t literal_start = 0;
  std::size_t i = 0;
  // For "abcabcabc", position 3 finds candidate 0 and yields length 6, distance 3. The output is
  // 20, the three letters, 168, 0 and the end marker.
  while (i + 3 <= n) {
    const std::size_t slot = slot_of(key_at(input, i));
    const std::size_t candidate = (*table)[slot];
    (*table)[slot] = i;
    // Different keys can share a slot, so the three bytes are compared before the candidate counts
    // as a match.
    if (candidate == kNoPosition || i - candidate > kMaxDistance ||
        std::memcmp(input.data() + candidate, input.data() + i, 3) != 0) {
      ++i;
      continue;
    }
    const std::size_t length = match_length(input, candidate, i);
    encoder.literal_run(input.subspan(literal_start, i - literal_start));
    encoder.match(length, i - candidate);
    // Positions inside the match are entered too, so later data can refer to them. The n - 2 bound
    // keeps key_at, which reads three bytes, within the input.
    const std::size_t insert_end = std::min(i + length, n - 2);
    for (std::size_t p = i + 1; p < insert_end; ++p) (*table)[slot_of(key_at(input, p))] = p;
    i += length;
    literal_start = i;
  }
  encoder.literal_run(input.subspan(literal_start));
  encoder.end();
  return out;
}

std::vector<std::uint8_t> compress_chunks(std::span<const std::uint8_t> data, std::size_t chunk_size) {
  std::vector<std::uint8_t> out;
  out.reserve(data.size() / 2 + 16);
  std::size_t start = 0;
  while (start < data.size()) {
    // The lower bound of 1 keeps the loop advancing when chunk_size is 0. kMaxChunkInput must be
    // low enough for the raw size and the stream size to fit their 16-bit header fields.
    const std::size_t length = std::clamp<std::size_t>(std::min(chunk_size, data.size() - start), 1, kMaxChunkInput);
    const auto chunk = data.subspan(start, length);
    std::vector<std::uint8_t> stream = lzo1x_stream(chunk, true);
    // When matching made the chunk grow, an all-literal stream is tried and the smaller one kept.
    // There is no raw storage, so a one-byte chunk still takes a five-byte stream.
    if (stream.size() > length) {
      std::vector<std::uint8_t> literal = lzo1x_stream(chunk, false);
      if (literal.size() < stream.size()) stream = std::move(literal);
    }
    out.push_back(static_cast<std::uint8_t>(stream.size() & 0xFF));
    out.push_back(static_cast<std::uint8_t>(stream.size() >> 8));
    out.push_back(static_cast<std::uint8_t>(length & 0xFF));
    out.push_back(static_cast<std::uint8_t>(length >> 8));
    out.insert(out.end(), stream.begin(), stream.end());
    start += length;
  }
  return out;
}

std::expected<std::vector<std::uint8_t>, LzoError> decompress_chunks(std::span<const std::uint8_t> input,
                                                                     std::size_t limit) {
  std::vector<std::uint8_t> out;
  std::size_t offset = 0;
  // Fewer than four leftover bytes end the loop without an error, as does an all-zero header.
  while (input.size() - offset >= 4) {
    const std::size_t compressed = input[offset] | (static_cast<std::size_t>(input[offset + 1]) << 8);
    const std::size_t uncompressed = input[offset + 2] | (static_cast<std::size_t>(input[offset + 3]) << 8);
    if (compressed == 0 && uncompressed == 0) break;
    if (compressed > input.size() - offset - 4) return std::unexpected(kTruncated);
    // The first test keeps limit - uncompressed from wrapping. With limit 120 and 100 bytes out, a
    // chunk declaring 30 fails because 100 > 90.
    if (uncompressed > limit || out.size() > limit - uncompressed) return std::unexpected(kOverflow);
    const std::size_t base = out.size();
    try {
      out.resize(base + uncompressed);
    } catch (const std::bad_alloc&) {
      return std::unexpected(kOverflow);
    }
    auto produced = lzo1x_decompress(input.subspan(offset + 4, compressed), std::span(out).subspan(base));
    if (!produced) return std::unexpected(produced.error());
    // The declared size is only an upper bound; a stream that ends early has its unused tail cut
    // off, so the next chunk follows directly.
    out.resize(base + *produced);
    offset += 4 + compressed;
  }
  return out;
}

}  // namespace util::lzo
