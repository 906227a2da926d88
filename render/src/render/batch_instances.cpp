/*
 * Turns sprite and stroke lists into per-instance vertex data and keeps it in pooled GPU buffers
 * keyed by label and page. Device uploads and recorded uploads all meet in upload_key, which
 * compares the new bytes with the cached ones, then skips, grows or writes, and advances a
 * generation number when the content counts as changed. Recorded uploads go through a staging belt
 * into the caller's encoder, and the belt is finished when the recording object is destroyed.
 * Strokes are first cut into fixed-size pieces so that they can be drawn as instances too.
 */
#include "render/batch_instances.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include <fmt/format.h>

namespace render::batch {

gpu::VertexBufferLayout sprite_instance_layout() {
  using F = gpu::VertexFormat;
  // Each entry is format, byte offset, shader location. The fields are packed without gaps and end
  // at byte 116, so a change to SpriteInstance has to be mirrored here and in the shaders.
  return {kSpriteInstanceStride,
          gpu::VertexStepMode::Instance,
          {{F::Float32x2, 0, 0},
           {F::Float32x2, 8, 1},
           {F::Float32x2, 16, 2},
           {F::Float32x2, 24, 3},
           {F::Float32, 32, 4},
           {F::Float32x3, 36, 5},
           {F::Float32, 48, 6},
           {F::Uint32, 52, 7},
           {F::Uint32, 56, 8},
           {F::Float32x4, 60, 9},
           {F::Float32, 76, 10},
           {F::Float32, 80, 11},
           {F::Uint32, 84, 12},
           {F::Float32x2, 88, 13},
           {F::Uint32x4, 96, 14},
           {F::Uint32, 112, 15}}};
}

gpu::VertexBufferLayout stroke_piece_layout() {
  using F = gpu::VertexFormat;
  // The offsets follow the order in which cut_stroke fills a piece: both points, word, style, then
  // the first pixel index.
  return {28,
          gpu::VertexStepMode::Instance,
          {{F::Sint32x2, 0, 0}, {F::Sint32x2, 8, 1}, {F::Uint32, 16, 2}, {F::Uint32, 20, 3}, {F::Uint32, 24, 4}}};
}

// For a rectangle, b holds width and height rather than an end point, and a negative size counts
// as zero. Both forms work in 64 bits and saturate at the 32-bit maximum instead of wrapping.
std::uint32_t stroke_pixel_count(const SurfaceStroke& stroke) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint32_t>::max();
  if ((stroke.style & kStrokeRect) != 0) {
    std::uint64_t w = static_cast<std::uint64_t>(std::max(stroke.b[0], 0));
    std::uint64_t h = static_cast<std::uint64_t>(std::max(stroke.b[1], 0));
    return static_cast<std::uint32_t>(std::min(w * h, kMax));
  }
  std::int64_t dx = std::int64_t{stroke.b[0]} - stroke.a[0];
  std::int64_t dy = std::int64_t{stroke.b[1]} - stroke.a[1];
  // Strokes keep a.x <= b.x; a reversed one walks its absolute extent.
  std::uint64_t major = static_cast<std::uint64_t>(std::max(dx < 0 ? -dx : dx, dy < 0 ? -dy : dy));
  // Axis-aligned strokes include their end pixel, others leave it out: (10,5) to (14,5) gives 5
  // pixels, (0,0) to (4,2) gives 4, and a single point gives 1.
  if (dx == 0 || dy == 0) ++major;
  return static_cast<std::uint32_t>(std::min(major, kMax));
}

// Appends to the list without clearing it; a stroke of no pixels adds nothing. With 64 pixels a
// piece, 130 pixels round up to 3 pieces starting at 0, 64 and 128. The literal 64 must match
// kStrokePixelsPerPiece, or pieces would overlap or leave gaps.
void cut_stroke(const SurfaceStroke& stroke, std::vector<StrokePiece>& pieces) {
  std::uint64_t count = stroke_pixel_count(stroke);
  std::uint64_t n = (count + kStrokePixelsPerPiece - 1) / kStrokePixelsPerPiece;
  for (std::uint64_t k = 0; k < n; ++k) {
    pieces.push_back({stroke.a, stroke.b, stroke.word, stroke.style, static_cast<std::uint32_t>(k * 64)});
  }
}

// True when the new list is the previous one shifted by exactly the camera's movement: with the
// camera going from x 0 to 5, a sprite at 100 must now be at 105. The comparison is bitwise, so a
// rounding difference in the shifted position yields false, which merely costs a generation step.
bool followed_camera(std::span<const std::uint8_t> previous, std::array<float, 2> previous_camera,
                     std::span<const SpriteInstance> instances, std::array<float, 2> camera) {
  if (previous.size() != instances.size() * sizeof(SpriteInstance)) return false;
  for (std::size_t i = 0; i < instances.size(); ++i) {
    SpriteInstance moved;
    // Copied out because a byte span promises no alignment for SpriteInstance.
    std::memcpy(&moved, previous.data() + i * sizeof(SpriteInstance), sizeof(SpriteInstance));
    moved.position[0] = moved.position[0] - previous_camera[0] + camera[0];
    moved.position[1] = moved.position[1] - previous_camera[1] + camera[1];
    if (std::memcmp(&moved, &instances[i], sizeof(SpriteInstance)) != 0) return false;
  }
  return true;
}

util::Result<> InstanceBufferPool::upload_on_device(const gpu::Device& device, std::string_view label,
                                                    std::span<const SpriteInstance> instances) {
  // The null encoder makes upload_key write through the device instead of the staging belt.
  return upload_key({&device, nullptr}, {label, 0}, record_bytes(instances),
                    static_cast<std::uint32_t>(instances.size()), {0, 0}, instances);
}

RecordedUploads InstanceBufferPool::record_uploads(const gpu::Device& device, gpu::CommandEncoder& encoder) {
  // The flag belongs to the pool, not to the recording, so two recordings on one pool must not
  // overlap.
  belt_used_ = false;
  return RecordedUploads(*this, device, encoder);
}

util::Result<> InstanceBufferPool::upload_key(const Writer& writer, Key key, std::span<const std::uint8_t> bytes,
                                              std::uint32_t count, std::array<float, 2> camera,
                                              std::optional<std::span<const SpriteInstance>> follow) {
  std::optional<std::uint32_t> previous;
  // The old count has to be read before the next line replaces it; the generation rules below
  // depend on it.
  if (auto found = counts_.find(key); found != counts_.end()) previous = found->second;
  counts_[key] = count;

  auto existing = buffers_.find(key);
  if (count == 0) {
    // Going empty counts as one change, and staying empty as none. The buffer and cached bytes are
    // kept, so refilling with the same list advances the generation but needs no write.
    if (existing != buffers_.end() && previous.value_or(1) != 0) ++existing->second.generation;
    return {};
  }
  if (existing == buffers_.end()) {
    std::uint64_t size = std::max<std::uint64_t>(bytes.size(), kPooledMinimumBytes);
    auto made = writer.device->create_buffer(
        {std::string(key.first), size, gpu::buffer_usage::kVertex | gpu::buffer_usage::kCopyDst});
    if (!made) return std::unexpected(made.error().context(fmt::format("instance buffer \"{}\"", key.first)));
    existing = buffers_.emplace(key, PooledBuffer{{}, std::move(*made), size, camera, 0}).first;
  }
  PooledBuffer& pooled = existing->second;
  bool same = std::ranges::equal(bytes, pooled.cached);
  bool count_generation = true;
  // With an equal count and camera, identical bytes end the upload here. If the camera moved and
  // the sprites merely moved with it, the bytes are still written but the generation stays, so
  // users of the generation see no change.
  if (previous && *previous == count) {
    if (camera == pooled.camera) {
      if (same) return {};
    } else if (follow && followed_camera(pooled.cached, pooled.camera, *follow, camera)) {
      count_generation = false;
    }
  }
  if (count_generation) ++pooled.generation;
  // Stored even when the bytes are unchanged, because the next follow test measures movement from
  // this camera.
  pooled.camera = camera;
  if (same) return {};
  pooled.cached.assign(bytes.begin(), bytes.end());
  if (pooled.capacity < bytes.size()) {
    // At least doubles, so a slowly growing list does not reallocate each time: 4096 bytes needing
    // 5000 becomes 8192. The buffer is replaced, so callers should fetch it with get_page after
    // uploading.
    std::uint64_t size = std::max<std::uint64_t>(bytes.size(), 2 * pooled.capacity);
    auto made = writer.device->create_buffer(
        {std::string(key.first), size, gpu::buffer_usage::kVertex | gpu::buffer_usage::kCopyDst});
    if (!made) return std::unexpected(made.error().context(fmt::format("instance buffer \"{}\"", key.first)));
    pooled.buffer = std::move(*made);
    pooled.capacity = size;
  }
  util::Result<> written;
  if (writer.encoder != nullptr) {
    // The belt is created on the first recorded write and then kept for later recordings.
    if (!belt_) belt_.emplace(kStagingChunkBytes);
    written = belt_->write(*writer.device, *writer.encoder, pooled.buffer, 0, bytes);
    belt_used_ = true;
  } else {
    written = writer.device->write_buffer(pooled.buffer, 0, bytes);
  }
  if (!written) {
    // The GPU copy is stale: the next upload must write whatever it holds.
    pooled.cached.clear();
    return std::unexpected(written.error().context(fmt::format("upload of instances \"{}\"", key.first)));
  }
  bytes_written_ += bytes.size();
  return {};
}

// An empty or unknown key yields no buffer, even if the pool still holds one from an earlier,
// non-empty upload.
PooledDraw InstanceBufferPool::get_page(std::string_view label, std::uint32_t page) const {
  PooledDraw draw;
  if (auto found = counts_.find({label, page}); found != counts_.end()) draw.count = found->second;
  if (draw.count != 0) {
    if (auto found = buffers_.find({label, page}); found != buffers_.end()) draw.buffer = found->second.buffer;
  }
  return draw;
}

// Looks at page 0 only. Zero means no buffer exists yet, since the upload that creates one already
// advances it to 1.
std::uint64_t InstanceBufferPool::generation(std::string_view label) const {
  auto found = buffers_.find({label, 0});
  return found == buffers_.end() ? 0 : found->second.generation;
}

std::uint64_t InstanceBufferPool::capacity(std::string_view label, std::uint32_t page) const {
  auto found = buffers_.find({label, page});
  return found == buffers_.end() ? 0 : found->second.capacity;
}

RecordedUploads::~RecordedUploads() {
  // Finishes the belt only if this recording wrote through it; uploads that were all skipped leave
  // it untouched.
  if (pool_.belt_used_ && pool_.belt_) pool_.belt_->finish();
}

util::Result<> RecordedUploads::upload(std::string_view label, std::span<const SpriteInstance> instances) {
  return upload_page(label, 0, instances);
}

util::Result<> RecordedUploads::upload_page(std::string_view label, std::uint32_t page,
                                            std::span<const SpriteInstance> instances) {
  return pool_.upload_key({&device_, &encoder_}, {label, page}, record_bytes(instances),
                          static_cast<std::uint32_t>(instances.size()), {0, 0}, instances);
}

// Passes the real camera, where the other uploads pass a constant (0, 0), so scrolling alone can
// leave the generation unchanged.
util::Result<> RecordedUploads::upload_following(std::string_view label, std::span<const SpriteInstance> instances,
                                                 std::array<float, 2> camera) {
  return pool_.upload_key({&device_, &encoder_}, {label, 0}, record_bytes(instances),
                          static_cast<std::uint32_t>(instances.size()), camera, instances);
}

util::Result<> RecordedUploads::upload_strokes(std::string_view label, std::span<const SurfaceStroke> strokes) {
  // The scratch vector is borrowed from the pool and handed back on success and failure alike,
  // which keeps its allocation between calls.
  std::vector<StrokePiece> pieces = std::move(pool_.stroke_scratch_);
  pieces.clear();
  for (const SurfaceStroke& stroke : strokes) cut_stroke(stroke, pieces);
  auto uploaded =
      pool_.upload_key({&device_, &encoder_}, {label, 0}, record_bytes(std::span<const StrokePiece>(pieces)),
                       static_cast<std::uint32_t>(pieces.size()), {0, 0}, std::nullopt);
  pool_.stroke_scratch_ = std::move(pieces);
  return uploaded;
}

// Makes a buffer outside the pool, sized exactly to the list and owned by the caller. An empty
// list is a success without a buffer, not an error.
util::Result<std::optional<std::pair<gpu::Buffer, std::uint32_t>>> create_instance_buffer(
    const gpu::Device& device, std::span<const SpriteInstance> instances) {
  if (instances.empty()) return std::nullopt;
  auto bytes = record_bytes(instances);
  auto made = device.create_buffer({"External Batch Instances", bytes.size(), gpu::buffer_usage::kVertex});
  if (!made) return std::unexpected(made.error());
  if (auto written = device.write_buffer(*made, 0, bytes); !written) return std::unexpected(written.error());
  return std::pair{std::move(*made), static_cast<std::uint32_t>(instances.size())};
}

}  // namespace render::batch
