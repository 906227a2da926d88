// The byte reader of the world's saved record, compiled once.

// g++ 12 sees the default-made record that sizes the fixed fields (the wave
// map inside it) as maybe uninitialized once the whole reader is inlined into
// one function; it is constructed before it is read. (clang has no such
// warning.)
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "sim/snapshot/simulation_saved.h"
#include "util/save_codec/save_codec.h"

TILMARK_SAVE_CODEC_READ(sim::snapshot::simulation_saved::SimulationSaved);
