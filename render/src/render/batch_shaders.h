#pragma once

// The GLSL programs of the batch pipelines. Each entry point is compiled from
// the shared text with its own ENTRY_* definition.

#include <string>
#include <string_view>

namespace render::batch_shaders {

// The sprite program for one entry: vertex "vs_main", "vs_depth", "vs_frame";
// fragment "fs_main", "fs_surface_store".
std::string sprite(std::string_view entry);
// The Z-tested sprite program: vertex "vs_main"; fragment "fs_main" (stores
// max(z, 0)) and "fs_write" (stores the candidate's low 16 bits).
std::string zsprite(std::string_view entry);
// The stroke program: vertex "vs_stroke", "vs_stroke_block"; fragment "fs_stroke".
std::string stroke(std::string_view entry);

}  // namespace render::batch_shaders
