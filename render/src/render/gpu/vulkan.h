#pragma once

// The Vulkan objects behind the handles of render/gpu.h. Included only by the
// layer's own sources; nothing outside render/src/render/gpu* sees Vulkan.

#include <vulkan/vulkan.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "render/gpu.h"

namespace render::gpu {

struct Device::State {
  VkInstance instance = VK_NULL_HANDLE;
  VkPhysicalDevice physical = VK_NULL_HANDLE;
  VkDevice device = VK_NULL_HANDLE;
  VkQueue queue = VK_NULL_HANDLE;
  std::uint32_t queue_family = 0;
  VkPhysicalDeviceMemoryProperties memory{};
  VkCommandPool pool = VK_NULL_HANDLE;
  // Signalled with each submission's index when it completes.
  VkSemaphore timeline = VK_NULL_HANDLE;
  AdapterInfo adapter;
  Limits limits;
  std::atomic<bool> lost{false};
  bool timestamps = false;
  double timestamp_period = 0;

  // With the validation switch: the messenger and the messages it reported
  // (the callback may run on any thread).
  VkDebugUtilsMessengerEXT messenger = VK_NULL_HANDLE;
  PFN_vkSetDebugUtilsObjectNameEXT set_object_name = nullptr;
  std::mutex validation_mutex;
  std::vector<std::string> validation_messages;

  // Names the object after its label when the debug utilities are on.
  void label(VkObjectType type, std::uint64_t handle, const std::string& name) const;

  struct InFlight {
    std::uint64_t index = 0;
    VkCommandBuffer commands = VK_NULL_HANDLE;
    std::vector<std::shared_ptr<void>> resources;  // kept alive until done
  };
  std::mutex mutex;  // guards the pool, the queue, next_index and in_flight
  std::uint64_t next_index = 0;
  std::vector<InFlight> in_flight;

  State() = default;
  State(const State&) = delete;
  State& operator=(const State&) = delete;
  ~State();

  std::uint64_t completed_index();
  // Records and submits one command buffer at once (first layouts, uploads);
  // the resources stay alive until it completes.
  util::Result<std::uint64_t> submit_now(const std::function<void(VkCommandBuffer)>& record,
                                         std::vector<std::shared_ptr<void>> resources);
  // Frees the command buffers of finished submissions (mutex held).
  void collect_locked();
};

struct Texture::State {
  std::shared_ptr<Device::State> device;
  TextureDescriptor descriptor;
  VkFormat format = VK_FORMAT_UNDEFINED;
  VkImage image = VK_NULL_HANDLE;
  VkDeviceMemory memory = VK_NULL_HANDLE;
  VkImageView view = VK_NULL_HANDLE;
  ~State();
};

struct Buffer::State {
  std::shared_ptr<Device::State> device;
  BufferDescriptor descriptor;
  VkBuffer buffer = VK_NULL_HANDLE;
  VkDeviceMemory memory = VK_NULL_HANDLE;
  void* mapped = nullptr;  // host-visible buffers stay mapped
  // The end of the furthest range any recorded command bound as a uniform.
  std::uint64_t bound_end = 0;
  std::uint64_t last_use = 0;
  // Encoders that recorded a use and are not submitted yet.
  std::atomic<std::uint32_t> unsubmitted{0};
  ~State();
};

struct CommandEncoder::State {
  std::shared_ptr<Device::State> device;
  std::string label;
  VkCommandBuffer commands = VK_NULL_HANDLE;
  std::vector<std::shared_ptr<void>> resources;
  // Buffers the recorded commands read or write: busy until the submission ends.
  std::vector<std::shared_ptr<Buffer::State>> used_buffers;
  bool pass_open = false;
  void use(const std::shared_ptr<Buffer::State>& buffer) {
    ++buffer->unsubmitted;
    used_buffers.push_back(buffer);
  }
  ~State();
};

struct ShaderModule::State {
  std::shared_ptr<Device::State> device;
  std::string label;
  ShaderStage stage = ShaderStage::Vertex;
  VkShaderModule module = VK_NULL_HANDLE;
  ~State();
};

struct QuerySet::State {
  std::shared_ptr<Device::State> device;
  std::string label;
  std::uint32_t count = 0;
  VkQueryPool pool = VK_NULL_HANDLE;
  ~State();
};

struct BindGroupLayout::State {
  std::shared_ptr<Device::State> device;
  std::string label;
  std::vector<BindGroupLayoutEntry> entries;
  VkDescriptorSetLayout layout = VK_NULL_HANDLE;
  ~State();
};

struct BindGroup::State {
  std::shared_ptr<Device::State> device;
  std::string label;
  std::shared_ptr<BindGroupLayout::State> layout;
  VkDescriptorPool pool = VK_NULL_HANDLE;
  VkDescriptorSet set = VK_NULL_HANDLE;
  VkSampler sampler = VK_NULL_HANDLE;
  std::vector<std::shared_ptr<void>> resources;
  std::vector<std::shared_ptr<Buffer::State>> buffers;
  // Per dynamic uniform entry in binding order: the window's end at offset 0
  // and the buffer's size.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> dynamic_windows;
  // Per uniform entry in binding order: its buffer, the binding's end at
  // offset 0, and whether a dynamic offset moves it.
  struct UniformRange {
    std::shared_ptr<Buffer::State> buffer;
    std::uint64_t end = 0;
    bool dynamic = false;
  };
  std::vector<UniformRange> uniform_ranges;
  ~State();
};

struct RenderPipeline::State {
  std::shared_ptr<Device::State> device;
  RenderPipelineDescriptor descriptor;  // module pointers cleared
  std::shared_ptr<ShaderModule::State> vertex, fragment;
  std::vector<std::shared_ptr<BindGroupLayout::State>> group_layouts;
  VkPipelineLayout layout = VK_NULL_HANDLE;
  VkPipeline pipeline = VK_NULL_HANDLE;
  ~State();
};

struct RenderPass::State {
  CommandEncoder::State* encoder = nullptr;
  std::string label;
  std::shared_ptr<Texture::State> color;
  std::shared_ptr<Texture::State> depth;
  std::shared_ptr<RenderPipeline::State> pipeline;
  std::shared_ptr<Buffer::State> vertex_buffer;
  std::uint64_t vertex_offset = 0;
  std::vector<std::shared_ptr<BindGroup::State>> groups;
  bool open = true;
};

}  // namespace render::gpu
