/*
 * Wraps libdeflate for raw DEFLATE data and checksums. Inflation makes a decompressor for the one
 * call, runs it over the caller's buffers and turns the library's result into a byte count or an
 * InflateError, which message puts into words. No state is kept between calls.
 */
#include "util/deflate.h"

#include <libdeflate.h>

#include <memory>

namespace util::deflate {
namespace {

struct DecompressorFree {
  void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

}  // namespace

std::string_view message(InflateError error) {
  switch (error) {
    case InflateError::Damaged:
      return "damaged compressed data";
    case InflateError::TooLong:
      return "more data than expected";
    case InflateError::OutOfMemory:
      return "out of memory";
  }
  return "damaged compressed data";
}

std::expected<std::size_t, InflateError> inflate_raw(std::span<const std::uint8_t> input,
                                                     std::span<std::uint8_t> output) {
  std::unique_ptr<libdeflate_decompressor, DecompressorFree> decompressor(libdeflate_alloc_decompressor());
  if (!decompressor) return std::unexpected(InflateError::OutOfMemory);
  std::size_t produced = 0;
  // Passing &produced makes a stream shorter than the output a success with its real size; with a
  // null pointer libdeflate would report short output as a failure.
  switch (libdeflate_deflate_decompress(decompressor.get(), input.data(), input.size(), output.data(), output.size(),
                                        &produced)) {
    case LIBDEFLATE_SUCCESS:
      return produced;
    case LIBDEFLATE_INSUFFICIENT_SPACE:
      return std::unexpected(InflateError::TooLong);
    default:
      return std::unexpected(InflateError::Damaged);
  }
}

std::uint32_t crc32(std::uint32_t crc, std::span<const std::uint8_t> bytes) {
  return libdeflate_crc32(crc, bytes.data(), bytes.size());
}

}  // namespace util::deflate
