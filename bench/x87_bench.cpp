// X87Chop53 against this machine's x87 unit under the retail control word
// (53-bit precision, truncation, exceptions masked), in two shapes:
//
// - Stored: each operation loads its operands from stored doubles (a
//   single, an integer), operates and stores a double (a single, an
//   integer). The hardware side is what a compiler emits for it: `fldl`,
//   the operation with a memory operand, `fstpl`. The simulation reads its
//   floating-point state in these stored forms and writes it back in them;
//   its chains are short (one to four operations), so this is the shape
//   its cost follows.
// - Register: operands and results stay in the register form (X87Value, on
//   the hardware side 80-bit images loaded with `fldt` and written with
//   `fstpt`), the steps inside a longer chain.
//
// Each iteration runs a batch of independent operations over a fixed set of
// operands, so both sides are measured by throughput.

#include <benchmark/benchmark.h>

#include <array>
#include <bit>
#include <cstdint>

#include "util/native_x87.h"
#include "util/native_x87/sqrt_approx.h"
#include "util/panic.h"

namespace {

using util::native_x87::X87Chop53;
using util::native_x87::X87Result;
using util::native_x87::X87Value;

// Times the same small operations in software through X87Chop53 and, on x86-64 builds, on the x87
// unit through inline assembly. Both sides start from one fixed operand set and hand run_batch an
// operation on an index; run_batch fills an output array and counts the items. The hardware side
// goes through run_hardware, which holds the control word for the whole measurement. The outputs
// of the two sides are not compared with each other; only their speed is reported.
constexpr std::size_t kBatch = 1024;

// The seed is fixed, so the set is the same on every run. The magnitudes in a lie from 1 to about
// 8193, the values in b from 0.5 to about 256.5; b is never zero or negative, so it can serve as a
// divisor and under a root.
struct Operands {
  std::array<std::uint64_t, kBatch> a{};
  std::array<std::uint64_t, kBatch> b{};
  std::array<std::uint32_t, kBatch> f{};
  std::array<std::int32_t, kBatch> n{};
  std::array<X87Value, kBatch> xa{};
  std::array<X87Value, kBatch> xb{};
  Operands() {
    std::uint64_t s = 0x1234567;
    for (std::size_t i = 0; i < kBatch; ++i) {
      s = s * 6364136223846793005ull + 1442695040888963407ull;
      double x = static_cast<double>(s >> 11) * 0x1p-40 + 1.0;
      s = s * 6364136223846793005ull + 1442695040888963407ull;
      double y = static_cast<double>(s >> 11) * 0x1p-45 + 0.5;
      // Odd indexes make a negative, so the operations on it meet both signs.
      a[i] = std::bit_cast<std::uint64_t>((i & 1) ? -x : x);
      b[i] = std::bit_cast<std::uint64_t>(y);
      f[i] = static_cast<std::uint32_t>(s >> 40) | 0x3F000000u;  // singles in [0.5, 2)
      // Seed, multiplier and increment are odd and each index takes two steps, so s is odd here
      // and the shift is an odd number from 1 to 23. At least one bit goes, which keeps n
      // non-negative, and the sizes vary: a shift of 1 leaves up to 31 bits, a shift of 23 at most
      // 511.
      n[i] = static_cast<std::int32_t>(static_cast<std::uint32_t>(s >> 32) >> (s % 24));
      xa[i] = *X87Chop53::load_f64(a[i]);
      xb[i] = *X87Chop53::load_f64(b[i]);
    }
  }
};

// Built on the first call and kept until the program ends, so the lambdas may hold references into
// it. The benchmarks call it before run_batch, which keeps the construction out of the timed loop.
const Operands& operands() {
  static const Operands o;
  return o;
}

template <class T>
[[gnu::always_inline]] inline T value_or_stop(const X87Result<T>& r) {
  // An empty result stops the run instead of being read as a value. The test is part of the
  // emulated side's measured time; the assembly has no counterpart to it.
  if (!r) [[unlikely]]
    util::invariant_failed("a benchmark operand stays in the verified domain");
  return *r;
}

[[gnu::always_inline]] inline X87Value load(std::uint64_t bits) { return value_or_stop(X87Chop53::load_f64(bits)); }
[[gnu::always_inline]] inline std::uint64_t store(const X87Value& v) { return value_or_stop(X87Chop53::store_f64(v)); }

// Writes op(i) for every index of the batch.
template <class Out, class Op>
void run_batch(benchmark::State& state, Op op) {
  std::array<Out, kBatch> out;
  for (auto _ : state) {
    for (std::size_t i = 0; i < kBatch; ++i) out[i] = op(i);
    // These two calls make the compiler treat the array as read, so the stores of a pass cannot be
    // dropped as unused.
    benchmark::DoNotOptimize(out);
    benchmark::ClobberMemory();
  }
  // Counts single operations: one iteration is 1,024 of them, so its reported time must be divided
  // by 1,024 to get the time of one.
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kBatch));
}

// The stored shape, emulated.

void BM_StoredEmulatedAdd(benchmark::State& state) {
  const Operands& o = operands();
  run_batch<std::uint64_t>(state, [&](std::size_t i) { return store(X87Chop53::add(load(o.a[i]), load(o.b[i]))); });
}
void BM_StoredEmulatedSub(benchmark::State& state) {
  const Operands& o = operands();
  run_batch<std::uint64_t>(state, [&](std::size_t i) { return store(X87Chop53::sub(load(o.a[i]), load(o.b[i]))); });
}
void BM_StoredEmulatedMul(benchmark::State& state) {
  const Operands& o = operands();
  run_batch<std::uint64_t>(state, [&](std::size_t i) { return store(X87Chop53::mul(load(o.a[i]), load(o.b[i]))); });
}
void BM_StoredEmulatedDiv(benchmark::State& state) {
  const Operands& o = operands();
  // The quotient comes wrapped in a result, unlike those of add, sub and mul, so it is unwrapped
  // before the store.
  run_batch<std::uint64_t>(
      state, [&](std::size_t i) { return store(value_or_stop(X87Chop53::div(load(o.a[i]), load(o.b[i])))); });
}
// The simulation's root is the retail table's, of a value stored to a single.
void BM_StoredEmulatedSqrt(benchmark::State& state) {
  const Operands& o = operands();
  // Takes b because a is negative at odd indexes. The output is the bits of a single, hence the
  // 32-bit batch.
  run_batch<std::uint32_t>(
      state, [&](std::size_t i) { return value_or_stop(util::native_x87::sqrt_approx_f32(load(o.b[i]))); });
}
void BM_StoredEmulatedCompare(benchmark::State& state) {
  const Operands& o = operands();
  // Turns the sign of the comparison into the same byte that setb writes on the hardware side: a =
  // -3 and b = 2 give 1.
  run_batch<std::uint8_t>(
      state, [&](std::size_t i) -> std::uint8_t { return X87Chop53::compare(load(o.a[i]), load(o.b[i])) < 0 ? 1 : 0; });
}
void BM_StoredEmulatedStoreF32(benchmark::State& state) {
  const Operands& o = operands();
  run_batch<std::uint32_t>(state, [&](std::size_t i) { return X87Chop53::store_f32_masked_chop(load(o.a[i])); });
}
void BM_StoredEmulatedStoreF64(benchmark::State& state) {
  const Operands& o = operands();
  run_batch<std::uint64_t>(state, [&](std::size_t i) { return store(value_or_stop(X87Chop53::load_f32(o.f[i]))); });
}
void BM_StoredEmulatedIntToF64(benchmark::State& state) {
  const Operands& o = operands();
  run_batch<std::uint64_t>(state, [&](std::size_t i) { return store(X87Chop53::load_i32(o.n[i])); });
}
void BM_StoredEmulatedFtolI32(benchmark::State& state) {
  const Operands& o = operands();
  // The values of a stay within about 8193 of zero, so the truncated value fits the low word.
  run_batch<std::int32_t>(state, [&](std::size_t i) { return X87Chop53::ftol_i32_low_masked(load(o.a[i])); });
}
void BM_StoredEmulatedFtolI64(benchmark::State& state) {
  const Operands& o = operands();
  run_batch<std::int64_t>(state, [&](std::size_t i) { return value_or_stop(X87Chop53::ftol_i64(load(o.a[i]))); });
}

BENCHMARK(BM_StoredEmulatedAdd);
BENCHMARK(BM_StoredEmulatedSub);
BENCHMARK(BM_StoredEmulatedMul);
BENCHMARK(BM_StoredEmulatedDiv);
BENCHMARK(BM_StoredEmulatedSqrt);
BENCHMARK(BM_StoredEmulatedCompare);
BENCHMARK(BM_StoredEmulatedStoreF32);
BENCHMARK(BM_StoredEmulatedStoreF64);
BENCHMARK(BM_StoredEmulatedIntToF64);
BENCHMARK(BM_StoredEmulatedFtolI32);
BENCHMARK(BM_StoredEmulatedFtolI64);

// The register shape, emulated.

void BM_RegisterEmulatedAdd(benchmark::State& state) {
  const Operands& o = operands();
  // Operands and output are X87Value, so the time leaves out the conversions from and to doubles
  // that the stored shape includes.
  run_batch<X87Value>(state, [&](std::size_t i) { return X87Chop53::add(o.xa[i], o.xb[i]); });
}
void BM_RegisterEmulatedSub(benchmark::State& state) {
  const Operands& o = operands();
  run_batch<X87Value>(state, [&](std::size_t i) { return X87Chop53::sub(o.xa[i], o.xb[i]); });
}
void BM_RegisterEmulatedMul(benchmark::State& state) {
  const Operands& o = operands();
  run_batch<X87Value>(state, [&](std::size_t i) { return X87Chop53::mul(o.xa[i], o.xb[i]); });
}
void BM_RegisterEmulatedDiv(benchmark::State& state) {
  const Operands& o = operands();
  run_batch<X87Value>(state, [&](std::size_t i) { return value_or_stop(X87Chop53::div(o.xa[i], o.xb[i])); });
}
void BM_RegisterEmulatedCompare(benchmark::State& state) {
  const Operands& o = operands();
  run_batch<std::uint8_t>(
      state, [&](std::size_t i) -> std::uint8_t { return X87Chop53::compare(o.xa[i], o.xb[i]) < 0 ? 1 : 0; });
}
void BM_RegisterEmulatedStoreF32(benchmark::State& state) {
  const Operands& o = operands();
  run_batch<std::uint32_t>(state, [&](std::size_t i) { return X87Chop53::store_f32_masked_chop(o.xa[i]); });
}
void BM_RegisterEmulatedStoreF64(benchmark::State& state) {
  const Operands& o = operands();
  // Stores the register form of a, whereas the stored case starts from the singles in f.
  run_batch<std::uint64_t>(state, [&](std::size_t i) { return store(o.xa[i]); });
}
void BM_RegisterEmulatedFtolI32(benchmark::State& state) {
  const Operands& o = operands();
  run_batch<std::int32_t>(state, [&](std::size_t i) { return X87Chop53::ftol_i32_low_masked(o.xa[i]); });
}

BENCHMARK(BM_RegisterEmulatedAdd);
BENCHMARK(BM_RegisterEmulatedSub);
BENCHMARK(BM_RegisterEmulatedMul);
BENCHMARK(BM_RegisterEmulatedDiv);
BENCHMARK(BM_RegisterEmulatedCompare);
BENCHMARK(BM_RegisterEmulatedStoreF32);
BENCHMARK(BM_RegisterEmulatedStoreF64);
BENCHMARK(BM_RegisterEmulatedFtolI32);

#if defined(__x86_64__)

// Sets the x87 control word for a scope: the constructor saves the current word and loads its own,
// the destructor puts the saved one back. Without the restore, later x87 arithmetic on the thread,
// long double included, would go on truncating to 53 bits. The word is per thread, so it governs
// only the thread that made the object.
class RetailControlWord {
 public:
  RetailControlWord() {
    asm volatile("fnstcw %0" : "=m"(saved_));
    // The high byte 0x0E is 1110 in binary: bits 8 and 9 hold 10 for 53 bits, bits 10 and 11 hold
    // 11 for truncation. The low byte sets the six exception masks.
    std::uint16_t word = 0x0E7F;  // PC 53 bits, RC chop, exceptions masked
    asm volatile("fldcw %0" : : "m"(word));
  }
  ~RetailControlWord() { asm volatile("fldcw %0" : : "m"(saved_)); }

 private:
  std::uint16_t saved_ = 0;
};

template <class Out, class Op>
void run_hardware(benchmark::State& state, Op op) {
  // Lives around the whole batch run, so loading the word is not timed while every operation runs
  // under it.
  RetailControlWord cw;
  run_batch<Out>(state, op);
}

// The stored shape on the unit.

#define TILMARK_HW_STORED_BINARY(name, insn)                                                     \
  void name(benchmark::State& state) {                                                           \
    const Operands& o = operands();                                                              \
    run_hardware<std::uint64_t>(state, [&](std::size_t i) {                                      \
      std::uint64_t out;                                                                         \
      asm volatile("fldl %1\n\t" insn " %2\n\tfstpl %0" : "=m"(out) : "m"(o.a[i]), "m"(o.b[i])); \
      return out;                                                                                \
    });                                                                                          \
  }                                                                                              \
  BENCHMARK(name)

// insn is joined to the load and store strings, so it must be a string literal that takes one
// memory operand. With a on top of the stack, fsubl gives a - b and fdivl gives a / b, the order
// of the emulated calls.
TILMARK_HW_STORED_BINARY(BM_StoredHardwareAdd, "faddl");
TILMARK_HW_STORED_BINARY(BM_StoredHardwareSub, "fsubl");
TILMARK_HW_STORED_BINARY(BM_StoredHardwareMul, "fmull");
TILMARK_HW_STORED_BINARY(BM_StoredHardwareDiv, "fdivl");

// The unit's own root, stored to a single as the table root is.
void BM_StoredHardwareSqrt(benchmark::State& state) {
  const Operands& o = operands();
  run_hardware<std::uint32_t>(state, [&](std::size_t i) {
    std::uint32_t out;
    asm volatile("fldl %1\n\tfsqrt\n\tfstps %0" : "=m"(out) : "m"(o.b[i]));
    return out;
  });
}
BENCHMARK(BM_StoredHardwareSqrt);

void BM_StoredHardwareCompare(benchmark::State& state) {
  const Operands& o = operands();
  run_hardware<std::uint8_t>(state, [&](std::size_t i) {
    std::uint8_t below;
    // b is loaded first, so a is on top: fucomip sets the carry flag if a is below b and pops a.
    // The fstp drops b; without it each call would leave a value on the eight-register stack. It
    // does not touch the flags, so setb can still read them.
    asm volatile("fldl %2\n\tfldl %1\n\tfucomip %%st(1), %%st\n\tfstp %%st(0)\n\tsetb %0"
                 : "=q"(below)
                 : "m"(o.a[i]), "m"(o.b[i])
                 : "cc");
    return below;
  });
}
BENCHMARK(BM_StoredHardwareCompare);

#define TILMARK_HW_STORED_UNARY(name, Out, source, insn) \
  void name(benchmark::State& state) {                   \
    const Operands& o = operands();                      \
    run_hardware<Out>(state, [&](std::size_t i) {        \
      Out out;                                           \
      asm volatile(insn : "=m"(out) : "m"(o.source[i])); \
      return out;                                        \
    });                                                  \
  }                                                      \
  BENCHMARK(name)

// source picks the operand array, and the load must fit its elements: flds for singles, fldl for
// doubles, fildl for 32-bit integers. Out must be as wide as the store, which writes straight into
// it.
TILMARK_HW_STORED_UNARY(BM_StoredHardwareStoreF32, std::uint32_t, a, "fldl %1\n\tfstps %0");
TILMARK_HW_STORED_UNARY(BM_StoredHardwareStoreF64, std::uint64_t, f, "flds %1\n\tfstpl %0");
TILMARK_HW_STORED_UNARY(BM_StoredHardwareIntToF64, std::uint64_t, n, "fildl %1\n\tfstpl %0");
TILMARK_HW_STORED_UNARY(BM_StoredHardwareFtolI64, std::int64_t, a, "fldl %1\n\tfistpll %0");

// The retail conversion: a 64-bit store of which the low word is kept.
void BM_StoredHardwareFtolI32(benchmark::State& state) {
  const Operands& o = operands();
  run_hardware<std::int32_t>(state, [&](std::size_t i) {
    std::int64_t out;
    asm volatile("fldl %1\n\tfistpll %0" : "=m"(out) : "m"(o.a[i]));
    // Going through the unsigned type keeps the low 32 bits: -3 is stored as 0xFFFFFFFFFFFFFFFD,
    // and its low word 0xFFFFFFFD reads as -3 again.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(out));
  });
}
BENCHMARK(BM_StoredHardwareFtolI32);

// The register shape on the unit: 80-bit images in and out.
struct alignas(16) Reg80 {
  // fstpt writes 10 bytes; the other 6 fill the image up to its alignment and carry no value.
  unsigned char bytes[16];
};

// Widens the doubles of operands() to 80-bit images. Loading a double is exact whatever the
// precision and rounding bits say, so no RetailControlWord is needed here.
struct HardwareOperands {
  std::array<Reg80, kBatch> a{};
  std::array<Reg80, kBatch> b{};
  HardwareOperands() {
    const Operands& o = operands();
    for (std::size_t i = 0; i < kBatch; ++i) {
      asm volatile("fldl %1\n\tfstpt %0" : "=m"(a[i]) : "m"(o.a[i]));
      asm volatile("fldl %1\n\tfstpt %0" : "=m"(b[i]) : "m"(o.b[i]));
    }
  }
};

const HardwareOperands& hardware_operands() {
  static const HardwareOperands o;
  return o;
}

#define TILMARK_HW_REGISTER_BINARY(name, insn)                                                           \
  void name(benchmark::State& state) {                                                                   \
    const HardwareOperands& o = hardware_operands();                                                     \
    run_hardware<Reg80>(state, [&](std::size_t i) {                                                      \
      Reg80 out;                                                                                         \
      asm volatile("fldt %1\n\tfldt %2\n\t" insn "\n\tfstpt %0" : "=m"(out) : "m"(o.a[i]), "m"(o.b[i])); \
      return out;                                                                                        \
    });                                                                                                  \
  }                                                                                                      \
  BENCHMARK(name)

TILMARK_HW_REGISTER_BINARY(BM_RegisterHardwareAdd, "faddp");
// The second load puts b on top with a below it. In AT&T syntax this popping form computes st(1) -
// st(0), so a = 5 and b = 2 give 3, as the emulated sub does; fdivrp likewise gives a / b. The
// names without the r would swap the operands.
TILMARK_HW_REGISTER_BINARY(BM_RegisterHardwareSub, "fsubrp");
TILMARK_HW_REGISTER_BINARY(BM_RegisterHardwareMul, "fmulp");
TILMARK_HW_REGISTER_BINARY(BM_RegisterHardwareDiv, "fdivrp");

void BM_RegisterHardwareCompare(benchmark::State& state) {
  const HardwareOperands& o = hardware_operands();
  run_hardware<std::uint8_t>(state, [&](std::size_t i) {
    std::uint8_t below;
    // Same stack order and cleanup as in the stored comparison, with 80-bit loads.
    asm volatile("fldt %2\n\tfldt %1\n\tfucomip %%st(1), %%st\n\tfstp %%st(0)\n\tsetb %0"
                 : "=q"(below)
                 : "m"(o.a[i]), "m"(o.b[i])
                 : "cc");
    return below;
  });
}
BENCHMARK(BM_RegisterHardwareCompare);

#define TILMARK_HW_REGISTER_UNARY(name, Out, insn)   \
  void name(benchmark::State& state) {               \
    const HardwareOperands& o = hardware_operands(); \
    run_hardware<Out>(state, [&](std::size_t i) {    \
      Out out;                                       \
      asm volatile(insn : "=m"(out) : "m"(o.a[i]));  \
      return out;                                    \
    });                                              \
  }                                                  \
  BENCHMARK(name)

TILMARK_HW_REGISTER_UNARY(BM_RegisterHardwareStoreF32, std::uint32_t, "fldt %1\n\tfstps %0");
// The images are doubles widened without loss, so this store gives back the original 64 bits.
TILMARK_HW_REGISTER_UNARY(BM_RegisterHardwareStoreF64, std::uint64_t, "fldt %1\n\tfstpl %0");

void BM_RegisterHardwareFtolI32(benchmark::State& state) {
  const HardwareOperands& o = hardware_operands();
  run_hardware<std::int32_t>(state, [&](std::size_t i) {
    std::int64_t out;
    asm volatile("fldt %1\n\tfistpll %0" : "=m"(out) : "m"(o.a[i]));
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(out));
  });
}
BENCHMARK(BM_RegisterHardwareFtolI32);

#endif  // defined(__x86_64__)

}  // namespace
