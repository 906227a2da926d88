#pragma once

// The native depth model on the CPU side: 16-bit Z words (lower is nearer,
// 65535 empty, 32768 at the view's top row) walked row by row from a seed
// with one of three gradients, the seed's pan between frames, the packed
// gradient words of instances, compatibility depth, and the small words of
// the tactical draw plan (blit policies, building piece order). The shader
// twins of the row walk live in the batch programs.

#include <cstdint>

namespace render::native_z {

inline constexpr std::int32_t kSeed = 32768;
inline constexpr std::uint32_t kEmpty = 65535;

struct ViewRect {
  std::int32_t x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const ViewRect&, const ViewRect&) = default;
};

// The pan of the Z buffer between frames.
class ZSeed {
 public:
  // Follows a view move of less than a whole view (without a redraw asked);
  // a size change resets the pan. Returns the pan.
  std::int32_t frame(ViewRect view);
  std::int32_t seed() const { return kSeed - pan_; }
  std::int32_t pan() const { return pan_; }
  void reset() {
    pan_ = 0;
    redraw_ = true;
  }
  void complete_redraw() { redraw_ = true; }

 private:
  bool has_previous_ = false;
  ViewRect previous_;
  std::int32_t pan_ = 0;
  bool redraw_ = false;
};

// The Z of row `row` (negative counts as 0) of a blit whose top is
// `screen_top` rows below the Z origin row, `height` rows high.
std::int32_t sprite_row_z(std::uint32_t entry, std::int32_t screen_top, std::int32_t height, std::int32_t z_adjust,
                          std::int32_t row);

// Gradient word bits.
inline constexpr std::uint32_t kExtendedZShape = 0x100;
inline constexpr std::uint32_t kZShapePresent = 0x300;
inline constexpr std::uint32_t kUnitCompositeSplit = 0x400;
inline constexpr std::uint32_t kOverlayLinearShape = 0x800;
inline constexpr std::uint32_t kUnitComposite = 0x1000;
inline constexpr std::uint32_t kRawFrame = 0x4000;

std::uint32_t pack_z_gradient(std::uint32_t word, bool extended);
std::uint32_t pack_building_z_gradient(bool has_shape, bool extended);
std::uint32_t pack_voxel_z_gradient(std::uint32_t word, bool split);
std::uint32_t shp_frame_flag(bool run_length_encoded);
bool unit_composite(std::uint32_t word);

// clamp(1 - (row - origin) / max(height, 1), 0.001, 0.999).
float depth_for_row(float row, float origin, float height);
// The stored depth of a word, and the word of a stored depth.
float stored_native_depth(std::int64_t z);
std::uint32_t decoded_native_z(float depth);

bool shp_candidate_may_be_negative(std::int32_t top, std::int32_t height, std::int32_t z_adjust,
                                   std::int32_t origin_row);

struct ZShapeOrigin {
  std::int32_t x = 0, y = 0;
  friend bool operator==(const ZShapeOrigin&, const ZShapeOrigin&) = default;
};
// The building z-shape frame's anchor.
inline constexpr ZShapeOrigin kBuildingZShapeAnchor{198, 446};
ZShapeOrigin zshape_origin(ZShapeOrigin anchor, std::int32_t x, std::int32_t y, std::uint32_t foundation_width,
                           std::uint32_t foundation_height, std::int32_t adjust_x, std::int32_t adjust_y,
                           ZShapeOrigin offset);
float zshape_lead_skip(std::int32_t a, float x);
std::int32_t ground_anchored_z_adjust(std::int32_t level, std::int32_t z);

std::uint32_t native_half_word(std::uint32_t word);
std::uint32_t native_rgb565_word(std::uint8_t r, std::uint8_t g, std::uint8_t b);

// Blit policy words: bit 0 translucent, bits 8-15 the blit selector, bits
// 16-23 the mode (0 no Z, 1 opaque, 2 Z read) or the translucency level.
namespace blit_policy {
std::uint32_t opaque(std::uint32_t selector);
std::uint32_t z_read(std::uint32_t selector);
std::uint32_t z_none(std::uint32_t selector);
std::uint32_t translucent(std::uint32_t selector, std::uint32_t level);
std::uint32_t ors_colour_word(std::uint32_t policy, std::uint32_t colour);
}  // namespace blit_policy

// Kinds 0 to 8 rank 0, 2, 3, 4, 5, 6, 7, 1, 8 (other kinds after them).
std::uint32_t building_piece_order(std::uint8_t kind);

}  // namespace render::native_z
