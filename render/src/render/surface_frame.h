#pragma once

// Surface frames: acquiring the texture a frame is drawn into (recovering an
// outdated or lost surface once per call), handing the frame off, following
// resizes and the synchronisation setting, the depth texture and the capture
// target that match the surface, and the process-wide lost-device message.
//
// The window system is a platform interface (`Window`, `Surface`). This build
// has one implementation, the headless surface: textures of the device that a
// frame draws into and "presents" by keeping them, with statuses that can be
// injected ahead of acquisitions. A window-system surface plugs in behind the
// same interface.

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "render/frame_handoff.h"
#include "render/gpu.h"
#include "util/error.h"

namespace render::surface {

enum class SurfaceStatus : std::uint8_t { Success, Suboptimal, Timeout, Occluded, Outdated, Lost, Validation };
enum class SurfaceRecovery : std::uint8_t { Reconfigure, Recreate };
std::string_view recovery_name(SurfaceRecovery recovery);

enum class PresentMode : std::uint8_t { Fifo, AutoNoVsync };
std::string_view present_mode_name(PresentMode mode);
struct PresentSettings {
  PresentMode mode = PresentMode::Fifo;
  std::uint32_t maximum_frame_latency = 2;
  friend bool operator==(const PresentSettings&, const PresentSettings&) = default;
};
// On: first-in-first-out, latency 2; off: automatic without synchronisation, 1.
PresentSettings present_settings(bool synchronised);

struct SurfaceTexture {
  SurfaceStatus status = SurfaceStatus::Success;
  std::optional<gpu::Texture> texture;
};

class Surface {
 public:
  virtual ~Surface() = default;
  virtual util::Result<> configure(const gpu::Device& device, const gpu::SurfaceConfiguration& config,
                                   PresentSettings present) = 0;
  virtual SurfaceTexture current_texture() = 0;
  virtual util::Result<> present(const gpu::Texture& texture) = 0;
  // The formats the surface offers, preferred first.
  virtual std::vector<gpu::TextureFormat> formats() const = 0;
};

class Window {
 public:
  virtual ~Window() = default;
  // The drawable's size in physical pixels.
  virtual std::pair<std::uint32_t, std::uint32_t> drawable_size() const = 0;
  virtual util::Result<std::unique_ptr<Surface>> create_surface(const gpu::Device& device) = 0;
};

// A surface of device textures. Injected statuses answer the next
// acquisitions in order (an injected success or suboptimal status still
// hands out a texture); without any, every acquisition succeeds.
class HeadlessSurface final : public Surface {
 public:
  util::Result<> configure(const gpu::Device& device, const gpu::SurfaceConfiguration& config,
                           PresentSettings present) override;
  SurfaceTexture current_texture() override;
  util::Result<> present(const gpu::Texture& texture) override;
  std::vector<gpu::TextureFormat> formats() const override { return {gpu::TextureFormat::Bgra8UnormSrgb}; }

  void inject(SurfaceStatus status) { injected_.push_back(status); }
  std::uint32_t configurations() const { return configurations_; }
  std::uint32_t presented() const { return presented_; }
  const std::optional<gpu::Texture>& last_presented() const { return last_presented_; }
  const PresentSettings& present_settings() const { return present_; }

 private:
  std::optional<gpu::Texture> texture_;
  std::deque<SurfaceStatus> injected_;
  std::uint32_t configurations_ = 0;
  std::uint32_t presented_ = 0;
  std::optional<gpu::Texture> last_presented_;
  PresentSettings present_;
};

// A window without a window system: a size, and headless surfaces. Keeps a
// pointer to each surface it made so that callers can inject statuses.
class HeadlessWindow final : public Window {
 public:
  HeadlessWindow(std::uint32_t width, std::uint32_t height) : width_(width), height_(height) {}
  std::pair<std::uint32_t, std::uint32_t> drawable_size() const override { return {width_, height_}; }
  util::Result<std::unique_ptr<Surface>> create_surface(const gpu::Device& device) override;
  void set_size(std::uint32_t width, std::uint32_t height) {
    width_ = width;
    height_ = height;
  }
  HeadlessSurface* latest_surface() const { return surfaces_.empty() ? nullptr : surfaces_.back(); }
  std::size_t surfaces_made() const { return surfaces_.size(); }

 private:
  std::uint32_t width_;
  std::uint32_t height_;
  std::vector<HeadlessSurface*> surfaces_;
};

// The target of one frame.
struct GpuFrame {
  enum class Kind : std::uint8_t { Surface, Capture };
  Kind kind = Kind::Capture;
  std::optional<gpu::Texture> surface_texture;
  gpu::Texture target;
};

// The process-wide message of the first device loss, or nothing.
std::optional<std::string> lost_device();
// Fills the lost-device slot unless it is filled; logs the loss.
void report_device_lost(std::string_view message);

// The per-frame side of a context with a window (or with a capture target).
class SurfaceFrames {
 public:
  // Makes the surface from the window, chooses its format (the first sRGB
  // one, else the first) and configures it at the drawable size (at least
  // 1 x 1) with synchronisation on. With `capture` frames go to a hidden
  // capture target instead.
  static util::Result<SurfaceFrames> create(const gpu::Device& device, Window& window, bool capture);

  const gpu::SurfaceConfiguration& config() const { return config_; }
  const PresentSettings& present() const { return present_; }
  const std::optional<gpu::Texture>& capture_target() const { return capture_; }
  frame_handoff::HandoffWaiter waiter() const { return handoff_.waiter(); }

  // A frame, nothing (no texture this time, or the device is lost), or an
  // error (validation, still lost after recovery, no window to recreate from).
  util::Result<std::optional<GpuFrame>> acquire_frame();
  // Submits the encoder and presents the frame.
  util::Result<frame_handoff::FrameSubmission> hand_off_frame(gpu::CommandEncoder encoder, GpuFrame frame);
  // Ignored when either side is 0.
  util::Result<> resize(std::uint32_t width, std::uint32_t height);
  util::Result<> set_vsync(bool on);
  // "Depth Texture" of the configured size, each side at least 1.
  util::Result<gpu::Texture> create_depth_texture() const;
  std::chrono::nanoseconds take_handoff_wait() { return handoff_.take_wait(); }

 private:
  SurfaceFrames(const gpu::Device& device, Window* window) : device_(&device), window_(window) {}
  util::Result<std::optional<gpu::Texture>> acquire_with_recovery();

  const gpu::Device* device_;
  Window* window_;
  std::unique_ptr<std::mutex> surface_mutex_ = std::make_unique<std::mutex>();
  std::unique_ptr<Surface> surface_;
  gpu::SurfaceConfiguration config_;
  PresentSettings present_;
  std::optional<gpu::Texture> capture_;
  frame_handoff::FrameHandoff handoff_;
};

}  // namespace render::surface
