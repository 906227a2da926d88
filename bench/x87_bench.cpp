// X87Chop53 against this machine's x87 unit under the retail control word
// (53-bit precision, truncation, exceptions masked). Each iteration runs a
// batch of independent operations over a fixed set of operands, so both
// sides are measured by throughput.

#include <benchmark/benchmark.h>

#include <array>
#include <bit>
#include <cstdint>

#include "util/native_x87.h"

namespace {

using util::native_x87::X87Chop53;
using util::native_x87::X87Value;

constexpr std::size_t kBatch = 1024;

struct Operands {
  std::array<std::uint64_t, kBatch> a{};
  std::array<std::uint64_t, kBatch> b{};
  std::array<X87Value, kBatch> xa{};
  std::array<X87Value, kBatch> xb{};
  Operands() {
    std::uint64_t s = 0x1234567;
    for (std::size_t i = 0; i < kBatch; ++i) {
      s = s * 6364136223846793005ull + 1442695040888963407ull;
      double x = static_cast<double>(s >> 11) * 0x1p-40 + 1.0;
      s = s * 6364136223846793005ull + 1442695040888963407ull;
      double y = static_cast<double>(s >> 11) * 0x1p-45 + 0.5;
      a[i] = std::bit_cast<std::uint64_t>((i & 1) ? -x : x);
      b[i] = std::bit_cast<std::uint64_t>(y);
      xa[i] = *X87Chop53::load_f64(a[i]);
      xb[i] = *X87Chop53::load_f64(b[i]);
    }
  }
};

const Operands& operands() {
  static const Operands o;
  return o;
}

template <class Op>
void run_emulated(benchmark::State& state, Op op) {
  const Operands& o = operands();
  std::array<X87Value, kBatch> out;
  for (auto _ : state) {
    for (std::size_t i = 0; i < kBatch; ++i) out[i] = op(o.xa[i], o.xb[i]);
    benchmark::DoNotOptimize(out);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kBatch));
}

void BM_EmulatedAdd(benchmark::State& state) {
  run_emulated(state, [](auto& a, auto& b) { return X87Chop53::add(a, b); });
}
void BM_EmulatedMul(benchmark::State& state) {
  run_emulated(state, [](auto& a, auto& b) { return X87Chop53::mul(a, b); });
}
void BM_EmulatedDiv(benchmark::State& state) {
  run_emulated(state, [](auto& a, auto& b) { return *X87Chop53::div(a, b); });
}

void BM_EmulatedStoreF32(benchmark::State& state) {
  const Operands& o = operands();
  std::array<std::uint32_t, kBatch> out;
  for (auto _ : state) {
    for (std::size_t i = 0; i < kBatch; ++i) out[i] = X87Chop53::store_f32_masked_chop(o.xa[i]);
    benchmark::DoNotOptimize(out);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kBatch));
}

void BM_EmulatedStoreF64(benchmark::State& state) {
  const Operands& o = operands();
  std::array<std::uint64_t, kBatch> out;
  for (auto _ : state) {
    for (std::size_t i = 0; i < kBatch; ++i) out[i] = *X87Chop53::store_f64(o.xa[i]);
    benchmark::DoNotOptimize(out);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kBatch));
}

BENCHMARK(BM_EmulatedAdd);
BENCHMARK(BM_EmulatedMul);
BENCHMARK(BM_EmulatedDiv);
BENCHMARK(BM_EmulatedStoreF32);
BENCHMARK(BM_EmulatedStoreF64);

#if defined(__x86_64__)

class RetailControlWord {
 public:
  RetailControlWord() {
    asm volatile("fnstcw %0" : "=m"(saved_));
    std::uint16_t word = 0x0E7F;  // PC 53 bits, RC chop, exceptions masked
    asm volatile("fldcw %0" : : "m"(word));
  }
  ~RetailControlWord() { asm volatile("fldcw %0" : : "m"(saved_)); }

 private:
  std::uint16_t saved_ = 0;
};

// The hardware operations on the same operands, loaded from and kept as
// 80-bit register images between the steps as the emulation keeps X87Value.
struct alignas(16) Reg80 {
  unsigned char bytes[16];
};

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

#define TILMARK_HW_BINARY(name, insn)                                                                         \
  void name(benchmark::State& state) {                                                                        \
    RetailControlWord cw;                                                                                     \
    const HardwareOperands& o = hardware_operands();                                                          \
    std::array<Reg80, kBatch> out;                                                                            \
    for (auto _ : state) {                                                                                    \
      for (std::size_t i = 0; i < kBatch; ++i) {                                                              \
        asm volatile("fldt %1\n\tfldt %2\n\t" insn "\n\tfstpt %0" : "=m"(out[i]) : "m"(o.a[i]), "m"(o.b[i])); \
      }                                                                                                       \
      benchmark::DoNotOptimize(out);                                                                          \
      benchmark::ClobberMemory();                                                                             \
    }                                                                                                         \
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kBatch));                          \
  }                                                                                                           \
  BENCHMARK(name)

TILMARK_HW_BINARY(BM_HardwareAdd, "faddp");
TILMARK_HW_BINARY(BM_HardwareMul, "fmulp");
TILMARK_HW_BINARY(BM_HardwareDiv, "fdivrp");

void BM_HardwareStoreF32(benchmark::State& state) {
  RetailControlWord cw;
  const HardwareOperands& o = hardware_operands();
  std::array<std::uint32_t, kBatch> out;
  for (auto _ : state) {
    for (std::size_t i = 0; i < kBatch; ++i) asm volatile("fldt %1\n\tfstps %0" : "=m"(out[i]) : "m"(o.a[i]));
    benchmark::DoNotOptimize(out);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kBatch));
}
BENCHMARK(BM_HardwareStoreF32);

void BM_HardwareStoreF64(benchmark::State& state) {
  RetailControlWord cw;
  const HardwareOperands& o = hardware_operands();
  std::array<std::uint64_t, kBatch> out;
  for (auto _ : state) {
    for (std::size_t i = 0; i < kBatch; ++i) asm volatile("fldt %1\n\tfstpl %0" : "=m"(out[i]) : "m"(o.a[i]));
    benchmark::DoNotOptimize(out);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kBatch));
}
BENCHMARK(BM_HardwareStoreF64);

#endif  // defined(__x86_64__)

}  // namespace
