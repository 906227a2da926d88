/*
 * Opens ZIP archives through libzip, from a path, an open file or memory, and reads their entries
 * with checks of size and CRC-32. Each way of opening builds a libzip source and hands it to
 * from_source. entry describes an entry, open_entry turns that description into a reader, and read
 * is then called until it gives 0. Stored data comes straight from libzip; deflated data is
 * inflated here, in one go when the first buffer can hold the entry and in pieces otherwise.
 * Failures become ZipError values.
 */
#include "util/zip_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <limits>
#include <utility>

#include <fmt/format.h>

#include "util/deflate.h"
#include "util/utf8.h"

namespace util::zip_reader {
namespace {

// Code page 437 from 0x80 up; below it is ASCII.
constexpr std::array<char16_t, 128> kCp437High = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

ZipError out_of_memory() { return ZipError::io(IoError::custom(IoErrorKind::OutOfMemory, "out of memory")); }

// Prefers the system's errno, when there is one, to libzip's own code. The text from
// zip_error_strerror belongs to the error, so callers convert before they call zip_error_fini.
ZipError convert(zip_error_t* error) {
  const int code = zip_error_code_zip(error);
  if (zip_error_system_type(error) == ZIP_ET_SYS && zip_error_code_system(error) != 0) {
    return ZipError::io(IoError::from_errno(zip_error_code_system(error)));
  }
  if (code == ZIP_ER_MEMORY) return out_of_memory();
  return ZipError::format(zip_error_strerror(error));
}

ZipError archive_error(::zip* archive) { return convert(zip_get_error(archive)); }

bool is_separator(char c) { return c == '/' || c == '\\'; }

// The compressed bytes a whole-entry inflation reads into memory at most: the
// size plus ordinary deflate overhead. Stranger streams are inflated in
// pieces, with the same results.
bool whole_input_fits(std::uint64_t compressed, std::uint64_t size) {
  // An entry of 1000 bytes may have up to 1000 + 125 + 65536 = 66661 compressed bytes. The caller
  // first tests that `size` fits its buffer, which keeps this sum small.
  return compressed <= size + size / 8 + (64 << 10);
}

// The input chunk of a streamed inflation.
constexpr std::size_t kInflateInput = 64 << 10;
// The most zlib takes or gives in one call.
constexpr std::size_t kZlibStep = std::size_t{1} << 30;

enum class ZlibEnd : std::uint8_t { Ended, TooLong, Damaged, OutOfMemory };

// Inflates in memory with zlib, so that a stream libdeflate refused is
// judged as a streamed read judges it: by the first of damaged data, a byte
// past `output`, and the stream's end. Gives how it ended and the bytes made.
std::pair<ZlibEnd, std::size_t> inflate_like_a_stream(std::span<const std::uint8_t> input,
                                                      std::span<std::uint8_t> output) {
  z_stream stream{};
  // Negative window bits select raw deflate, without the zlib header and trailer, which is how ZIP
  // entries hold it.
  if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return {ZlibEnd::OutOfMemory, 0};
  std::size_t in_at = 0;
  std::size_t out_at = 0;
  // Room for one byte past `output`. If it gets written, the stream holds more than it should.
  std::uint8_t probe = 0;
  bool probing = false;
  // Stays the verdict when the loop breaks on a zlib error or on input that ran out.
  ZlibEnd end = ZlibEnd::Damaged;
  for (;;) {
    // zlib counts its input in a uInt, so a large span is handed over in steps. `in_at` counts the
    // bytes handed over, not those consumed.
    if (stream.avail_in == 0 && in_at < input.size()) {
      const std::size_t step = std::min(input.size() - in_at, kZlibStep);
      // zlib declares next_in without const, but inflate only reads from it.
      stream.next_in = const_cast<Bytef*>(input.data() + in_at);
      stream.avail_in = static_cast<uInt>(step);
      in_at += step;
    }
    if (stream.avail_out == 0) {
      if (out_at < output.size()) {
        const std::size_t step = std::min(output.size() - out_at, kZlibStep);
        stream.next_out = output.data() + out_at;
        stream.avail_out = static_cast<uInt>(step);
        out_at += step;
      } else if (!probing) {
        // A full output does not yet mean a long stream, since the end mark may still be unread.
        // inflate needs some output space to go on, so it gets the probe byte; an empty `output`
        // comes here at once.
        probing = true;
        stream.next_out = &probe;
        stream.avail_out = 1;
      } else {
        end = ZlibEnd::TooLong;
        break;
      }
    }
    const int result = inflate(&stream, Z_NO_FLUSH);
    if (result == Z_STREAM_END) {
      end = ZlibEnd::Ended;
      break;
    }
    if (result == Z_MEM_ERROR) {
      end = ZlibEnd::OutOfMemory;
      break;
    }
    // Z_BUF_ERROR only says that no progress was possible, and the next round may supply input or
    // space. It is final when all input has been handed over and used up.
    const bool starved = result == Z_BUF_ERROR && stream.avail_in == 0 && in_at == input.size();
    if ((result != Z_OK && result != Z_BUF_ERROR) || starved) break;
  }
  const bool probe_written = probing && stream.avail_out == 0;
  if (probe_written) end = ZlibEnd::TooLong;  // also when that byte was the stream's last
  // total_out includes the probe byte, which is not in `output`: with room for 10 bytes and 11
  // made, this gives 10.
  const auto made = static_cast<std::size_t>(stream.total_out) - (probe_written ? 1 : 0);
  inflateEnd(&stream);
  return {end, std::min(made, output.size())};
}

// Matches "C:" alone and also "C:name", where the drive runs into the rest of the component.
bool is_drive(std::string_view component) {
  return component.size() >= 2 && component[1] == ':' &&
         ((component[0] >= 'A' && component[0] <= 'Z') || (component[0] >= 'a' && component[0] <= 'z'));
}

}  // namespace

ZipError ZipError::io(IoError error) {
  ZipError e;
  e.kind_ = Kind::Io;
  e.io_ = std::move(error);
  return e;
}

ZipError ZipError::format(std::string detail) { return entry_fault(Kind::Format, std::move(detail)); }

ZipError ZipError::entry_fault(Kind kind, std::string detail, std::uint64_t number) {
  ZipError e;
  e.kind_ = kind;
  e.detail_ = std::move(detail);
  e.number_ = number;
  return e;
}

// Only ZipError::io sets `io_`; the other kinds carry their text in `detail_`.
std::string ZipError::message() const { return io_ ? io_->message() : detail_; }

std::string decode_cp437(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x80) {
      out.push_back(c);
    } else {
      // The byte was made unsigned above, so the index lies in 0 to 127: 0x82 gives index 2,
      // U+00E9.
      utf8::append(out, kCp437High[b - 0x80]);
    }
  }
  return out;
}

// Splits at both kinds of slash, and a single refused component refuses the whole name. An empty
// name gives an empty list, not nullopt.
std::optional<std::vector<std::string>> safe_components(std::string_view name) {
  std::vector<std::string> components;
  if (!name.empty() && is_separator(name.front())) return std::nullopt;
  std::size_t pos = 0;
  while (pos < name.size()) {
    std::size_t end = pos;
    while (end < name.size() && !is_separator(name[end])) ++end;
    std::string_view component = name.substr(pos, end - pos);
    // Steps over the separator; after the last component this is one past the size, which ends the
    // loop.
    pos = end + 1;
    // Doubled and trailing separators add nothing: "a//b/" gives "a" and "b".
    if (component.empty()) continue;
    if (component == "." || component == "..") return std::nullopt;
    // A drive counts only in the first component; "a/C:" is kept.
    if (components.empty() && is_drive(component)) return std::nullopt;
    for (char c : component) {
      const auto b = static_cast<unsigned char>(c);
      if (b < 0x20 || b == 0x7F) return std::nullopt;
    }
    components.emplace_back(component);
  }
  return components;
}

// The source is left with a null handle and no entries, so its destructor discards nothing and the
// handle keeps a single owner.
Archive::Archive(Archive&& other) noexcept
    : zip_(std::exchange(other.zip_, nullptr)),
      buffer_(std::move(other.buffer_)),
      entries_(std::exchange(other.entries_, 0)) {}

Archive& Archive::operator=(Archive&& other) noexcept {
  if (this != &other) {
    // The old archive goes before its buffer is replaced, because its FILE may still use that
    // buffer.
    if (zip_ != nullptr) zip_discard(zip_);
    zip_ = std::exchange(other.zip_, nullptr);
    buffer_ = std::move(other.buffer_);
    entries_ = std::exchange(other.entries_, 0);
  }
  return *this;
}

Archive::~Archive() {
  if (zip_ != nullptr) zip_discard(zip_);  // closes the FILE before its buffer goes
}

// Takes over the source passed as `opaque` and the buffer, whether or not opening succeeds.
std::expected<Archive, ZipError> Archive::from_source(void* opaque, std::unique_ptr<char[]> buffer) {
  auto* source = static_cast<zip_source_t*>(opaque);
  zip_error_t error;
  zip_error_init(&error);
  ::zip* archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
  if (archive == nullptr) {
    // When opening fails, libzip leaves the source with the caller. Freeing it closes its FILE
    // while `buffer` is still alive.
    zip_source_free(source);
    ZipError converted = convert(&error);
    zip_error_fini(&error);
    return std::unexpected(std::move(converted));
  }
  zip_error_fini(&error);
  Archive result;
  // `result` owns the handle from here on, so the return for too many entries discards it as well.
  result.zip_ = archive;
  result.buffer_ = std::move(buffer);
  const zip_int64_t entries = zip_get_num_entries(archive, 0);
  // A negative count is libzip's error value; cast directly it would become a huge number.
  result.entries_ = entries < 0 ? 0 : static_cast<std::uint64_t>(entries);
  if (result.entries_ > kMaxEntries) {
    return std::unexpected(ZipError::entry_fault(ZipError::Kind::TooManyEntries,
                                                 fmt::format("{} entries, more than {}", result.entries_, kMaxEntries),
                                                 result.entries_));
  }
  return result;
}

std::expected<Archive, ZipError> Archive::open(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(ZipError::io(IoError::from_errno(errno)));
  return from_descriptor(fd, kReadBufferSize);
}

std::expected<Archive, ZipError> Archive::open(const file_system::File& file, std::size_t buffer_size) {
  // The archive closes its descriptor when it goes, so it gets a duplicate and the caller's File
  // keeps its own. Both share one file offset, so reading the archive moves the caller's position
  // too.
  const int fd = ::fcntl(file.fd(), F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return std::unexpected(ZipError::io(IoError::from_errno(errno)));
  return from_descriptor(fd, buffer_size);
}

// Owns `fd` from the start: a failure closes it here, directly or through the FILE, and on success
// it passes to the source.
std::expected<Archive, ZipError> Archive::from_descriptor(int fd, std::size_t buffer_size) {
  FILE* file = ::fdopen(fd, "rb");
  if (file == nullptr) {
    // Saved first, because close may change errno.
    const int error = errno;
    ::close(fd);
    return std::unexpected(ZipError::io(IoError::from_errno(error)));
  }
  // The FILE uses this buffer until it is closed, so the buffer travels with the source into the
  // Archive.
  auto buffer = std::make_unique<char[]>(buffer_size);
  ::setvbuf(file, buffer.get(), _IOFBF, buffer_size);
  zip_error_t error;
  zip_error_init(&error);
  // Start 0 and length -1 take in the file up to its end. The source closes the FILE when it is
  // freed; if none is made, the FILE must be closed here.
  zip_source_t* source = zip_source_filep_create(file, 0, -1, &error);
  if (source == nullptr) {
    std::fclose(file);
    ZipError converted = convert(&error);
    zip_error_fini(&error);
    return std::unexpected(std::move(converted));
  }
  zip_error_fini(&error);
  return from_source(source, std::move(buffer));
}

std::expected<Archive, ZipError> Archive::open_memory(std::span<const std::uint8_t> bytes) {
  zip_error_t error;
  zip_error_init(&error);
  // The 0 tells libzip not to free the bytes. It does not copy them either, so they must outlive
  // the archive.
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  if (source == nullptr) {
    ZipError converted = convert(&error);
    zip_error_fini(&error);
    return std::unexpected(std::move(converted));
  }
  zip_error_fini(&error);
  return from_source(source, nullptr);
}

std::expected<EntryInfo, ZipError> Archive::entry(std::uint64_t index) const {
  zip_stat_t stat;
  zip_stat_init(&stat);
  // The raw flag gives the name's bytes as stored, without libzip's own conversion, so that the
  // encoding can be decided below.
  if (zip_stat_index(zip_, index, ZIP_FL_ENC_RAW, &stat) != 0) return std::unexpected(archive_error(zip_));
  EntryInfo info;
  info.index = index;
  if ((stat.valid & ZIP_STAT_NAME) != 0 && stat.name != nullptr) info.raw_name = stat.name;
  // Decided by the bytes alone. Plain ASCII reads the same either way, while a lone 0x82 is not
  // valid UTF-8 and becomes U+00E9 through code page 437.
  info.name = utf8::is_valid(info.raw_name) ? info.raw_name : decode_cp437(info.raw_name);
  info.safe_components = safe_components(info.name);
  info.is_dir = !info.raw_name.empty() && is_separator(info.raw_name.back());
  if ((stat.valid & ZIP_STAT_SIZE) != 0) info.size = stat.size;
  if ((stat.valid & ZIP_STAT_CRC) != 0) info.crc = stat.crc;

  zip_uint8_t opsys = 0;
  zip_uint32_t attributes = 0;
  // For entries made on Unix the upper 16 bits hold the file mode: 0xA1FF0000 gives 0xA1FF, whose
  // type bits 0xA000 mean a symbolic link. For other systems the fields keep their defaults.
  if (zip_file_get_external_attributes(zip_, index, 0, &opsys, &attributes) == 0 && opsys == ZIP_OPSYS_UNIX) {
    info.unix_type = (attributes >> 16) & S_IFMT;
    info.is_symlink = info.unix_type == S_IFLNK;
  }
  return info;
}

// Looks the entry up again by its index; the name, size and CRC-32 the reader checks against come
// from `entry`, which must therefore describe this same archive.
std::expected<EntryReader, ZipError> Archive::open_entry(const EntryInfo& entry) {
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(zip_, entry.index, 0, &stat) != 0) return std::unexpected(archive_error(zip_));
  if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) != 0 && stat.encryption_method != ZIP_EM_NONE) {
    return std::unexpected(
        ZipError::entry_fault(ZipError::Kind::Encrypted, fmt::format("{} is encrypted", entry.name)));
  }
  const std::uint16_t method = (stat.valid & ZIP_STAT_COMP_METHOD) != 0 ? stat.comp_method : ZIP_CM_STORE;
  if (method != ZIP_CM_STORE && method != ZIP_CM_DEFLATE) {
    return std::unexpected(ZipError::entry_fault(
        ZipError::Kind::UnsupportedMethod, fmt::format("{} uses compression method {}", entry.name, method), method));
  }
  // Raw: deflated data is inflated and checked here, stored data is checked
  // against its CRC-32 by libzip.
  zip_file* file = zip_fopen_index(zip_, entry.index, ZIP_FL_COMPRESSED);
  if (file == nullptr) return std::unexpected(archive_error(zip_));
  const std::uint64_t compressed = (stat.valid & ZIP_STAT_COMP_SIZE) != 0 ? stat.comp_size : 0;
  // The reader owns `file`, but it still reads through this archive's handle, so the archive must
  // stay open while the reader is in use.
  return EntryReader(file, entry, method == ZIP_CM_DEFLATE, compressed);
}

std::expected<std::vector<std::uint8_t>, ZipError> Archive::read_all(const EntryInfo& entry, std::uint64_t max_size) {
  // Tested before anything is allocated, so `max_size` bounds the vector made from the declared
  // size.
  if (entry.size > max_size) {
    return std::unexpected(ZipError::entry_fault(
        ZipError::Kind::TooLarge, fmt::format("{} holds {} bytes, more than {}", entry.name, entry.size, max_size),
        entry.size));
  }
  auto reader = open_entry(entry);
  if (!reader) return std::unexpected(std::move(reader.error()));
  std::vector<std::uint8_t> out(static_cast<std::size_t>(entry.size));
  std::size_t filled = 0;
  while (filled < out.size()) {
    // One call may give less than asked for, so the rest of the vector is offered until it is
    // full.
    auto got = reader->read(std::span(out).subspan(filled));
    if (!got) return std::unexpected(std::move(got.error()));
    if (*got == 0) break;
    filled += *got;
  }
  // The read that finds the end checks the size and the CRC-32.
  std::array<std::uint8_t, 1> probe{};
  // For an empty entry this is the only read, as the loop above never runs. Data past the declared
  // size fails here as Long; a reader that has already finished just gives 0.
  auto end = reader->read(probe);
  if (!end) return std::unexpected(std::move(end.error()));
  return out;
}

// State of a streamed inflation, kept between reads because a buffer may fill in the middle of a
// block. The stream starts zeroed, so inflateEnd does no harm even when inflateInit2 has failed.
struct EntryReader::Inflater {
  z_stream stream{};
  bool input_done = false;
  std::unique_ptr<std::uint8_t[]> input = std::make_unique<std::uint8_t[]>(kInflateInput);
  ~Inflater() { inflateEnd(&stream); }
};

void EntryReader::FileCloser::operator()(zip_file* file) const { zip_fclose(file); }
// The delete has to stand after the definition of Inflater, since deleting an incomplete type
// would not run its destructor.
void EntryReader::InflaterDelete::operator()(Inflater* inflater) const { delete inflater; }

EntryReader::EntryReader(zip_file* file, const EntryInfo& entry, bool deflated, std::uint64_t compressed_size)
    : file_(file),
      name_(entry.name),
      deflated_(deflated),
      compressed_size_(compressed_size),
      expected_size_(entry.size),
      expected_crc_(entry.crc) {}

EntryReader::EntryReader(EntryReader&& other) noexcept = default;
EntryReader& EntryReader::operator=(EntryReader&& other) noexcept = default;
EntryReader::~EntryReader() = default;

// Gives 0 at the end of the entry, and also for an empty buffer, which says nothing about the end.
std::expected<std::size_t, ZipError> EntryReader::read(std::span<std::uint8_t> buffer) {
  if (finished_ || buffer.empty()) return 0;
  if (!deflated_) return read_stored(buffer);
  // Whole inflation is possible only before anything has been read; once an Inflater exists, its
  // position in the stream must be carried on.
  if (inflater_ == nullptr && done_ == 0 && expected_size_ <= buffer.size() &&
      whole_input_fits(compressed_size_, expected_size_)) {
    return read_whole(buffer);
  }
  return read_streamed(buffer);
}

std::expected<void, ZipError> EntryReader::check_end() const {
  // Longer data has been refused before this point, so a difference means that the data fell
  // short. The size goes first, as short data would fail the CRC-32 as well.
  if (done_ != expected_size_) {
    return std::unexpected(ZipError::entry_fault(
        ZipError::Kind::Short, fmt::format("{} ends after {} of its {} bytes", name_, done_, expected_size_)));
  }
  // libzip has compared a stored entry's CRC-32 on reaching its end.
  if (deflated_ && crc_ != expected_crc_) {
    return std::unexpected(
        ZipError::entry_fault(ZipError::Kind::Crc, fmt::format("{} does not match its CRC-32", name_)));
  }
  return {};
}

std::expected<std::size_t, ZipError> EntryReader::read_raw(std::span<std::uint8_t> buffer) {
  const zip_int64_t got = zip_fread(file_.get(), buffer.data(), buffer.size());
  if (got >= 0) return static_cast<std::size_t>(got);
  zip_error_t* error = zip_file_get_error(file_.get());
  // libzip reports a CRC-32 mismatch as a read error; it becomes the same kind that check_end
  // gives for deflated entries.
  if (zip_error_code_zip(error) == ZIP_ER_CRC) {
    return std::unexpected(
        ZipError::entry_fault(ZipError::Kind::Crc, fmt::format("{} does not match its CRC-32", name_)));
  }
  return std::unexpected(convert(error));
}

std::expected<std::size_t, ZipError> EntryReader::read_stored(std::span<std::uint8_t> buffer) {
  // At most one byte past the declared size: enough to see that the data
  // runs long, never much more.
  const std::uint64_t left = expected_size_ - done_;
  const std::size_t room = std::min<std::size_t>(buffer.size(), kReadBufferSize);
  // The extra byte fits, since `left` is below `room`: with room for 100 and 10 left, 11 are asked
  // for; with 200 left, 100.
  const std::size_t want = left < room ? static_cast<std::size_t>(left) + 1 : room;
  auto got = read_raw(buffer.first(want));
  if (!got) return got;
  if (*got > left) {
    return std::unexpected(ZipError::entry_fault(
        ZipError::Kind::Long, fmt::format("{} holds more than its {} bytes", name_, expected_size_)));
  }
  // The end is seen only by a read that gives nothing, so the read delivering the last byte does
  // not finish the entry; the next one does.
  if (*got == 0) {
    if (auto checked = check_end(); !checked) return std::unexpected(std::move(checked.error()));
    finished_ = true;
    return 0;
  }
  done_ += *got;
  return got;
}

// Inflates the entire entry in one call. `buffer` must hold the declared size, which read has
// tested.
std::expected<std::size_t, ZipError> EntryReader::read_whole(std::span<std::uint8_t> buffer) {
  // Left uninitialised: only the bytes read are used.
  const auto capacity = static_cast<std::size_t>(compressed_size_);
  const std::unique_ptr<std::uint8_t[]> input(new std::uint8_t[capacity]);
  std::size_t filled = 0;
  while (filled < capacity) {
    auto got = read_raw({input.get() + filled, capacity - filled});
    if (!got) return got;
    // The data may end before its declared compressed size; only the `filled` bytes are then
    // inflated.
    if (*got == 0) break;
    filled += *got;
  }
  // The output is cut to the declared size even when the caller's buffer is larger, so surplus
  // data cannot pass as content.
  auto inflated = deflate::inflate_raw({input.get(), filled}, buffer.first(static_cast<std::size_t>(expected_size_)));
  if (!inflated && inflated.error() == deflate::InflateError::OutOfMemory) return std::unexpected(out_of_memory());
  std::size_t made = inflated ? *inflated : 0;
  if (!inflated) {
    // libdeflate may meet a fault in another order than zlib (output space
    // before a bad distance, say); the streamed reading decides which.
    const auto [end, count] =
        inflate_like_a_stream({input.get(), filled}, buffer.first(static_cast<std::size_t>(expected_size_)));
    switch (end) {
      case ZlibEnd::Ended:
        // The stream may have ended early; check_end below then reports it as Short.
        made = count;
        break;
      case ZlibEnd::TooLong:
        return std::unexpected(ZipError::entry_fault(
            ZipError::Kind::Long, fmt::format("{} holds more than its {} bytes", name_, expected_size_)));
      case ZlibEnd::OutOfMemory:
        return std::unexpected(out_of_memory());
      case ZlibEnd::Damaged:
        return std::unexpected(
            ZipError::entry_fault(ZipError::Kind::Damaged, fmt::format("{} holds damaged compressed data", name_)));
    }
  }
  // `done_` and `crc_` must be set before check_end, which compares them with the declared values.
  done_ = made;
  crc_ = deflate::crc32(0, buffer.first(made));
  if (auto checked = check_end(); !checked) return std::unexpected(std::move(checked.error()));
  finished_ = true;
  return made;
}

// Inflates as much as the buffer takes and keeps the rest of the state for the next call.
std::expected<std::size_t, ZipError> EntryReader::read_streamed(std::span<std::uint8_t> buffer) {
  if (inflater_ == nullptr) {
    inflater_.reset(new Inflater);
    if (inflateInit2(&inflater_->stream, -MAX_WBITS) != Z_OK) {
      // Dropped so that a later call does not take the failed stream for one that is ready.
      inflater_.reset();
      return std::unexpected(out_of_memory());
    }
  }
  z_stream& stream = inflater_->stream;
  const std::uint64_t left = expected_size_ - done_;
  const std::size_t room = std::min<std::size_t>(buffer.size(), kReadBufferSize);
  // One byte more than is left, as in read_stored. It also leaves output space after the last
  // byte, so the loop goes on to meet the stream's end mark.
  const std::size_t want = left < room ? static_cast<std::size_t>(left) + 1 : room;
  // The output is set anew on each call, as the caller may pass another buffer. Unused input stays
  // in the Inflater from the call before.
  stream.next_out = buffer.data();
  stream.avail_out = static_cast<uInt>(want);
  bool ended = false;
  while (stream.avail_out > 0) {
    if (stream.avail_in == 0 && !inflater_->input_done) {
      auto got = read_raw({inflater_->input.get(), kInflateInput});
      if (!got) return std::unexpected(std::move(got.error()));
      // A raw read of 0 bytes is the end of the compressed data; noting it keeps later rounds from
      // reading again.
      inflater_->input_done = *got == 0;
      stream.next_in = inflater_->input.get();
      stream.avail_in = static_cast<uInt>(*got);
    }
    const int result = inflate(&stream, Z_NO_FLUSH);
    if (result == Z_STREAM_END) {
      ended = true;
      break;
    }
    if (result == Z_MEM_ERROR) return std::unexpected(out_of_memory());
    // No progress without input: the stored data ends inside the stream.
    const bool truncated = result == Z_BUF_ERROR && stream.avail_in == 0 && inflater_->input_done;
    // A Z_BUF_ERROR that is not a truncation goes round again, and the top of the loop fetches
    // more input.
    if ((result != Z_OK && result != Z_BUF_ERROR) || truncated) {
      return std::unexpected(
          ZipError::entry_fault(ZipError::Kind::Damaged, fmt::format("{} holds damaged compressed data", name_)));
    }
  }
  const std::size_t count = want - stream.avail_out;
  // With 0 bytes left, `want` is 1, and a single byte made is enough to show that the entry runs
  // long.
  if (count > left) {
    return std::unexpected(ZipError::entry_fault(
        ZipError::Kind::Long, fmt::format("{} holds more than its {} bytes", name_, expected_size_)));
  }
  done_ += count;
  // Continues the checksum of the earlier pieces, so the pieces must be added in order, each once.
  crc_ = deflate::crc32(crc_, buffer.first(count));
  // The end may come with the last data or in a call of its own that gives 0. Without the end, the
  // loop stops only on a full buffer, so 0 is returned at the end alone.
  if (ended) {
    if (auto checked = check_end(); !checked) return std::unexpected(std::move(checked.error()));
    finished_ = true;
    // Frees the zlib state and input chunk early; `finished_` keeps later reads from starting a
    // new inflation.
    inflater_.reset();
  }
  return count;
}

}  // namespace util::zip_reader
