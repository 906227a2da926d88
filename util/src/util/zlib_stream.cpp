#include "util/zlib_stream.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace util::zlib_stream {
namespace {

// zlib counts in 32-bit units; larger runs are fed in pieces.
constexpr std::size_t kPiece = std::size_t{1} << 30;
// Output grows from this size, so that a short stream never reserves the cap.
constexpr std::size_t kFirstOutput = 64 * 1024;

uInt piece(std::size_t remaining) { return static_cast<uInt>(std::min(remaining, kPiece)); }

std::string zlib_text(const z_stream& z, const char* fallback) {
  return z.msg != nullptr ? std::string(z.msg) : std::string(fallback);
}

}  // namespace

util::Result<std::vector<std::uint8_t>> compress(std::span<const std::uint8_t> bytes, int level) {
  z_stream z{};
  if (deflateInit(&z, level) != Z_OK) return util::fail("cannot start the zlib compressor");
  std::vector<std::uint8_t> out(
      deflateBound(&z, static_cast<uLong>(std::min<std::size_t>(bytes.size(), std::numeric_limits<uLong>::max()))) +
      16);
  std::size_t in_at = 0;
  std::size_t out_at = 0;
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    if (out_at == out.size()) out.resize(out.size() * 2);
    z.next_in = const_cast<Bytef*>(bytes.data() + in_at);
    z.avail_in = piece(bytes.size() - in_at);
    z.next_out = out.data() + out_at;
    z.avail_out = piece(out.size() - out_at);
    const uInt given_in = z.avail_in;
    const uInt given_out = z.avail_out;
    const bool last = in_at + given_in == bytes.size();
    rc = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
    in_at += given_in - z.avail_in;
    out_at += given_out - z.avail_out;
    if (rc == Z_STREAM_ERROR) {
      deflateEnd(&z);
      return util::fail("the zlib compressor failed");
    }
  }
  deflateEnd(&z);
  out.resize(out_at);
  return out;
}

util::Result<Inflated> inflate_capped(std::span<const std::uint8_t> stream, std::size_t max_output) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return util::fail("cannot start the zlib inflater");
  Inflated result;
  result.bytes.resize(std::min(max_output, kFirstOutput));
  std::size_t in_at = 0;
  std::size_t out_at = 0;
  util::Result<Inflated> failure;
  for (;;) {
    if (out_at == result.bytes.size()) {
      if (out_at == max_output) break;  // the cap is reached
      result.bytes.resize(std::min(max_output, std::max(out_at * 2, kFirstOutput)));
    }
    z.next_in = const_cast<Bytef*>(stream.data() + in_at);
    z.avail_in = piece(stream.size() - in_at);
    z.next_out = result.bytes.data() + out_at;
    z.avail_out = piece(result.bytes.size() - out_at);
    const uInt given_in = z.avail_in;
    const uInt given_out = z.avail_out;
    const int rc = inflate(&z, Z_NO_FLUSH);
    in_at += given_in - z.avail_in;
    out_at += given_out - z.avail_out;
    if (rc == Z_STREAM_END) {
      result.finished = true;
      break;
    }
    if (rc == Z_NEED_DICT) {
      failure = util::fail("the zlib stream needs a preset dictionary");
      break;
    }
    if (rc == Z_DATA_ERROR) {
      failure = util::fail("corrupt zlib stream: {}", zlib_text(z, "invalid data"));
      break;
    }
    if (rc == Z_MEM_ERROR) {
      failure = util::fail("the zlib inflater ran out of memory");
      break;
    }
    const bool stalled = given_in - z.avail_in == 0 && given_out - z.avail_out == 0;
    if (rc == Z_BUF_ERROR || stalled) {
      if (in_at == stream.size() && z.avail_out != 0) {
        failure = util::fail("the zlib stream ends early");
        break;
      }
    }
  }
  inflateEnd(&z);
  if (!failure) return failure;
  result.bytes.resize(out_at);
  result.consumed = in_at;
  return result;
}

}  // namespace util::zlib_stream
