/*
 * Value logic of the GPU layer that makes no driver calls: names and sizes for enums, the limits
 * of a device request, the stored adapter identity and the text of shader errors. The size from
 * requested_texture_dim is what standard_request_limits and no_storage_request_limits take, and
 * unmet_limit compares a finished request with an offer. parse_compiler_log yields messages in the
 * form format_shader_refusal joins. The stored identity is the only state that changes, and it is
 * read and written under its mutex.
 */
#include "render/gpu.h"

#include <algorithm>
#include <mutex>

#include <fmt/format.h>

namespace render::gpu {

// The view points at a string literal, so it stays valid for the whole run. The return after the
// switch covers a value outside the enumerators.
std::string_view backend_name(Backend backend) {
  switch (backend) {
    case Backend::Vulkan:
      return "Vulkan";
    case Backend::Metal:
      return "Metal";
    case Backend::Dx12:
      return "Dx12";
    case Backend::Gl:
      return "Gl";
    case Backend::BrowserWebGpu:
      return "BrowserWebGpu";
  }
  return "Unknown";
}

std::string_view device_type_name(DeviceType type) {
  switch (type) {
    case DeviceType::Other:
      return "Other";
    case DeviceType::IntegratedGpu:
      return "IntegratedGpu";
    case DeviceType::DiscreteGpu:
      return "DiscreteGpu";
    case DeviceType::VirtualGpu:
      return "VirtualGpu";
    case DeviceType::Cpu:
      return "Cpu";
  }
  return "Unknown";
}

// Sets every field of Limits, since one left out would stay 0, and a requested maximum of 0 passes
// unmet_limit unnoticed.
Limits default_limits() {
  Limits l;
  l.max_texture_dimension_1d = 8192;
  l.max_texture_dimension_2d = 8192;
  l.max_texture_dimension_3d = 2048;
  l.max_texture_array_layers = 256;
  l.max_bind_groups = 4;
  l.max_dynamic_uniform_buffers_per_pipeline_layout = 8;
  l.max_dynamic_storage_buffers_per_pipeline_layout = 4;
  l.max_sampled_textures_per_shader_stage = 16;
  l.max_samplers_per_shader_stage = 16;
  l.max_storage_buffers_per_shader_stage = 8;
  l.max_storage_textures_per_shader_stage = 4;
  l.max_uniform_buffers_per_shader_stage = 12;
  // The shifts give byte counts: 64u << 10 is 65536, and the two shifts by 20 below are 128 and
  // 256 MiB.
  l.max_uniform_buffer_binding_size = 64u << 10;
  l.max_storage_buffer_binding_size = 128u << 20;
  l.max_vertex_buffers = 8;
  l.max_buffer_size = 256u << 20;
  l.max_vertex_attributes = 16;
  l.max_vertex_buffer_array_stride = 2048;
  l.min_uniform_buffer_offset_alignment = 256;
  l.min_storage_buffer_offset_alignment = 256;
  l.max_inter_stage_shader_variables = 16;
  l.max_color_attachments = 8;
  l.max_compute_workgroup_storage_size = 16u << 10;
  l.max_compute_invocations_per_workgroup = 256;
  l.max_compute_workgroup_size_x = 256;
  l.max_compute_workgroup_size_y = 256;
  l.max_compute_workgroup_size_z = 64;
  l.max_compute_workgroups_per_dimension = 65535;
  return l;
}

// VirtualGpu and Other do not count as shared memory, and Metal is excluded whatever the device
// type.
bool shared_memory_graphics(Backend backend, DeviceType type) {
  return (type == DeviceType::Cpu || type == DeviceType::IntegratedGpu) && backend != Backend::Metal;
}

// An integrated GPU on Vulkan offering 16384 gets 8192, a discrete one offering 32768 gets 16384,
// and either one offering 4096 gets 4096.
std::uint32_t requested_texture_dim(Backend backend, DeviceType type, std::uint32_t adapter_max) {
  return std::min(adapter_max, shared_memory_graphics(backend, type) ? 8192u : 16384u);
}

// 8192 requested of an adapter with 16384 gives true; if the adapter's maximum is itself 8192, the
// cap costs nothing and the result is false.
bool shared_memory_cap_applies(std::uint32_t adapter_max, std::uint32_t requested) {
  return requested < std::min(adapter_max, 16384u);
}

Limits standard_request_limits(const Limits& adapter, std::uint32_t requested_dim) {
  Limits l = default_limits();
  l.max_texture_dimension_2d = requested_dim;
  // An adapter offering 15 would fail unmet_limit if 16 were asked. Below 15 the request stays at
  // 15, which unmet_limit then reports.
  l.max_inter_stage_shader_variables = adapter.max_inter_stage_shader_variables < 16 ? 15 : 16;
  return l;
}

// Starting from the adapter's own values leaves requested_dim as the only limit unmet_limit could
// refuse against that adapter. min_storage_buffer_offset_alignment is kept as offered: it is a
// minimum, so 0 would count as finer than the offer.
Limits no_storage_request_limits(const Limits& adapter, std::uint32_t requested_dim) {
  Limits l = adapter;
  l.max_texture_dimension_2d = requested_dim;
  l.max_dynamic_storage_buffers_per_pipeline_layout = 0;
  l.max_storage_buffers_per_shader_stage = 0;
  l.max_storage_textures_per_shader_stage = 0;
  l.max_storage_buffer_binding_size = 0;
  l.max_compute_workgroup_storage_size = 0;
  l.max_compute_invocations_per_workgroup = 0;
  l.max_compute_workgroup_size_x = 0;
  l.max_compute_workgroup_size_y = 0;
  l.max_compute_workgroup_size_z = 0;
  l.max_compute_workgroups_per_dimension = 0;
  return l;
}

std::optional<std::string> unmet_limit(const Limits& requested, const Limits& offered) {
  // Maximum limits: the request must not exceed the offer. Alignments are
  // minimums: the request must not be finer than the offer.
#define TILMARK_MAX_LIMIT(field)                                                                \
  if (requested.field > offered.field) {                                                        \
    return fmt::format("{} {} above the adapter's {}", #field, requested.field, offered.field); \
  }
// Here the larger value is the easier demand: 256 requested against an offered 64 passes, 64
// against 256 is refused.
#define TILMARK_MIN_LIMIT(field)                                                                \
  if (requested.field < offered.field) {                                                        \
    return fmt::format("{} {} below the adapter's {}", #field, requested.field, offered.field); \
  }
  // The order decides which limit is named when several are unmet. A field added to Limits needs a
  // line here, or its request goes unchecked.
  TILMARK_MAX_LIMIT(max_texture_dimension_1d)
  TILMARK_MAX_LIMIT(max_texture_dimension_2d)
  TILMARK_MAX_LIMIT(max_texture_dimension_3d)
  TILMARK_MAX_LIMIT(max_texture_array_layers)
  TILMARK_MAX_LIMIT(max_bind_groups)
  TILMARK_MAX_LIMIT(max_dynamic_uniform_buffers_per_pipeline_layout)
  TILMARK_MAX_LIMIT(max_dynamic_storage_buffers_per_pipeline_layout)
  TILMARK_MAX_LIMIT(max_sampled_textures_per_shader_stage)
  TILMARK_MAX_LIMIT(max_samplers_per_shader_stage)
  TILMARK_MAX_LIMIT(max_storage_buffers_per_shader_stage)
  TILMARK_MAX_LIMIT(max_storage_textures_per_shader_stage)
  TILMARK_MAX_LIMIT(max_uniform_buffers_per_shader_stage)
  TILMARK_MAX_LIMIT(max_uniform_buffer_binding_size)
  TILMARK_MAX_LIMIT(max_storage_buffer_binding_size)
  TILMARK_MAX_LIMIT(max_vertex_buffers)
  TILMARK_MAX_LIMIT(max_buffer_size)
  TILMARK_MAX_LIMIT(max_vertex_attributes)
  TILMARK_MAX_LIMIT(max_vertex_buffer_array_stride)
  TILMARK_MIN_LIMIT(min_uniform_buffer_offset_alignment)
  TILMARK_MIN_LIMIT(min_storage_buffer_offset_alignment)
  TILMARK_MAX_LIMIT(max_inter_stage_shader_variables)
  TILMARK_MAX_LIMIT(max_color_attachments)
  TILMARK_MAX_LIMIT(max_compute_workgroup_storage_size)
  TILMARK_MAX_LIMIT(max_compute_invocations_per_workgroup)
  TILMARK_MAX_LIMIT(max_compute_workgroup_size_x)
  TILMARK_MAX_LIMIT(max_compute_workgroup_size_y)
  TILMARK_MAX_LIMIT(max_compute_workgroup_size_z)
  TILMARK_MAX_LIMIT(max_compute_workgroups_per_dimension)
#undef TILMARK_MAX_LIMIT
#undef TILMARK_MIN_LIMIT
  return std::nullopt;
}

// Tests a limit that no_storage_request_limits sets to 0.
bool webgl_fallback(const Limits& device_limits) { return device_limits.max_storage_buffers_per_shader_stage == 0; }

bool graphics_card(const AdapterInfo& adapter) { return adapter.device_type != DeviceType::Cpu; }

namespace {
// Guards identity, which stays empty until the first store_device_identity.
std::mutex identity_mutex;
std::optional<DeviceIdentity> identity;
}  // namespace

// Returns a copy made under the lock, so a later store cannot change what the caller holds.
std::optional<DeviceIdentity> device_identity() {
  std::scoped_lock lock(identity_mutex);
  return identity;
}

void store_device_identity(const AdapterInfo& adapter) {
  std::scoped_lock lock(identity_mutex);
  identity = DeviceIdentity{adapter.name, adapter.vendor, adapter.device, adapter.backend};
}

std::string_view texture_format_name(TextureFormat format) {
  switch (format) {
    case TextureFormat::R8Unorm:
      return "R8Unorm";
    case TextureFormat::R8Snorm:
      return "R8Snorm";
    case TextureFormat::R8Uint:
      return "R8Uint";
    case TextureFormat::R8Sint:
      return "R8Sint";
    case TextureFormat::R16Uint:
      return "R16Uint";
    case TextureFormat::Rg8Unorm:
      return "Rg8Unorm";
    case TextureFormat::R32Float:
      return "R32Float";
    case TextureFormat::R32Uint:
      return "R32Uint";
    case TextureFormat::Stencil8:
      return "Stencil8";
    case TextureFormat::Rgba8Unorm:
      return "Rgba8Unorm";
    case TextureFormat::Rgba8UnormSrgb:
      return "Rgba8UnormSrgb";
    case TextureFormat::Bgra8Unorm:
      return "Bgra8Unorm";
    case TextureFormat::Bgra8UnormSrgb:
      return "Bgra8UnormSrgb";
    case TextureFormat::Depth32Float:
      return "Depth32Float";
  }
  return "Unknown";
}

// encode_rect checks the caller's pixel size against this result. A new format needs its own case,
// or it ends up at the final 4.
std::uint32_t bytes_per_texel(TextureFormat format) {
  switch (format) {
    case TextureFormat::R8Unorm:
    case TextureFormat::R8Snorm:
    case TextureFormat::R8Uint:
    case TextureFormat::R8Sint:
    case TextureFormat::Stencil8:
      return 1;
    case TextureFormat::R16Uint:
    case TextureFormat::Rg8Unorm:
      return 2;
    case TextureFormat::Rgba8Unorm:
    case TextureFormat::Rgba8UnormSrgb:
    case TextureFormat::Bgra8Unorm:
    case TextureFormat::Bgra8UnormSrgb:
    case TextureFormat::Depth32Float:
    case TextureFormat::R32Float:
    case TextureFormat::R32Uint:
      return 4;
  }
  return 4;
}

std::optional<std::string> GpuContext::software_renderer() const {
  if (device_.adapter().device_type == DeviceType::Cpu) return device_.adapter().name;
  return std::nullopt;
}

// The gpu:: is needed: inside the class the plain name finds this member, which takes no
// arguments.
bool GpuContext::shared_memory_graphics() const {
  return gpu::shared_memory_graphics(device_.adapter().backend, device_.adapter().device_type);
}

}  // namespace render::gpu

namespace render::gpu {

namespace {
// Returns a view into the same characters, so the text must outlive it. Stripping the carriage
// return handles logs with CRLF line ends.
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

std::string_view kind_name(ShaderMessage::Kind kind) {
  switch (kind) {
    case ShaderMessage::Kind::Error:
      return "error";
    case ShaderMessage::Kind::Warning:
      return "warning";
    case ShaderMessage::Kind::Info:
      return "info";
  }
  return "error";
}
}  // namespace

std::string format_shader_refusal(std::string_view error, std::span<const ShaderMessage> messages) {
  if (messages.empty()) return std::string(error);
  std::string out = fmt::format("{}; shader compilation info: ", error);
  for (std::size_t i = 0; i < messages.size(); ++i) {
    const ShaderMessage& m = messages[i];
    if (i > 0) out += " | ";
    if (m.line) {
      out += fmt::format("{} at {}:{}: {}", kind_name(m.kind), *m.line, m.column, trimmed(m.text));
    } else {
      out += fmt::format("{}: {}", kind_name(m.kind), trimmed(m.text));
    }
  }
  return out;
}

// Walks the log line by line. A line without a known tag is kept whole, with the default kind
// Error and no line number.
std::vector<ShaderMessage> parse_compiler_log(std::string_view log) {
  std::vector<ShaderMessage> messages;
  while (!log.empty()) {
    std::size_t end = log.find('\n');
    std::string_view line = trimmed(log.substr(0, end));
    // The last line may lack a newline; emptying the log then ends the loop, whereas npos + 1
    // would wrap to 0 and start over.
    log = end == std::string_view::npos ? std::string_view{} : log.substr(end + 1);
    // Drops blank lines and the closing summary, such as "1 error generated."
    if (line.empty() || line.ends_with(" generated.")) continue;
    ShaderMessage message;
    message.text = std::string(line);
    // "<name>:<line>: <kind>: <text>"
    for (auto [tag, kind] :
         {std::pair{": error: ", ShaderMessage::Kind::Error}, std::pair{": warning: ", ShaderMessage::Kind::Warning},
          std::pair{": info: ", ShaderMessage::Kind::Info}}) {
      // Tags are tried in the order error, warning, info, so a line holding several is filed under
      // the first of these, wherever it stands.
      std::size_t at = line.find(tag);
      if (at == std::string_view::npos) continue;
      message.kind = kind;
      message.text = std::string(line.substr(at + std::string_view(tag).size()));
      std::string_view head = line.substr(0, at);
      // In "a.vert:12: error: bad type" the head is "a.vert:12". Searching from the right finds
      // the colon before 12 even when the name itself contains colons.
      std::size_t colon = head.rfind(':');
      if (colon != std::string_view::npos) {
        std::string_view digits = head.substr(colon + 1);
        std::uint32_t number = 0;
        // At most 9 digits are accepted, so the largest number, 999999999, fits in 32 bits.
        // Otherwise line stays empty and the message is printed without a location.
        bool all_digits = !digits.empty() && digits.size() < 10;
        for (char c : digits) {
          if (c < '0' || c > '9') {
            all_digits = false;
            break;
          }
          number = number * 10 + static_cast<std::uint32_t>(c - '0');
        }
        if (all_digits) message.line = number;
      }
      // Stops at the first matching tag, so a later one cannot overwrite the kind and text.
      break;
    }
    messages.push_back(std::move(message));
  }
  return messages;
}

// Each component takes 4 bytes, so the size is 4 times the component count: Float32x3 gives 12.
std::uint32_t vertex_format_size(VertexFormat format) {
  switch (format) {
    case VertexFormat::Uint32:
    case VertexFormat::Sint32:
    case VertexFormat::Float32:
      return 4;
    case VertexFormat::Uint32x2:
    case VertexFormat::Sint32x2:
    case VertexFormat::Float32x2:
      return 8;
    case VertexFormat::Float32x3:
      return 12;
    case VertexFormat::Uint32x4:
    case VertexFormat::Sint32x4:
    case VertexFormat::Float32x4:
      return 16;
  }
  return 4;
}

}  // namespace render::gpu
