// The GPU layer over Vulkan 1.3 (dynamic rendering, timeline semaphores).

#include "render/gpu/vulkan.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <limits>

#include <fmt/format.h>

#include <shaderc/shaderc.h>

#include "util/log.h"

namespace render::gpu {

namespace {

// Opens a Vulkan device and hands out textures, buffers, pipelines, bind groups, query sets and
// command encoders, whose State objects own the Vulkan handles and keep the device state alive.
// Encoder and pass methods check their arguments before they record and return a labelled error
// instead of recording a bad command. Device::submit gives each recording the next value of one
// timeline semaphore; comparing that value with the semaphore tells whether a buffer is still in
// use and when in-flight command buffers and the resources they hold can go. The command pool, the
// submission counter and the in-flight list belong to the shared device state and its mutex. A
// render pass has to end before its encoder can be submitted.
constexpr std::string_view kLogTarget = "render::gpu";
constexpr std::string_view kNoAdapter = "No suitable GPU adapter found — is a GPU available?";

// Unlisted results keep their number, so a code of -11 reads "VkResult -11" and can still be
// looked up in the Vulkan headers.
std::string vk_result_name(VkResult result) {
  switch (result) {
    case VK_SUCCESS:
      return "VK_SUCCESS";
    case VK_TIMEOUT:
      return "VK_TIMEOUT";
    case VK_ERROR_OUT_OF_HOST_MEMORY:
      return "VK_ERROR_OUT_OF_HOST_MEMORY";
    case VK_ERROR_OUT_OF_DEVICE_MEMORY:
      return "VK_ERROR_OUT_OF_DEVICE_MEMORY";
    case VK_ERROR_INITIALIZATION_FAILED:
      return "VK_ERROR_INITIALIZATION_FAILED";
    case VK_ERROR_DEVICE_LOST:
      return "VK_ERROR_DEVICE_LOST";
    case VK_ERROR_INCOMPATIBLE_DRIVER:
      return "VK_ERROR_INCOMPATIBLE_DRIVER";
    case VK_ERROR_FEATURE_NOT_PRESENT:
      return "VK_ERROR_FEATURE_NOT_PRESENT";
    case VK_ERROR_EXTENSION_NOT_PRESENT:
      return "VK_ERROR_EXTENSION_NOT_PRESENT";
    case VK_ERROR_LAYER_NOT_PRESENT:
      return "VK_ERROR_LAYER_NOT_PRESENT";
    default:
      return fmt::format("VkResult {}", static_cast<int>(result));
  }
}

// Gives errors of the form "vkCreateImage failed with VK_ERROR_DEVICE_LOST". Callers add the
// object's label, either as context or by putting this message inside their own refusal.
util::Error vk_error(std::string_view what, VkResult result) {
  return util::Error(fmt::format("{} failed with {}", what, vk_result_name(result)));
}

// Textures and pipelines both translate through this table, so a pipeline's colour format and its
// attachment's format agree in Vulkan whenever they agree as TextureFormat. A value outside the
// listed ones comes out as VK_FORMAT_UNDEFINED.
VkFormat vk_format(TextureFormat format) {
  switch (format) {
    case TextureFormat::R8Unorm:
      return VK_FORMAT_R8_UNORM;
    case TextureFormat::R8Snorm:
      return VK_FORMAT_R8_SNORM;
    case TextureFormat::R8Uint:
      return VK_FORMAT_R8_UINT;
    case TextureFormat::R8Sint:
      return VK_FORMAT_R8_SINT;
    case TextureFormat::R16Uint:
      return VK_FORMAT_R16_UINT;
    case TextureFormat::Rg8Unorm:
      return VK_FORMAT_R8G8_UNORM;
    case TextureFormat::R32Float:
      return VK_FORMAT_R32_SFLOAT;
    case TextureFormat::R32Uint:
      return VK_FORMAT_R32_UINT;
    case TextureFormat::Stencil8:
      return VK_FORMAT_S8_UINT;
    case TextureFormat::Rgba8Unorm:
      return VK_FORMAT_R8G8B8A8_UNORM;
    case TextureFormat::Rgba8UnormSrgb:
      return VK_FORMAT_R8G8B8A8_SRGB;
    case TextureFormat::Bgra8Unorm:
      return VK_FORMAT_B8G8R8A8_UNORM;
    case TextureFormat::Bgra8UnormSrgb:
      return VK_FORMAT_B8G8R8A8_SRGB;
    case TextureFormat::Depth32Float:
      return VK_FORMAT_D32_SFLOAT;
  }
  return VK_FORMAT_UNDEFINED;
}

// Views, barriers and copies must name the aspect they touch. Everything except the two listed
// formats counts as colour, and other methods use exactly that answer to refuse non-colour
// targets, so a new depth or stencil format has to be added here too.
VkImageAspectFlags aspect_of(TextureFormat format) {
  if (format == TextureFormat::Depth32Float) return VK_IMAGE_ASPECT_DEPTH_BIT;
  if (format == TextureFormat::Stencil8) return VK_IMAGE_ASPECT_STENCIL_BIT;
  return VK_IMAGE_ASPECT_COLOR_BIT;
}

// Device types without a counterpart become Other, which performance_rank places last.
DeviceType device_type_of(VkPhysicalDeviceType type) {
  switch (type) {
    case VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU:
      return DeviceType::IntegratedGpu;
    case VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU:
      return DeviceType::DiscreteGpu;
    case VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU:
      return DeviceType::VirtualGpu;
    case VK_PHYSICAL_DEVICE_TYPE_CPU:
      return DeviceType::Cpu;
    default:
      return DeviceType::Other;
  }
}

// Rank under the high-performance preference: lower is preferred.
int performance_rank(DeviceType type) {
  // Only the order of these numbers matters: open_device sorts by them and takes the front, so a
  // Cpu device (3) is chosen only ahead of Other (4).
  switch (type) {
    case DeviceType::DiscreteGpu:
      return 0;
    case DeviceType::IntegratedGpu:
      return 1;
    case DeviceType::VirtualGpu:
      return 2;
    case DeviceType::Cpu:
      return 3;
    case DeviceType::Other:
      return 4;
  }
  return 4;
}

// Vulkan gives some limits as 64-bit sizes while Limits keeps 32 bits. Saturating keeps a huge
// value huge: 2^32 becomes 4294967295, where a plain cast would turn it into 0.
std::uint32_t clamp32(std::uint64_t value) {
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(value, std::numeric_limits<std::uint32_t>::max()));
}

// Copies the device's limits field by field. The buffer size limit comes in separately because
// VkPhysicalDeviceLimits has no such field; candidates reads it from the maintenance4 properties.
Limits limits_of(const VkPhysicalDeviceLimits& v, std::uint64_t max_buffer_size) {
  Limits l;
  l.max_texture_dimension_1d = v.maxImageDimension1D;
  l.max_texture_dimension_2d = v.maxImageDimension2D;
  l.max_texture_dimension_3d = v.maxImageDimension3D;
  l.max_texture_array_layers = v.maxImageArrayLayers;
  l.max_bind_groups = v.maxBoundDescriptorSets;
  l.max_dynamic_uniform_buffers_per_pipeline_layout = v.maxDescriptorSetUniformBuffersDynamic;
  l.max_dynamic_storage_buffers_per_pipeline_layout = v.maxDescriptorSetStorageBuffersDynamic;
  l.max_sampled_textures_per_shader_stage = v.maxPerStageDescriptorSampledImages;
  l.max_samplers_per_shader_stage = v.maxPerStageDescriptorSamplers;
  l.max_storage_buffers_per_shader_stage = v.maxPerStageDescriptorStorageBuffers;
  l.max_storage_textures_per_shader_stage = v.maxPerStageDescriptorStorageImages;
  l.max_uniform_buffers_per_shader_stage = v.maxPerStageDescriptorUniformBuffers;
  l.max_uniform_buffer_binding_size = v.maxUniformBufferRange;
  l.max_storage_buffer_binding_size = v.maxStorageBufferRange;
  l.max_vertex_buffers = v.maxVertexInputBindings;
  l.max_buffer_size = max_buffer_size;
  l.max_vertex_attributes = v.maxVertexInputAttributes;
  l.max_vertex_buffer_array_stride = v.maxVertexInputBindingStride;
  l.min_uniform_buffer_offset_alignment = clamp32(v.minUniformBufferOffsetAlignment);
  l.min_storage_buffer_offset_alignment = clamp32(v.minStorageBufferOffsetAlignment);
  // Vulkan counts scalar components and a shader variable takes up to four, so 128 components give
  // 32 variables.
  l.max_inter_stage_shader_variables = v.maxVertexOutputComponents / 4;
  l.max_color_attachments = v.maxColorAttachments;
  l.max_compute_workgroup_storage_size = v.maxComputeSharedMemorySize;
  l.max_compute_invocations_per_workgroup = v.maxComputeWorkGroupInvocations;
  l.max_compute_workgroup_size_x = v.maxComputeWorkGroupSize[0];
  l.max_compute_workgroup_size_y = v.maxComputeWorkGroupSize[1];
  l.max_compute_workgroup_size_z = v.maxComputeWorkGroupSize[2];
  // Vulkan has one workgroup count per axis and Limits one for all three, so the smallest is the
  // one that holds on each axis: 65535, 65535 and 1024 give 1024.
  l.max_compute_workgroups_per_dimension =
      std::min({v.maxComputeWorkGroupCount[0], v.maxComputeWorkGroupCount[1], v.maxComputeWorkGroupCount[2]});
  return l;
}

// Returns the lowest memory type that the resource accepts (bit i of type_bits) and that has all
// the wanted properties. With type_bits 0b110, type 0 is skipped whatever it offers; if type 1
// lacks a wanted flag and type 2 has them all, the answer is 2. A wanted mask of 0 accepts the
// first type the resource allows.
std::optional<std::uint32_t> memory_type(const VkPhysicalDeviceMemoryProperties& memory, std::uint32_t type_bits,
                                         VkMemoryPropertyFlags wanted) {
  for (std::uint32_t i = 0; i < memory.memoryTypeCount; ++i) {
    if ((type_bits & (1u << i)) != 0 && (memory.memoryTypes[i].propertyFlags & wanted) == wanted) return i;
  }
  return std::nullopt;
}

// What open_device needs to know about a physical device to rank it, check its limits and create
// the logical device without querying it again, except for its memory types.
struct Candidate {
  VkPhysicalDevice physical = VK_NULL_HANDLE;
  std::uint32_t queue_family = 0;
  AdapterInfo info;
  Limits limits;
  bool timestamps = false;
  double timestamp_period = 0;
};

// Lists the physical devices this layer can run on, in the driver's order. A device is dropped if
// it is older than Vulkan 1.3, lacks timeline semaphores or dynamic rendering, or has no graphics
// queue family.
std::vector<Candidate> candidates(VkInstance instance) {
  std::uint32_t count = 0;
  // The first call only asks for the count and the second fills the list. If enumeration fails at
  // the start, count stays 0 and the result is an empty list, which open_device reports as no
  // adapter.
  vkEnumeratePhysicalDevices(instance, &count, nullptr);
  std::vector<VkPhysicalDevice> devices(count);
  vkEnumeratePhysicalDevices(instance, &count, devices.data());
  std::vector<Candidate> found;
  for (VkPhysicalDevice physical : devices) {
    VkPhysicalDeviceDriverProperties driver{};
    driver.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_DRIVER_PROPERTIES;
    VkPhysicalDeviceMaintenance4Properties maintenance4{};
    maintenance4.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_MAINTENANCE_4_PROPERTIES;
    // The structures form a pNext chain, properties to maintenance4 to driver, so the one query
    // below fills all three. A structure left out of the chain would stay zeroed.
    maintenance4.pNext = &driver;
    VkPhysicalDeviceProperties2 properties{};
    properties.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2;
    properties.pNext = &maintenance4;
    vkGetPhysicalDeviceProperties2(physical, &properties);
    if (properties.properties.apiVersion < VK_API_VERSION_1_3) continue;

    VkPhysicalDeviceVulkan13Features features13{};
    features13.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES;
    VkPhysicalDeviceVulkan12Features features12{};
    features12.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_FEATURES;
    features12.pNext = &features13;
    VkPhysicalDeviceFeatures2 features{};
    features.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2;
    features.pNext = &features12;
    vkGetPhysicalDeviceFeatures2(physical, &features);
    // open_device switches both features on when it creates the device, and device creation fails
    // for a feature the hardware does not offer, so such devices are left out here.
    if (features12.timelineSemaphore != VK_TRUE || features13.dynamicRendering != VK_TRUE) continue;

    std::uint32_t family_count = 0;
    vkGetPhysicalDeviceQueueFamilyProperties(physical, &family_count, nullptr);
    std::vector<VkQueueFamilyProperties> families(family_count);
    vkGetPhysicalDeviceQueueFamilyProperties(physical, &family_count, families.data());
    // The first graphics family is enough: in Vulkan a graphics queue also accepts transfer
    // commands, so drawing, copies and uploads all go through one queue.
    auto family = std::ranges::find_if(families, [](const VkQueueFamilyProperties& f) {
      return (f.queueFlags & VK_QUEUE_GRAPHICS_BIT) != 0 && f.queueCount > 0;
    });
    if (family == families.end()) continue;

    Candidate c;
    c.physical = physical;
    c.queue_family = static_cast<std::uint32_t>(family - families.begin());
    // A family with 0 valid timestamp bits cannot write timestamps, and a period of 0 would make
    // ticks impossible to convert, so both must be present before create_timestamp_queries allows
    // any.
    c.timestamps = family->timestampValidBits > 0 && properties.properties.limits.timestampPeriod > 0;
    c.timestamp_period = properties.properties.limits.timestampPeriod;
    c.info.name = properties.properties.deviceName;
    c.info.vendor = properties.properties.vendorID;
    c.info.device = properties.properties.deviceID;
    c.info.device_type = device_type_of(properties.properties.deviceType);
    c.info.driver = driver.driverName;
    c.info.driver_info = driver.driverInfo;
    c.info.backend = Backend::Vulkan;
    c.limits = limits_of(properties.properties.limits, maintenance4.maxBufferSize);
    found.push_back(std::move(c));
  }
  return found;
}

// Every texture rests in the general layout from its creation on, so no
// command depends on the layout an earlier one left; a full barrier orders
// each command after everything submitted or recorded before it.
void full_barrier(VkCommandBuffer commands) {
  VkMemoryBarrier barrier{};
  barrier.sType = VK_STRUCTURE_TYPE_MEMORY_BARRIER;
  // Only earlier writes have to be made available. Earlier reads need no access bit, because the
  // all-commands stage masks already make later writes wait for them.
  barrier.srcAccessMask = VK_ACCESS_MEMORY_WRITE_BIT;
  barrier.dstAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
  vkCmdPipelineBarrier(commands, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0, 1, &barrier,
                       0, nullptr, 0, nullptr);
}

// Moves a new image from the undefined layout into the general one. Starting from the undefined
// layout lets the driver discard the contents, so this suits an image only once, right after
// creation; create_texture is the caller.
void to_general(VkCommandBuffer commands, const Texture::State& texture) {
  VkImageMemoryBarrier barrier{};
  barrier.sType = VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER;
  // Nothing has touched the image yet, so there is no earlier write to wait for; that is also why
  // the source stage is the top of the pipe.
  barrier.srcAccessMask = 0;
  barrier.dstAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
  barrier.oldLayout = VK_IMAGE_LAYOUT_UNDEFINED;
  barrier.newLayout = VK_IMAGE_LAYOUT_GENERAL;
  barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
  barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
  barrier.image = texture.image;
  // One mip level and one layer, the same as create_texture gives each image and view.
  barrier.subresourceRange = {aspect_of(texture.descriptor.format), 0, 1, 0, 1};
  vkCmdPipelineBarrier(commands, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0, 0, nullptr,
                       0, nullptr, 1, &barrier);
}

}  // namespace

// Tears down whatever exists, in reverse order of creation, and so also cleans up after an
// open_device that failed half-way: each handle still null is skipped.
Device::State::~State() {
  if (device != VK_NULL_HANDLE) {
    // Command buffers and the objects they use must not be destroyed while the GPU may still run
    // them.
    vkDeviceWaitIdle(device);
    for (InFlight& f : in_flight) vkFreeCommandBuffers(device, pool, 1, &f.commands);
    // Dropping the entries releases the resources they hold, whose destructors still call into the
    // device, so this must come before vkDestroyDevice.
    in_flight.clear();
    if (pool != VK_NULL_HANDLE) vkDestroyCommandPool(device, pool, nullptr);
    if (timeline != VK_NULL_HANDLE) vkDestroySemaphore(device, timeline, nullptr);
    vkDestroyDevice(device, nullptr);
  }
  // The messenger belongs to the instance and its callback holds a raw pointer to this object, so
  // it goes after the device, whose teardown it can still report on, and before the instance.
  if (messenger != VK_NULL_HANDLE) {
    auto destroy = reinterpret_cast<PFN_vkDestroyDebugUtilsMessengerEXT>(
        vkGetInstanceProcAddr(instance, "vkDestroyDebugUtilsMessengerEXT"));
    if (destroy != nullptr) destroy(instance, messenger, nullptr);
  }
  if (instance != VK_NULL_HANDLE) vkDestroyInstance(instance, nullptr);
}

// Gives a Vulkan object a name for validation messages and debugging tools. set_object_name is
// looked up only by watch_validation, so without validation this returns at once and callers need
// not check.
void Device::State::label(VkObjectType type, std::uint64_t handle, const std::string& name) const {
  if (set_object_name == nullptr || device == VK_NULL_HANDLE) return;
  VkDebugUtilsObjectNameInfoEXT info{};
  info.sType = VK_STRUCTURE_TYPE_DEBUG_UTILS_OBJECT_NAME_INFO_EXT;
  info.objectType = type;
  info.objectHandle = handle;
  info.pObjectName = name.c_str();
  set_object_name(device, &info);
}

// Returns a copy made under the lock, because the validation callback may append to the list at
// the same time from another thread.
std::vector<std::string> Device::validation_messages() const {
  std::scoped_lock lock(state_->validation_mutex);
  return state_->validation_messages;
}

// True only if the messenger was really created, not merely because validation was asked for.
bool Device::validating() const { return state_->messenger != VK_NULL_HANDLE; }

// Reads the highest submission value the GPU has signalled. The value starts at 0, so a query that
// fails without writing it counts as nothing completed and no buffer looks free too early. A lost
// device is noted here as well, so polling alone is enough to discover it.
std::uint64_t Device::State::completed_index() {
  std::uint64_t value = 0;
  if (vkGetSemaphoreCounterValue(device, timeline, &value) == VK_ERROR_DEVICE_LOST) lost = true;
  return value;
}

// Records one command buffer through the callback and submits it at once, returning its submission
// index without waiting for the GPU. The callback runs before this returns and under the mutex, so
// it must not call anything that takes that lock, such as creating an encoder. `resources` is what
// the commands use; it stays alive until the submission completes.
util::Result<std::uint64_t> Device::State::submit_now(const std::function<void(VkCommandBuffer)>& record,
                                                      std::vector<std::shared_ptr<void>> resources) {
  if (lost) return util::fail("the device is lost");
  std::scoped_lock lock(mutex);
  // Frees finished command buffers first, so a program that only uploads textures does not pile
  // them up.
  collect_locked();
  VkCommandBuffer commands = VK_NULL_HANDLE;
  VkCommandBufferAllocateInfo allocate{};
  allocate.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO;
  allocate.commandPool = pool;
  allocate.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
  allocate.commandBufferCount = 1;
  if (VkResult r = vkAllocateCommandBuffers(device, &allocate, &commands); r != VK_SUCCESS) {
    return std::unexpected(vk_error("vkAllocateCommandBuffers", r));
  }
  VkCommandBufferBeginInfo begin{};
  begin.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
  begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
  vkBeginCommandBuffer(commands, &begin);
  // Orders the recorded commands after all work submitted to the queue earlier, since a barrier's
  // scope reaches across submissions on the same queue.
  full_barrier(commands);
  record(commands);
  if (VkResult r = vkEndCommandBuffer(commands); r != VK_SUCCESS) {
    // Until it is in in_flight the command buffer has no other owner, so each failure from here on
    // frees it by hand.
    vkFreeCommandBuffers(device, pool, 1, &commands);
    return std::unexpected(vk_error("vkEndCommandBuffer", r));
  }
  // The value is only claimed in next_index once the queue has accepted the work. If a refused
  // submission used it up, the semaphore would never be signalled for that value and a wait on it
  // could only time out.
  std::uint64_t index = next_index + 1;
  VkTimelineSemaphoreSubmitInfo values{};
  values.sType = VK_STRUCTURE_TYPE_TIMELINE_SEMAPHORE_SUBMIT_INFO;
  values.signalSemaphoreValueCount = 1;
  values.pSignalSemaphoreValues = &index;
  VkSubmitInfo submit{};
  submit.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
  submit.pNext = &values;
  submit.commandBufferCount = 1;
  submit.pCommandBuffers = &commands;
  submit.signalSemaphoreCount = 1;
  submit.pSignalSemaphores = &timeline;
  if (VkResult r = vkQueueSubmit(queue, 1, &submit, VK_NULL_HANDLE); r != VK_SUCCESS) {
    if (r == VK_ERROR_DEVICE_LOST) lost = true;
    vkFreeCommandBuffers(device, pool, 1, &commands);
    return std::unexpected(vk_error("vkQueueSubmit", r));
  }
  next_index = index;
  // Hands the command buffer and its resources to the list; collect_locked releases both together
  // once the semaphore reaches this index.
  in_flight.push_back({index, commands, std::move(resources)});
  return index;
}

// Frees the command buffers of completed submissions and drops their resource references, which
// may destroy textures and buffers right here. The caller must hold the mutex, as both the pool
// and in_flight are touched.
void Device::State::collect_locked() {
  std::uint64_t done = completed_index();
  std::erase_if(in_flight, [&](InFlight& f) {
    // With 7 completed, entries 6 and 7 are freed and entry 8 stays.
    if (f.index > done) return false;
    vkFreeCommandBuffers(device, pool, 1, &f.commands);
    return true;
  });
}

// The view refers to the image and the image is bound to the memory, so they go in that order. The
// GPU may still use the image only while an in-flight submission holds a reference, and then this
// destructor has not run yet.
Texture::State::~State() {
  if (view != VK_NULL_HANDLE) vkDestroyImageView(device->device, view, nullptr);
  if (image != VK_NULL_HANDLE) vkDestroyImage(device->device, image, nullptr);
  if (memory != VK_NULL_HANDLE) vkFreeMemory(device->device, memory, nullptr);
}

// Freeing the memory also ends a mapping, so host-visible buffers need no unmap call.
Buffer::State::~State() {
  if (buffer != VK_NULL_HANDLE) vkDestroyBuffer(device->device, buffer, nullptr);
  if (memory != VK_NULL_HANDLE) vkFreeMemory(device->device, memory, nullptr);
}

// Undoes an encoder that was never submitted: its buffers lose their pending mark, so they can be
// mapped or written again, and the command buffer returns to the pool. After a successful submit
// used_buffers is empty and commands is null, so neither step does anything.
CommandEncoder::State::~State() {
  for (auto& buffer : used_buffers) --buffer->unsubmitted;
  if (commands != VK_NULL_HANDLE) {
    std::scoped_lock lock(device->mutex);
    vkFreeCommandBuffers(device->device, device->pool, 1, &commands);
  }
}

const TextureDescriptor& Texture::descriptor() const { return state_->descriptor; }
// A buffer is busy while recorded but unsubmitted commands use it, or while its latest submission
// lies beyond what the GPU has completed. With last_use 5 it is busy at completed index 4 and free
// at 5; a buffer that was never used has nothing to wait for.
bool Buffer::in_use() const { return state_->unsubmitted > 0 || state_->last_use > state_->device->completed_index(); }
const BufferDescriptor& Buffer::descriptor() const { return state_->descriptor; }
const AdapterInfo& Device::adapter() const { return state_->adapter; }
const Limits& Device::limits() const { return state_->limits; }
bool Device::lost() const { return state_->lost.load(); }

CommandEncoder::CommandEncoder(std::unique_ptr<State> state) : state_(std::move(state)) {}
CommandEncoder::CommandEncoder(CommandEncoder&&) noexcept = default;
CommandEncoder& CommandEncoder::operator=(CommandEncoder&&) noexcept = default;
CommandEncoder::~CommandEncoder() = default;

// Gives a view straight into the mapped memory, without copying, and refuses while a recorded or
// running command might write there. The span points into the buffer, so it must not outlive it or
// be read once new commands write to the buffer. This never waits; call Device::wait on the
// submission first.
util::Result<std::span<const std::uint8_t>> Buffer::mapped_read() const {
  if ((state_->descriptor.usage & buffer_usage::kMapRead) == 0 || state_->mapped == nullptr) {
    return util::fail("buffer \"{}\" was not created for map-read", state_->descriptor.label);
  }
  if (state_->unsubmitted > 0) {
    return util::fail("buffer \"{}\" is used by commands not submitted yet", state_->descriptor.label);
  }
  if (state_->last_use > state_->device->completed_index()) {
    return util::fail("buffer \"{}\" is still in use by submission {}", state_->descriptor.label, state_->last_use);
  }
  // The length is the size asked for, not the allocation's, which the driver may have rounded up.
  return std::span<const std::uint8_t>(static_cast<const std::uint8_t*>(state_->mapped),
                                       static_cast<std::size_t>(state_->descriptor.size));
}

// Creates a 2D image with one mip level, one layer and one sample, gives it its own memory, adds a
// view where the usage calls for one, and submits the move into the general layout. A failure at
// any step returns an error, and the half-built State destroys what it already holds.
util::Result<Texture> Device::create_texture(const TextureDescriptor& d) const {
  auto refuse = [&](std::string why) {
    return util::fail("cannot create texture \"{}\" ({}x{} {}): {}", d.label, d.width, d.height,
                      texture_format_name(d.format), why);
  };
  if (d.width == 0 || d.height == 0) return refuse("zero size");
  std::uint32_t max_dim = state_->limits.max_texture_dimension_2d;
  if (d.width > max_dim || d.height > max_dim) return refuse(fmt::format("above the device's size limit {}", max_dim));
  if (d.usage == 0) return refuse("no usage");

  VkImageUsageFlags usage = 0;
  // Each usage adds an image flag to `usage` and the matching format feature to `needed`; the
  // format is then checked against all of them in one comparison.
  VkFormatFeatureFlags needed = 0;
  if ((d.usage & texture_usage::kCopySrc) != 0) {
    usage |= VK_IMAGE_USAGE_TRANSFER_SRC_BIT;
    needed |= VK_FORMAT_FEATURE_TRANSFER_SRC_BIT;
  }
  if ((d.usage & texture_usage::kCopyDst) != 0) {
    usage |= VK_IMAGE_USAGE_TRANSFER_DST_BIT;
    needed |= VK_FORMAT_FEATURE_TRANSFER_DST_BIT;
  }
  if ((d.usage & texture_usage::kTextureBinding) != 0) {
    usage |= VK_IMAGE_USAGE_SAMPLED_BIT;
    needed |= VK_FORMAT_FEATURE_SAMPLED_IMAGE_BIT;
  }
  if ((d.usage & texture_usage::kRenderAttachment) != 0) {
    // Vulkan has separate attachment usages for colour and for depth or stencil, so the one
    // render-attachment usage is split by format.
    bool depth_stencil = aspect_of(d.format) != VK_IMAGE_ASPECT_COLOR_BIT;
    usage |= depth_stencil ? VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT : VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
    needed |= depth_stencil ? VK_FORMAT_FEATURE_DEPTH_STENCIL_ATTACHMENT_BIT : VK_FORMAT_FEATURE_COLOR_ATTACHMENT_BIT;
  }
  VkFormat format = vk_format(d.format);
  VkFormatProperties properties{};
  vkGetPhysicalDeviceFormatProperties(state_->physical, format, &properties);
  // Creating an image with a usage its format does not support is invalid in Vulkan, so it becomes
  // an ordinary refusal here. Only optimal tiling is examined, because that is the tiling used
  // below.
  if ((properties.optimalTilingFeatures & needed) != needed) return refuse("the device does not offer these usages");

  auto texture = std::make_shared<Texture::State>();
  texture->device = state_;
  texture->descriptor = d;
  texture->format = format;
  VkImageCreateInfo info{};
  info.sType = VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO;
  info.imageType = VK_IMAGE_TYPE_2D;
  info.format = format;
  info.extent = {d.width, d.height, 1};
  info.mipLevels = 1;
  info.arrayLayers = 1;
  info.samples = VK_SAMPLE_COUNT_1_BIT;
  info.tiling = VK_IMAGE_TILING_OPTIMAL;
  info.usage = usage;
  info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
  info.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
  if (VkResult r = vkCreateImage(state_->device, &info, nullptr, &texture->image); r != VK_SUCCESS) {
    return refuse(vk_error("vkCreateImage", r).message());
  }
  VkMemoryRequirements requirements{};
  vkGetImageMemoryRequirements(state_->device, texture->image, &requirements);
  // Device-local memory is preferred for speed, but any type the image accepts will do, so the
  // second search drops the wish.
  auto type = memory_type(state_->memory, requirements.memoryTypeBits, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
  if (!type) type = memory_type(state_->memory, requirements.memoryTypeBits, 0);
  if (!type) return refuse("no memory type fits");
  VkMemoryAllocateInfo allocate{};
  allocate.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO;
  allocate.allocationSize = requirements.size;
  allocate.memoryTypeIndex = *type;
  if (VkResult r = vkAllocateMemory(state_->device, &allocate, nullptr, &texture->memory); r != VK_SUCCESS) {
    return refuse(vk_error("vkAllocateMemory", r).message());
  }
  vkBindImageMemory(state_->device, texture->image, texture->memory, 0);
  state_->label(VK_OBJECT_TYPE_IMAGE, reinterpret_cast<std::uint64_t>(texture->image), d.label);
  // A view is only valid on an image that can be sampled or rendered to, so a texture used for
  // copies alone gets none and its view stays null.
  if ((d.usage & (texture_usage::kRenderAttachment | texture_usage::kTextureBinding)) != 0) {
    VkImageViewCreateInfo view{};
    view.sType = VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO;
    view.image = texture->image;
    view.viewType = VK_IMAGE_VIEW_TYPE_2D;
    view.format = format;
    view.subresourceRange = {aspect_of(d.format), 0, 1, 0, 1};
    if (VkResult r = vkCreateImageView(state_->device, &view, nullptr, &texture->view); r != VK_SUCCESS) {
      return refuse(vk_error("vkCreateImageView", r).message());
    }
  }
  // The raw pointer is enough, as submit_now calls the lambda before it returns. The shared
  // pointer passed as a resource is what keeps the image alive until the GPU has run the
  // transition.
  Texture::State* raw = texture.get();
  if (auto first = state_->submit_now([raw](VkCommandBuffer commands) { to_general(commands, *raw); }, {texture});
      !first) {
    return refuse(first.error().message());
  }
  return Texture(std::move(texture));
}

// Creates a buffer with its own memory and, for uses where the CPU reads or fills it directly,
// maps it for its whole life. Zero sizes, sizes above the limit and mixed map usages are refused
// before any Vulkan object exists.
util::Result<Buffer> Device::create_buffer(const BufferDescriptor& d) const {
  auto refuse = [&](std::string why) {
    return util::fail("cannot create buffer \"{}\" of {} bytes: {}", d.label, d.size, why);
  };
  if (d.size == 0) return refuse("zero size");
  if (d.size > state_->limits.max_buffer_size) {
    return refuse(fmt::format("above the device's buffer size limit {}", state_->limits.max_buffer_size));
  }
  if (d.usage == 0) return refuse("no usage");
  // A map-read buffer may add only copy-destination, a map-write buffer only copy-source. Both map
  // usages together fail at this first check, because map-write is not in its allowed set.
  if ((d.usage & buffer_usage::kMapRead) != 0 && (d.usage & ~(buffer_usage::kMapRead | buffer_usage::kCopyDst)) != 0) {
    return refuse("map-read buffers may only be copy destinations besides");
  }
  if ((d.usage & buffer_usage::kMapWrite) != 0 &&
      (d.usage & ~(buffer_usage::kMapWrite | buffer_usage::kCopySrc)) != 0) {
    return refuse("map-write buffers may only be copy sources besides");
  }
  VkBufferUsageFlags usage = 0;
  if ((d.usage & buffer_usage::kCopyDst) != 0) usage |= VK_BUFFER_USAGE_TRANSFER_DST_BIT;
  if ((d.usage & buffer_usage::kCopySrc) != 0) usage |= VK_BUFFER_USAGE_TRANSFER_SRC_BIT;
  if ((d.usage & buffer_usage::kVertex) != 0) usage |= VK_BUFFER_USAGE_VERTEX_BUFFER_BIT;
  if ((d.usage & buffer_usage::kUniform) != 0) usage |= VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT;
  // Vulkan does not accept an empty usage. A buffer with only a map usage has no Vulkan flag of
  // its own, so it gets a harmless transfer flag.
  if (usage == 0) usage = VK_BUFFER_USAGE_TRANSFER_DST_BIT;

  auto buffer = std::make_shared<Buffer::State>();
  buffer->device = state_;
  buffer->descriptor = d;
  VkBufferCreateInfo info{};
  info.sType = VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO;
  info.size = d.size;
  info.usage = usage;
  info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
  if (VkResult r = vkCreateBuffer(state_->device, &info, nullptr, &buffer->buffer); r != VK_SUCCESS) {
    return refuse(vk_error("vkCreateBuffer", r).message());
  }
  VkMemoryRequirements requirements{};
  vkGetBufferMemoryRequirements(state_->device, buffer->buffer, &requirements);
  // Vertex and uniform buffers count as host buffers as well, which is what lets write_buffer and
  // append_buffer copy into them without a staging buffer.
  bool host =
      (d.usage & (buffer_usage::kMapRead | buffer_usage::kMapWrite | buffer_usage::kVertex | buffer_usage::kUniform)) !=
      0;
  // Coherent memory makes CPU writes and GPU results visible without flush or invalidate calls,
  // and none are made in this layer. A mask of 0 lets a GPU-only buffer take the first type it
  // accepts.
  VkMemoryPropertyFlags wanted = host ? VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT : 0;
  auto type = memory_type(state_->memory, requirements.memoryTypeBits, wanted);
  if (!type) return refuse("no memory type fits");
  VkMemoryAllocateInfo allocate{};
  allocate.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO;
  allocate.allocationSize = requirements.size;
  allocate.memoryTypeIndex = *type;
  if (VkResult r = vkAllocateMemory(state_->device, &allocate, nullptr, &buffer->memory); r != VK_SUCCESS) {
    return refuse(vk_error("vkAllocateMemory", r).message());
  }
  vkBindBufferMemory(state_->device, buffer->buffer, buffer->memory, 0);
  state_->label(VK_OBJECT_TYPE_BUFFER, reinterpret_cast<std::uint64_t>(buffer->buffer), d.label);
  if (host) {
    if (VkResult r = vkMapMemory(state_->device, buffer->memory, 0, VK_WHOLE_SIZE, 0, &buffer->mapped);
        r != VK_SUCCESS) {
      return refuse(vk_error("vkMapMemory", r).message());
    }
  }
  return Buffer(std::move(buffer));
}

// Allocates a command buffer and starts recording. The commands reach the GPU only through
// Device::submit; an encoder dropped before that returns its command buffer to the pool.
util::Result<CommandEncoder> Device::create_command_encoder(std::string_view label) const {
  auto encoder = std::make_unique<CommandEncoder::State>();
  encoder->device = state_;
  encoder->label = std::string(label);
  {
    // The lock covers just the pool and the in-flight list. It ends before recording begins,
    // because if vkBeginCommandBuffer fails the encoder's destructor takes the same mutex.
    std::scoped_lock lock(state_->mutex);
    state_->collect_locked();
    VkCommandBufferAllocateInfo allocate{};
    allocate.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO;
    allocate.commandPool = state_->pool;
    allocate.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    allocate.commandBufferCount = 1;
    if (VkResult r = vkAllocateCommandBuffers(state_->device, &allocate, &encoder->commands); r != VK_SUCCESS) {
      return std::unexpected(vk_error("vkAllocateCommandBuffers", r).context(fmt::format("encoder \"{}\"", label)));
    }
  }
  VkCommandBufferBeginInfo begin{};
  begin.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
  // Each command buffer is submitted once and then freed, so the driver need not keep it reusable.
  begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
  if (VkResult r = vkBeginCommandBuffer(encoder->commands, &begin); r != VK_SUCCESS) {
    return std::unexpected(vk_error("vkBeginCommandBuffer", r).context(fmt::format("encoder \"{}\"", label)));
  }
  return CommandEncoder(std::move(encoder));
}

// Clears a whole colour texture by opening and closing a render with no draws: the clear happens
// as the attachment's load operation. The pass ends before this returns, so pass_open is never
// set.
util::Result<> CommandEncoder::clear_pass(std::string_view label, const Texture& target, Color clear) {
  if (state_->pass_open) return util::fail("render pass \"{}\": another pass is open", label);
  Texture::State& t = *target.state();
  if (t.device != state_->device) return util::fail("render pass \"{}\": the target belongs to another device", label);
  if ((t.descriptor.usage & texture_usage::kRenderAttachment) == 0) {
    return util::fail("render pass \"{}\": texture \"{}\" lacks the render-attachment usage", label,
                      t.descriptor.label);
  }
  if (aspect_of(t.descriptor.format) != VK_IMAGE_ASPECT_COLOR_BIT) {
    return util::fail("render pass \"{}\": {} is not a colour format", label, texture_format_name(t.descriptor.format));
  }
  // Has to be recorded before rendering begins, since a general pipeline barrier like this is not
  // allowed inside dynamic rendering.
  full_barrier(state_->commands);
  VkRenderingAttachmentInfo attachment{};
  attachment.sType = VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO;
  attachment.imageView = t.view;
  attachment.imageLayout = VK_IMAGE_LAYOUT_GENERAL;
  attachment.loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
  attachment.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
  attachment.clearValue.color.float32[0] = static_cast<float>(clear.r);
  attachment.clearValue.color.float32[1] = static_cast<float>(clear.g);
  attachment.clearValue.color.float32[2] = static_cast<float>(clear.b);
  attachment.clearValue.color.float32[3] = static_cast<float>(clear.a);
  VkRenderingInfo rendering{};
  rendering.sType = VK_STRUCTURE_TYPE_RENDERING_INFO;
  rendering.renderArea = {{0, 0}, {t.descriptor.width, t.descriptor.height}};
  rendering.layerCount = 1;
  rendering.colorAttachmentCount = 1;
  rendering.pColorAttachments = &attachment;
  vkCmdBeginRendering(state_->commands, &rendering);
  vkCmdEndRendering(state_->commands);
  // Keeps the texture alive until the submission completes, even if the caller drops its handle
  // right after this call.
  state_->resources.push_back(target.state());
  return {};
}

// Records a copy of a rectangle of the texture to the start of the buffer, with rows bytes_per_row
// apart. Together with Buffer::mapped_read this is the way back to the CPU: copy, submit, wait,
// then read.
util::Result<> CommandEncoder::copy_texture_to_buffer(const Texture& source, std::uint32_t x, std::uint32_t y,
                                                      std::uint32_t width, std::uint32_t height,
                                                      const Buffer& destination, std::uint32_t bytes_per_row) {
  Texture::State& t = *source.state();
  Buffer::State& b = *destination.state();
  auto refuse = [&](std::string why) {
    return util::fail("copy of texture \"{}\" into buffer \"{}\": {}", t.descriptor.label, b.descriptor.label, why);
  };
  if (state_->pass_open) return refuse("a render pass is open");
  if (t.device != state_->device || b.device != state_->device) return refuse("the objects belong to another device");
  if ((t.descriptor.usage & texture_usage::kCopySrc) == 0) return refuse("the texture lacks the copy-source usage");
  if ((b.descriptor.usage & buffer_usage::kCopyDst) == 0) return refuse("the buffer lacks the copy-destination usage");
  if (width == 0 || height == 0) return refuse("empty region");
  // The sums are widened to 64 bits, as x = 4294967295 with width 2 would wrap to 1 in 32 bits and
  // pass as inside.
  if (std::uint64_t{x} + width > t.descriptor.width || std::uint64_t{y} + height > t.descriptor.height) {
    return refuse(fmt::format("region ({}, {}) {}x{} leaves the {}x{} texture", x, y, width, height, t.descriptor.width,
                              t.descriptor.height));
  }
  std::uint32_t texel = bytes_per_texel(t.descriptor.format);
  if (bytes_per_row % kCopyBytesPerRowAlignment != 0) {
    return refuse(fmt::format("{} bytes per row is not a multiple of {}", bytes_per_row, kCopyBytesPerRowAlignment));
  }
  if (std::uint64_t{width} * texel > bytes_per_row) {
    return refuse(fmt::format("{} bytes per row hold fewer than {} texels", bytes_per_row, width));
  }
  // The last row needs only its texels, not the padding after them. For 100x10 texels of 4 bytes
  // at 512 bytes per row that is 512 * 9 + 400 = 5008 bytes, so a 5008-byte buffer is accepted
  // although 5120 would hold full rows.
  std::uint64_t needed = std::uint64_t{bytes_per_row} * (height - 1) + std::uint64_t{width} * texel;
  if (needed > b.descriptor.size) {
    return refuse(fmt::format("the copy needs {} bytes, the buffer has {}", needed, b.descriptor.size));
  }
  full_barrier(state_->commands);
  VkBufferImageCopy region{};
  region.bufferOffset = 0;
  // Vulkan counts the row length in texels, not bytes: 512 bytes per row at 4 bytes per texel
  // become 128.
  region.bufferRowLength = bytes_per_row / texel;
  region.bufferImageHeight = height;
  region.imageSubresource = {aspect_of(t.descriptor.format), 0, 0, 1};
  region.imageOffset = {static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), 0};
  region.imageExtent = {width, height, 1};
  vkCmdCopyImageToBuffer(state_->commands, t.image, VK_IMAGE_LAYOUT_GENERAL, b.buffer, 1, &region);
  VkBufferMemoryBarrier barrier{};
  barrier.sType = VK_STRUCTURE_TYPE_BUFFER_MEMORY_BARRIER;
  // Makes the copied bytes visible to the CPU. Waiting on the semaphore alone does not do that,
  // not even for coherent memory; the host-read access has to be named in a barrier.
  barrier.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
  barrier.dstAccessMask = VK_ACCESS_HOST_READ_BIT;
  barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
  barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
  barrier.buffer = b.buffer;
  barrier.offset = 0;
  barrier.size = VK_WHOLE_SIZE;
  vkCmdPipelineBarrier(state_->commands, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_HOST_BIT, 0, 0, nullptr, 1,
                       &barrier, 0, nullptr);
  // Two separate records: `resources` keeps objects alive until the work completes, while `use`
  // marks the buffer as busy, so mapped_read and write_buffer refuse it. Textures are never mapped
  // and need only the first.
  state_->resources.push_back(source.state());
  state_->resources.push_back(destination.state());
  state_->use(destination.state());
  return {};
}

// Records a copy of a rectangle between two different textures of the same format, without scaling
// or conversion. Nothing is recorded unless both rectangles lie fully inside their textures.
util::Result<> CommandEncoder::copy_texture_to_texture(const Texture& source, std::uint32_t x, std::uint32_t y,
                                                       const Texture& destination, std::uint32_t to_x,
                                                       std::uint32_t to_y, std::uint32_t width, std::uint32_t height) {
  Texture::State& s = *source.state();
  Texture::State& d = *destination.state();
  auto refuse = [&](std::string why) {
    return util::fail("copy of texture \"{}\" into texture \"{}\": {}", s.descriptor.label, d.descriptor.label, why);
  };
  if (state_->pass_open) return refuse("a render pass is open");
  if (s.device != state_->device || d.device != state_->device) return refuse("the textures belong to another device");
  // The handles are compared by shared state, so two Texture handles to the same image count as
  // the same one. This also rules out overlapping source and destination regions.
  if (source.state() == destination.state()) return refuse("source and destination are the same texture");
  if ((s.descriptor.usage & texture_usage::kCopySrc) == 0) return refuse("the source lacks the copy-source usage");
  if ((d.descriptor.usage & texture_usage::kCopyDst) == 0) {
    return refuse("the destination lacks the copy-destination usage");
  }
  if (s.descriptor.format != d.descriptor.format) {
    return refuse(
        fmt::format("{} into {}", texture_format_name(s.descriptor.format), texture_format_name(d.descriptor.format)));
  }
  if (width == 0 || height == 0) return refuse("empty region");
  // Adds in 64 bits so that a large offset cannot wrap round. A region that ends exactly at the
  // edge is inside: 10 + 6 <= 16.
  auto inside = [](std::uint32_t at, std::uint32_t extent, std::uint32_t limit) {
    return std::uint64_t{at} + extent <= limit;
  };
  if (!inside(x, width, s.descriptor.width) || !inside(y, height, s.descriptor.height)) {
    return refuse(fmt::format("region ({}, {}) {}x{} leaves the {}x{} source", x, y, width, height, s.descriptor.width,
                              s.descriptor.height));
  }
  if (!inside(to_x, width, d.descriptor.width) || !inside(to_y, height, d.descriptor.height)) {
    return refuse(fmt::format("region ({}, {}) {}x{} leaves the {}x{} destination", to_x, to_y, width, height,
                              d.descriptor.width, d.descriptor.height));
  }
  full_barrier(state_->commands);
  VkImageCopy region{};
  region.srcSubresource = {aspect_of(s.descriptor.format), 0, 0, 1};
  region.srcOffset = {static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), 0};
  region.dstSubresource = {aspect_of(d.descriptor.format), 0, 0, 1};
  region.dstOffset = {static_cast<std::int32_t>(to_x), static_cast<std::int32_t>(to_y), 0};
  region.extent = {width, height, 1};
  vkCmdCopyImage(state_->commands, s.image, VK_IMAGE_LAYOUT_GENERAL, d.image, VK_IMAGE_LAYOUT_GENERAL, 1, &region);
  state_->resources.push_back(source.state());
  state_->resources.push_back(destination.state());
  return {};
}

// Records a byte copy between two different buffers. StagingBelt::write relies on these checks for
// its own destination and offset.
util::Result<> CommandEncoder::copy_buffer_to_buffer(const Buffer& source, std::uint64_t source_offset,
                                                     const Buffer& destination, std::uint64_t destination_offset,
                                                     std::uint64_t size) {
  Buffer::State& s = *source.state();
  Buffer::State& d = *destination.state();
  auto refuse = [&](std::string why) {
    return util::fail("copy of buffer \"{}\" into buffer \"{}\": {}", s.descriptor.label, d.descriptor.label, why);
  };
  if (state_->pass_open) return refuse("a render pass is open");
  if (s.device != state_->device || d.device != state_->device) return refuse("the buffers belong to another device");
  if (source.state() == destination.state()) return refuse("source and destination are the same buffer");
  if ((s.descriptor.usage & buffer_usage::kCopySrc) == 0) return refuse("the source lacks the copy-source usage");
  if ((d.descriptor.usage & buffer_usage::kCopyDst) == 0)
    return refuse("the destination lacks the copy-destination usage");
  if (size == 0) return refuse("empty copy");
  if (source_offset % 4 != 0 || destination_offset % 4 != 0 || size % 4 != 0) {
    return refuse(
        fmt::format("offsets {} and {} and size {} must be multiples of 4", source_offset, destination_offset, size));
  }
  // Checking the offset first keeps the subtraction from wrapping, and subtracting instead of
  // adding keeps a huge size from overflowing. With a 16-byte source, 8 bytes at offset 12 fail
  // because only 4 remain.
  if (source_offset > s.descriptor.size || size > s.descriptor.size - source_offset) {
    return refuse(fmt::format("{} bytes at {} leave the {}-byte source", size, source_offset, s.descriptor.size));
  }
  if (destination_offset > d.descriptor.size || size > d.descriptor.size - destination_offset) {
    return refuse(
        fmt::format("{} bytes at {} leave the {}-byte destination", size, destination_offset, d.descriptor.size));
  }
  full_barrier(state_->commands);
  VkBufferCopy region{source_offset, destination_offset, size};
  vkCmdCopyBuffer(state_->commands, s.buffer, d.buffer, 1, &region);
  state_->resources.push_back(source.state());
  state_->resources.push_back(destination.state());
  // Both ends become busy: the CPU may not overwrite the source before the copy has read it, nor
  // read the destination before the copy has written it.
  state_->use(source.state());
  state_->use(destination.state());
  return {};
}

// Ends the recording and queues it, returning the index that `wait` takes. The encoder is passed
// by value and so is consumed whether this succeeds or not; on a failure its destructor frees the
// command buffer and clears the pending marks of its buffers.
util::Result<SubmissionIndex> Device::submit(CommandEncoder encoder) const {
  CommandEncoder::State& e = encoder.state();
  if (e.device != state_) return util::fail("encoder \"{}\" belongs to another device", e.label);
  if (state_->lost) return util::fail("encoder \"{}\": the device is lost", e.label);
  if (e.pass_open) return util::fail("encoder \"{}\": a render pass is still open", e.label);
  if (VkResult r = vkEndCommandBuffer(e.commands); r != VK_SUCCESS) {
    return std::unexpected(vk_error("vkEndCommandBuffer", r).context(fmt::format("encoder \"{}\"", e.label)));
  }
  // Held from choosing the index until the in-flight entry is stored, so the semaphore values
  // reach the queue in rising order, as a timeline semaphore requires.
  std::scoped_lock lock(state_->mutex);
  std::uint64_t index = state_->next_index + 1;
  VkTimelineSemaphoreSubmitInfo timeline{};
  timeline.sType = VK_STRUCTURE_TYPE_TIMELINE_SEMAPHORE_SUBMIT_INFO;
  timeline.signalSemaphoreValueCount = 1;
  timeline.pSignalSemaphoreValues = &index;
  VkSubmitInfo submit{};
  submit.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
  submit.pNext = &timeline;
  submit.commandBufferCount = 1;
  submit.pCommandBuffers = &e.commands;
  submit.signalSemaphoreCount = 1;
  submit.pSignalSemaphores = &state_->timeline;
  if (VkResult r = vkQueueSubmit(state_->queue, 1, &submit, VK_NULL_HANDLE); r != VK_SUCCESS) {
    if (r == VK_ERROR_DEVICE_LOST) state_->lost = true;
    // The encoder still owns its command buffer here. Its destructor takes the same mutex, which
    // works because the lock, a local, is released before the parameter is destroyed.
    return std::unexpected(vk_error("vkQueueSubmit", r).context(fmt::format("encoder \"{}\"", e.label)));
  }
  state_->next_index = index;
  // Turns each pending use into a submitted one: from now on the buffer is busy until the
  // semaphore reaches this index. Clearing the list afterwards keeps the encoder's destructor from
  // counting the uses down a second time.
  for (auto& buffer : e.used_buffers) {
    buffer->last_use = index;
    --buffer->unsubmitted;
  }
  e.used_buffers.clear();
  state_->in_flight.push_back({index, e.commands, std::move(e.resources)});
  // The in-flight entry owns the command buffer now, and a null handle stops the encoder's
  // destructor from freeing it while the GPU runs it.
  e.commands = VK_NULL_HANDLE;
  return SubmissionIndex{index};
}

// Blocks until the given submission completes or the timeout passes, then releases finished work.
// The mutex is not held during the wait itself, so other threads can go on submitting.
util::Result<> Device::wait(SubmissionIndex index, std::chrono::nanoseconds timeout) const {
  {
    std::scoped_lock lock(state_->mutex);
    // Real indices start at 1. An index beyond the last submission would have nothing to signal
    // it, so waiting for it would only use up the timeout.
    if (index.value == 0 || index.value > state_->next_index) {
      return util::fail("submission {} was never made", index.value);
    }
  }
  VkSemaphoreWaitInfo wait{};
  wait.sType = VK_STRUCTURE_TYPE_SEMAPHORE_WAIT_INFO;
  wait.semaphoreCount = 1;
  wait.pSemaphores = &state_->timeline;
  wait.pValues = &index.value;
  // A negative duration would become an enormous unsigned number and wait practically for ever. It
  // is clamped to 0, which makes the call a poll.
  auto nanoseconds = static_cast<std::uint64_t>(std::max<std::chrono::nanoseconds::rep>(timeout.count(), 0));
  VkResult r = vkWaitSemaphores(state_->device, &wait, nanoseconds);
  if (r == VK_TIMEOUT) {
    return util::fail("submission {} did not complete within {} ms", index.value,
                      std::chrono::duration_cast<std::chrono::milliseconds>(timeout).count());
  }
  if (r != VK_SUCCESS) {
    if (r == VK_ERROR_DEVICE_LOST) state_->lost = true;
    return std::unexpected(vk_error("vkWaitSemaphores", r));
  }
  // Completed submissions give back their command buffers and resources here, without the next
  // encoder having to do it.
  std::scoped_lock lock(state_->mutex);
  state_->collect_locked();
  return {};
}

namespace {

constexpr const char* kValidationLayer = "VK_LAYER_KHRONOS_validation";

// Unset, empty and exactly "0" mean off; any other text means on, even "false".
bool validation_requested() {
  const char* value = std::getenv("TILMARK_GPU_VALIDATION");
  return value != nullptr && *value != '\0' && std::string_view(value) != "0";
}

// Asking for a layer that is not installed makes vkCreateInstance fail, so open_device checks
// first and goes on without validation instead.
bool validation_layer_installed() {
  std::uint32_t count = 0;
  vkEnumerateInstanceLayerProperties(&count, nullptr);
  std::vector<VkLayerProperties> layers(count);
  vkEnumerateInstanceLayerProperties(&count, layers.data());
  return std::ranges::any_of(
      layers, [](const VkLayerProperties& l) { return std::string_view(l.layerName) == kValidationLayer; });
}

// Called by the validation layer, possibly on any thread that is inside a Vulkan call. It logs the
// message and stores it for Device::validation_messages.
VKAPI_ATTR VkBool32 VKAPI_CALL on_validation_message(VkDebugUtilsMessageSeverityFlagBitsEXT severity,
                                                     VkDebugUtilsMessageTypeFlagsEXT,
                                                     const VkDebugUtilsMessengerCallbackDataEXT* data, void* user) {
  auto* state = static_cast<Device::State*>(user);
  std::string text = data != nullptr && data->pMessage != nullptr ? data->pMessage : "(no text)";
  if ((severity & VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT) != 0) {
    util::log::error(kLogTarget, "GPU validation: {}", text);
  } else {
    util::log::warn(kLogTarget, "GPU validation: {}", text);
  }
  // This list has a lock of its own because messages can arrive during calls made while the device
  // mutex is held, such as vkQueueSubmit; taking that mutex here would block the thread on itself.
  std::scoped_lock lock(state->validation_mutex);
  state->validation_messages.push_back(std::move(text));
  // False lets the Vulkan call that caused the message carry on; true would ask the layer to abort
  // it.
  return VK_FALSE;
}

// Looks up the debug functions and registers the callback. They belong to an extension, so they
// have to be fetched by name, and either may be missing: without the first there are no messages,
// without the second no object names.
void watch_validation(Device::State& state) {
  auto create = reinterpret_cast<PFN_vkCreateDebugUtilsMessengerEXT>(
      vkGetInstanceProcAddr(state.instance, "vkCreateDebugUtilsMessengerEXT"));
  state.set_object_name = reinterpret_cast<PFN_vkSetDebugUtilsObjectNameEXT>(
      vkGetInstanceProcAddr(state.instance, "vkSetDebugUtilsObjectNameEXT"));
  if (create == nullptr) return;
  VkDebugUtilsMessengerCreateInfoEXT info{};
  info.sType = VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CREATE_INFO_EXT;
  info.messageSeverity =
      VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT;
  info.messageType = VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_TYPE_GENERAL_BIT_EXT;
  info.pfnUserCallback = on_validation_message;
  // The callback gets this raw pointer, so the state must stay at its address while the messenger
  // exists; the state's destructor removes the messenger first.
  info.pUserData = &state;
  // A failed messenger is not an error for the device. The null handle makes Device::validating
  // report false and the destructor skip it.
  if (create(state.instance, &info, nullptr, &state.messenger) != VK_SUCCESS) state.messenger = VK_NULL_HANDLE;
}

// Builds the device from nothing: instance, optional validation, choice of adapter, limits,
// logical device, queue, command pool and timeline semaphore. The State fills up as it goes, so an
// early return destroys just what was made so far.
util::Result<Device> open_device(Backends backends) {
  if ((backends & backend_bit(Backend::Vulkan)) == 0) {
    return std::unexpected(
        util::Error("the GPU layer offers only Vulkan here, and Vulkan is not among the allowed back ends")
            .context(std::string(kNoAdapter)));
  }
  auto state = std::make_shared<Device::State>();
  VkApplicationInfo app{};
  app.sType = VK_STRUCTURE_TYPE_APPLICATION_INFO;
  app.pApplicationName = "Tilmark";
  app.pEngineName = "Tilmark";
  app.apiVersion = VK_API_VERSION_1_3;
  VkInstanceCreateInfo instance{};
  instance.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO;
  instance.pApplicationInfo = &app;
  const char* validation_layer = kValidationLayer;
  const char* debug_utils = VK_EXT_DEBUG_UTILS_EXTENSION_NAME;
  bool validate = validation_requested() && validation_layer_installed();
  // Validation is an aid, so a missing layer costs a warning and not the device.
  if (validation_requested() && !validate) {
    util::log::warn(kLogTarget, "GPU validation asked for, but the layer {} is not installed", kValidationLayer);
  }
  if (validate) {
    instance.enabledLayerCount = 1;
    instance.ppEnabledLayerNames = &validation_layer;
    // The debug-utils extension is enabled only together with the layer. The messenger and the
    // object names both come from it.
    instance.enabledExtensionCount = 1;
    instance.ppEnabledExtensionNames = &debug_utils;
  }
  if (VkResult r = vkCreateInstance(&instance, nullptr, &state->instance); r != VK_SUCCESS) {
    // The destructor treats any non-null handle as its own to destroy, so a failed call must leave
    // null behind.
    state->instance = VK_NULL_HANDLE;
    return std::unexpected(vk_error("vkCreateInstance", r).context(std::string(kNoAdapter)));
  }
  // Comes before the device is created, so problems in that step are reported too.
  if (validate) watch_validation(*state);
  std::vector<Candidate> found = candidates(state->instance);
  if (found.empty()) {
    return std::unexpected(
        util::Error("no Vulkan 1.3 device with a graphics queue, timeline semaphores and dynamic rendering")
            .context(std::string(kNoAdapter)));
  }
  // A stable sort keeps the driver's order within a rank. Given an integrated GPU, then discrete
  // A, then discrete B, the result is A, B, integrated, and A is chosen.
  std::ranges::stable_sort(found, {}, [](const Candidate& c) { return performance_rank(c.info.device_type); });
  Candidate chosen = std::move(found.front());
  const AdapterInfo& a = chosen.info;
  util::log::info(kLogTarget, "Using GPU adapter (offscreen): {} ({}, driver {} {})", a.name, backend_name(a.backend),
                  a.driver, a.driver_info);
  store_device_identity(a);

  std::uint32_t adapter_max = chosen.limits.max_texture_dimension_2d;
  std::uint32_t requested = requested_texture_dim(a.backend, a.device_type, adapter_max);
  util::log::info(kLogTarget, "GPU limits: max_texture_dimension_2d={} (requesting {}{})", adapter_max, requested,
                  shared_memory_cap_applies(adapter_max, requested) ? ", the shared-memory graphics cap" : "");
  util::log::info(kLogTarget, "Requesting the graphics device");
  Limits limits = standard_request_limits(chosen.limits, requested);
  // Compares what is about to be promised with what the adapter has, and stops here with the unmet
  // limit named. Later checks in this layer test against these requested limits, not the
  // adapter's.
  if (auto unmet = unmet_limit(limits, chosen.limits)) {
    return std::unexpected(util::Error(fmt::format("the adapter cannot meet the requested limits: {}", *unmet))
                               .context("creating the graphics device \"DU2 Device\" failed"));
  }

  float priority = 1.0f;
  VkDeviceQueueCreateInfo queue{};
  queue.sType = VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO;
  queue.queueFamilyIndex = chosen.queue_family;
  queue.queueCount = 1;
  queue.pQueuePriorities = &priority;
  VkPhysicalDeviceVulkan13Features features13{};
  // Only the two features that candidates checked for are enabled, and the rest stay off. A shader
  // or command that needs another one has to have it both checked there and switched on here.
  features13.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES;
  features13.dynamicRendering = VK_TRUE;
  VkPhysicalDeviceVulkan12Features features12{};
  features12.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_FEATURES;
  features12.pNext = &features13;
  features12.timelineSemaphore = VK_TRUE;
  VkDeviceCreateInfo device{};
  device.sType = VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO;
  device.pNext = &features12;
  device.queueCreateInfoCount = 1;
  device.pQueueCreateInfos = &queue;
  if (VkResult r = vkCreateDevice(chosen.physical, &device, nullptr, &state->device); r != VK_SUCCESS) {
    // As with the instance, a null handle tells the destructor that there is no device to wait for
    // or destroy.
    state->device = VK_NULL_HANDLE;
    return std::unexpected(vk_error("vkCreateDevice", r).context("creating the graphics device \"DU2 Device\" failed"));
  }
  state->physical = chosen.physical;
  state->queue_family = chosen.queue_family;
  state->adapter = a;
  state->limits = limits;
  state->timestamps = chosen.timestamps;
  state->timestamp_period = chosen.timestamp_period;
  vkGetDeviceQueue(state->device, chosen.queue_family, 0, &state->queue);
  state->label(VK_OBJECT_TYPE_DEVICE, reinterpret_cast<std::uint64_t>(state->device), "DU2 Device");
  // Kept because create_texture and create_buffer search these memory types for each allocation.
  vkGetPhysicalDeviceMemoryProperties(chosen.physical, &state->memory);

  // No flags are set, so command buffers from this pool cannot be reset one by one. The code fits
  // that: each is recorded once, submitted once and freed.
  VkCommandPoolCreateInfo pool{};
  pool.sType = VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO;
  pool.queueFamilyIndex = chosen.queue_family;
  if (VkResult r = vkCreateCommandPool(state->device, &pool, nullptr, &state->pool); r != VK_SUCCESS) {
    return std::unexpected(vk_error("vkCreateCommandPool", r).context("creating the graphics device failed"));
  }
  VkSemaphoreTypeCreateInfo timeline{};
  timeline.sType = VK_STRUCTURE_TYPE_SEMAPHORE_TYPE_CREATE_INFO;
  timeline.semaphoreType = VK_SEMAPHORE_TYPE_TIMELINE;
  // Starts at 0 and the first submission signals 1, so index 0 can stand for no submission at all.
  timeline.initialValue = 0;
  VkSemaphoreCreateInfo semaphore{};
  semaphore.sType = VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO;
  semaphore.pNext = &timeline;
  if (VkResult r = vkCreateSemaphore(state->device, &semaphore, nullptr, &state->timeline); r != VK_SUCCESS) {
    return std::unexpected(vk_error("vkCreateSemaphore", r).context("creating the graphics device failed"));
  }
  // In-flight entries hold textures and buffers, and these hold the device state, which holds the
  // entries: a cycle that would keep everything alive for ever. This owner breaks it. Its deleter
  // runs when the last copy of the owner goes, even though the pointer is null, waits for the GPU
  // and empties the list. Objects still held elsewhere keep the state itself alive after that.
  auto owner = std::shared_ptr<void>(nullptr, [state](void*) {
    vkDeviceWaitIdle(state->device);
    std::scoped_lock lock(state->mutex);
    for (Device::State::InFlight& f : state->in_flight)
      vkFreeCommandBuffers(state->device, state->pool, 1, &f.commands);
    state->in_flight.clear();
  });
  return Device(state, std::move(owner));
}

}  // namespace

// Opens a device and creates the texture that frames are rendered into, with no window or surface.
// The copy-source usage is what allows a finished frame to be read back through
// copy_texture_to_buffer.
util::Result<GpuContext> GpuContext::new_offscreen(std::uint32_t width, std::uint32_t height, Backends backends) {
  // create_texture refuses zero sizes, so an empty request becomes one pixel wide or high instead
  // of failing.
  width = std::max(width, 1u);
  height = std::max(height, 1u);
  auto device = open_device(backends);
  if (!device) return std::unexpected(std::move(device.error()).context(std::string(kGraphicsUnavailable)));
  SurfaceConfiguration config;
  config.usage = texture_usage::kRenderAttachment | texture_usage::kCopySrc | texture_usage::kCopyDst;
  config.format = TextureFormat::Rgba8UnormSrgb;
  config.width = width;
  config.height = height;
  config.maximum_frame_latency = 2;
  auto capture = device->create_texture({"Hidden Capture Frame", width, height, config.format, config.usage});
  if (!capture) return std::unexpected(std::move(capture.error()).context(std::string(kGraphicsUnavailable)));
  return GpuContext(std::move(*device), config, TextureFormat::Rgba8UnormSrgb, std::move(*capture));
}

// Shader modules, pipelines and render passes.

namespace {

VkCompareOp vk_compare(CompareFunction compare) {
  switch (compare) {
    case CompareFunction::Never:
      return VK_COMPARE_OP_NEVER;
    case CompareFunction::Less:
      return VK_COMPARE_OP_LESS;
    case CompareFunction::Equal:
      return VK_COMPARE_OP_EQUAL;
    case CompareFunction::LessEqual:
      return VK_COMPARE_OP_LESS_OR_EQUAL;
    case CompareFunction::Greater:
      return VK_COMPARE_OP_GREATER;
    case CompareFunction::NotEqual:
      return VK_COMPARE_OP_NOT_EQUAL;
    case CompareFunction::GreaterEqual:
      return VK_COMPARE_OP_GREATER_OR_EQUAL;
    case CompareFunction::Always:
      return VK_COMPARE_OP_ALWAYS;
  }
  return VK_COMPARE_OP_ALWAYS;
}

// Each attribute is made of 32-bit components, which fits the rule in create_render_pipeline that
// offsets are multiples of 4.
VkFormat vk_vertex_format(VertexFormat format) {
  switch (format) {
    case VertexFormat::Uint32:
      return VK_FORMAT_R32_UINT;
    case VertexFormat::Uint32x2:
      return VK_FORMAT_R32G32_UINT;
    case VertexFormat::Uint32x4:
      return VK_FORMAT_R32G32B32A32_UINT;
    case VertexFormat::Sint32:
      return VK_FORMAT_R32_SINT;
    case VertexFormat::Sint32x2:
      return VK_FORMAT_R32G32_SINT;
    case VertexFormat::Sint32x4:
      return VK_FORMAT_R32G32B32A32_SINT;
    case VertexFormat::Float32:
      return VK_FORMAT_R32_SFLOAT;
    case VertexFormat::Float32x2:
      return VK_FORMAT_R32G32_SFLOAT;
    case VertexFormat::Float32x3:
      return VK_FORMAT_R32G32B32_SFLOAT;
    case VertexFormat::Float32x4:
      return VK_FORMAT_R32G32B32A32_SFLOAT;
  }
  return VK_FORMAT_R32_UINT;
}

}  // namespace

ShaderModule::State::~State() {
  if (module != VK_NULL_HANDLE) vkDestroyShaderModule(device->device, module, nullptr);
}

// A pipeline dropped while commands still use it is not destroyed yet, since set_pipeline gave the
// encoder a reference of its own.
RenderPipeline::State::~State() {
  if (pipeline != VK_NULL_HANDLE) vkDestroyPipeline(device->device, pipeline, nullptr);
  if (layout != VK_NULL_HANDLE) vkDestroyPipelineLayout(device->device, layout, nullptr);
}

const std::string& ShaderModule::label() const { return state_->label; }
ShaderStage ShaderModule::stage() const { return state_->stage; }
const RenderPipelineDescriptor& RenderPipeline::descriptor() const { return state_->descriptor; }

// Compiles GLSL to SPIR-V at run time and wraps it in a Vulkan module. Source errors come back as
// one formatted message with the compiler's findings, before any Vulkan call is made. The entry
// point is always "main", matching the name used in create_render_pipeline.
util::Result<ShaderModule> Device::create_shader_module(std::string_view label, ShaderStage stage,
                                                        std::string_view glsl) const {
  // The compiler needs a zero-terminated name, which a string_view does not promise. The source
  // itself is passed with its length.
  std::string name(label);
  shaderc_compiler_t compiler = shaderc_compiler_initialize();
  shaderc_compile_options_t options = shaderc_compile_options_initialize();
  // Either object may be missing, so only what was created is released.
  if (compiler == nullptr || options == nullptr) {
    if (options != nullptr) shaderc_compile_options_release(options);
    if (compiler != nullptr) shaderc_compiler_release(compiler);
    return util::fail("shader module \"{}\": the shader compiler could not start", name);
  }
  shaderc_compile_options_set_target_env(options, shaderc_target_env_vulkan, shaderc_env_version_vulkan_1_3);
  shaderc_compile_options_set_optimization_level(options, shaderc_optimization_level_performance);
  // Any stage other than Vertex is compiled as a fragment shader, so another ShaderStage value
  // would need its own branch here.
  shaderc_compilation_result_t result =
      shaderc_compile_into_spv(compiler, glsl.data(), glsl.size(),
                               stage == ShaderStage::Vertex ? shaderc_glsl_vertex_shader : shaderc_glsl_fragment_shader,
                               name.c_str(), "main", options);
  shaderc_compile_options_release(options);
  shaderc_compiler_release(compiler);
  if (result == nullptr) return util::fail("shader module \"{}\": the shader compiler gave no result", name);
  // The result is a C object without a destructor, so each path from here on has to call this
  // exactly once.
  auto release = [&] { shaderc_result_release(result); };
  if (shaderc_result_get_compilation_status(result) != shaderc_compilation_status_success) {
    std::vector<ShaderMessage> messages = parse_compiler_log(shaderc_result_get_error_message(result));
    release();
    return std::unexpected(
        util::Error(format_shader_refusal(fmt::format("shader module \"{}\" failed to compile", name), messages)));
  }
  auto module = std::make_shared<ShaderModule::State>();
  module->device = state_;
  module->label = name;
  module->stage = stage;
  VkShaderModuleCreateInfo info{};
  info.sType = VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO;
  // The size is in bytes although pCode points to 32-bit words.
  info.codeSize = shaderc_result_get_length(result);
  info.pCode = reinterpret_cast<const std::uint32_t*>(shaderc_result_get_bytes(result));
  VkResult r = vkCreateShaderModule(state_->device, &info, nullptr, &module->module);
  // Only now, because the module is created from bytes that belong to the result. Releasing before
  // the status check below also covers the failure path.
  release();
  if (r != VK_SUCCESS) {
    module->module = VK_NULL_HANDLE;
    return std::unexpected(vk_error("vkCreateShaderModule", r).context(fmt::format("shader module \"{}\"", name)));
  }
  state_->label(VK_OBJECT_TYPE_SHADER_MODULE, reinterpret_cast<std::uint64_t>(module->module), name);
  return ShaderModule(std::move(module));
}

// Checks the description against the device limits and against itself, then builds the layout and
// the pipeline. Viewport and scissor are left dynamic. The finished State keeps the parts of the
// description that set_pipeline and draw compare with the pass and the bound buffers.
util::Result<RenderPipeline> Device::create_render_pipeline(const RenderPipelineDescriptor& d) const {
  auto refuse = [&](std::string why) { return util::fail("render pipeline \"{}\": {}", d.label, why); };
  if (d.vertex == nullptr || d.fragment == nullptr) return refuse("a vertex and a fragment module are needed");
  if (d.vertex->state()->device != state_ || d.fragment->state()->device != state_) {
    return refuse("a module belongs to another device");
  }
  if (d.vertex->stage() != ShaderStage::Vertex)
    return refuse(fmt::format("\"{}\" is no vertex module", d.vertex->label()));
  if (d.fragment->stage() != ShaderStage::Fragment) {
    return refuse(fmt::format("\"{}\" is no fragment module", d.fragment->label()));
  }
  if (!d.depth_only && aspect_of(d.color_format) != VK_IMAGE_ASPECT_COLOR_BIT) {
    return refuse(fmt::format("{} is no colour format", texture_format_name(d.color_format)));
  }
  // Without colour and depth alike the pipeline would have nothing to write to.
  if (d.depth_only && !d.depth) return refuse("a depth-only pipeline needs a depth state");
  if (d.depth && d.depth->format != TextureFormat::Depth32Float) {
    return refuse(fmt::format("{} is no depth format", texture_format_name(d.depth->format)));
  }
  std::vector<VkVertexInputAttributeDescription> attributes;
  VkVertexInputBindingDescription binding{};
  if (d.vertex_buffer) {
    const VertexBufferLayout& layout = *d.vertex_buffer;
    if (layout.stride == 0 || layout.stride > state_->limits.max_vertex_buffer_array_stride) {
      return refuse(
          fmt::format("vertex stride {} outside 1..{}", layout.stride, state_->limits.max_vertex_buffer_array_stride));
    }
    if (layout.attributes.size() > state_->limits.max_vertex_attributes) {
      return refuse(fmt::format("{} vertex attributes above the limit {}", layout.attributes.size(),
                                state_->limits.max_vertex_attributes));
    }
    for (const VertexAttribute& a : layout.attributes) {
      // The whole attribute has to fit within one record. With a stride of 16, a 12-byte attribute
      // may start at offset 4 (it ends at 16) but not at 8 (it would end at 20).
      if (a.offset % 4 != 0 || std::uint64_t{a.offset} + vertex_format_size(a.format) > layout.stride) {
        return refuse(fmt::format("attribute at location {} (offset {}) leaves the {}-byte stride", a.location,
                                  a.offset, layout.stride));
      }
      if (a.location >= state_->limits.max_vertex_attributes) {
        return refuse(fmt::format("attribute location {} above the limit", a.location));
      }
      // Counts within the same list, so the attribute always finds itself and only a count of 2 or
      // more means a clash.
      if (std::ranges::count(layout.attributes, a.location, &VertexAttribute::location) > 1) {
        return refuse(fmt::format("attribute location {} used twice", a.location));
      }
      // The 0 is the binding number, the one slot that RenderPass::set_vertex_buffer fills.
      attributes.push_back({a.location, 0, vk_vertex_format(a.format), a.offset});
    }
    binding.binding = 0;
    binding.stride = layout.stride;
    binding.inputRate =
        layout.step_mode == VertexStepMode::Instance ? VK_VERTEX_INPUT_RATE_INSTANCE : VK_VERTEX_INPUT_RATE_VERTEX;
  }

  auto pipeline = std::make_shared<RenderPipeline::State>();
  pipeline->device = state_;
  pipeline->descriptor = d;
  // These pointers belong to the caller and may dangle once this returns, so the stored copy drops
  // them and the shared states are kept instead. The group layouts are handled the same way below.
  pipeline->descriptor.vertex = nullptr;
  pipeline->descriptor.fragment = nullptr;
  pipeline->vertex = d.vertex->state();
  pipeline->fragment = d.fragment->state();

  std::vector<VkDescriptorSetLayout> set_layouts;
  // The position in this list becomes the set number in the shader and the index for
  // set_bind_group.
  for (const BindGroupLayout* group : d.bind_group_layouts) {
    if (group == nullptr) return refuse("a bind group layout is missing");
    if (group->state()->device != state_) return refuse("a bind group layout belongs to another device");
    pipeline->group_layouts.push_back(group->state());
    set_layouts.push_back(group->state()->layout);
  }
  if (set_layouts.size() > state_->limits.max_bind_groups) {
    return refuse(fmt::format("{} bind groups above the limit {}", set_layouts.size(), state_->limits.max_bind_groups));
  }
  // Cleared only after the loop, which reads the caller's own description and not this copy.
  pipeline->descriptor.bind_group_layouts.clear();
  VkPipelineLayoutCreateInfo layout_info{};
  layout_info.sType = VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO;
  layout_info.setLayoutCount = static_cast<std::uint32_t>(set_layouts.size());
  layout_info.pSetLayouts = set_layouts.data();
  if (VkResult r = vkCreatePipelineLayout(state_->device, &layout_info, nullptr, &pipeline->layout); r != VK_SUCCESS) {
    pipeline->layout = VK_NULL_HANDLE;
    return refuse(vk_error("vkCreatePipelineLayout", r).message());
  }

  std::array<VkPipelineShaderStageCreateInfo, 2> stages{};
  stages[0].sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
  stages[0].stage = VK_SHADER_STAGE_VERTEX_BIT;
  stages[0].module = pipeline->vertex->module;
  stages[0].pName = "main";
  stages[1].sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
  stages[1].stage = VK_SHADER_STAGE_FRAGMENT_BIT;
  stages[1].module = pipeline->fragment->module;
  stages[1].pName = "main";

  VkPipelineVertexInputStateCreateInfo vertex_input{};
  vertex_input.sType = VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO;
  if (d.vertex_buffer) {
    vertex_input.vertexBindingDescriptionCount = 1;
    vertex_input.pVertexBindingDescriptions = &binding;
    vertex_input.vertexAttributeDescriptionCount = static_cast<std::uint32_t>(attributes.size());
    vertex_input.pVertexAttributeDescriptions = attributes.data();
  }
  VkPipelineInputAssemblyStateCreateInfo assembly{};
  assembly.sType = VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO;
  assembly.topology = d.topology == PrimitiveTopology::PointList ? VK_PRIMITIVE_TOPOLOGY_POINT_LIST
                                                                 : VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
  // Only the counts are fixed here. begin_render_pass sets both rectangles for each pass, so one
  // pipeline serves targets of any size.
  VkPipelineViewportStateCreateInfo viewport{};
  viewport.sType = VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO;
  viewport.viewportCount = 1;
  viewport.scissorCount = 1;
  VkPipelineRasterizationStateCreateInfo raster{};
  raster.sType = VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO;
  raster.polygonMode = VK_POLYGON_MODE_FILL;
  // Nothing is culled, so the winding order of triangles does not decide whether they appear.
  raster.cullMode = VK_CULL_MODE_NONE;
  raster.frontFace = VK_FRONT_FACE_COUNTER_CLOCKWISE;
  raster.lineWidth = 1.0f;
  VkPipelineMultisampleStateCreateInfo multisample{};
  multisample.sType = VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO;
  multisample.rasterizationSamples = VK_SAMPLE_COUNT_1_BIT;
  VkPipelineDepthStencilStateCreateInfo depth{};
  depth.sType = VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO;
  // Without a depth state the structure stays zeroed: no test, no write.
  if (d.depth) {
    depth.depthTestEnable = VK_TRUE;
    depth.depthWriteEnable = d.depth->write ? VK_TRUE : VK_FALSE;
    depth.depthCompareOp = vk_compare(d.depth->compare);
    depth.front =
        depth.back = {VK_STENCIL_OP_KEEP, VK_STENCIL_OP_KEEP, VK_STENCIL_OP_KEEP, VK_COMPARE_OP_ALWAYS, 0, 0, 0};
  }
  VkPipelineColorBlendAttachmentState blend{};
  blend.colorWriteMask =
      VK_COLOR_COMPONENT_R_BIT | VK_COLOR_COMPONENT_G_BIT | VK_COLOR_COMPONENT_B_BIT | VK_COLOR_COMPONENT_A_BIT;
  // Blends a colour not yet multiplied by its alpha over the target. Colour 1.0 with alpha 0.25
  // over colour 0.5 gives 0.25 + 0.375 = 0.625; over a target alpha of 1 the alpha becomes 0.25 +
  // 0.75 = 1, so an opaque target stays opaque.
  if (d.blend == BlendMode::AlphaOver) {
    blend.blendEnable = VK_TRUE;
    blend.srcColorBlendFactor = VK_BLEND_FACTOR_SRC_ALPHA;
    blend.dstColorBlendFactor = VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
    blend.colorBlendOp = VK_BLEND_OP_ADD;
    blend.srcAlphaBlendFactor = VK_BLEND_FACTOR_ONE;
    blend.dstAlphaBlendFactor = VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
    blend.alphaBlendOp = VK_BLEND_OP_ADD;
  }
  VkPipelineColorBlendStateCreateInfo color_blend{};
  color_blend.sType = VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO;
  color_blend.attachmentCount = d.depth_only ? 0 : 1;
  color_blend.pAttachments = d.depth_only ? nullptr : &blend;
  std::array<VkDynamicState, 2> dynamic_states{VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR};
  VkPipelineDynamicStateCreateInfo dynamic{};
  dynamic.sType = VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO;
  dynamic.dynamicStateCount = static_cast<std::uint32_t>(dynamic_states.size());
  dynamic.pDynamicStates = dynamic_states.data();
  VkFormat color_format = vk_format(d.color_format);
  // With dynamic rendering there is no render pass object to take formats from, so the pipeline
  // states them itself. They must match the attachments it is used with, which set_pipeline
  // checks.
  VkPipelineRenderingCreateInfo rendering{};
  rendering.sType = VK_STRUCTURE_TYPE_PIPELINE_RENDERING_CREATE_INFO;
  rendering.colorAttachmentCount = d.depth_only ? 0 : 1;
  rendering.pColorAttachmentFormats = d.depth_only ? nullptr : &color_format;
  rendering.depthAttachmentFormat = d.depth ? vk_format(d.depth->format) : VK_FORMAT_UNDEFINED;

  VkGraphicsPipelineCreateInfo info{};
  info.sType = VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO;
  info.pNext = &rendering;
  info.stageCount = static_cast<std::uint32_t>(stages.size());
  info.pStages = stages.data();
  info.pVertexInputState = &vertex_input;
  info.pInputAssemblyState = &assembly;
  info.pViewportState = &viewport;
  info.pRasterizationState = &raster;
  info.pMultisampleState = &multisample;
  info.pDepthStencilState = &depth;
  info.pColorBlendState = &color_blend;
  info.pDynamicState = &dynamic;
  info.layout = pipeline->layout;
  if (VkResult r = vkCreateGraphicsPipelines(state_->device, VK_NULL_HANDLE, 1, &info, nullptr, &pipeline->pipeline);
      r != VK_SUCCESS) {
    // Leaves null so that the destructor frees only the layout made above.
    pipeline->pipeline = VK_NULL_HANDLE;
    return refuse(vk_error("vkCreateGraphicsPipelines", r).message());
  }
  state_->label(VK_OBJECT_TYPE_PIPELINE, reinterpret_cast<std::uint64_t>(pipeline->pipeline), d.label);
  return RenderPipeline(std::move(pipeline));
}

// Copies bytes into a mapped buffer right away, outside any encoder. It therefore refuses while
// recorded or running commands use the buffer, as they would see the bytes change underneath them;
// append_buffer is the looser variant for uniform data.
util::Result<> Device::write_buffer(const Buffer& buffer, std::uint64_t offset,
                                    std::span<const std::uint8_t> bytes) const {
  Buffer::State& b = *buffer.state();
  auto refuse = [&](std::string why) { return util::fail("write into buffer \"{}\": {}", b.descriptor.label, why); };
  if (b.device != state_) return refuse("the buffer belongs to another device");
  if ((b.descriptor.usage & (buffer_usage::kVertex | buffer_usage::kUniform | buffer_usage::kMapWrite)) == 0 ||
      b.mapped == nullptr) {
    return refuse("not a vertex, uniform or map-write buffer");
  }
  // The offset test comes first so that the subtraction cannot wrap. Writing zero bytes at the
  // very end is allowed.
  if (offset > b.descriptor.size || bytes.size() > b.descriptor.size - offset) {
    return refuse(fmt::format("{} bytes at {} leave the {}-byte buffer", bytes.size(), offset, b.descriptor.size));
  }
  if (b.unsubmitted > 0) return refuse("commands not submitted yet use it");
  if (b.last_use > state_->completed_index()) {
    return refuse(fmt::format("submission {} still reads it", b.last_use));
  }
  // An empty span may hold a null pointer, which memcpy must not be given even for zero bytes.
  if (!bytes.empty()) std::memcpy(static_cast<std::uint8_t*>(b.mapped) + offset, bytes.data(), bytes.size());
  return {};
}

// Writes into a uniform buffer that commands may already be using, as long as the bytes lie past
// everything bound so far. That lets one buffer be filled step by step while a pass is recorded:
// append, bind that range, append after it.
util::Result<> Device::append_buffer(const Buffer& buffer, std::uint64_t offset,
                                     std::span<const std::uint8_t> bytes) const {
  Buffer::State& b = *buffer.state();
  auto refuse = [&](std::string why) { return util::fail("append into buffer \"{}\": {}", b.descriptor.label, why); };
  if (b.device != state_) return refuse("the buffer belongs to another device");
  if ((b.descriptor.usage & buffer_usage::kUniform) == 0 || b.mapped == nullptr) return refuse("not a uniform buffer");
  if (offset > b.descriptor.size || bytes.size() > b.descriptor.size - offset) {
    return refuse(fmt::format("{} bytes at {} leave the {}-byte buffer", bytes.size(), offset, b.descriptor.size));
  }
  // bound_end is the highest byte that any set_bind_group on this buffer has reached. Nothing here
  // lowers it again, not even when the work completes, so a full buffer has to be replaced or
  // refilled through write_buffer.
  if (offset < b.bound_end) {
    return refuse(fmt::format("offset {} lies before byte {}, up to which commands bind it", offset, b.bound_end));
  }
  if (!bytes.empty()) std::memcpy(static_cast<std::uint8_t*>(b.mapped) + offset, bytes.data(), bytes.size());
  return {};
}

// Opens a pass on a colour target, a depth target or both, and sets viewport and scissor to the
// full size. The encoder counts as busy until the pass ends: copies, timestamps, other passes and
// submit are refused meanwhile.
util::Result<RenderPass> CommandEncoder::begin_render_pass(std::string_view label, ColorAttachment color,
                                                           std::optional<DepthAttachment> depth) {
  auto refuse = [&](std::string why) { return util::fail("render pass \"{}\": {}", label, why); };
  if (state_->pass_open) return refuse("another pass is open");
  // No colour target is fine when there is a depth attachment; that makes a depth-only pass, for
  // which set_pipeline demands a depth-only pipeline.
  if (color.target == nullptr && !depth) return refuse("no colour attachment");
  Texture::State* c = color.target != nullptr ? color.target->state().get() : nullptr;
  if (c != nullptr) {
    if (c->device != state_->device) return refuse("the colour target belongs to another device");
    if ((c->descriptor.usage & texture_usage::kRenderAttachment) == 0) {
      return refuse(fmt::format("texture \"{}\" lacks the render-attachment usage", c->descriptor.label));
    }
    if (aspect_of(c->descriptor.format) != VK_IMAGE_ASPECT_COLOR_BIT) {
      return refuse(fmt::format("{} is not a colour format", texture_format_name(c->descriptor.format)));
    }
  }
  Texture::State* z = nullptr;
  if (depth) {
    if (depth->target == nullptr) return refuse("no depth texture");
    z = depth->target->state().get();
    if (z->device != state_->device) return refuse("the depth target belongs to another device");
    if (z->descriptor.format != TextureFormat::Depth32Float ||
        (z->descriptor.usage & texture_usage::kRenderAttachment) == 0) {
      return refuse(fmt::format("texture \"{}\" is no depth attachment", z->descriptor.label));
    }
    // The render area below is taken from one attachment and applies to both.
    if (c != nullptr && (z->descriptor.width != c->descriptor.width || z->descriptor.height != c->descriptor.height)) {
      return refuse("the depth and colour attachments differ in size");
    }
  }
  VkCommandBuffer commands = state_->commands;
  // Comes before vkCmdBeginRendering and stands for the whole pass, so draws within one pass have
  // no barrier between them.
  full_barrier(commands);
  VkRenderingAttachmentInfo color_info{};
  color_info.sType = VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO;
  color_info.imageView = c != nullptr ? c->view : VK_NULL_HANDLE;
  color_info.imageLayout = VK_IMAGE_LAYOUT_GENERAL;
  // Without a clear colour the earlier contents are loaded and drawn over.
  color_info.loadOp = color.clear ? VK_ATTACHMENT_LOAD_OP_CLEAR : VK_ATTACHMENT_LOAD_OP_LOAD;
  color_info.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
  if (color.clear) {
    color_info.clearValue.color.float32[0] = static_cast<float>(color.clear->r);
    color_info.clearValue.color.float32[1] = static_cast<float>(color.clear->g);
    color_info.clearValue.color.float32[2] = static_cast<float>(color.clear->b);
    color_info.clearValue.color.float32[3] = static_cast<float>(color.clear->a);
  }
  VkRenderingAttachmentInfo depth_info{};
  if (z != nullptr) {
    depth_info.sType = VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO;
    depth_info.imageView = z->view;
    depth_info.imageLayout = VK_IMAGE_LAYOUT_GENERAL;
    depth_info.loadOp = depth->clear ? VK_ATTACHMENT_LOAD_OP_CLEAR : VK_ATTACHMENT_LOAD_OP_LOAD;
    depth_info.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
    // Vulkan reads this value only with the clear operation, so the fallback of 1.0 never takes
    // effect when the old depth is loaded.
    depth_info.clearValue.depthStencil.depth = depth->clear.value_or(1.0f);
  }
  VkRenderingInfo rendering{};
  rendering.sType = VK_STRUCTURE_TYPE_RENDERING_INFO;
  // At least one of the two exists after the checks above, so z is not null when c is.
  const TextureDescriptor& extent = c != nullptr ? c->descriptor : z->descriptor;
  rendering.renderArea = {{0, 0}, {extent.width, extent.height}};
  rendering.layerCount = 1;
  rendering.colorAttachmentCount = c != nullptr ? 1 : 0;
  rendering.pColorAttachments = c != nullptr ? &color_info : nullptr;
  rendering.pDepthAttachment = z != nullptr ? &depth_info : nullptr;
  vkCmdBeginRendering(commands, &rendering);
  // Pipelines leave both of these dynamic, so they must be set before the first draw. set_scissor
  // can narrow the second later.
  VkViewport viewport{0, 0, static_cast<float>(extent.width), static_cast<float>(extent.height), 0, 1};
  vkCmdSetViewport(commands, 0, 1, &viewport);
  VkRect2D scissor{{0, 0}, {extent.width, extent.height}};
  vkCmdSetScissor(commands, 0, 1, &scissor);

  auto pass = std::make_unique<RenderPass::State>();
  // A plain pointer to the encoder's heap-allocated state. It stays good when the CommandEncoder
  // object is moved, but a pass that is still open must not outlive the encoder, because ending it
  // writes through this pointer.
  pass->encoder = state_.get();
  pass->label = std::string(label);
  if (c != nullptr) pass->color = color.target->state();
  if (z != nullptr) pass->depth = depth->target->state();
  // The encoder needs references of its own, since the pass object is normally gone long before
  // the GPU is done.
  if (pass->color) state_->resources.push_back(pass->color);
  if (pass->depth) state_->resources.push_back(pass->depth);
  state_->pass_open = true;
  return RenderPass(std::move(pass));
}

RenderPass::RenderPass(std::unique_ptr<State> state) : state_(std::move(state)) {}
RenderPass::RenderPass(RenderPass&&) noexcept = default;
// Leaving the scope ends the pass, so an early return cannot leave the encoder stuck with an open
// one.
RenderPass::~RenderPass() { end(); }

// Can be called again without effect, and copes with a moved-from pass, whose state is null. Only
// the first call records the end and frees the encoder for copies and submit.
void RenderPass::end() {
  if (!state_ || !state_->open) return;
  vkCmdEndRendering(state_->encoder->commands);
  state_->open = false;
  state_->encoder->pass_open = false;
}

// Binds a pipeline after checking that it was built for the attachments of this pass: the same
// colour format, or none on both sides, and depth on both sides or neither. Vulkan leaves a
// mismatch undefined, so it is refused here.
util::Result<> RenderPass::set_pipeline(const RenderPipeline& pipeline) {
  auto refuse = [&](std::string why) {
    return util::fail("render pass \"{}\", pipeline \"{}\": {}", state_->label, pipeline.descriptor().label, why);
  };
  if (!state_->open) return refuse("the pass has ended");
  const RenderPipeline::State& p = *pipeline.state();
  if (p.device != state_->encoder->device) return refuse("the pipeline belongs to another device");
  if (p.descriptor.depth_only != (state_->color == nullptr)) {
    return refuse(p.descriptor.depth_only ? "the pipeline draws depth only, the pass has colour"
                                          : "the pipeline needs a colour attachment");
  }
  if (state_->color && p.descriptor.color_format != state_->color->descriptor.format) {
    return refuse(fmt::format("the pipeline targets {}, the pass {}", texture_format_name(p.descriptor.color_format),
                              texture_format_name(state_->color->descriptor.format)));
  }
  if (p.descriptor.depth.has_value() != (state_->depth != nullptr)) {
    return refuse(p.descriptor.depth ? "the pipeline needs a depth attachment" : "the pass has a depth attachment");
  }
  vkCmdBindPipeline(state_->encoder->commands, VK_PIPELINE_BIND_POINT_GRAPHICS, p.pipeline);
  // Bound groups stay valid while every group layout up to theirs is shared.
  std::size_t keep = 0;
  // Layouts are compared by identity, so two made from equal entries count as different. Going
  // from layouts [A, B, C] to [A, D] gives keep = 1: group 0 stays bound, while the others are
  // forgotten and draw asks for group 1 again.
  if (state_->pipeline) {
    const auto& before = state_->pipeline->group_layouts;
    while (keep < before.size() && keep < p.group_layouts.size() && before[keep] == p.group_layouts[keep]) ++keep;
  }
  if (state_->groups.size() > keep) state_->groups.resize(keep);
  state_->pipeline = pipeline.state();
  state_->encoder->resources.push_back(pipeline.state());
  return {};
}

// Binds a buffer to slot 0, the one slot pipelines here read from. Whether it holds enough records
// is left to draw, since that depends on the pipeline and the counts.
util::Result<> RenderPass::set_vertex_buffer(const Buffer& buffer, std::uint64_t offset) {
  auto refuse = [&](std::string why) {
    return util::fail("render pass \"{}\", vertex buffer \"{}\": {}", state_->label, buffer.descriptor().label, why);
  };
  if (!state_->open) return refuse("the pass has ended");
  if (buffer.state()->device != state_->encoder->device) return refuse("the buffer belongs to another device");
  if ((buffer.descriptor().usage & buffer_usage::kVertex) == 0) return refuse("not a vertex buffer");
  // An offset equal to the size is allowed and leaves no records. Keeping it within the size is
  // what stops the subtraction in draw from wrapping.
  if (offset > buffer.size()) return refuse(fmt::format("offset {} beyond its {} bytes", offset, buffer.size()));
  VkBuffer handle = buffer.state()->buffer;
  VkDeviceSize vk_offset = offset;
  vkCmdBindVertexBuffers(state_->encoder->commands, 0, 1, &handle, &vk_offset);
  state_->vertex_buffer = buffer.state();
  state_->vertex_offset = offset;
  state_->encoder->resources.push_back(buffer.state());
  state_->encoder->use(buffer.state());
  return {};
}

// Limits drawing to a rectangle until the next call or the end of the pass. A rectangle that
// leaves the attachment is refused rather than cut down; an empty one is accepted and hides
// everything.
util::Result<> RenderPass::set_scissor(ScissorRect rect) {
  // A pass always has at least one attachment, and when it has both they are the same size, so
  // either will serve.
  const TextureDescriptor& target = state_->color ? state_->color->descriptor : state_->depth->descriptor;
  if (!state_->open) return util::fail("render pass \"{}\": the pass has ended", state_->label);
  if (std::uint64_t{rect.x} + rect.width > target.width || std::uint64_t{rect.y} + rect.height > target.height) {
    return util::fail("render pass \"{}\": scissor ({}, {}) {}x{} leaves the {}x{} attachment", state_->label, rect.x,
                      rect.y, rect.width, rect.height, target.width, target.height);
  }
  VkRect2D scissor{{static_cast<std::int32_t>(rect.x), static_cast<std::int32_t>(rect.y)}, {rect.width, rect.height}};
  vkCmdSetScissor(state_->encoder->commands, 0, 1, &scissor);
  return {};
}

// Checks that the pipeline, its bind groups and its vertex data are all in place before recording
// the draw. The buffer check counts whole records, so reading past the end is refused here instead
// of being left to the driver.
util::Result<> RenderPass::draw(std::uint32_t vertex_count, std::uint32_t instance_count, std::uint32_t first_vertex,
                                std::uint32_t first_instance) {
  auto refuse = [&](std::string why) { return util::fail("render pass \"{}\", draw: {}", state_->label, why); };
  if (!state_->open) return refuse("the pass has ended");
  if (!state_->pipeline) return refuse("no pipeline set");
  const auto& group_layouts = state_->pipeline->group_layouts;
  for (std::size_t i = 0; i < group_layouts.size(); ++i) {
    // An entry can be missing, empty because a higher group was set first, or left with another
    // layout. All three count as not set.
    if (i >= state_->groups.size() || !state_->groups[i] || state_->groups[i]->layout != group_layouts[i]) {
      return refuse(fmt::format("bind group {} (\"{}\") is not set", i, group_layouts[i]->label));
    }
  }
  const auto& layout = state_->pipeline->descriptor.vertex_buffer;
  if (layout) {
    if (!state_->vertex_buffer) return refuse("the pipeline reads a vertex buffer and none is set");
    bool per_instance = layout->step_mode == VertexStepMode::Instance;
    // Only the range that steps through the buffer matters: instances for an instance layout,
    // vertices otherwise.
    std::uint64_t first = per_instance ? first_instance : first_vertex;
    std::uint64_t count = per_instance ? instance_count : vertex_count;
    std::uint64_t available = state_->vertex_buffer->descriptor.size - state_->vertex_offset;
    // A tail shorter than one stride does not count. A 100-byte buffer bound at offset 4 with
    // stride 16 has 96 / 16 = 6 records, so 3 records from 4 are refused (4 + 3 > 6) and 2 are
    // fine.
    std::uint64_t records = available / layout->stride;
    if (count > 0 && first + count > records) {
      return refuse(fmt::format("{} {}s from {} leave the buffer's {} records", count,
                                per_instance ? "instance" : "vertex", first, records));
    }
  }
  // An empty draw succeeds without recording anything, but only after the checks, so a missing
  // binding shows up even then.
  if (vertex_count == 0 || instance_count == 0) return {};
  vkCmdDraw(state_->encoder->commands, vertex_count, instance_count, first_vertex, first_instance);
  return {};
}

// Bind groups and uploads.

namespace {

VkDescriptorType descriptor_type(BindingKind kind) {
  switch (kind) {
    case BindingKind::UniformBuffer:
      return VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
    case BindingKind::DynamicUniformBuffer:
      return VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC;
    case BindingKind::FloatTexture:
    case BindingKind::UintTexture:
      return VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE;
    case BindingKind::Sampler:
      return VK_DESCRIPTOR_TYPE_SAMPLER;
  }
  return VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
}

// The shader's sampler type has to match the format's number type, so create_bind_group uses these
// two tests to pair textures with their slots.
bool uint_format(TextureFormat format) {
  return format == TextureFormat::R8Uint || format == TextureFormat::R16Uint || format == TextureFormat::R32Uint;
}

// Depth32Float counts as float and can be sampled as such. R8Sint and Stencil8 pass neither test,
// so they fit no texture slot.
bool float_format(TextureFormat format) {
  return !uint_format(format) && format != TextureFormat::R8Sint && format != TextureFormat::Stencil8;
}

}  // namespace

BindGroupLayout::State::~State() {
  if (layout != VK_NULL_HANDLE) vkDestroyDescriptorSetLayout(device->device, layout, nullptr);
}

// Destroying the pool also frees the one descriptor set taken from it, so the set needs no call of
// its own.
BindGroup::State::~State() {
  if (sampler != VK_NULL_HANDLE) vkDestroySampler(device->device, sampler, nullptr);
  if (pool != VK_NULL_HANDLE) vkDestroyDescriptorPool(device->device, pool, nullptr);
}

const std::string& BindGroupLayout::label() const { return state_->label; }
const std::string& BindGroup::label() const { return state_->label; }

// Describes the slots of a bind group. Each slot holds one descriptor and is visible to the vertex
// and the fragment stage alike, so a layout does not depend on which shader reads it.
util::Result<BindGroupLayout> Device::create_bind_group_layout(std::string_view label,
                                                               std::span<const BindGroupLayoutEntry> entries) const {
  auto refuse = [&](std::string why) { return util::fail("bind group layout \"{}\": {}", label, why); };
  std::vector<VkDescriptorSetLayoutBinding> bindings;
  for (const BindGroupLayoutEntry& e : entries) {
    // Unique binding numbers are also what create_bind_group relies on when it matches entries to
    // slots.
    if (std::ranges::count(entries, e.binding, &BindGroupLayoutEntry::binding) > 1) {
      return refuse(fmt::format("binding {} used twice", e.binding));
    }
    if (e.binding >= 1000) return refuse(fmt::format("binding {} above the limit 999", e.binding));
    VkDescriptorSetLayoutBinding b{};
    b.binding = e.binding;
    b.descriptorType = descriptor_type(e.kind);
    b.descriptorCount = 1;
    b.stageFlags = VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT;
    bindings.push_back(b);
  }
  auto layout = std::make_shared<BindGroupLayout::State>();
  layout->device = state_;
  layout->label = std::string(label);
  layout->entries.assign(entries.begin(), entries.end());
  // Binding order: the order dynamic offsets are given in.
  std::ranges::sort(layout->entries, {}, &BindGroupLayoutEntry::binding);
  VkDescriptorSetLayoutCreateInfo info{};
  info.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO;
  info.bindingCount = static_cast<std::uint32_t>(bindings.size());
  info.pBindings = bindings.data();
  if (VkResult r = vkCreateDescriptorSetLayout(state_->device, &info, nullptr, &layout->layout); r != VK_SUCCESS) {
    layout->layout = VK_NULL_HANDLE;
    return refuse(vk_error("vkCreateDescriptorSetLayout", r).message());
  }
  state_->label(VK_OBJECT_TYPE_DESCRIPTOR_SET_LAYOUT, reinterpret_cast<std::uint64_t>(layout->layout), layout->label);
  return BindGroupLayout(std::move(layout));
}

// Checks each entry against its slot, then creates a descriptor pool, a set and, if needed, a
// sampler, and writes the set once. The group keeps references to its buffers and textures, and
// set_bind_group passes the group on to the encoder, so they all outlive the GPU's use.
util::Result<BindGroup> Device::create_bind_group(std::string_view label, const BindGroupLayout& layout,
                                                  std::span<const BindGroupEntry> entries) const {
  auto refuse = [&](std::string why) { return util::fail("bind group \"{}\": {}", label, why); };
  const BindGroupLayout::State& l = *layout.state();
  if (l.device != state_) return refuse("the layout belongs to another device");
  // Equal counts together with the lookup per slot rule out extra and doubled entries. For slots 0
  // and 1, the entries 0 and 0 pass here, but then slot 1 finds none.
  if (entries.size() != l.entries.size()) {
    return refuse(fmt::format("{} entries for a layout of {}", entries.size(), l.entries.size()));
  }
  auto group = std::make_shared<BindGroup::State>();
  group->device = state_;
  group->label = std::string(label);
  group->layout = layout.state();
  for (const BindGroupLayoutEntry& slot : l.entries) {
    auto e = std::ranges::find(entries, slot.binding, &BindGroupEntry::binding);
    if (e == entries.end()) return refuse(fmt::format("binding {} has no entry", slot.binding));
    switch (slot.kind) {
      case BindingKind::UniformBuffer:
      case BindingKind::DynamicUniformBuffer: {
        if (e->buffer == nullptr) return refuse(fmt::format("binding {} needs a uniform buffer", slot.binding));
        const Buffer::State& b = *e->buffer->state();
        if (b.device != state_)
          return refuse(fmt::format("binding {}: the buffer belongs to another device", slot.binding));
        if ((b.descriptor.usage & buffer_usage::kUniform) == 0) {
          return refuse(
              fmt::format("binding {}: buffer \"{}\" lacks the uniform usage", slot.binding, b.descriptor.label));
        }
        // A dynamic entry is checked at its base position only; set_bind_group checks it again
        // with the offset added.
        if (e->size == 0 || e->offset > b.descriptor.size || e->size > b.descriptor.size - e->offset) {
          return refuse(fmt::format("binding {}: {} bytes at {} leave the {}-byte buffer", slot.binding, e->size,
                                    e->offset, b.descriptor.size));
        }
        if (e->offset % state_->limits.min_uniform_buffer_offset_alignment != 0) {
          return refuse(fmt::format("binding {}: offset {} is not a multiple of {}", slot.binding, e->offset,
                                    state_->limits.min_uniform_buffer_offset_alignment));
        }
        if (e->size > state_->limits.max_uniform_buffer_binding_size) {
          return refuse(fmt::format("binding {}: {} bytes above the uniform binding limit {}", slot.binding, e->size,
                                    state_->limits.max_uniform_buffer_binding_size));
        }
        break;
      }
      case BindingKind::FloatTexture:
      case BindingKind::UintTexture: {
        if (e->texture == nullptr) return refuse(fmt::format("binding {} needs a texture", slot.binding));
        const Texture::State& t = *e->texture->state();
        if (t.device != state_)
          return refuse(fmt::format("binding {}: the texture belongs to another device", slot.binding));
        if ((t.descriptor.usage & texture_usage::kTextureBinding) == 0) {
          return refuse(fmt::format("binding {}: texture \"{}\" lacks the texture-binding usage", slot.binding,
                                    t.descriptor.label));
        }
        bool fits = slot.kind == BindingKind::UintTexture ? uint_format(t.descriptor.format)
                                                          : float_format(t.descriptor.format);
        if (!fits) {
          return refuse(fmt::format("binding {}: {} does not fit a {} binding", slot.binding,
                                    texture_format_name(t.descriptor.format),
                                    slot.kind == BindingKind::UintTexture ? "unsigned-integer" : "float"));
        }
        break;
      }
      case BindingKind::Sampler:
        // The group makes its own sampler, so an entry for such a slot carries only the binding
        // number.
        if (e->buffer != nullptr || e->texture != nullptr) {
          return refuse(fmt::format("binding {} is a sampler and takes no resource", slot.binding));
        }
        break;
    }
  }

  // The pool is sized for exactly this one set. Types with a count of 0 are dropped below, because
  // Vulkan does not accept an empty pool size.
  std::array<VkDescriptorPoolSize, 4> sizes{{{VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, 0},
                                             {VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC, 0},
                                             {VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, 0},
                                             {VK_DESCRIPTOR_TYPE_SAMPLER, 0}}};
  for (const BindGroupLayoutEntry& slot : l.entries) {
    for (auto& size : sizes) {
      if (size.type == descriptor_type(slot.kind)) ++size.descriptorCount;
    }
  }
  std::vector<VkDescriptorPoolSize> used;
  for (const auto& size : sizes) {
    if (size.descriptorCount > 0) used.push_back(size);
  }
  VkDescriptorPoolCreateInfo pool{};
  pool.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO;
  pool.maxSets = 1;
  pool.poolSizeCount = static_cast<std::uint32_t>(used.size());
  pool.pPoolSizes = used.data();
  if (VkResult r = vkCreateDescriptorPool(state_->device, &pool, nullptr, &group->pool); r != VK_SUCCESS) {
    group->pool = VK_NULL_HANDLE;
    return refuse(vk_error("vkCreateDescriptorPool", r).message());
  }
  VkDescriptorSetAllocateInfo allocate{};
  allocate.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO;
  allocate.descriptorPool = group->pool;
  allocate.descriptorSetCount = 1;
  allocate.pSetLayouts = &l.layout;
  if (VkResult r = vkAllocateDescriptorSets(state_->device, &allocate, &group->set); r != VK_SUCCESS) {
    return refuse(vk_error("vkAllocateDescriptorSets", r).message());
  }
  bool needs_sampler =
      std::ranges::any_of(l.entries, [](const BindGroupLayoutEntry& e) { return e.kind == BindingKind::Sampler; });
  // One sampler serves all the sampler slots of the group: nearest texel, clamped at the edges.
  // Textures here have a single mip level, so the level of detail stops at 0.
  if (needs_sampler) {
    VkSamplerCreateInfo sampler{};
    sampler.sType = VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO;
    sampler.magFilter = VK_FILTER_NEAREST;
    sampler.minFilter = VK_FILTER_NEAREST;
    sampler.mipmapMode = VK_SAMPLER_MIPMAP_MODE_NEAREST;
    sampler.addressModeU = sampler.addressModeV = sampler.addressModeW = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
    sampler.maxLod = 0.0f;
    if (VkResult r = vkCreateSampler(state_->device, &sampler, nullptr, &group->sampler); r != VK_SUCCESS) {
      group->sampler = VK_NULL_HANDLE;
      return refuse(vk_error("vkCreateSampler", r).message());
    }
  }
  std::vector<VkDescriptorBufferInfo> buffer_infos;
  std::vector<VkDescriptorImageInfo> image_infos;
  // The writes below keep pointers into these two vectors. Each slot adds at most one element, so
  // with this reserve push_back never reallocates; without it the earlier pointers would dangle.
  buffer_infos.reserve(l.entries.size());
  image_infos.reserve(l.entries.size());
  std::vector<VkWriteDescriptorSet> writes;
  for (const BindGroupLayoutEntry& slot : l.entries) {
    // The first loop has already shown that each slot has an entry, so the result can be
    // dereferenced unchecked.
    const BindGroupEntry& e = *std::ranges::find(entries, slot.binding, &BindGroupEntry::binding);
    VkWriteDescriptorSet write{};
    write.sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
    write.dstSet = group->set;
    write.dstBinding = slot.binding;
    write.descriptorCount = 1;
    write.descriptorType = descriptor_type(slot.kind);
    if (slot.kind == BindingKind::UniformBuffer || slot.kind == BindingKind::DynamicUniformBuffer) {
      bool dynamic = slot.kind == BindingKind::DynamicUniformBuffer;
      // Stores the end of the window at dynamic offset 0 and the buffer's size. An entry of 64
      // bytes at 256 in a 1024-byte buffer gives {320, 1024}. The layout's entries are sorted, so
      // the windows follow binding order, the order Vulkan reads dynamic offsets in.
      if (dynamic) group->dynamic_windows.push_back({e.offset + e.size, e.buffer->state()->descriptor.size});
      group->uniform_ranges.push_back({e.buffer->state(), e.offset + e.size, dynamic});
      buffer_infos.push_back({e.buffer->state()->buffer, e.offset, e.size});
      write.pBufferInfo = &buffer_infos.back();
      // The first list keeps the buffer alive; the second is what set_bind_group walks to mark the
      // buffers as busy.
      group->resources.push_back(e.buffer->state());
      group->buffers.push_back(e.buffer->state());
    } else if (slot.kind == BindingKind::Sampler) {
      image_infos.push_back({group->sampler, VK_NULL_HANDLE, VK_IMAGE_LAYOUT_UNDEFINED});
      write.pImageInfo = &image_infos.back();
    } else {
      // The layout named here has to be the one the image is in when the shader reads it, which is
      // the general layout that textures rest in.
      image_infos.push_back({VK_NULL_HANDLE, e.texture->state()->view, VK_IMAGE_LAYOUT_GENERAL});
      write.pImageInfo = &image_infos.back();
      group->resources.push_back(e.texture->state());
    }
    writes.push_back(write);
  }
  vkUpdateDescriptorSets(state_->device, static_cast<std::uint32_t>(writes.size()), writes.data(), 0, nullptr);
  state_->label(VK_OBJECT_TYPE_DESCRIPTOR_SET, reinterpret_cast<std::uint64_t>(group->set), group->label);
  return BindGroup(std::move(group));
}

// Binds a group to a set number of the current pipeline, so set_pipeline must come first. One
// offset is needed for each dynamic uniform slot, in binding order. Binding also raises bound_end
// on the uniform buffers, which closes those bytes to append_buffer.
util::Result<> RenderPass::set_bind_group(std::uint32_t index, const BindGroup& group,
                                          std::span<const std::uint32_t> dynamic_offsets) {
  auto refuse = [&](std::string why) {
    return util::fail("render pass \"{}\", bind group \"{}\": {}", state_->label, group.label(), why);
  };
  if (!state_->open) return refuse("the pass has ended");
  if (!state_->pipeline) return refuse("no pipeline set");
  const auto& layouts = state_->pipeline->group_layouts;
  if (index >= layouts.size()) {
    return refuse(fmt::format("the pipeline has {} groups, not group {}", layouts.size(), index));
  }
  // The same layout object is required, not just equal entries; draw and set_pipeline compare in
  // the same way.
  if (group.state()->layout != layouts[index]) {
    return refuse(fmt::format("made with layout \"{}\", the pipeline's group {} is \"{}\"",
                              group.state()->layout->label, index, layouts[index]->label));
  }
  const auto& windows = group.state()->dynamic_windows;
  if (dynamic_offsets.size() != windows.size()) {
    return refuse(
        fmt::format("{} dynamic offsets for {} dynamic uniform entries", dynamic_offsets.size(), windows.size()));
  }
  std::uint32_t alignment = group.state()->device->limits.min_uniform_buffer_offset_alignment;
  for (std::size_t i = 0; i < windows.size(); ++i) {
    if (dynamic_offsets[i] % alignment != 0) {
      return refuse(fmt::format("dynamic offset {} is not a multiple of {}", dynamic_offsets[i], alignment));
    }
    // With the window {320, 1024}, an offset of 512 ends at 832 and fits, while 768 ends at 1088
    // and is refused. The sum is 64-bit, so it cannot wrap.
    if (windows[i].first + dynamic_offsets[i] > windows[i].second) {
      return refuse(fmt::format("dynamic offset {} moves the window past the {}-byte buffer", dynamic_offsets[i],
                                windows[i].second));
    }
  }
  vkCmdBindDescriptorSets(state_->encoder->commands, VK_PIPELINE_BIND_POINT_GRAPHICS, state_->pipeline->layout, index,
                          1, &group.state()->set, static_cast<std::uint32_t>(dynamic_offsets.size()),
                          dynamic_offsets.data());
  // uniform_ranges holds fixed and dynamic slots together in binding order, so the next offset is
  // taken only when a dynamic one comes up.
  std::size_t next_dynamic = 0;
  for (const auto& range : group.state()->uniform_ranges) {
    std::uint64_t end = range.end + (range.dynamic ? dynamic_offsets[next_dynamic++] : 0);
    // Continuing the example, a range ending at 320 with offset 512 raises bound_end to 832, and
    // the next append may start there. The maximum keeps an earlier, higher binding protected.
    range.buffer->bound_end = std::max(range.buffer->bound_end, end);
  }
  // Groups may be set in any order. The slots in between stay null, and draw reports them as not
  // set.
  if (state_->groups.size() < layouts.size()) state_->groups.resize(layouts.size());
  state_->groups[index] = group.state();
  state_->encoder->resources.push_back(group.state());
  for (const auto& buffer : group.state()->buffers) state_->encoder->use(buffer);
  return {};
}

// Uploads a rectangle through a temporary staging buffer in a submission of its own. The upload is
// queued at once, so an encoder recorded earlier but submitted later already sees the new texels.
// The bytes are copied before this returns, so the caller may reuse its memory.
util::Result<> Device::write_texture(const Texture& texture, std::uint32_t x, std::uint32_t y, std::uint32_t width,
                                     std::uint32_t height, std::span<const std::uint8_t> bytes,
                                     std::uint32_t bytes_per_row) const {
  const Texture::State& t = *texture.state();
  auto refuse = [&](std::string why) { return util::fail("write into texture \"{}\": {}", t.descriptor.label, why); };
  if (t.device != state_) return refuse("the texture belongs to another device");
  if ((t.descriptor.usage & texture_usage::kCopyDst) == 0)
    return refuse("the texture lacks the copy-destination usage");
  if (width == 0 || height == 0) return refuse("empty region");
  if (std::uint64_t{x} + width > t.descriptor.width || std::uint64_t{y} + height > t.descriptor.height) {
    return refuse(fmt::format("region ({}, {}) {}x{} leaves the {}x{} texture", x, y, width, height, t.descriptor.width,
                              t.descriptor.height));
  }
  std::uint32_t texel = bytes_per_texel(t.descriptor.format);
  std::uint64_t row = std::uint64_t{width} * texel;
  // Rows may be padded, but only by whole texels, because the copy below states the row length in
  // texels.
  if (bytes_per_row < row || bytes_per_row % texel != 0) {
    return refuse(fmt::format("{} bytes per row for rows of {} bytes", bytes_per_row, row));
  }
  // The last row may come without padding. For 3x2 texels of 4 bytes at 16 bytes per row, 16 + 12
  // = 28 bytes are enough.
  std::uint64_t needed = std::uint64_t{bytes_per_row} * (height - 1) + row;
  if (bytes.size() < needed) return refuse(fmt::format("{} bytes given, {} needed", bytes.size(), needed));

  // Map-write memory is mapped from creation on, so the copy below needs no further check.
  auto staging = create_buffer({"Texture Upload", needed, buffer_usage::kMapWrite | buffer_usage::kCopySrc});
  if (!staging) return refuse(staging.error().message());
  Buffer::State& s = *staging->state();
  std::memcpy(s.mapped, bytes.data(), static_cast<std::size_t>(needed));
  VkImage image = t.image;
  VkBuffer staged = s.buffer;
  VkBufferImageCopy region{};
  region.bufferRowLength = bytes_per_row / texel;
  region.bufferImageHeight = height;
  region.imageSubresource = {aspect_of(t.descriptor.format), 0, 0, 1};
  region.imageOffset = {static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), 0};
  region.imageExtent = {width, height, 1};
  // Capturing by reference is fine, since the callback runs inside this call. The local staging
  // buffer goes out of scope before the GPU has read it, so its state is passed along as a
  // resource and lives until the submission completes.
  auto submitted = state_->submit_now(
      [&](VkCommandBuffer commands) {
        vkCmdCopyBufferToImage(commands, staged, image, VK_IMAGE_LAYOUT_GENERAL, 1, &region);
      },
      {staging->state(), texture.state()});
  if (!submitted) return refuse(submitted.error().message());
  return {};
}

}  // namespace render::gpu

// Timestamp queries.

namespace render::gpu {

QuerySet::State::~State() {
  if (pool != VK_NULL_HANDLE) vkDestroyQueryPool(device->device, pool, nullptr);
}

const std::string& QuerySet::label() const { return state_->label; }
std::uint32_t QuerySet::count() const { return state_->count; }
bool Device::supports_timestamps() const { return state_->timestamps; }
// Nanoseconds per tick. Two timestamps 1000 ticks apart at a period of 10 lie 10000 ns apart.
double Device::timestamp_period() const { return state_->timestamp_period; }

// Creates a pool of timestamp slots. The usual path is write_timestamp for each slot,
// resolve_timestamps into a map-read buffer, then submit, wait and read.
util::Result<QuerySet> Device::create_timestamp_queries(std::string_view label, std::uint32_t count) const {
  auto refuse = [&](std::string why) { return util::fail("query set \"{}\": {}", label, why); };
  if (!state_->timestamps) return refuse("the queue writes no timestamps");
  if (count == 0 || count > 4096) return refuse(fmt::format("{} queries outside 1..4096", count));
  auto queries = std::make_shared<QuerySet::State>();
  queries->device = state_;
  queries->label = std::string(label);
  queries->count = count;
  VkQueryPoolCreateInfo info{};
  info.sType = VK_STRUCTURE_TYPE_QUERY_POOL_CREATE_INFO;
  info.queryType = VK_QUERY_TYPE_TIMESTAMP;
  info.queryCount = count;
  if (VkResult r = vkCreateQueryPool(state_->device, &info, nullptr, &queries->pool); r != VK_SUCCESS) {
    queries->pool = VK_NULL_HANDLE;
    return refuse(vk_error("vkCreateQueryPool", r).message());
  }
  state_->label(VK_OBJECT_TYPE_QUERY_POOL, reinterpret_cast<std::uint64_t>(queries->pool), queries->label);
  return QuerySet(std::move(queries));
}

// Records a timestamp into one slot. It is refused inside a render pass, because Vulkan does not
// allow a query reset there.
util::Result<> CommandEncoder::write_timestamp(const QuerySet& queries, std::uint32_t index) {
  const QuerySet::State& q = *queries.state();
  if (state_->pass_open) return util::fail("timestamp into \"{}\": a render pass is open", q.label);
  if (q.device != state_->device) return util::fail("timestamp into \"{}\": another device's queries", q.label);
  if (index >= q.count) return util::fail("timestamp into \"{}\": query {} of {}", q.label, index, q.count);
  // A query has to be reset before each write. Resetting just this slot leaves the others alone
  // and lets the same slot be used again in a later recording.
  vkCmdResetQueryPool(state_->commands, q.pool, index, 1);
  // The bottom of the pipe means that the time is taken once the commands recorded before it have
  // finished.
  vkCmdWriteTimestamp(state_->commands, VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT, q.pool, index);
  state_->resources.push_back(queries.state());
  return {};
}

// Copies the raw tick values of `count` slots into a buffer as 64-bit numbers, 8 bytes apart. They
// are ticks, not nanoseconds; multiply differences by Device::timestamp_period.
util::Result<> CommandEncoder::resolve_timestamps(const QuerySet& queries, std::uint32_t first, std::uint32_t count,
                                                  const Buffer& destination, std::uint64_t offset) {
  const QuerySet::State& q = *queries.state();
  Buffer::State& b = *destination.state();
  auto refuse = [&](std::string why) {
    return util::fail("timestamps of \"{}\" into \"{}\": {}", q.label, b.descriptor.label, why);
  };
  if (state_->pass_open) return refuse("a render pass is open");
  if (q.device != state_->device || b.device != state_->device) return refuse("the objects belong to another device");
  // Written as a subtraction so that a huge count cannot overflow: of 4 queries, 3 from slot 2
  // fail because only 2 remain.
  if (count == 0 || first > q.count || count > q.count - first) {
    return refuse(fmt::format("{} queries from {} of {}", count, first, q.count));
  }
  if ((b.descriptor.usage & buffer_usage::kCopyDst) == 0) return refuse("the buffer lacks the copy-destination usage");
  // Each result takes 8 bytes and has to be aligned to 8. In a 32-byte buffer at offset 16, 2
  // results fit exactly and 3 (24 bytes) do not.
  if (offset % 8 != 0 || offset > b.descriptor.size || std::uint64_t{count} * 8 > b.descriptor.size - offset) {
    return refuse(
        fmt::format("{} bytes at {} leave the {}-byte buffer", std::uint64_t{count} * 8, offset, b.descriptor.size));
  }
  full_barrier(state_->commands);
  // The wait flag makes the GPU hold the copy until the results are there, so each slot in the
  // range must have been written by a timestamp before this point.
  vkCmdCopyQueryPoolResults(state_->commands, q.pool, first, count, b.buffer, offset, 8,
                            VK_QUERY_RESULT_64_BIT | VK_QUERY_RESULT_WAIT_BIT);
  VkBufferMemoryBarrier barrier{};
  barrier.sType = VK_STRUCTURE_TYPE_BUFFER_MEMORY_BARRIER;
  barrier.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
  // As in copy_texture_to_buffer, the CPU may read the results after the wait only because this
  // barrier names the host read.
  barrier.dstAccessMask = VK_ACCESS_HOST_READ_BIT;
  barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
  barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
  barrier.buffer = b.buffer;
  barrier.size = VK_WHOLE_SIZE;
  vkCmdPipelineBarrier(state_->commands, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_HOST_BIT, 0, 0, nullptr, 1,
                       &barrier, 0, nullptr);
  state_->resources.push_back(queries.state());
  state_->resources.push_back(destination.state());
  state_->use(destination.state());
  return {};
}

// A set of mapped buffers that small writes are packed into, so that frequent uploads do not each
// create a buffer. Chunks are kept for reuse and never given back before the belt itself is
// destroyed.
struct StagingBelt::State {
  // An open chunk is being filled, and `used` marks where the next write goes. A closed one waits
  // until the GPU is done with it and then starts again at 0.
  struct Chunk {
    Buffer buffer;
    std::uint64_t used = 0;
    bool open = false;
  };
  std::uint64_t chunk_size = 0;
  std::vector<Chunk> chunks;
};

StagingBelt::StagingBelt(std::uint64_t chunk_size) : state_(std::make_unique<State>()) {
  state_->chunk_size = chunk_size;
}
StagingBelt::StagingBelt(StagingBelt&&) noexcept = default;
StagingBelt& StagingBelt::operator=(StagingBelt&&) noexcept = default;
StagingBelt::~StagingBelt() = default;
std::uint64_t StagingBelt::chunk_size() const { return state_->chunk_size; }
std::size_t StagingBelt::chunk_count() const { return state_->chunks.size(); }

// Call this once the writes for a submission are recorded. Closing a chunk makes it a candidate
// for reuse, but write still skips it while in_use says so, which covers commands that are not
// submitted yet. Chunks that are never closed are only filled up, not reused.
void StagingBelt::finish() {
  for (State::Chunk& chunk : state_->chunks) chunk.open = false;
}

// Puts the bytes into a chunk and records a copy from there into the destination, so the write
// takes its place among the encoder's other commands. That makes it usable while earlier
// submissions still read the destination, which write_buffer would refuse.
util::Result<> StagingBelt::write(const Device& device, CommandEncoder& encoder, const Buffer& destination,
                                  std::uint64_t offset, std::span<const std::uint8_t> bytes) {
  auto refuse = [&](std::string why) {
    return util::fail("staged write into buffer \"{}\": {}", destination.descriptor().label, why);
  };
  std::uint64_t size = bytes.size();
  // Sizes in steps of 4 also keep `used` a multiple of 4, so the source offset always meets the
  // alignment rule of copy_buffer_to_buffer.
  if (size == 0 || size % 4 != 0) return refuse(fmt::format("{} bytes is not a positive multiple of 4", size));
  if (encoder.state().device != device.state()) return refuse("the encoder belongs to another device");
  State::Chunk* chosen = nullptr;
  // Takes the first open chunk with enough room left. In a 1024-byte chunk, a write of 100 bytes
  // and one of 200 land at 0 and 100 and leave `used` at 300.
  for (State::Chunk& chunk : state_->chunks) {
    if (chunk.open && chunk.buffer.size() - chunk.used >= size) {
      chosen = &chunk;
      break;
    }
  }
  // Next, a closed chunk that the GPU has finished with. Restarting at 0 overwrites its old
  // contents, so the in_use test is essential here.
  if (chosen == nullptr) {
    for (State::Chunk& chunk : state_->chunks) {
      if (!chunk.open && !chunk.buffer.in_use() && chunk.buffer.size() >= size) {
        chunk.open = true;
        chunk.used = 0;
        chosen = &chunk;
        break;
      }
    }
  }
  if (chosen == nullptr) {
    // A write larger than the chunk size gets a chunk of exactly its own size: with 1024-byte
    // chunks, 5000 bytes make a 5000-byte one.
    auto made = device.create_buffer(
        {"Staging Belt Chunk", std::max(state_->chunk_size, size), buffer_usage::kMapWrite | buffer_usage::kCopySrc});
    if (!made) return std::unexpected(made.error().context("staging belt chunk"));
    state_->chunks.push_back({std::move(*made), 0, true});
    // The pointer is taken after push_back, since growing the vector may move the chunks.
    chosen = &state_->chunks.back();
  }
  // The region past `used` of an open chunk is referenced by no command yet.
  std::uint64_t at = chosen->used;
  // The copy is recorded before the bytes are in place, which works because the GPU reads them
  // only after submit. If it is refused, `used` has not moved and the space stays free for the
  // next write.
  if (auto copied = encoder.copy_buffer_to_buffer(chosen->buffer, at, destination, offset, size); !copied) {
    return copied;
  }
  std::memcpy(static_cast<std::uint8_t*>(chosen->buffer.state()->mapped) + at, bytes.data(), size);
  chosen->used = at + size;
  return {};
}

}  // namespace render::gpu
