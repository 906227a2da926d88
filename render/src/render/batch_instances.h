#pragma once

// The per-instance records of the batch pipelines and the ways their bytes
// reach the GPU: the instance buffer pool (named, paged vertex buffers that
// are re-uploaded only when their bytes change, each with a generation that
// changes when the content changed other than by following the camera) and
// recorded uploads through a staging belt on the frame's encoder.

#include <array>
#include <bit>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "render/gpu.h"
#include "util/error.h"

namespace render::batch {

static_assert(std::endian::native == std::endian::little, "instance records are uploaded as host bytes");

// One quad of a batch pipeline: 116 bytes, compared byte for byte, so every
// field is filled (0 where the target pipeline does not read it).
struct SpriteInstance {
  std::array<float, 2> position{};
  std::array<float, 2> size{};
  std::array<float, 2> uv_origin{};
  std::array<float, 2> uv_size{};
  float depth = 0;
  std::array<float, 3> tint{};
  float alpha = 0;
  std::uint32_t remap_row = 0;
  std::uint32_t fx_flags = 0;
  std::array<float, 4> fx_params{};
  float sinking_row = 0;
  float z_adjust = 0;
  std::uint32_t z_gradient = 0;
  std::array<float, 2> zshape_origin{};
  std::array<std::uint32_t, 4> palette_light{};
  std::uint32_t source_palette = 0;
};
static_assert(sizeof(SpriteInstance) == 116);
inline constexpr std::uint32_t kSpriteInstanceStride = 116;

// The vertex buffer layout of every batch pipeline but the stroke ones.
gpu::VertexBufferLayout sprite_instance_layout();

// A pixel stroke of the surface (a line or, with style bit 23, a filled
// rectangle whose `b` is its width and height).
struct SurfaceStroke {
  std::array<std::int32_t, 2> a{};
  std::array<std::int32_t, 2> b{};
  std::uint32_t word = 0;
  std::uint32_t style = 0;
};
static_assert(sizeof(SurfaceStroke) == 24);

inline constexpr std::uint32_t kStrokeBackwards = 1u << 20;
inline constexpr std::uint32_t kStrokeRect = 1u << 23;

// Up to 64 walked pixels of a stroke, from pixel `first` on.
struct StrokePiece {
  std::array<std::int32_t, 2> a{};
  std::array<std::int32_t, 2> b{};
  std::uint32_t word = 0;
  std::uint32_t style = 0;
  std::uint32_t first = 0;
};
static_assert(sizeof(StrokePiece) == 28);
inline constexpr std::uint32_t kStrokePixelsPerPiece = 64;

gpu::VertexBufferLayout stroke_piece_layout();

// Pixels a stroke walks (saturating at 2^32 - 1).
std::uint32_t stroke_pixel_count(const SurfaceStroke& stroke);
// Appends the stroke's pieces (one per 64 walked pixels).
void cut_stroke(const SurfaceStroke& stroke, std::vector<StrokePiece>& pieces);

template <typename T>
std::span<const std::uint8_t> record_bytes(std::span<const T> records) {
  return {reinterpret_cast<const std::uint8_t*>(records.data()), records.size_bytes()};
}

// Whether `previous` (bytes uploaded under `previous_camera`) equals the new
// instances once each previous position is moved by the camera's change.
bool followed_camera(std::span<const std::uint8_t> previous, std::array<float, 2> previous_camera,
                     std::span<const SpriteInstance> instances, std::array<float, 2> camera);

inline constexpr std::uint64_t kStagingChunkBytes = 1'048'576;
// A pooled buffer starts at 64 records.
inline constexpr std::uint64_t kPooledMinimumBytes = 7424;

struct PooledBuffer {
  std::vector<std::uint8_t> cached;
  gpu::Buffer buffer;
  std::uint64_t capacity = 0;
  std::array<float, 2> camera{};
  std::uint64_t generation = 0;
};

// A buffer to draw from and the instance count of its last upload.
struct PooledDraw {
  std::optional<gpu::Buffer> buffer;
  std::uint32_t count = 0;
};

class RecordedUploads;

// Named, paged instance buffers. Keys are (static label, page); page 0 for
// unpaged uploads. Buffers grow by doubling and are never freed one by one.
class InstanceBufferPool {
 public:
  // Writes through the device at once; the buffer must not be in use by an
  // unfinished submission (the layer refuses otherwise).
  util::Result<> upload_on_device(const gpu::Device& device, std::string_view label,
                                  std::span<const SpriteInstance> instances);
  // A recording over the pool for one frame's encoder.
  RecordedUploads record_uploads(const gpu::Device& device, gpu::CommandEncoder& encoder);

  PooledDraw get(std::string_view label) const { return get_page(label, 0); }
  PooledDraw get_page(std::string_view label, std::uint32_t page) const;
  std::uint64_t generation(std::string_view label) const;
  // The byte capacity of the key's buffer (0 when there is none).
  std::uint64_t capacity(std::string_view label, std::uint32_t page = 0) const;
  // Bytes written to the GPU so far, through the device or the belt.
  std::uint64_t bytes_written() const { return bytes_written_; }
  bool has_staging_belt() const { return belt_.has_value(); }

 private:
  friend class RecordedUploads;
  using Key = std::pair<std::string_view, std::uint32_t>;

  struct Writer {
    const gpu::Device* device = nullptr;
    gpu::CommandEncoder* encoder = nullptr;  // through the belt when set
  };
  util::Result<> upload_key(const Writer& writer, Key key, std::span<const std::uint8_t> bytes, std::uint32_t count,
                            std::array<float, 2> camera, std::optional<std::span<const SpriteInstance>> follow);

  std::vector<StrokePiece> stroke_scratch_;
  std::optional<gpu::StagingBelt> belt_;
  std::map<Key, std::uint32_t> counts_;
  std::map<Key, PooledBuffer> buffers_;
  bool belt_used_ = false;
  std::uint64_t bytes_written_ = 0;
};

// One frame's uploads into the pool, recorded on the frame's encoder. Ends
// (closing the belt's chunks) when destroyed, which must happen before the
// encoder is submitted.
class RecordedUploads {
 public:
  RecordedUploads(const RecordedUploads&) = delete;
  RecordedUploads& operator=(const RecordedUploads&) = delete;
  ~RecordedUploads();

  util::Result<> upload(std::string_view label, std::span<const SpriteInstance> instances);
  util::Result<> upload_page(std::string_view label, std::uint32_t page, std::span<const SpriteInstance> instances);
  util::Result<> upload_following(std::string_view label, std::span<const SpriteInstance> instances,
                                  std::array<float, 2> camera);
  util::Result<> upload_strokes(std::string_view label, std::span<const SurfaceStroke> strokes);

 private:
  friend class InstanceBufferPool;
  RecordedUploads(InstanceBufferPool& pool, const gpu::Device& device, gpu::CommandEncoder& encoder)
      : pool_(pool), device_(device), encoder_(encoder) {}
  InstanceBufferPool& pool_;
  const gpu::Device& device_;
  gpu::CommandEncoder& encoder_;
};

// A one-off vertex buffer "External Batch Instances" holding the records;
// nothing for an empty list.
util::Result<std::optional<std::pair<gpu::Buffer, std::uint32_t>>> create_instance_buffer(
    const gpu::Device& device, std::span<const SpriteInstance> instances);

}  // namespace render::batch
