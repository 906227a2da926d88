/*
 * Unpacks LCW command streams into a fixed caller buffer and packs data into size-prefixed chunks
 * of such streams. The decoder moves one cursor through the input and one through the output; a
 * command checks its input bytes and the output room before it writes, so an error leaves the
 * earlier output in place but nothing lands past the buffer. Back-references read output that is
 * already there. The encoder emits only literals and fills, and its four size bytes in front of a
 * chunk are not part of the stream the decoder expects.
 */
#include "util/lcw.h"

#include <algorithm>
#include <cstring>

#include <fmt/format.h>

namespace util::lcw {

std::string LcwError::message() const {
  return std::visit(
      [](const auto& e) -> std::string {
        using T = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<T, InputTruncated>) {
          return "LCW input data truncated";
        } else if constexpr (std::is_same_v<T, InvalidBackRef>) {
          return fmt::format("LCW invalid back-ref: src={} dest={}", e.src, e.dest);
        } else {
          return fmt::format("LCW output overflow: need {} bytes, buffer is {}", e.need, e.buffer);
        }
      },
      value);
}

namespace {

// Forward copy of `count` bytes from `src` to `pos`; an overlapping source
// repeats the pattern exactly as a byte-by-byte copy would.
inline void copy_forward(std::uint8_t* out, std::size_t src, std::size_t pos, std::size_t count) {
  if (count == 0) return;
  const std::size_t distance = pos - src;
  // memcpy may not be given overlapping ranges, so it serves only when the source ends at or
  // before pos. With distance 2 and count 5, "AB" must continue as "ABABA"; the ascending loop
  // does that by reading bytes it has just written.
  if (distance >= count) {
    std::memcpy(out + pos, out + src, count);
  } else if (distance == 1) {
    std::memset(out + pos, out[src], count);
  } else {
    for (std::size_t i = 0; i < count; ++i) out[pos + i] = out[src + i];
  }
}

// Little-endian; the caller must have checked that at + 1 is inside the input.
inline std::size_t u16_at(std::span<const std::uint8_t> in, std::size_t at) {
  return static_cast<std::size_t>(in[at]) | (static_cast<std::size_t>(in[at + 1]) << 8);
}

}  // namespace

std::expected<std::size_t, LcwError> lcw_decompress(std::span<const std::uint8_t> input,
                                                    std::span<std::uint8_t> output) {
  const std::size_t in_len = input.size();
  const std::size_t out_len = output.size();
  std::uint8_t* out = output.data();
  std::size_t pos = 0;
  std::size_t r = 0;

  // pos never exceeds out_len, so the subtraction cannot wrap.
  auto overflow = [&](std::size_t count) -> bool { return count > out_len - pos; };
  auto overflow_error = [&](std::size_t count) {
    return std::unexpected(LcwError(LcwError::OutputOverflow{pos + count, out_len}));
  };

  while (r < in_len) {
    const std::uint8_t c = input[r];
    if (c < 0x80) {
      if (r + 1 >= in_len) return std::unexpected(LcwError(LcwError::InputTruncated{}));
      // Short copy: a 12-bit distance back from pos and a count of 3 to 10. Bytes 0x21 0x05 copy 5
      // bytes from 261 back.
      const std::size_t offset = (static_cast<std::size_t>(c & 0x0F) << 8) | input[r + 1];
      const std::size_t count = static_cast<std::size_t>(c >> 4) + 3;
      if (offset > pos) return std::unexpected(LcwError(LcwError::InvalidBackRef{pos - offset, pos}));
      if (overflow(count)) return overflow_error(count);
      // Offset 0 names the bytes being written: they keep the caller's contents.
      if (offset != 0) copy_forward(out, pos - offset, pos, count);
      pos += count;
      r += 2;
    } else if (c == 0x80) {
      return pos;
    } else if (c < 0xC0) {
      // n is 1 to 63 here, since 0x80 was already taken as the end marker.
      const std::size_t n = c & 0x3F;
      if (n > in_len - r - 1) return std::unexpected(LcwError(LcwError::InputTruncated{}));
      if (overflow(n)) return overflow_error(n);
      std::memcpy(out + pos, input.data() + r + 1, n);
      pos += n;
      r += 1 + n;
    } else if (c == 0xFE) {
      if (in_len - r < 4) return std::unexpected(LcwError(LcwError::InputTruncated{}));
      const std::size_t count = u16_at(input, r + 1);
      if (overflow(count)) return overflow_error(count);
      if (count != 0) std::memset(out + pos, input[r + 3], count);
      pos += count;
      r += 4;
    } else if (c == 0xFF) {
      // Long copy: a 16-bit count, then a 16-bit source counted from the start of the output, not
      // back from pos.
      if (in_len - r < 5) return std::unexpected(LcwError(LcwError::InputTruncated{}));
      const std::size_t count = u16_at(input, r + 1);
      const std::size_t src = u16_at(input, r + 3);
      if (src >= pos) return std::unexpected(LcwError(LcwError::InvalidBackRef{src, pos}));
      if (overflow(count)) return overflow_error(count);
      copy_forward(out, src, pos, count);
      pos += count;
      r += 5;
    } else {
      if (in_len - r < 3) return std::unexpected(LcwError(LcwError::InputTruncated{}));
      // 0xC0 to 0xFD: a count of 3 to 64 and an absolute source. 0xC5 copies 8 bytes.
      const std::size_t count = static_cast<std::size_t>(c & 0x3F) + 3;
      const std::size_t src = u16_at(input, r + 1);
      if (src >= pos) return std::unexpected(LcwError(LcwError::InvalidBackRef{src, pos}));
      if (overflow(count)) return overflow_error(count);
      copy_forward(out, src, pos, count);
      pos += count;
      r += 3;
    }
  }
  // Input that stops between two commands without an end marker is accepted too.
  return pos;
}

namespace {

void put_u16(std::vector<std::uint8_t>& out, std::size_t value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
  out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

void flush_literals(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> literals) {
  while (!literals.empty()) {
    // The count has six bits, so 100 bytes go out as 0xBF with 63 and 0xA5 with 37. An empty span
    // must write nothing: a count of 0 would be the end marker.
    const std::size_t n = std::min<std::size_t>(literals.size(), 63);
    out.push_back(static_cast<std::uint8_t>(0x80 | n));
    out.insert(out.end(), literals.begin(), literals.begin() + static_cast<std::ptrdiff_t>(n));
    literals = literals.subspan(n);
  }
}

}  // namespace

std::vector<std::uint8_t> compress_chunks(std::span<const std::uint8_t> data, std::size_t chunk_size) {
  std::vector<std::uint8_t> result;
  std::vector<std::uint8_t> commands;
  std::size_t start = 0;
  while (start < data.size()) {
    // The lower bound of 1 keeps the loop moving when chunk_size is 0.
    const std::size_t length = std::clamp<std::size_t>(std::min(chunk_size, data.size() - start), 1, kMaxChunkInput);
    const std::span<const std::uint8_t> chunk = data.subspan(start, length);
    commands.clear();
    commands.reserve(length / 8 + 16);

    std::size_t literal_start = 0;
    std::size_t m = 0;
    while (m < length) {
      std::size_t run = 1;
      while (m + run < length && chunk[m + run] == chunk[m]) ++run;
      // A fill costs four bytes, so a shorter run gains nothing and stays among the pending
      // literals.
      if (run >= 4) {
        flush_literals(commands, chunk.subspan(literal_start, m - literal_start));
        commands.push_back(0xFE);
        put_u16(commands, run);
        commands.push_back(chunk[m]);
        literal_start = m + run;
      }
      m += run;
    }
    flush_literals(commands, chunk.subspan(literal_start));
    commands.push_back(0x80);

    // Six bytes "AAAAAB" become FE 05 00 41, 81 42 and 80, so the sizes written are 7 and 6.
    put_u16(result, commands.size());
    put_u16(result, length);
    result.insert(result.end(), commands.begin(), commands.end());
    start += length;
  }
  return result;
}

}  // namespace util::lcw
