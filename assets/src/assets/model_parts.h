#pragma once

// The named pieces of a model (body, numbered turrets and barrels, shadow),
// bounding boxes, and the matrix and quaternion arithmetic that poses model
// nodes. Presentation only: plain f32, never part of the simulation.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace assets::model_parts {

// Column-major: row r, column c at index 4c + r; points are column vectors.
using Matrix = std::array<float, 16>;
using Quaternion = std::array<float, 4>;  // x, y, z, w

inline constexpr Matrix kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

struct ModelPart {
  enum class Kind : std::uint8_t { Body, Turret, Barrel, Shadow };
  Kind kind = Kind::Body;
  std::uint32_t number = 0;  // turrets and barrels only

  static ModelPart body() { return {Kind::Body, 0}; }
  static ModelPart turret(std::uint32_t n) { return {Kind::Turret, n}; }
  static ModelPart barrel(std::uint32_t n) { return {Kind::Barrel, n}; }
  static ModelPart shadow() { return {Kind::Shadow, 0}; }

  // ASCII case ignored: "body", "shadow", "turret" or "barrel" alone (number
  // 0) or followed by decimal digits forming a u32.
  static std::optional<ModelPart> from_name(std::string_view name);

  friend bool operator==(const ModelPart& a, const ModelPart& b) {
    const bool numbered = a.kind == Kind::Turret || a.kind == Kind::Barrel;
    return a.kind == b.kind && (!numbered || a.number == b.number);
  }
};

struct ModelBounds {
  std::array<float, 3> min{};
  std::array<float, 3> max{};
  friend bool operator==(const ModelBounds&, const ModelBounds&) = default;
};

// Grows a box point by point; a NaN coordinate never replaces a number.
class BoundsBuilder {
 public:
  void add(const std::array<float, 3>& p);
  std::optional<ModelBounds> result() const { return bounds_; }

 private:
  std::optional<ModelBounds> bounds_;
};

Matrix mul_matrix(const Matrix& a, const Matrix& b);
// Spherical-linear interpolation along the shorter arc; normalised result.
Quaternion slerp(const Quaternion& a, const Quaternion& b, float t);
// The local matrix of translation, rotation (used as given, not normalised)
// and scale.
Matrix trs_matrix(const std::array<float, 3>& translation, const Quaternion& rotation,
                  const std::array<float, 3>& scale);

}  // namespace assets::model_parts
