/*
 * Checks the pure functions that decide which limits to request from an adapter and how an adapter
 * is classed. They take plain values, so no device is created. The texture size is chosen first,
 * passed into one of two request builders, and the resulting limits decide whether the WebGL path
 * is taken.
 */
#include <gtest/gtest.h>

#include "render/gpu.h"

namespace render::gpu {
namespace {

// Integrated and CPU devices are held to 8192 unless the backend is Metal; the others here stop at
// 16384. An adapter offering less keeps its own maximum, as with 4096. The last column is true
// only where the 8192 cap lowered the size, so 32768 reduced to 16384 does not count.
TEST(RequestedTextureDim, SharedMemoryDevicesAreCappedExceptOnMetal) {
  struct Case {
    Backend backend;
    DeviceType type;
    std::uint32_t adapter_max;
    std::uint32_t requested;
    bool cap_named;
  };
  const Case cases[] = {
      {Backend::Vulkan, DeviceType::IntegratedGpu, 16384, 8192, true},
      {Backend::Metal, DeviceType::IntegratedGpu, 16384, 16384, false},
      {Backend::Vulkan, DeviceType::Cpu, 16384, 8192, true},
      {Backend::Vulkan, DeviceType::DiscreteGpu, 32768, 16384, false},
      {Backend::Vulkan, DeviceType::IntegratedGpu, 4096, 4096, false},
      {Backend::Dx12, DeviceType::DiscreteGpu, 4096, 4096, false},
  };
  for (const Case& c : cases) {
    std::uint32_t requested = requested_texture_dim(c.backend, c.type, c.adapter_max);
    EXPECT_EQ(requested, c.requested) << backend_name(c.backend) << " " << device_type_name(c.type);
    EXPECT_EQ(shared_memory_cap_applies(c.adapter_max, requested), c.cap_named)
        << backend_name(c.backend) << " " << device_type_name(c.type);
  }
}

// The texture size comes from the argument, not from the adapter's 16384.
TEST(StandardRequestLimits, DefaultsWithTheRequestedSizeAndInterStageVariables) {
  Limits adapter = default_limits();
  adapter.max_texture_dimension_2d = 16384;
  adapter.max_inter_stage_shader_variables = 15;
  Limits asked = standard_request_limits(adapter, 8192);
  EXPECT_EQ(asked.max_inter_stage_shader_variables, 15u);
  EXPECT_EQ(asked.max_texture_dimension_2d, 8192u);
  EXPECT_EQ(asked.max_storage_buffers_per_shader_stage, 8u);
  EXPECT_EQ(asked.max_uniform_buffer_binding_size, 64u * 1024);
  EXPECT_EQ(asked.max_buffer_size, 256u * 1024 * 1024);
  EXPECT_EQ(asked.min_uniform_buffer_offset_alignment, 256u);

  // The request is the smaller of the adapter's value and 16: 15 stays 15, 31 becomes 16.
  adapter.max_inter_stage_shader_variables = 31;
  EXPECT_EQ(standard_request_limits(adapter, 8192).max_inter_stage_shader_variables, 16u);
  EXPECT_FALSE(webgl_fallback(asked));
}

TEST(NoStorageRequestLimits, ZeroStorageAndComputeSoTheWebglPathIsTaken) {
  Limits adapter = default_limits();
  adapter.max_texture_dimension_2d = 16384;
  Limits asked = no_storage_request_limits(adapter, 4096);
  EXPECT_EQ(asked.max_texture_dimension_2d, 4096u);
  EXPECT_EQ(asked.max_storage_buffers_per_shader_stage, 0u);
  EXPECT_EQ(asked.max_storage_textures_per_shader_stage, 0u);
  EXPECT_EQ(asked.max_storage_buffer_binding_size, 0u);
  EXPECT_EQ(asked.max_compute_workgroups_per_dimension, 0u);
  // Sampled textures are not part of the storage cut and keep the adapter's value.
  EXPECT_EQ(asked.max_sampled_textures_per_shader_stage, adapter.max_sampled_textures_per_shader_stage);
  EXPECT_TRUE(webgl_fallback(asked));
}

// Maximums must be at least what is asked, but an alignment works the other way. Offset 256 is not
// a multiple of 512, so 512 is refused, while 16 divides it and passes.
TEST(UnmetLimit, NamesTheFirstLimitTheAdapterCannotMeet) {
  Limits offered = default_limits();
  EXPECT_EQ(unmet_limit(default_limits(), offered), std::nullopt);
  offered.max_bind_groups = 2;
  EXPECT_EQ(unmet_limit(default_limits(), offered), "max_bind_groups 4 above the adapter's 2");
  // Starts again from the defaults so the lowered bind group count is not reported in place of the
  // alignment.
  offered = default_limits();
  offered.min_uniform_buffer_offset_alignment = 512;  // coarser than asked
  EXPECT_EQ(unmet_limit(default_limits(), offered), "min_uniform_buffer_offset_alignment 256 below the adapter's 512");
  offered.min_uniform_buffer_offset_alignment = 16;  // finer: fine
  EXPECT_EQ(unmet_limit(default_limits(), offered), std::nullopt);
}

// The two classifications differ: a CPU adapter on Vulkan is no graphics card yet counts as shared
// memory, and an integrated GPU on Metal does not.
TEST(GraphicsCard, IsAnyAdapterThatIsNotACpu) {
  AdapterInfo adapter;
  for (DeviceType type :
       {DeviceType::Other, DeviceType::IntegratedGpu, DeviceType::DiscreteGpu, DeviceType::VirtualGpu}) {
    adapter.device_type = type;
    EXPECT_TRUE(graphics_card(adapter)) << device_type_name(type);
  }
  adapter.device_type = DeviceType::Cpu;
  EXPECT_FALSE(graphics_card(adapter));
  EXPECT_TRUE(shared_memory_graphics(Backend::Vulkan, DeviceType::Cpu));
  EXPECT_FALSE(shared_memory_graphics(Backend::Metal, DeviceType::IntegratedGpu));
  EXPECT_FALSE(shared_memory_graphics(Backend::Vulkan, DeviceType::DiscreteGpu));
}

}  // namespace
}  // namespace render::gpu
