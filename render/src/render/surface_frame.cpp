/*
 * Supplies each frame's render target and submits the finished work. SurfaceFrames::create
 * configures a surface once; after that acquire_frame hands out a texture, and hand_off_frame
 * gives the handoff a job that submits the encoder and presents that texture. Acquiring, resizing
 * and changing the synchronisation wait for the previous handoff before they take the surface
 * mutex, so they don't run into a pending present. The stored configuration is shared state:
 * resize and set_vsync rewrite it, and recovery reads it to set up the surface again. The
 * lost-device message sits apart in a process-wide slot with its own mutex.
 */
#include "render/surface_frame.h"

#include <algorithm>

#include <fmt/format.h>

#include "util/log.h"

namespace render::surface {
namespace {

constexpr std::string_view kLogTarget = "render::gpu";

// A function-local static is built on first use, so the mutex is ready even when a loss is
// reported during static initialisation.
std::mutex& lost_mutex() {
  static std::mutex mutex;
  return mutex;
}
// Returns a bare reference, so the caller must hold lost_mutex() for as long as it reads or writes
// the slot.
std::optional<std::string>& lost_slot() {
  static std::optional<std::string> slot;
  return slot;
}

bool srgb(gpu::TextureFormat format) {
  return format == gpu::TextureFormat::Rgba8UnormSrgb || format == gpu::TextureFormat::Bgra8UnormSrgb;
}

// Size and format are copied from the configuration at the time of the call, so a resize has to
// make a new texture.
util::Result<gpu::Texture> capture_texture(const gpu::Device& device, const gpu::SurfaceConfiguration& config) {
  return device.create_texture(
      {"Hidden Capture Frame", config.width, config.height, config.format,
       static_cast<gpu::TextureUsages>(config.usage | gpu::texture_usage::kCopySrc | gpu::texture_usage::kCopyDst)});
}

}  // namespace

std::string_view recovery_name(SurfaceRecovery recovery) {
  return recovery == SurfaceRecovery::Reconfigure ? "Reconfigure" : "Recreate";
}

std::string_view present_mode_name(PresentMode mode) { return mode == PresentMode::Fifo ? "Fifo" : "AutoNoVsync"; }

PresentSettings present_settings(bool synchronised) {
  return synchronised ? PresentSettings{PresentMode::Fifo, 2} : PresentSettings{PresentMode::AutoNoVsync, 1};
}

// A failed texture creation returns before the settings and the count change, so the count covers
// successful configurations only.
util::Result<> HeadlessSurface::configure(const gpu::Device& device, const gpu::SurfaceConfiguration& config,
                                          PresentSettings present) {
  TILMARK_TRY(texture_,
              device.create_texture({"Surface Texture", config.width, config.height, config.format, config.usage}));
  present_ = present;
  ++configurations_;
  return {};
}

SurfaceTexture HeadlessSurface::current_texture() {
  SurfaceStatus status = SurfaceStatus::Success;
  // An injected status is used up even when no texture exists yet and the answer below becomes
  // Outdated.
  if (!injected_.empty()) {
    status = injected_.front();
    injected_.pop_front();
  }
  // Before the first configure there is nothing to hand out. Outdated makes acquire_with_recovery
  // configure the surface, which creates the texture.
  if (!texture_) return {SurfaceStatus::Outdated, std::nullopt};
  bool hands_out = status == SurfaceStatus::Success || status == SurfaceStatus::Suboptimal;
  return {status, hands_out ? texture_ : std::nullopt};
}

util::Result<> HeadlessSurface::present(const gpu::Texture& texture) {
  ++presented_;
  last_presented_ = texture;
  return {};
}

util::Result<std::unique_ptr<Surface>> HeadlessWindow::create_surface(const gpu::Device&) {
  auto surface = std::make_unique<HeadlessSurface>();
  // The window keeps a non-owning pointer, while ownership goes to the caller. The pointer is
  // valid only as long as the caller keeps the surface, and replacing a lost surface destroys the
  // earlier one.
  surfaces_.push_back(surface.get());
  return std::unique_ptr<Surface>(std::move(surface));
}

// Copies the message while the lock is held, so the caller's string doesn't depend on the slot.
std::optional<std::string> lost_device() {
  std::scoped_lock lock(lost_mutex());
  return lost_slot();
}

void report_device_lost(std::string_view message) {
  // Logs before taking the lock, and on every report. The slot keeps the first message, so later
  // reports show up in the log alone.
  util::log::error(kLogTarget, "Graphics device lost (Unknown): {}", message);
  std::scoped_lock lock(lost_mutex());
  if (!lost_slot()) lost_slot() = std::string(message);
}

// Keeps pointers to the device and the window, so both must outlive the result. The window is
// needed again when a lost surface is recreated.
util::Result<SurfaceFrames> SurfaceFrames::create(const gpu::Device& device, Window& window, bool capture) {
  SurfaceFrames frames(device, &window);
  auto made = window.create_surface(device);
  if (!made) return std::unexpected(std::move(made.error()).context("creating the surface from the window failed"));
  frames.surface_ = std::move(*made);
  std::vector<gpu::TextureFormat> formats = frames.surface_->formats();
  if (formats.empty()) return util::fail("the surface offers no formats");
  // Takes the first sRGB format in the surface's order of preference. With Bgra8Unorm followed by
  // Bgra8UnormSrgb the second is chosen; with no sRGB format the search reaches the end and the
  // front entry is used.
  auto chosen = std::ranges::find_if(formats, srgb);
  auto [width, height] = window.drawable_size();
  frames.config_.usage =
      gpu::texture_usage::kRenderAttachment | gpu::texture_usage::kCopySrc | gpu::texture_usage::kCopyDst;
  frames.config_.format = chosen != formats.end() ? *chosen : formats.front();
  // A window can report a zero side, for example while minimised, and a texture needs at least one
  // pixel each way.
  frames.config_.width = std::max(width, 1u);
  frames.config_.height = std::max(height, 1u);
  frames.present_ = present_settings(true);
  // The latency is held in both the settings and the configuration, so the two must change
  // together, as they do in set_vsync.
  frames.config_.maximum_frame_latency = frames.present_.maximum_frame_latency;
  util::log::info(kLogTarget, "Configuring the surface: {}x{} {}, {}", frames.config_.width, frames.config_.height,
                  gpu::texture_format_name(frames.config_.format), present_mode_name(frames.present_.mode));
  TILMARK_TRY_VOID(frames.surface_->configure(device, frames.config_, frames.present_));
  if (capture) {
    TILMARK_TRY(frames.capture_, capture_texture(device, frames.config_));
  }
  return frames;
}

// Expects a surface to exist and the caller to hold the surface mutex. One call makes at most one
// recovery attempt; when the second acquisition is Outdated it returns nothing, and the next frame
// can try again.
util::Result<std::optional<gpu::Texture>> SurfaceFrames::acquire_with_recovery() {
  SurfaceTexture got = surface_->current_texture();
  SurfaceRecovery recovery = SurfaceRecovery::Reconfigure;
  switch (got.status) {
    case SurfaceStatus::Success:
      return got.texture;
    // A suboptimal texture is usable, yet the first one still leads to a reconfigure so that the
    // surface matches again. After the recovery a suboptimal texture is accepted, which avoids a
    // loop.
    case SurfaceStatus::Suboptimal:
    case SurfaceStatus::Outdated:
      break;
    // Recovery would not help here: the surface is busy or hidden, so this frame is skipped
    // without an error.
    case SurfaceStatus::Timeout:
    case SurfaceStatus::Occluded:
      return std::nullopt;
    case SurfaceStatus::Lost:
      recovery = SurfaceRecovery::Recreate;
      break;
    case SurfaceStatus::Validation:
      return util::fail("surface acquisition validation failed");
  }
  // Lets go of a suboptimal texture before the surface is configured again, so this call holds no
  // image of the old configuration.
  got.texture.reset();
  util::log::warn(kLogTarget, "Surface texture: {}; recovering the surface at {}x{}", recovery_name(recovery),
                  config_.width, config_.height);
  if (recovery == SurfaceRecovery::Recreate) {
    if (window_ == nullptr) return util::fail("this context has no window to recreate a surface from");
    auto made = window_->create_surface(*device_);
    if (!made) return std::unexpected(std::move(made.error()).context("recreating the lost surface failed"));
    // The old surface is destroyed only once its replacement exists. A new surface starts
    // unconfigured, so it goes through the same configure call as the Reconfigure path.
    surface_ = std::move(*made);
  }
  TILMARK_TRY_VOID(surface_->configure(*device_, config_, present_));
  SurfaceTexture again = surface_->current_texture();
  switch (again.status) {
    case SurfaceStatus::Success:
    case SurfaceStatus::Suboptimal:
      return again.texture;
    case SurfaceStatus::Timeout:
    case SurfaceStatus::Occluded:
    case SurfaceStatus::Outdated:
      return std::nullopt;
    case SurfaceStatus::Lost:
      return util::fail("surface still lost after recovery");
    case SurfaceStatus::Validation:
      break;
  }
  return util::fail("surface acquisition validation failed");
}

util::Result<std::optional<GpuFrame>> SurfaceFrames::acquire_frame() {
  // The previous frame's job may still have to present, so it must finish before the surface is
  // asked for another texture.
  TILMARK_TRY_VOID(handoff_.waiter().wait());
  // A lost device gives no frame rather than an error; callers tell this from a skipped frame
  // through lost_device().
  if (device_->lost()) {
    report_device_lost("the driver reported the device lost");
    return std::nullopt;
  }
  std::scoped_lock lock(*surface_mutex_);
  // The capture target takes precedence over the surface. Its frame carries no surface texture, so
  // hand_off_frame submits it without presenting.
  if (capture_) return GpuFrame{GpuFrame::Kind::Capture, std::nullopt, *capture_};
  if (!surface_) return std::nullopt;
  TILMARK_TRY(std::optional<gpu::Texture> texture, acquire_with_recovery());
  if (!texture) return std::nullopt;
  return GpuFrame{GpuFrame::Kind::Surface, texture, *texture};
}

util::Result<frame_handoff::FrameSubmission> SurfaceFrames::hand_off_frame(gpu::CommandEncoder encoder,
                                                                           GpuFrame frame) {
  TILMARK_TRY_VOID(handoff_.waiter().wait());
  // The job writes the submission index here and the returned FrameSubmission reads it, so both
  // share ownership of the slot.
  auto slot = std::make_shared<std::optional<gpu::SubmissionIndex>>();
  util::Result<> submitted;
  TILMARK_TRY_VOID(handoff_.send([&]() -> util::Result<> {
    auto index = device_->submit(std::move(encoder));
    if (!index) {
      // The error is needed twice: a copy for this function's own result, and the original as the
      // job's result for the handoff.
      submitted = std::unexpected(index.error());
      return std::unexpected(std::move(index.error()));
    }
    if (!slot->has_value()) *slot = *index;
    // Presents only after the submission has succeeded, since the texture's contents come from
    // that work. The mutex is taken for the present alone.
    if (frame.kind == GpuFrame::Kind::Surface && frame.surface_texture) {
      std::scoped_lock lock(*surface_mutex_);
      if (surface_) return surface_->present(*frame.surface_texture);
    }
    return {};
  }));
  // A refused submission leaves the slot empty: report it now rather than
  // letting the frame's index stop the program later.
  if (!submitted) {
    TILMARK_TRY_VOID(handoff_.waiter().wait());
    return std::unexpected(std::move(submitted.error()));
  }
  return frame_handoff::FrameSubmission(std::move(slot), handoff_.waiter());
}

util::Result<> SurfaceFrames::resize(std::uint32_t width, std::uint32_t height) {
  if (width == 0 || height == 0) return {};
  TILMARK_TRY_VOID(handoff_.waiter().wait());
  // The new size is stored first because configure, the capture texture and any later recovery all
  // take it from the configuration.
  config_.width = width;
  config_.height = height;
  {
    std::scoped_lock lock(*surface_mutex_);
    if (surface_) TILMARK_TRY_VOID(surface_->configure(*device_, config_, present_));
  }
  if (capture_) {
    TILMARK_TRY(capture_, capture_texture(*device_, config_));
  }
  util::log::debug(kLogTarget, "Surface resized to {}x{}", width, height);
  return {};
}

util::Result<> SurfaceFrames::set_vsync(bool on) {
  PresentSettings wanted = present_settings(on);
  // An unchanged setting costs neither a wait nor a reconfigure. Calling set_vsync(true) right
  // after create ends here, since create starts synchronised.
  if (wanted == present_) return {};
  TILMARK_TRY_VOID(handoff_.waiter().wait());
  present_ = wanted;
  config_.maximum_frame_latency = wanted.maximum_frame_latency;
  {
    std::scoped_lock lock(*surface_mutex_);
    if (surface_) TILMARK_TRY_VOID(surface_->configure(*device_, config_, present_));
  }
  util::log::info(kLogTarget, "Surface present mode: {}", present_mode_name(present_.mode));
  return {};
}

// The texture belongs to the caller and isn't tracked here, so after a resize the caller must ask
// for a new one to match the new size.
util::Result<gpu::Texture> SurfaceFrames::create_depth_texture() const {
  return device_->create_texture({"Depth Texture", std::max(config_.width, 1u), std::max(config_.height, 1u),
                                  gpu::TextureFormat::Depth32Float,
                                  gpu::texture_usage::kRenderAttachment | gpu::texture_usage::kTextureBinding |
                                      gpu::texture_usage::kCopySrc | gpu::texture_usage::kCopyDst});
}

}  // namespace render::surface
