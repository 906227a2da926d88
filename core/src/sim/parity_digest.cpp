/*
 * Captures one frame's comparable values and appends them as a JSON line to an output file. A
 * capture copies the counters and credits and folds the stored entities into one hash; the sink
 * turns the record into text, adds the newline and writes it out before returning. The sink owns
 * its file descriptor, with -1 meaning none, and moving it hands that ownership over. Its buffer
 * is emptied after each flush, failed or not, so no record waits for a later call.
 */
#include "sim/parity_digest.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <utility>

#include "sim/game_entity.h"
#include "util/ascii.h"
#include "util/utf8.h"

namespace sim::parity_digest {

namespace {

constexpr std::uint64_t kFnvOffsetBasis = 0xCBF29CE484222325ull;
constexpr std::uint64_t kFnvPrime = 0x100000001B3ull;
constexpr std::size_t kSinkBuffer = 8192;

// Feeds the value lowest byte first by shifting, so the hash does not depend on the machine's byte
// order. The XOR comes before the multiplication, as FNV-1a requires.
void fnv_i32(std::uint64_t& hash, std::int32_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  for (int shift = 0; shift < 32; shift += 8) {
    hash ^= (bits >> shift) & 0xFF;
    hash *= kFnvPrime;
  }
}

// The whole-lepton offset in the cell, as a signed 16-bit value, plus the
// cell shifted left by 8.
std::int32_t leptons(std::uint16_t cell, const movement::ground_pose::FixedI32& offset) {
  const auto whole = static_cast<std::int16_t>(offset.whole());
  // The sum is made in unsigned arithmetic, so a negative offset wraps to the right result: cell 5
  // with offset -1 gives 1280 - 1 = 1279.
  return static_cast<std::int32_t>((static_cast<std::uint32_t>(cell) << 8) + static_cast<std::uint32_t>(whole));
}

// Repeats the open only when a signal interrupted it. On any other failure it returns a negative
// value and leaves errno for the caller to read at once.
int open_retrying(const std::filesystem::path& path, int flags) {
  int fd = -1;
  do {
    fd = ::open(path.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

}  // namespace

// The result depends on the order of the walk as well as on the values, so two stores match only
// if they yield their objects in the same order. An empty store gives the offset basis.
std::uint64_t entity_state_hash(const entity_store::EntityStore& store) {
  std::uint64_t hash = kFnvOffsetBasis;
  for (const game_entity::GameEntity& object : store.values()) {
    fnv_i32(hash, object.health.current);
    fnv_i32(hash, leptons(object.position.rx, object.position.sub_x));
    fnv_i32(hash, leptons(object.position.ry, object.position.sub_y));
  }
  return hash;
}

ParityDigest ParityDigest::capture(std::uint64_t tick, const entity_store::EntityStore& store,
                                   std::span<const std::int32_t> house_credits, std::int32_t rng_index_a,
                                   std::int32_t rng_index_b, std::int32_t scenario_rng_index_a,
                                   std::int32_t scenario_rng_index_b) {
  ParityDigest record;
  record.tick = tick;
  record.entity_count = static_cast<std::uint32_t>(store.len());
  record.house_count = static_cast<std::uint32_t>(house_credits.size());
  record.house_credits.assign(house_credits.begin(), house_credits.end());
  record.rng_index_a = rng_index_a;
  record.rng_index_b = rng_index_b;
  // The namespace is needed because the record's field of the same name hides the function here.
  record.entity_state_hash = parity_digest::entity_state_hash(store);
  record.scenario_rng_index_a = scenario_rng_index_a;
  record.scenario_rng_index_b = scenario_rng_index_b;
  return record;
}

std::expected<std::string, util::IoError> ParityDigest::to_json_line() const {
  std::string text;
  text.reserve(128);
  // Doubled braces print as single ones. The list is left open for the loop below, so credits 10
  // and 20 become [10,20] and no houses become [].
  fmt::format_to(std::back_inserter(text), R"({{"tick":{},"entity_count":{},"house_count":{},"house_credits":[)", tick,
                 entity_count, house_count);
  for (std::size_t i = 0; i < house_credits.size(); ++i) {
    if (i != 0) text.push_back(',');
    fmt::format_to(std::back_inserter(text), "{}", house_credits[i]);
  }
  fmt::format_to(std::back_inserter(text),
                 R"(],"rng_index_a":{},"rng_index_b":{},"entity_state_hash":{},"scenario_rng_index_a":{},)"
                 R"("scenario_rng_index_b":{}}})",
                 rng_index_a, rng_index_b, entity_state_hash, scenario_rng_index_a, scenario_rng_index_b);
  return text;
}

ParityDigestSink::ParityDigestSink(int fd, std::filesystem::path path) : fd_(fd), path_(std::move(path)) {
  buffer_.reserve(kSinkBuffer);
}

// The source is left with -1, so its destructor does not close the descriptor that now belongs
// here.
ParityDigestSink::ParityDigestSink(ParityDigestSink&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      path_(std::move(other.path_)),
      buffer_(std::move(other.buffer_)),
      records_(other.records_) {}

ParityDigestSink& ParityDigestSink::operator=(ParityDigestSink&& other) noexcept {
  // Without this test, a self-move would close the descriptor and then keep its number.
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
    buffer_ = std::move(other.buffer_);
    records_ = other.records_;
  }
  return *this;
}

ParityDigestSink::~ParityDigestSink() {
  if (fd_ >= 0) ::close(fd_);
}

std::optional<std::expected<ParityDigestSink, util::IoError>> ParityDigestSink::from_env() {
  // The name is a string view, while getenv needs a terminated string, hence the temporary copy.
  const char* value = std::getenv(std::string(kEnvironmentVariable).c_str());
  if (value == nullptr) return std::nullopt;
  const std::string_view text(value);
  if (!util::utf8::is_valid(text)) return std::nullopt;
  const std::string_view path = util::ascii::trim(text);
  if (path.empty()) return std::nullopt;
  return create(std::filesystem::path(std::string(path)));
}

std::expected<ParityDigestSink, util::IoError> ParityDigestSink::create(const std::filesystem::path& path) {
  // A bare file name has an empty parent and needs no folder. Folders that already exist are not
  // an error.
  if (const auto parent = path.parent_path(); !parent.empty()) {
    std::error_code error;
    std::filesystem::create_directories(parent, error);
    if (error) return std::unexpected(util::IoError::from_error_code(error));
  }
  // A new file is created; an existing regular file keeps its bytes and gets
  // the records after them. A symbolic link at the path is never followed.
  // Should the file vanish between the two opens, the pair is tried again.
  for (int attempt = 0; attempt < 3; ++attempt) {
    // O_EXCL makes creation fail with EEXIST for whatever is already at the path, a symbolic link
    // included, so just that error leads on to the second open.
    int fd = open_retrying(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) return ParityDigestSink(fd, path);
    if (errno != EEXIST) return std::unexpected(util::IoError::from_errno(errno));
    // Non-blocking, so that a pipe at the path cannot hold the open.
    fd = open_retrying(path, O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      // Saved at once, because later calls may overwrite errno; the failure paths below save it
      // before closing for the same reason.
      const int error = errno;
      if (error == ENOENT) continue;
      if (error == ELOOP) {
        return std::unexpected(util::IoError::custom(
            util::IoErrorKind::InvalidInput,
            fmt::format("parity digest path {} is a symbolic link; it is not followed", path.string())));
      }
      return std::unexpected(util::IoError::from_errno(error));
    }
    struct stat status {};
    // The check is made on the open descriptor, not the path, so it describes the very file that
    // will be written even if the path changes meanwhile.
    if (::fstat(fd, &status) != 0) {
      const int error = errno;
      ::close(fd);
      return std::unexpected(util::IoError::from_errno(error));
    }
    if (!S_ISREG(status.st_mode)) {
      ::close(fd);
      return std::unexpected(util::IoError::custom(
          util::IoErrorKind::InvalidInput,
          fmt::format("parity digest path {} is not a regular file; records are only appended to one", path.string())));
    }
    // Non-blocking mode was needed only for the open. Clearing that one bit in the current flags
    // keeps O_APPEND in force.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
      const int error = errno;
      ::close(fd);
      return std::unexpected(util::IoError::from_errno(error));
    }
    return ParityDigestSink(fd, path);
  }
  return std::unexpected(util::IoError::custom(
      util::IoErrorKind::Other,
      fmt::format("parity digest path {} kept appearing and vanishing while being opened", path.string())));
}

std::expected<void, util::IoError> ParityDigestSink::write(const ParityDigest& record) {
  auto text = record.to_json_line();
  if (!text) return std::unexpected(util::IoError::custom(util::IoErrorKind::InvalidData, text.error().message()));
  buffer_.insert(buffer_.end(), text->begin(), text->end());
  // The newline joins the text in the buffer, since the JSON comes without one.
  buffer_.push_back(0x0A);
  if (auto flushed = flush(); !flushed) return flushed;
  ++records_;
  return {};
}

std::expected<void, util::IoError> ParityDigestSink::flush() {
  std::span<const std::uint8_t> bytes(buffer_);
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      // What is left of the line is dropped, so it is not sent ahead of the next record.
      buffer_.clear();
      return std::unexpected(util::IoError::from_errno(error));
    }
    // Treated as an error, as repeating a write that makes no progress could loop for ever.
    if (written == 0) {
      buffer_.clear();
      return std::unexpected(util::IoError::custom(util::IoErrorKind::WriteZero, "failed to write whole buffer"));
    }
    // A write may take only part of the data: if 150 of 200 bytes went out, the loop continues
    // with the last 50.
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
  buffer_.clear();
  return {};
}

}  // namespace sim::parity_digest
