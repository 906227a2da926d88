#pragma once

// The retail sine and arc-sine tables and their lookups. The retail engine
// takes its sines, cosines and arc sines from these tables through fixed
// index conversions; every simulation result must read the same entries.
// Index angles count 16,384ths of a turn (a sine-table step is two).

#include <cstdint>
#include <utility>
#include <vector>

#include "util/native_x87.h"

namespace util::retail_trig {

// A table entry (a finite single) as an exact x87 value; an infinity or a
// NaN gives +0 (no entry is one).
native_x87::X87Value table_value(native_x87::NativeF32Bits entry);

class TrigTable {
 public:
  // The process-wide table, copied once from its stored entries.
  static const TrigTable& embedded();

  native_x87::NativeF32Bits sin(std::int32_t index_angle) const;
  native_x87::NativeF32Bits cos(std::int32_t index_angle) const;
  // Radians scaled by the single nearest 8192/pi and truncated with the
  // masked conversion (a non-finite product reads index 0).
  native_x87::X87Value sin_from_table(const native_x87::X87Value& radians) const;
  native_x87::X87Value cos_from_table(const native_x87::X87Value& radians) const;

  const std::vector<native_x87::NativeF32Bits>& entries() const { return entries_; }

 private:
  TrigTable();
  std::size_t sine_index(std::int32_t index_angle) const;
  std::vector<native_x87::NativeF32Bits> entries_;
};

// The arc sines of -1 to +1 in steps of 1/2048 (despite the name: the arc
// cosine is derived from it).
class AcosTable {
 public:
  static constexpr std::size_t kSize = 4097;

  // The process-wide table, computed once with the platform's double arc
  // sine (any faithful one gives the same table).
  static const AcosTable& retail();

  // The index read and the arc sine of x (a sine, within [-1, 1]).
  std::pair<std::uint64_t, native_x87::X87Value> asin_lookup(const native_x87::X87Value& x) const;
  std::pair<std::uint64_t, native_x87::X87Value> acos_lookup(const native_x87::X87Value& x) const;
  // What the lookup yields for an argument that is not a number.
  native_x87::X87Value acos_lookup_nan() const;

  const std::vector<native_x87::NativeF32Bits>& entries() const { return entries_; }

 private:
  AcosTable();
  std::vector<native_x87::NativeF32Bits> entries_;
};

}  // namespace util::retail_trig
