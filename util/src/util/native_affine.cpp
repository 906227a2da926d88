/*
 * Multiplies, rotates and translates affine matrices held as single-precision bit patterns, doing
 * the arithmetic on X87Value. Each operation loads what it needs, forms its products and sums in a
 * fixed order, and cuts a result to a single when it stores it. Chopped addition is not
 * associative, so regrouping a sum can change its last bits. The product and the point transform
 * return nothing when a value cannot be loaded or stored; the translations and rotations stop
 * through invariant_failed instead. Those start from a copy of the input, so elements they do not
 * write pass through unchanged.
 */
#include "util/native_affine.h"

#include <string>

#include "util/panic.h"

namespace util::native_affine {

namespace {

using native_x87::X87Chop53;

constexpr std::uint32_t kOne = 0x3F800000;

// For values the caller holds to be finite. The dereference relies on invariant_failed not
// returning.
X87Value load_or_stop(NativeF32Bits v, const char* sentence) {
  auto loaded = X87Chop53::load_f32(v.bits());
  if (!loaded) invariant_failed(sentence);
  return *loaded;
}

NativeF32Bits store_or_stop(const X87Value& v, const char* sentence) {
  auto stored = X87Chop53::store_f32(v);
  if (!stored) invariant_failed(sentence);
  return NativeF32Bits::from_bits(*stored);
}

// Stops with the sentence followed by the failing operation's error.
X87Value load_or_stop_with_error(NativeF32Bits v, const char* sentence) {
  auto loaded = X87Chop53::load_f32(v.bits());
  if (!loaded) invariant_failed(std::string(sentence) + ": " + loaded.error().message());
  return *loaded;
}

NativeF32Bits store_or_stop_with_error(const X87Value& v, const char* sentence) {
  auto stored = X87Chop53::store_f32(v);
  if (!stored) invariant_failed(std::string(sentence) + ": " + stored.error().message());
  return NativeF32Bits::from_bits(*stored);
}

X87Value add(const X87Value& a, const X87Value& b) { return X87Chop53::add(a, b); }
X87Value mul(const X87Value& a, const X87Value& b) { return X87Chop53::mul(a, b); }
X87Value neg(const X87Value& a) { return X87Chop53::neg(a); }

// The loaded rows 0..2 of a matrix.
struct Loaded {
  X87Value e[3][4];
};

// Reads the twelve elements of rows 0 to 2 and gives up at the first one that does not load, so a
// caller with a result needs no further checks on the matrix.
std::optional<Loaded> load_rows(const Matrix4& m) {
  Loaded l;
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 3; ++r) {
      auto v = load(m.at(r, c));
      if (!v) return std::nullopt;
      l.e[r][c] = *v;
    }
  }
  return l;
}

enum class Axis { X, Y, Z };

// Mixes two columns, ca and cb, and leaves the axis column and the translation as they were. Both
// columns are loaded in full before the first store. About Z with sine 1 and cosine 0, the
// identity's column 0 becomes (0, 1, 0) and its column 1 becomes (-1, 0, 0).
Matrix4 rotate(const Matrix4& m, NativeF32Bits sine, NativeF32Bits cosine, Axis axis) {
  int ca = axis == Axis::X ? 1 : 0;
  int cb = axis == Axis::Z ? 1 : 2;
  X87Value a[3];
  X87Value b[3];
  X87Value s;
  X87Value c;
  // Both branches load in the same order, so the first bad element decides the sentence; the Y
  // branch also reports the loader's error.
  if (axis == Axis::Y) {
    for (int i = 0; i < 3; ++i) {
      a[i] = load_or_stop_with_error(m.at(i, ca), "voxel basis is finite");
      b[i] = load_or_stop_with_error(m.at(i, cb), "voxel basis is finite");
    }
    s = load_or_stop_with_error(sine, "voxel basis is finite");
    c = load_or_stop_with_error(cosine, "voxel basis is finite");
  } else {
    for (int i = 0; i < 3; ++i) {
      a[i] = load_or_stop(m.at(i, ca), "finite voxel basis");
      b[i] = load_or_stop(m.at(i, cb), "finite voxel basis");
    }
    s = load_or_stop(sine, "finite table entry");
    c = load_or_stop(cosine, "finite table entry");
  }
  Matrix4 out = m;
  for (int i = 0; i < 3; ++i) {
    // For X and Z the pair (ca, cb) follows the cyclic order of the axes, (1, 2) and (0, 1). For Y
    // it is (0, 2), the reverse of the cyclic (2, 0), so the sine terms change places in sign.
    if (axis == Axis::Y) {
      out.at(i, ca) = store_or_stop_with_error(add(mul(a[i], c), neg(mul(b[i], s))), "rotation fits a float");
      out.at(i, cb) = store_or_stop_with_error(add(mul(b[i], c), mul(a[i], s)), "rotation fits a float");
    } else {
      out.at(i, ca) = store_or_stop(add(mul(a[i], c), mul(b[i], s)), "rotation fits a float");
      out.at(i, cb) = store_or_stop(add(mul(b[i], c), neg(mul(a[i], s))), "rotation fits a float");
    }
  }
  return out;
}

}  // namespace

Matrix4 Matrix4::identity() {
  Matrix4 m;
  for (int i = 0; i < 4; ++i) m.at(i, i) = NativeF32Bits::from_bits(kOne);
  return m;
}

std::optional<X87Value> load(NativeF32Bits value) {
  auto v = X87Chop53::load_f32(value.bits());
  if (!v) return std::nullopt;
  return *v;
}

std::optional<NativeF32Bits> store(const X87Value& value) {
  auto bits = X87Chop53::store_f32(value);
  if (!bits) return std::nullopt;
  return NativeF32Bits::from_bits(*bits);
}

std::optional<std::int32_t> ftol(const X87Value& value) {
  auto v = X87Chop53::ftol_i64(value);
  // The range is tested on the 64-bit value, before the narrowing cast could lose high bits:
  // 2147483647.9 gives 2147483647, while 2147483648 gives nothing.
  if (!v || *v < INT32_MIN || *v > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(*v);
}

std::optional<Matrix4> matrix_product(const Matrix4& a, const Matrix4& b) {
  auto la = load_rows(a);
  auto lb = load_rows(b);
  if (!la || !lb) return std::nullopt;
  // Row 3 comes from here, as the loops below write rows 0 to 2 alone.
  Matrix4 r = Matrix4::identity();
  for (int j = 0; j < 4; ++j) {
    for (int i = 0; i < 3; ++i) {
      // The terms are summed from index 2 down to index 0; keep that order.
      X87Value p1 = mul(la->e[i][2], lb->e[2][j]);
      X87Value p2 = mul(la->e[i][1], lb->e[1][j]);
      X87Value p3 = mul(la->e[i][0], lb->e[0][j]);
      X87Value s = add(add(p1, p2), p3);
      // Row 3 of b is taken as (0, 0, 0, 1), so a's translation enters column 3 and no other.
      if (j == 3) s = add(s, la->e[i][3]);
      auto stored = store(s);
      if (!stored) return std::nullopt;
      r.at(i, j) = *stored;
    }
  }
  return r;
}

std::optional<Point3> transform_point(const Matrix4& m, const Point3& p) {
  auto l = load_rows(m);
  auto x = load(p[0]);
  auto y = load(p[1]);
  auto z = load(p[2]);
  if (!l || !x || !y || !z) return std::nullopt;
  Point3 out;
  for (int i = 0; i < 3; ++i) {
    X87Value p1 = mul(l->e[i][0], *x);
    X87Value p2 = mul(l->e[i][1], *y);
    X87Value p3 = mul(l->e[i][2], *z);
    // Row 0 sums z, y, x and the other rows x, z, y; the translation is added last in each.
    X87Value s = i == 0 ? add(add(p3, p2), p1) : add(add(p1, p3), p2);
    auto stored = store(add(s, l->e[i][3]));
    if (!stored) return std::nullopt;
    out[static_cast<std::size_t>(i)] = *stored;
  }
  return out;
}

Matrix4 translate_xyz(const Matrix4& m, const Point3& offset) {
  auto l = load_rows(m);
  if (!l) invariant_failed("a native matrix element is finite");
  X87Value t[3];
  for (int k = 0; k < 3; ++k) t[k] = load_or_stop(offset[static_cast<std::size_t>(k)], "finite native translation");
  Matrix4 out = m;
  for (int i = 0; i < 3; ++i) {
    X87Value p1 = mul(l->e[i][0], t[0]);
    X87Value p2 = mul(l->e[i][1], t[1]);
    X87Value p3 = mul(l->e[i][2], t[2]);
    // Row 0 sums y, z, x and the other rows x, y, z, which is not the grouping of transform_point.
    // With an identity basis, translation (10, 20, 30) and offset (1, 2, 3), the new translation
    // is (11, 22, 33).
    X87Value s = i == 0 ? add(add(p2, p3), p1) : add(add(p1, p2), p3);
    out.at(i, 3) = store_or_stop(add(s, l->e[i][3]), "native translation fits float");
  }
  return out;
}

Matrix4 translate_axis(const Matrix4& m, int axis, NativeF32Bits distance) {
  // Checked first because the axis goes straight into the element index.
  if (axis < 0 || axis > 3) invariant_failed("a translation axis is a column of the matrix");
  X87Value column[3];
  X87Value translation[3];
  for (int i = 0; i < 3; ++i) {
    column[i] = load_or_stop(m.at(i, axis), axis == 3 ? "finite voxel translation" : "finite voxel basis");
    translation[i] = load_or_stop(m.at(i, 3), "finite voxel translation");
  }
  X87Value d = load_or_stop(distance, "finite native translation");
  Matrix4 out = m;
  for (int i = 0; i < 3; ++i) {
    // With axis 3 the column is the translation itself, so it is scaled by 1 + distance: a
    // translation of 4 and a distance of 0.5 give 4 * 0.5 + 4 = 6.
    out.at(i, 3) = store_or_stop(add(mul(column[i], d), translation[i]), "native translation fits float");
  }
  return out;
}

Matrix4 translate(const Matrix4& m, const Point3& offset) {
  X87Value e[3][4];
  for (int i = 0; i < 3; ++i) e[i][3] = load_or_stop(m.at(i, 3), "finite voxel translation");
  for (int c = 0; c < 3; ++c) {
    for (int i = 0; i < 3; ++i) e[i][c] = load_or_stop(m.at(i, c), "finite voxel basis");
  }
  X87Value t[3];
  for (int k = 0; k < 3; ++k) t[k] = load_or_stop(offset[static_cast<std::size_t>(k)], "finite native translation");
  Matrix4 out = m;
  for (int i = 0; i < 3; ++i) {
    // The sum starts from the old translation and adds the x, y and z terms in turn, where
    // translate_xyz adds the translation last.
    X87Value a = e[i][3];
    for (int k = 0; k < 3; ++k) {
      a = add(mul(t[k], e[i][k]), a);
      // Rows 0 and 1 keep their running sum in a single between the steps.
      if (i < 2 && k < 2)
        a = load_or_stop(store_or_stop(a, "an intermediate translation fits float"), "a stored single is finite");
    }
    out.at(i, 3) = store_or_stop(a, "translation fits float");
  }
  return out;
}

Matrix4 rotate_x(const Matrix4& m, NativeF32Bits sine, NativeF32Bits cosine) {
  return rotate(m, sine, cosine, Axis::X);
}
Matrix4 rotate_y(const Matrix4& m, NativeF32Bits sine, NativeF32Bits cosine) {
  return rotate(m, sine, cosine, Axis::Y);
}
Matrix4 rotate_z(const Matrix4& m, NativeF32Bits sine, NativeF32Bits cosine) {
  return rotate(m, sine, cosine, Axis::Z);
}

}  // namespace util::native_affine
