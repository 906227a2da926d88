/*
 * Hands out aligned slices of one uniform buffer, so many draws can share a bind group and differ
 * only in their dynamic offset. create builds the layout and the first buffer; write appends at
 * the cursor and calls new_slots for a larger buffer when a whole window no longer fits. Buffer,
 * bind group and cursor belong together and are replaced together.
 */
#include "render/uniform_windows.h"

#include <algorithm>
#include <array>
#include <vector>

#include "util/panic.h"

namespace render {
namespace {

// Rounds up to a multiple of a non-zero alignment: with 256, 80 becomes 256 and 256 stays.
std::uint64_t round_up(std::uint64_t value, std::uint64_t alignment) {
  return (value + alignment - 1) / alignment * alignment;
}

}  // namespace

util::Result<UniformWindows> UniformWindows::create(const gpu::Device& device, std::string label, std::uint32_t binding,
                                                    std::uint64_t window, std::uint32_t initial) {
  std::uint64_t alignment = device.limits().min_uniform_buffer_offset_alignment;
  util::check_invariant(alignment != 0, "the device has a uniform offset alignment");
  if (window == 0) return util::fail("uniform windows \"{}\": empty windows", label);
  const std::array<gpu::BindGroupLayoutEntry, 1> entries{{{binding, gpu::BindingKind::DynamicUniformBuffer}}};
  TILMARK_TRY(gpu::BindGroupLayout layout, device.create_bind_group_layout(label, entries));
  UniformWindows windows(device, std::move(layout));
  windows.label_ = std::move(label);
  windows.binding_ = binding;
  windows.window_ = window;
  windows.alignment_ = alignment;
  // One window is added for the zeros at offset 0, and at least one must remain for records, so
  // initial 0 gives 2.
  std::uint64_t count = std::max<std::uint64_t>(std::uint64_t{initial} + 1, 2);
  TILMARK_TRY_VOID(windows.new_slots(round_up(window, alignment) * count));
  return windows;
}

util::Result<> UniformWindows::new_slots(std::uint64_t size) {
  TILMARK_TRY(gpu::Buffer buffer,
              device_->create_buffer({label_, size, gpu::buffer_usage::kUniform | gpu::buffer_usage::kCopyDst}));
  // Fresh memory is not promised to be zero: the first window is cleared.
  const std::vector<std::uint8_t> zero(window_, 0);
  TILMARK_TRY_VOID(device_->write_buffer(buffer, 0, zero));
  const std::array<gpu::BindGroupEntry, 1> entries{{{binding_, &buffer, 0, window_, nullptr}}};
  TILMARK_TRY(gpu::BindGroup group, device_->create_bind_group(label_, layout_, entries));
  // The members change only after every step has succeeded, so a failure leaves the old buffer in
  // use. The cursor starts past the zero window.
  buffer_ = std::move(buffer);
  group_ = std::move(group);
  cursor_ = round_up(window_, alignment_);
  return {};
}

util::Result<std::pair<gpu::BindGroup, std::uint32_t>> UniformWindows::write(std::span<const std::uint8_t> bytes) {
  util::check_invariant(bytes.size() <= window_, "records fit one window");
  // Tests for a full window even when the record is shorter, because the binding covers window_
  // bytes from the offset. With window 80, alignment 256 and a 1024-byte buffer, records start at
  // 256, 512 and 768; at cursor 1024 a 2048-byte buffer takes over and the offset is 256 again.
  if (buffer_.size() < cursor_ + window_) TILMARK_TRY_VOID(new_slots(buffer_.size() * 2));
  TILMARK_TRY_VOID(device_->append_buffer(buffer_, cursor_, bytes));
  auto offset = static_cast<std::uint32_t>(cursor_);
  cursor_ = round_up(cursor_ + bytes.size(), alignment_);
  return std::pair{group_, offset};
}

}  // namespace render
