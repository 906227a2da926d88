#pragma once

// Uniform windows: a dynamic-offset uniform allocator for per-draw records.
// Each write lands in a fresh window of the current buffer and returns the
// bind group with the window's offset; a full buffer is replaced by one twice
// its size (bind groups handed out keep the old one alive). The first window
// of every buffer is never written and stays zero.

#include <cstdint>
#include <span>
#include <string>
#include <utility>

#include "render/gpu.h"
#include "util/error.h"

namespace render {

class UniformWindows {
 public:
  // A layout with one dynamic uniform entry at `binding`, windows of
  // `window` bytes, and room for max(initial + 1, 2) windows.
  static util::Result<UniformWindows> create(const gpu::Device& device, std::string label, std::uint32_t binding,
                                             std::uint64_t window, std::uint32_t initial);

  const gpu::BindGroupLayout& layout() const { return layout_; }
  std::uint64_t alignment() const { return alignment_; }
  // Records longer than a window stop the program.
  util::Result<std::pair<gpu::BindGroup, std::uint32_t>> write(std::span<const std::uint8_t> bytes);
  std::pair<gpu::BindGroup, std::uint32_t> zeros() const { return {group_, 0}; }
  std::uint64_t buffer_size() const { return buffer_.size(); }

 private:
  UniformWindows(const gpu::Device& device, gpu::BindGroupLayout layout)
      : device_(&device), layout_(std::move(layout)) {}
  util::Result<> new_slots(std::uint64_t size);

  const gpu::Device* device_;
  gpu::BindGroupLayout layout_;
  std::string label_;
  std::uint32_t binding_ = 0;
  std::uint64_t window_ = 0;
  std::uint64_t alignment_ = 0;
  gpu::Buffer buffer_{nullptr};
  gpu::BindGroup group_{nullptr};
  std::uint64_t cursor_ = 0;
};

}  // namespace render
