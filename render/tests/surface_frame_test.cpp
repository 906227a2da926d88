// Surface frames over the headless surface with injected statuses, and the
// frame hand-off.

#include <gtest/gtest.h>

#include "offscreen_fixture.h"
#include "render/frame_handoff.h"
#include "render/surface_frame.h"

namespace render {
namespace {

using surface::SurfaceStatus;

// Runs the surface code under test through whole frames: frames builds it over a headless window,
// and draw acquires, records, hands off and waits. The fixture shares its name with
// surface::SurfaceFrames, so the tested class has to be written with its namespace here.
class SurfaceFrames : public Offscreen {
 protected:
  surface::SurfaceFrames frames(surface::HeadlessWindow& window, bool capture = false) {
    auto made = surface::SurfaceFrames::create(device(), window, capture);
    EXPECT_TRUE(made) << made.error().message();
    return std::move(*made);
  }

  // Acquires, clears the frame red and hands it off.
  static util::Result<std::optional<gpu::SubmissionIndex>> draw(surface::SurfaceFrames& frames) {
    // Acquisition has three outcomes: an error, which is passed on to the caller, success without
    // a frame, and a frame to draw into.
    TILMARK_TRY(std::optional<surface::GpuFrame> frame, frames.acquire_frame());
    // A skipped frame is a normal result, so it returns before an encoder is made and nothing is
    // submitted.
    if (!frame) return std::nullopt;
    TILMARK_TRY(gpu::CommandEncoder encoder, device().create_command_encoder("Frame"));
    TILMARK_TRY_VOID(encoder.clear_pass("Main Pass", frame->target, {1, 0, 0, 1}));
    TILMARK_TRY(frame_handoff::FrameSubmission submission, frames.hand_off_frame(std::move(encoder), *frame));
    TILMARK_TRY(gpu::SubmissionIndex index, submission.index());
    // Waits for the submission, up to kTimeout, so the checks after draw do not run ahead of the
    // GPU work.
    TILMARK_TRY_VOID(device().wait(index, kTimeout));
    return index;
  }
};

TEST_F(SurfaceFrames, FirstConfigurationFollowsTheWindow) {
  surface::HeadlessWindow window(0, 0);
  auto f = frames(window);
  // A window of 0 x 0 is configured as 1 x 1, so the depth texture made from it below has a valid
  // size too.
  EXPECT_EQ(f.config().width, 1u);
  EXPECT_EQ(f.config().height, 1u);
  EXPECT_EQ(f.config().format, gpu::TextureFormat::Bgra8UnormSrgb);
  // Vsync is on from the start, which the resize test relies on when it sets true and expects no
  // new configuration.
  EXPECT_EQ(f.present(), surface::present_settings(true));
  auto depth = f.create_depth_texture();
  ASSERT_TRUE(depth) << depth.error().message();
  EXPECT_EQ(depth->width(), 1u);
  EXPECT_EQ(depth->descriptor().label, "Depth Texture");
}

TEST_F(SurfaceFrames, FramesArePresentedAfterSubmission) {
  surface::HeadlessWindow window(8, 4);
  auto f = frames(window);
  auto drawn = draw(f);
  ASSERT_TRUE(drawn) << drawn.error().message();
  ASSERT_TRUE(*drawn);
  surface::HeadlessSurface* s = window.latest_surface();
  EXPECT_EQ(s->presented(), 1u);
  ASSERT_TRUE(s->last_presented());
  // The presented texture is used once more as a target; 8 x 4 pixels of 4 bytes make 128. Its
  // colours are not compared.
  std::vector<std::uint8_t> bytes = clear_and_read(*s->last_presented(), {0, 0, 1, 1});
  EXPECT_EQ(bytes.size(), 8u * 4 * 4);
  EXPECT_EQ(f.take_handoff_wait().count(), 0);
  EXPECT_EQ(f.take_handoff_wait().count(), 0);
}

// Each row: the statuses injected ahead of one acquisition, whether a frame
// is drawn, the error (empty: none), the configurations and surfaces after.
TEST_F(SurfaceFrames, AcquisitionRecoversOnce) {
  struct Case {
    std::vector<SurfaceStatus> statuses;
    bool drawn;
    std::string error;
    // Counted on the latest surface, so a replacement starts afresh: a Lost status ends with 1
    // configuration but 2 surfaces.
    std::uint32_t configurations;
    std::size_t surfaces;
  };
  // The first configuration happens at creation, so 1 means nothing was redone. One Outdated
  // reconfigures and retries, giving 2; a second Outdated gives up quietly without a frame. Lost
  // after Outdated is an error and makes no new surface, because the one recovery is already
  // spent.
  const std::vector<Case> cases{
      {{SurfaceStatus::Success}, true, "", 1, 1},
      {{SurfaceStatus::Suboptimal}, true, "", 2, 1},
      {{SurfaceStatus::Outdated}, true, "", 2, 1},
      {{SurfaceStatus::Outdated, SurfaceStatus::Outdated}, false, "", 2, 1},
      {{SurfaceStatus::Timeout}, false, "", 1, 1},
      {{SurfaceStatus::Occluded}, false, "", 1, 1},
      {{SurfaceStatus::Validation}, false, "surface acquisition validation failed", 1, 1},
      {{SurfaceStatus::Lost}, true, "", 1, 2},
      {{SurfaceStatus::Outdated, SurfaceStatus::Lost}, false, "surface still lost after recovery", 2, 1},
  };
  for (const Case& c : cases) {
    surface::HeadlessWindow window(4, 4);
    auto f = frames(window);
    // Statuses are used up in the order injected, and acquisition succeeds after that. This is why
    // a row with a single Outdated still draws.
    for (SurfaceStatus status : c.statuses) window.latest_surface()->inject(status);
    auto drawn = draw(f);
    // An empty error asks for a successful result, which may still hold no frame, as with Timeout
    // and Occluded.
    if (c.error.empty()) {
      ASSERT_TRUE(drawn) << drawn.error().message();
      EXPECT_EQ(drawn->has_value(), c.drawn);
    } else {
      ASSERT_FALSE(drawn);
      EXPECT_EQ(drawn.error().message(), c.error);
    }
    // Both counts are read before the second draw, as that call goes through acquisition again and
    // could change them.
    EXPECT_EQ(window.surfaces_made(), c.surfaces);
    EXPECT_EQ(window.latest_surface()->configurations(), c.configurations);
    // The next call tries again and draws.
    auto next = draw(f);
    ASSERT_TRUE(next);
    EXPECT_TRUE(next->has_value());
  }
}

TEST_F(SurfaceFrames, ResizeAndVsyncReconfigureOnlyOnChange) {
  surface::HeadlessWindow window(4, 4);
  auto f = frames(window, true);
  surface::HeadlessSurface* s = window.latest_surface();
  // A resize with a zero side is ignored: the width stays 4 and no configuration is added.
  ASSERT_TRUE(f.resize(0, 600));
  EXPECT_EQ(f.config().width, 4u);
  EXPECT_EQ(s->configurations(), 1u);
  ASSERT_TRUE(f.set_vsync(true));
  EXPECT_EQ(s->configurations(), 1u);
  ASSERT_TRUE(f.set_vsync(false));
  EXPECT_EQ(s->configurations(), 2u);
  EXPECT_EQ(s->present_settings(), surface::present_settings(false));
  ASSERT_TRUE(f.resize(16, 8));
  // The three are creation, vsync turned off and this resize.
  EXPECT_EQ(s->configurations(), 3u);
  ASSERT_TRUE(f.capture_target());
  // The capture target follows the new size, so it must be fetched again after a resize.
  EXPECT_EQ(f.capture_target()->width(), 16u);
  EXPECT_EQ(f.present(), surface::present_settings(false));  // kept across resizes

  // Capture frames draw into the capture target and present nothing.
  auto drawn = draw(f);
  ASSERT_TRUE(drawn && *drawn);
  EXPECT_EQ(s->presented(), 0u);
}

// The slot is process-wide and written once; each test runs in its own process.
TEST(DeviceLoss, TheFirstMessageStays) {
  // Holds while nothing earlier in the process has reported a loss.
  EXPECT_FALSE(surface::lost_device());
  surface::report_device_lost("first");
  surface::report_device_lost("second");
  EXPECT_EQ(surface::lost_device(), "first");
}

TEST(FrameHandoff, AFailedJobSurfacesInTheNextWaiterOnce) {
  frame_handoff::FrameHandoff handoff;
  ASSERT_TRUE(handoff.send([] { return util::Result<>{}; }));
  EXPECT_TRUE(handoff.waiter().wait());
  // Sending succeeds even though the job fails; the job's own result comes back through the
  // waiter.
  ASSERT_TRUE(handoff.send([]() -> util::Result<> { return util::fail("submission refused"); }));
  auto waited = handoff.waiter().wait();
  ASSERT_FALSE(waited);
  EXPECT_EQ(waited.error().message(), "submission refused");
  // The wait above has taken the error, so a later wait succeeds and one failure is not reported
  // twice.
  EXPECT_TRUE(handoff.waiter().wait());
}

}  // namespace
}  // namespace render
