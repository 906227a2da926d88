#pragma once

// The GPU context: instance, adapter, device and queue over the program's own
// small GPU layer (Vulkan underneath; no Vulkan header is visible from here).
// Every renderer is built on the device, queue and render format the context
// exposes. The layer validates sizes, formats, usages and copy ranges before
// they reach the driver, so bad requests are error values, never driver faults.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "util/error.h"

namespace render::gpu {

// The error marker every failed context creation carries outermost.
inline constexpr std::string_view kGraphicsUnavailable = "No usable graphics adapter or driver";

enum class Backend : std::uint8_t { Vulkan, Metal, Dx12, Gl, BrowserWebGpu };

// A set of back ends as bits (1 << Backend).
using Backends = std::uint8_t;
constexpr Backends backend_bit(Backend backend) { return static_cast<Backends>(1u << static_cast<unsigned>(backend)); }
// Vulkan, Metal, DirectX 12 and browser WebGPU.
inline constexpr Backends kPrimaryBackends = backend_bit(Backend::Vulkan) | backend_bit(Backend::Metal) |
                                             backend_bit(Backend::Dx12) | backend_bit(Backend::BrowserWebGpu);

std::string_view backend_name(Backend backend);

enum class DeviceType : std::uint8_t { Other, IntegratedGpu, DiscreteGpu, VirtualGpu, Cpu };
std::string_view device_type_name(DeviceType type);

struct AdapterInfo {
  std::string name;
  std::uint32_t vendor = 0;
  std::uint32_t device = 0;
  DeviceType device_type = DeviceType::Other;
  std::string driver;
  std::string driver_info;
  Backend backend = Backend::Vulkan;

  friend bool operator==(const AdapterInfo&, const AdapterInfo&) = default;
};

// The limits the program requests and checks, in the GPU layer's terms.
struct Limits {
  std::uint32_t max_texture_dimension_1d = 0;
  std::uint32_t max_texture_dimension_2d = 0;
  std::uint32_t max_texture_dimension_3d = 0;
  std::uint32_t max_texture_array_layers = 0;
  std::uint32_t max_bind_groups = 0;
  std::uint32_t max_dynamic_uniform_buffers_per_pipeline_layout = 0;
  std::uint32_t max_dynamic_storage_buffers_per_pipeline_layout = 0;
  std::uint32_t max_sampled_textures_per_shader_stage = 0;
  std::uint32_t max_samplers_per_shader_stage = 0;
  std::uint32_t max_storage_buffers_per_shader_stage = 0;
  std::uint32_t max_storage_textures_per_shader_stage = 0;
  std::uint32_t max_uniform_buffers_per_shader_stage = 0;
  std::uint64_t max_uniform_buffer_binding_size = 0;
  std::uint64_t max_storage_buffer_binding_size = 0;
  std::uint32_t max_vertex_buffers = 0;
  std::uint64_t max_buffer_size = 0;
  std::uint32_t max_vertex_attributes = 0;
  std::uint32_t max_vertex_buffer_array_stride = 0;
  std::uint32_t min_uniform_buffer_offset_alignment = 0;
  std::uint32_t min_storage_buffer_offset_alignment = 0;
  std::uint32_t max_inter_stage_shader_variables = 0;
  std::uint32_t max_color_attachments = 0;
  std::uint32_t max_compute_workgroup_storage_size = 0;
  std::uint32_t max_compute_invocations_per_workgroup = 0;
  std::uint32_t max_compute_workgroup_size_x = 0;
  std::uint32_t max_compute_workgroup_size_y = 0;
  std::uint32_t max_compute_workgroup_size_z = 0;
  std::uint32_t max_compute_workgroups_per_dimension = 0;

  friend bool operator==(const Limits&, const Limits&) = default;
};

// The WebGPU default limits.
Limits default_limits();

// The 2D texture size requested of a device: shared-memory devices (CPU or
// integrated GPU, not on Metal) are capped at 8192, others at 16384, never
// above what the adapter offers.
std::uint32_t requested_texture_dim(Backend backend, DeviceType type, std::uint32_t adapter_max);

// True when the requested size is below min(adapter maximum, 16384): the
// log line then names the shared-memory cap.
bool shared_memory_cap_applies(std::uint32_t adapter_max, std::uint32_t requested);

// The standard device request: default limits except the 2D texture size and
// inter-stage variables (15 when the adapter offers fewer than 16, else 16).
Limits standard_request_limits(const Limits& adapter, std::uint32_t requested_dim);

// The request without storage buffers or compute: the adapter's own limits
// with every storage and compute limit zero.
Limits no_storage_request_limits(const Limits& adapter, std::uint32_t requested_dim);

// The first limit in `requested` above what `offered` allows, as
// "<name> <requested> above the adapter's <offered>", or nothing.
std::optional<std::string> unmet_limit(const Limits& requested, const Limits& offered);

// Devices without storage buffers in any shader stage.
bool webgl_fallback(const Limits& device_limits);
bool graphics_card(const AdapterInfo& adapter);
bool shared_memory_graphics(Backend backend, DeviceType type);

// Process-wide identity of the last chosen adapter.
struct DeviceIdentity {
  std::string adapter_name;
  std::uint32_t vendor = 0;
  std::uint32_t device = 0;
  Backend backend = Backend::Vulkan;

  friend bool operator==(const DeviceIdentity&, const DeviceIdentity&) = default;
};
std::optional<DeviceIdentity> device_identity();
void store_device_identity(const AdapterInfo& adapter);

enum class TextureFormat : std::uint8_t {
  R8Unorm,
  R8Snorm,
  R8Uint,
  R8Sint,
  R16Uint,
  Rg8Unorm,
  R32Float,
  R32Uint,
  Stencil8,
  Rgba8Unorm,
  Rgba8UnormSrgb,
  Bgra8Unorm,
  Bgra8UnormSrgb,
  Depth32Float,
};
// The format's debug name ("Rgba8UnormSrgb", "R16Uint", ...).
std::string_view texture_format_name(TextureFormat format);
std::uint32_t bytes_per_texel(TextureFormat format);

// Texture and buffer usages as bits.
using TextureUsages = std::uint8_t;
namespace texture_usage {
inline constexpr TextureUsages kCopySrc = 1;
inline constexpr TextureUsages kCopyDst = 2;
inline constexpr TextureUsages kTextureBinding = 4;
inline constexpr TextureUsages kRenderAttachment = 8;
}  // namespace texture_usage

using BufferUsages = std::uint8_t;
namespace buffer_usage {
inline constexpr BufferUsages kMapRead = 1;
inline constexpr BufferUsages kCopyDst = 2;
inline constexpr BufferUsages kCopySrc = 4;
// Vertex buffers are host-visible: `Device::write_buffer` fills them.
inline constexpr BufferUsages kVertex = 8;
// Uniform buffers are host-visible too.
inline constexpr BufferUsages kUniform = 16;
// Host-writable staging for uploads.
inline constexpr BufferUsages kMapWrite = 32;
}  // namespace buffer_usage

// Byte alignment of buffer rows in texture-to-buffer copies.
inline constexpr std::uint32_t kCopyBytesPerRowAlignment = 256;

struct TextureDescriptor {
  std::string label;
  std::uint32_t width = 1;
  std::uint32_t height = 1;
  TextureFormat format = TextureFormat::Rgba8Unorm;
  TextureUsages usage = 0;
};

struct BufferDescriptor {
  std::string label;
  std::uint64_t size = 0;
  BufferUsages usage = 0;
};

struct Color {
  double r = 0, g = 0, b = 0, a = 1;
};

// The index of a queue submission; finished submissions are waited on by it.
struct SubmissionIndex {
  std::uint64_t value = 0;
  friend bool operator==(const SubmissionIndex&, const SubmissionIndex&) = default;
};

// Shader compilation: the program's own GLSL, compiled to SPIR-V by the layer.
enum class ShaderStage : std::uint8_t { Vertex, Fragment };

struct ShaderMessage {
  enum class Kind : std::uint8_t { Error, Warning, Info };
  Kind kind = Kind::Error;
  // The compiler reports lines only; the column is then 0.
  std::optional<std::uint32_t> line;
  std::uint32_t column = 0;
  std::string text;
  friend bool operator==(const ShaderMessage&, const ShaderMessage&) = default;
};

// "{error}" alone without messages, else "{error}; shader compilation info:
// {messages joined by " | "}", each "{kind} at {line}:{column}: {text}" with a
// location and "{kind}: {text}" without (text trimmed).
std::string format_shader_refusal(std::string_view error, std::span<const ShaderMessage> messages);

// Splits the compiler's log ("<name>:<line>: error: <text>" lines) into messages.
std::vector<ShaderMessage> parse_compiler_log(std::string_view log);

enum class PrimitiveTopology : std::uint8_t { TriangleList, PointList };
enum class CompareFunction : std::uint8_t { Never, Less, Equal, LessEqual, Greater, NotEqual, GreaterEqual, Always };
// Replace writes the source; AlphaOver is colour = src * src.a + dst * (1 - src.a),
// alpha = src + dst * (1 - src.a).
enum class BlendMode : std::uint8_t { Replace, AlphaOver };
enum class VertexFormat : std::uint8_t {
  Uint32,
  Uint32x2,
  Uint32x4,
  Sint32,
  Sint32x2,
  Sint32x4,
  Float32,
  Float32x2,
  Float32x3,
  Float32x4,
};
std::uint32_t vertex_format_size(VertexFormat format);
enum class VertexStepMode : std::uint8_t { Vertex, Instance };

struct VertexAttribute {
  VertexFormat format = VertexFormat::Uint32;
  std::uint32_t offset = 0;
  std::uint32_t location = 0;
};

struct VertexBufferLayout {
  std::uint32_t stride = 0;
  VertexStepMode step_mode = VertexStepMode::Instance;
  std::vector<VertexAttribute> attributes;
};

struct DepthState {
  TextureFormat format = TextureFormat::Depth32Float;
  bool write = false;
  CompareFunction compare = CompareFunction::Always;
};

class Device;

// A texture of a device (shared handle; copies name the same texture).
class Texture {
 public:
  const TextureDescriptor& descriptor() const;
  std::uint32_t width() const { return descriptor().width; }
  std::uint32_t height() const { return descriptor().height; }
  TextureFormat format() const { return descriptor().format; }

  struct State;
  explicit Texture(std::shared_ptr<State> state) : state_(std::move(state)) {}
  const std::shared_ptr<State>& state() const { return state_; }

 private:
  std::shared_ptr<State> state_;
};

// A buffer of a device (shared handle).
class Buffer {
 public:
  const BufferDescriptor& descriptor() const;
  std::uint64_t size() const { return descriptor().size; }
  // True while a submitted command that uses the buffer has not completed.
  bool in_use() const;
  // The whole buffer's bytes; only for map-read buffers whose last use was
  // waited for (an error otherwise).
  util::Result<std::span<const std::uint8_t>> mapped_read() const;

  struct State;
  explicit Buffer(std::shared_ptr<State> state) : state_(std::move(state)) {}
  const std::shared_ptr<State>& state() const { return state_; }

 private:
  std::shared_ptr<State> state_;
};

class ShaderModule {
 public:
  const std::string& label() const;
  ShaderStage stage() const;
  struct State;
  explicit ShaderModule(std::shared_ptr<State> state) : state_(std::move(state)) {}
  const std::shared_ptr<State>& state() const { return state_; }

 private:
  std::shared_ptr<State> state_;
};

// Resources a shader reads, visible to the vertex and fragment stages.
enum class BindingKind : std::uint8_t {
  UniformBuffer,
  // A uniform window whose offset is given when the group is set.
  DynamicUniformBuffer,
  FloatTexture,  // unorm, snorm, sRGB and depth formats
  UintTexture,   // r8uint, r16uint
  Sampler,       // nearest filtering, clamped to the edge
};

struct BindGroupLayoutEntry {
  std::uint32_t binding = 0;
  BindingKind kind = BindingKind::UniformBuffer;
};

class BindGroupLayout {
 public:
  const std::string& label() const;
  struct State;
  explicit BindGroupLayout(std::shared_ptr<State> state) : state_(std::move(state)) {}
  const std::shared_ptr<State>& state() const { return state_; }

 private:
  std::shared_ptr<State> state_;
};

// One entry per layout entry: a buffer range, a texture, or the sampler.
struct BindGroupEntry {
  std::uint32_t binding = 0;
  const Buffer* buffer = nullptr;
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
  const Texture* texture = nullptr;
};

class BindGroup {
 public:
  const std::string& label() const;
  struct State;
  explicit BindGroup(std::shared_ptr<State> state) : state_(std::move(state)) {}
  const std::shared_ptr<State>& state() const { return state_; }

 private:
  std::shared_ptr<State> state_;
};

struct RenderPipelineDescriptor {
  std::string label;
  const ShaderModule* vertex = nullptr;
  const ShaderModule* fragment = nullptr;
  PrimitiveTopology topology = PrimitiveTopology::TriangleList;
  // At most one vertex buffer (slot 0).
  std::optional<VertexBufferLayout> vertex_buffer;
  TextureFormat color_format = TextureFormat::Rgba8UnormSrgb;
  BlendMode blend = BlendMode::AlphaOver;
  std::optional<DepthState> depth;
  // Group i of the shaders is the layout at index i.
  std::vector<const BindGroupLayout*> bind_group_layouts;
  // No colour target at all (the colour format is then not read): the
  // pipeline draws into depth-only passes and needs a depth state.
  bool depth_only = false;
};

class RenderPipeline {
 public:
  const RenderPipelineDescriptor& descriptor() const;
  struct State;
  explicit RenderPipeline(std::shared_ptr<State> state) : state_(std::move(state)) {}
  const std::shared_ptr<State>& state() const { return state_; }

 private:
  std::shared_ptr<State> state_;
};

struct ScissorRect {
  std::uint32_t x = 0, y = 0, width = 0, height = 0;
};

// Timestamp queries, written between passes and copied into a buffer.
class QuerySet {
 public:
  const std::string& label() const;
  std::uint32_t count() const;
  struct State;
  explicit QuerySet(std::shared_ptr<State> state) : state_(std::move(state)) {}
  const std::shared_ptr<State>& state() const { return state_; }

 private:
  std::shared_ptr<State> state_;
};

class CommandEncoder;

// One render pass over a colour attachment and an optional depth attachment.
// Draws are validated (pipeline set, formats matching, vertex and instance
// ranges inside the bound buffer) before they are recorded. Ends when
// destroyed or at `end`.
class RenderPass {
 public:
  RenderPass(RenderPass&&) noexcept;
  RenderPass& operator=(RenderPass&&) = delete;
  ~RenderPass();

  util::Result<> set_pipeline(const RenderPipeline& pipeline);
  util::Result<> set_vertex_buffer(const Buffer& buffer, std::uint64_t offset);
  // The group must have been made with the pipeline's layout at `index`;
  // one offset per dynamic uniform entry, in binding order, each a multiple
  // of the uniform offset alignment keeping the window inside its buffer.
  util::Result<> set_bind_group(std::uint32_t index, const BindGroup& group,
                                std::span<const std::uint32_t> dynamic_offsets = {});
  // The rectangle must lie inside the attachment.
  util::Result<> set_scissor(ScissorRect rect);
  util::Result<> draw(std::uint32_t vertex_count, std::uint32_t instance_count, std::uint32_t first_vertex = 0,
                      std::uint32_t first_instance = 0);
  void end();

  struct State;
  explicit RenderPass(std::unique_ptr<State> state);

 private:
  std::unique_ptr<State> state_;
};

// A pass without a colour target (null) is a depth-only pass.
struct ColorAttachment {
  const Texture* target = nullptr;
  std::optional<Color> clear;  // load the existing contents when absent
};

struct DepthAttachment {
  const Texture* target = nullptr;
  std::optional<float> clear;
};

// Records GPU work; consumed by `Device::submit`.
class CommandEncoder {
 public:
  CommandEncoder(CommandEncoder&&) noexcept;
  CommandEncoder& operator=(CommandEncoder&&) noexcept;
  ~CommandEncoder();

  // A render pass over one colour attachment that clears it and stores the
  // result (no draws yet).
  util::Result<> clear_pass(std::string_view label, const Texture& target, Color clear);

  // Writes the GPU's time into the query once earlier commands completed.
  util::Result<> write_timestamp(const QuerySet& queries, std::uint32_t index);
  // Copies `count` queries from `first` as 64-bit ticks into the buffer.
  util::Result<> resolve_timestamps(const QuerySet& queries, std::uint32_t first, std::uint32_t count,
                                    const Buffer& destination, std::uint64_t offset);

  // The encoder must outlive the pass; no other command is recorded while a
  // pass is open.
  util::Result<RenderPass> begin_render_pass(std::string_view label, ColorAttachment color,
                                             std::optional<DepthAttachment> depth = std::nullopt);

  // Copies the region (x, y, width, height) of the texture's mip 0 into the
  // buffer at offset 0, `bytes_per_row` apart (a multiple of 256).
  util::Result<> copy_texture_to_buffer(const Texture& source, std::uint32_t x, std::uint32_t y, std::uint32_t width,
                                        std::uint32_t height, const Buffer& destination, std::uint32_t bytes_per_row);

  // Copies the region (x, y, width, height) of the source's mip 0 to
  // (to_x, to_y) of the destination's; both textures have one format.
  util::Result<> copy_texture_to_texture(const Texture& source, std::uint32_t x, std::uint32_t y,
                                         const Texture& destination, std::uint32_t to_x, std::uint32_t to_y,
                                         std::uint32_t width, std::uint32_t height);

  // Copies `size` bytes between buffers; offsets and size are multiples of 4.
  util::Result<> copy_buffer_to_buffer(const Buffer& source, std::uint64_t source_offset, const Buffer& destination,
                                       std::uint64_t destination_offset, std::uint64_t size);

  struct State;
  explicit CommandEncoder(std::unique_ptr<State> state);
  State& state() { return *state_; }

 private:
  std::unique_ptr<State> state_;
};

// The device and its queue.
class Device {
 public:
  const AdapterInfo& adapter() const;
  const Limits& limits() const;

  util::Result<Texture> create_texture(const TextureDescriptor& descriptor) const;
  util::Result<Buffer> create_buffer(const BufferDescriptor& descriptor) const;
  util::Result<CommandEncoder> create_command_encoder(std::string_view label) const;
  // Compiles GLSL; a refusal carries the compiler's messages.
  util::Result<ShaderModule> create_shader_module(std::string_view label, ShaderStage stage,
                                                  std::string_view glsl) const;
  util::Result<RenderPipeline> create_render_pipeline(const RenderPipelineDescriptor& descriptor) const;
  util::Result<BindGroupLayout> create_bind_group_layout(std::string_view label,
                                                         std::span<const BindGroupLayoutEntry> entries) const;
  util::Result<BindGroup> create_bind_group(std::string_view label, const BindGroupLayout& layout,
                                            std::span<const BindGroupEntry> entries) const;
  // Uploads rows `bytes_per_row` apart into the region (x, y, width, height)
  // of the texture's mip 0; submitted at once, ahead of later submissions.
  util::Result<> write_texture(const Texture& texture, std::uint32_t x, std::uint32_t y, std::uint32_t width,
                               std::uint32_t height, std::span<const std::uint8_t> bytes,
                               std::uint32_t bytes_per_row) const;
  // Writes into a vertex, uniform or map-write buffer that no unfinished
  // submission uses.
  util::Result<> write_buffer(const Buffer& buffer, std::uint64_t offset, std::span<const std::uint8_t> bytes) const;
  // Writes into a uniform buffer while commands may use it, at or past the
  // end of every range a recorded command has bound from it (so no command
  // reads the bytes written).
  util::Result<> append_buffer(const Buffer& buffer, std::uint64_t offset, std::span<const std::uint8_t> bytes) const;

  // Submits the encoder's work and returns its submission index.
  util::Result<SubmissionIndex> submit(CommandEncoder encoder) const;
  // Waits until the submission has completed, bounded by the timeout.
  util::Result<> wait(SubmissionIndex index, std::chrono::nanoseconds timeout) const;
  // True once the driver reported the device lost.
  bool lost() const;
  // Validation messages reported so far; the layer's validation runs only
  // when the environment variable TILMARK_GPU_VALIDATION is set (not "0")
  // and the validation layer is installed.
  std::vector<std::string> validation_messages() const;
  bool validating() const;

  // Whether the queue can write timestamps, and the nanoseconds of one tick.
  bool supports_timestamps() const;
  double timestamp_period() const;
  util::Result<QuerySet> create_timestamp_queries(std::string_view label, std::uint32_t count) const;

  struct State;
  // `owner` ends the device's unfinished work when the last Device handle goes
  // (the work keeps its resources, which keep the state, alive until then).
  Device(std::shared_ptr<State> state, std::shared_ptr<void> owner)
      : state_(std::move(state)), owner_(std::move(owner)) {}
  const std::shared_ptr<State>& state() const { return state_; }

 private:
  std::shared_ptr<State> state_;
  std::shared_ptr<void> owner_;
};

// Uploads recorded on an encoder: bytes go into mapped staging chunks and a
// buffer-to-buffer copy into the destination is recorded. A chunk serves
// again once every submission that copied from it has completed; chunks are
// `chunk_size` bytes, a larger write gets a chunk of its own size.
class StagingBelt {
 public:
  explicit StagingBelt(std::uint64_t chunk_size);
  StagingBelt(StagingBelt&&) noexcept;
  StagingBelt& operator=(StagingBelt&&) noexcept;
  ~StagingBelt();

  // `bytes` (a multiple of 4 long) to `offset` (a multiple of 4) of the
  // destination, which needs the copy-destination usage.
  util::Result<> write(const Device& device, CommandEncoder& encoder, const Buffer& destination, std::uint64_t offset,
                       std::span<const std::uint8_t> bytes);
  // Closes the chunks written since the last call: later writes take others
  // until the submissions that use these complete.
  void finish();
  std::uint64_t chunk_size() const;
  // Chunks made so far.
  std::size_t chunk_count() const;

  struct State;

 private:
  std::unique_ptr<State> state_;
};

struct SurfaceConfiguration {
  TextureUsages usage = 0;
  TextureFormat format = TextureFormat::Rgba8UnormSrgb;
  std::uint32_t width = 1;
  std::uint32_t height = 1;
  std::uint32_t maximum_frame_latency = 2;
};

class GpuContext {
 public:
  // A context without a window: frames are drawn into the hidden capture
  // target. Every failure carries kGraphicsUnavailable outermost.
  static util::Result<GpuContext> new_offscreen(std::uint32_t width, std::uint32_t height, Backends backends);

  const Device& device() const { return device_; }
  const SurfaceConfiguration& config() const { return config_; }
  TextureFormat surface_format() const { return render_format_; }
  // The hidden capture target of an offscreen context.
  const std::optional<Texture>& capture_target() const { return capture_target_; }
  Backend graphics_api() const { return device_.adapter().backend; }
  std::optional<std::string> software_renderer() const;
  bool shared_memory_graphics() const;
  std::optional<std::string> device_removed_reason() const { return std::nullopt; }

 private:
  GpuContext(Device device, SurfaceConfiguration config, TextureFormat render_format, std::optional<Texture> capture)
      : device_(std::move(device)),
        config_(config),
        render_format_(render_format),
        capture_target_(std::move(capture)) {}

  Device device_;
  SurfaceConfiguration config_;
  TextureFormat render_format_;
  std::optional<Texture> capture_target_;
};

}  // namespace render::gpu
