/*
 * Builds the GLSL source of the sprite, Z-tested sprite and stroke programs as strings, one stage
 * per call. sprite, zsprite and stroke hand an entry name and a body to compose, which puts the
 * version line, the stage and entry defines, the level tables and the shared text in front. The
 * preprocessor later cuts the text down to one stage and variant. The two stages meet only through
 * equal location numbers, so a varying has to be changed in both halves. Nothing is compiled here,
 * so a GLSL mistake shows only when a shader module is created.
 */
#include "render/batch_shaders.h"

#include <fmt/format.h>

#include "render/native_surface_format.h"

namespace render::batch_shaders {
namespace {

// Bindings of group 0 and the functions every program shares.
constexpr std::string_view kCommon = R"(
layout(set = 0, binding = 0) uniform Camera {
  vec2 screen_size;
  vec2 camera_pos;
  float zoom;
  float world_origin_y;
  float world_height;
  float flags;
  float native_z_origin_y;
  float native_z_pan;
} camera;
layout(set = 0, binding = 1) uniform texture2D tactical_a_plane;
layout(set = 0, binding = 2) uniform TacticalASource {
  vec2 origin;
  uint enabled;
  uint fog_strength;
} a_source;

const float ZOOM_BLOCK_SHIFT = 0.015625;

vec3 srgb_encode(vec3 c) {
  return mix(c * 12.92, 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055, step(vec3(0.0031308), c));
}
vec3 srgb_decode(vec3 c) {
  return mix(c / 12.92, pow((c + 0.055) / 1.055, vec3(2.4)), step(vec3(0.04045), c));
}

// Without a palette light (the light word's top byte 0): the encoded colour
// under the tint, darkened by A. The lit retail path belongs to the palette
// light module, which is not built yet; lit pictures take this path too.
vec3 resolve_palette(vec3 encoded, vec3 tint, uvec4 light, uint index, int a) {
  return srgb_decode(clamp(encoded * tint, 0.0, 1.0)) * (float(a) / 127.0);
}
uvec4 opaque_palette(uvec4 light, float alpha, uint flags) {
  return (alpha >= 1.0 && flags == 0u) ? light : uvec4(0u);
}
// A stored 16-bit RGB565 word as the linear colour the retail levels show.
vec3 retail_linear(uint word) {
  vec3 c = vec3(float(RETAIL_FIVE_LEVELS[(word >> 11) & 31u]), float(RETAIL_SIX_LEVELS[(word >> 5) & 63u]),
                float(RETAIL_FIVE_LEVELS[word & 31u])) / 255.0;
  return srgb_decode(c);
}

int native_z_origin_row() {
  return int(roundEven(camera.camera_pos.y + camera.native_z_origin_y)) - int(trunc(camera.native_z_pan));
}
float compatibility_depth_on_native_axis(float depth, int o, float origin, float height) {
  float w = origin + (1.0 - depth) * max(height, 1.0);
  return clamp((32768.0 + float(o) - w) / 65535.0, 0.0, 1.0);
}

vec2 world_block_corner(vec2 r) {
  vec2 p = floor(r + 0.5) * camera.zoom;
  if (camera.zoom != 1.0) p += vec2(ZOOM_BLOCK_SHIFT);
  return p;
}
vec2 block_world(vec2 q) {
  return camera.zoom != 1.0 ? (q - ZOOM_BLOCK_SHIFT) / camera.zoom : q;
}
// Target pixels to clip space; Vulkan's clip y grows downwards.
vec2 to_clip(vec2 p) {
  return vec2(p.x / camera.screen_size.x * 2.0 - 1.0, p.y / camera.screen_size.y * 2.0 - 1.0);
}

int fog_lifted_a(int a, uint s) {
  if (s == 1000u) return a;
  return clamp(127 + ((a - 127) * int(s)) / 1000, 0, 255);
}
int tactical_a_pixel(vec2 frag) {
  if (a_source.enabled == 0u) return 127;
  ivec2 size = textureSize(tactical_a_plane, 0);
  ivec2 w = ivec2(floor(block_world(frag) + camera.camera_pos - a_source.origin));
  if (w.x < 0 || w.y < 0 || w.x >= size.x || w.y >= size.y) return 127;
  float t = texelFetch(tactical_a_plane, w, 0).r;
  return fog_lifted_a(int(round(t * 255.0)), a_source.fog_strength);
}
int tactical_a_at(vec2 frag) {
  if (a_source.enabled == 0u || (a_source.enabled & 2u) == 0u) return tactical_a_pixel(frag);
  ivec2 size = textureSize(tactical_a_plane, 0);
  vec2 w = block_world(frag) + camera.camera_pos - a_source.origin - 0.5;
  vec2 base = floor(w);
  vec2 f = w - base;
  float v[4];
  for (int i = 0; i < 4; ++i) {
    ivec2 t = clamp(ivec2(base) + ivec2(i & 1, i >> 1), ivec2(0), size - 1);
    v[i] = texelFetch(tactical_a_plane, t, 0).r * 255.0;
  }
  float top = mix(v[0], v[1], f.x);
  float bottom = mix(v[2], v[3], f.x);
  return fog_lifted_a(int(round(mix(top, bottom, f.y))), a_source.fog_strength);
}
)";

// Each instance becomes six vertices, two triangles over its rectangle; the attribute locations
// have to agree with sprite_instance_layout. Corners are rounded to whole pixels before the zoom,
// except in vs_frame. In the fragment stage a source palette word of 0, or one with the top bit
// set, samples RGBA, while a word of 3 reads palette row 2 at the texel's index. Index 0 then
// gives alpha 0, which the 0.01 test discards. A of 127 is full brightness and 64 leaves about
// half the linear colour. Output alpha also carries the factor fx_params.x.
constexpr std::string_view kSprite = R"(
#ifdef VERTEX
layout(location = 0) in vec2 i_position;
layout(location = 1) in vec2 i_size;
layout(location = 2) in vec2 i_uv_origin;
layout(location = 3) in vec2 i_uv_size;
layout(location = 4) in float i_depth;
layout(location = 5) in vec3 i_tint;
layout(location = 6) in float i_alpha;
layout(location = 7) in uint i_remap_row;
layout(location = 8) in uint i_fx_flags;
layout(location = 9) in vec4 i_fx_params;
layout(location = 10) in float i_sinking_row;
layout(location = 11) in float i_z_adjust;
layout(location = 12) in uint i_z_gradient;
layout(location = 13) in vec2 i_zshape_origin;
layout(location = 14) in uvec4 i_palette_light;
layout(location = 15) in uint i_source_palette;

layout(location = 0) out vec2 v_uv;
layout(location = 1) out vec3 v_tint;
layout(location = 2) out float v_alpha;
layout(location = 3) flat out uint v_fx_flags;
layout(location = 4) out vec4 v_fx_params;
layout(location = 5) flat out uvec4 v_palette_light;
layout(location = 6) flat out uint v_source_palette;
#ifdef ZSPRITE
layout(location = 7) flat out vec4 v_rect;  // top, height, z adjust, view height
layout(location = 8) flat out uint v_z_gradient;
layout(location = 9) flat out vec2 v_zshape_origin;
#endif

const vec2 CORNERS[6] = vec2[](vec2(0, 0), vec2(1, 0), vec2(0, 1), vec2(0, 1), vec2(1, 0), vec2(1, 1));

void main() {
  vec2 corner = CORNERS[gl_VertexIndex % 6];
  vec2 r = i_position + corner * i_size - camera.camera_pos;
#ifdef ENTRY_VS_FRAME
  vec2 p = r * camera.zoom;
#else
  vec2 p = world_block_corner(r);
#endif
#if defined(ZSPRITE)
  float z = 0.5;
  v_rect = vec4(i_position.y, i_size.y, i_z_adjust, i_fx_params.w);
  v_z_gradient = i_z_gradient;
  v_zshape_origin = i_zshape_origin;
#elif defined(ENTRY_VS_DEPTH)
  float z = compatibility_depth_on_native_axis(i_depth, native_z_origin_row(), camera.world_origin_y,
                                               camera.world_height);
#else
  float z = i_depth;
#endif
  gl_Position = vec4(to_clip(p), z, 1.0);
  v_uv = i_uv_origin + corner * i_uv_size;
  v_tint = i_tint;
  v_alpha = i_alpha;
  v_fx_flags = i_fx_flags;
  v_fx_params = i_fx_params;
  v_palette_light = i_palette_light;
  v_source_palette = i_source_palette;
}
#endif

#ifdef FRAGMENT
layout(set = 1, binding = 0) uniform texture2D t_sprite;
layout(set = 1, binding = 1) uniform sampler s_sprite;
layout(set = 1, binding = 3) uniform utexture2D source_indices;
layout(set = 1, binding = 4) uniform texture2D source_house;
layout(set = 1, binding = 5) uniform texture2D source_ramps;

layout(location = 0) in vec2 v_uv;
layout(location = 1) in vec3 v_tint;
layout(location = 2) in float v_alpha;
layout(location = 3) flat in uint v_fx_flags;
layout(location = 4) in vec4 v_fx_params;
layout(location = 5) flat in uvec4 v_palette_light;
layout(location = 6) flat in uint v_source_palette;
#ifdef ZSPRITE
layout(location = 7) flat in vec4 v_rect;
layout(location = 8) flat in uint v_z_gradient;
layout(location = 9) flat in vec2 v_zshape_origin;

float round_away(float x) { return sign(x) * floor(abs(x) + 0.5); }

// Row Z of a blit `screen_top` rows below the Z origin row.
int native_row_z(uint entry, int screen_top, int height, int z_adjust, int row) {
  if (entry > 2u) entry = 0u;
  int r = max(row, 0);
  int seed;
  int acc = 0;
  if (entry == 2u) {
    int raw = ((32768 - height - screen_top + 1) & 0xFFFF) + z_adjust;
    seed = raw / 3 * 3 - height / 3;
    int rem = height % 3;
    if (rem == 0) seed += 1; else acc = 3 - rem;
    return seed + (acc + r) / 3;
  }
  int q = entry == 1u ? 3 : 1;
  seed = (((32768 - screen_top) & 0xFFFF) + z_adjust) / q * q;
  int inc = entry == 1u ? 2 : 1;
  int threshold = entry == 1u ? 3 : 1;
  return seed - (r * inc) / threshold;
}

ivec2 view_rows(float view_height) {
  int top = int(round_away(camera.camera_pos.y + camera.native_z_origin_y));
  float h = view_height > 0.0 ? view_height : camera.screen_size.y / camera.zoom;
  return ivec2(top, top + int(round_away(h)));
}

ivec2 shp_seed_rows(ivec2 rows, uint g, ivec2 view) {
  if ((g & 0x4000u) != 0u || (g & 0xFFu) != 2u) rows.x = max(rows.x, view.x);
  if ((g & 0x4000u) != 0u) rows.y = min(rows.y, view.y);
  return rows;
}

// The unit composite candidate over the rectangle (top, height); false where
// the view clip cuts the fragment.
bool unit_composite_candidate(vec2 rect, float y, uint g, float z_adjust, ivec2 view, int o, out int z) {
  int height = max(int(round_away(rect.y)), 1);
  uint entry = g & 0xFFu;
  float top = rect.x;
  float adjust = z_adjust;
  if ((g & 0x400u) != 0u) {
    top = round_away(top);
    if (height > 16) {
      float boundary = top + float(height) - 16.0;
      if (y < boundary) {
        height -= 16;
        entry = 0u;
        adjust -= 5.0;
      } else {
        top = boundary;
        height = 16;
        entry = 2u;
      }
    }
  }
  if ((g & 0x1400u) != 0u) {
    int t = int(round_away(top));
    int b = t + height;
    int ct = max(t, view.x);
    int cb = min(b, view.y);
    if (cb - ct <= 0) return false;
    if (ct > t && y < float(ct)) return false;
    if (cb < b && y >= float(cb)) return false;
  }
  int row = clamp(int(floor(y - top)), 0, height - 1);
  z = native_row_z(entry, int(round_away(top)) - o, height, int(round_away(adjust)), row);
  return true;
}

// The native Z candidate of a Z-tested picture without a z-shape.
bool native_candidate(vec2 world, out int z) {
  int o = native_z_origin_row();
  uint g = v_z_gradient;
  if (((g >> 11) & 3u) == 2u) {
    return unit_composite_candidate(v_zshape_origin, world.y, g, v_rect.z, view_rows(v_rect.w), o, z);
  }
  int top = int(round_away(v_rect.x));
  ivec2 rows = ivec2(top, top + max(int(round_away(v_rect.y)), 1));
  ivec2 seed = shp_seed_rows(rows, g, view_rows(v_rect.w));
  int height = max(seed.y - seed.x, 1);
  int row = clamp(int(floor(world.y)) - seed.x, 0, height - 1);
  z = native_row_z(g & 0xFFu, seed.x - o, height, int(round_away(v_rect.z)), row);
  return true;
}
#endif

layout(location = 0) out vec4 out_colour;

const uint PICTURE_HOUSE = 0x80000000u;

uint source_index(vec2 uv) {
  ivec2 size = textureSize(source_indices, 0);
  ivec2 t = clamp(ivec2(uv * vec2(size)), ivec2(0), size - 1);
  return texelFetch(source_indices, t, 0).r;
}

// Plain RGBA pages give their encoded colour; indexed pages (a palette row
// plus one in source_palette) read the palette rows at the index, index 0
// transparent.
vec4 source_color(vec2 uv, uint index, uint p) {
  if (p != 0u && (p & PICTURE_HOUSE) == 0u) {
    if (index == 0u) return vec4(0.0);
    return texelFetch(t_sprite, ivec2(int(index), int(p) - 1), 0);
  }
  vec4 c = textureLod(sampler2D(t_sprite, s_sprite), uv, 0.0);
  return vec4(srgb_encode(c.rgb), c.a);
}

void main() {
  uint index = source_index(v_uv);
  vec4 colour = source_color(v_uv, index, v_source_palette);
#ifdef ENTRY_FS_SURFACE_STORE
  int a = 127;
#else
  int a = tactical_a_at(gl_FragCoord.xy);
#endif
  if (colour.a < 0.01) discard;
#ifdef ZSPRITE
  int z;
  if (!native_candidate(block_world(gl_FragCoord.xy) + camera.camera_pos, z)) discard;
  if (z > 65535) discard;
#ifdef ENTRY_FS_WRITE
  int stored = z;
#else
  int stored = max(z, 0);
#endif
  gl_FragDepth = float(uint(stored) & 0xFFFFu) / 65535.0;
#endif
  float alpha = colour.a * v_alpha;
  vec3 rgb = resolve_palette(colour.rgb, v_tint, opaque_palette(v_palette_light, alpha, v_fx_flags), index, a);
  out_colour = vec4(rgb, alpha * v_fx_params.x);
}
#endif
)";

// A line steps its longer axis one pixel per k and rounds the shorter one in integers. From (0,0)
// to (4,2), major is 4 and minor 2, so k from 0 to 3 gives (0,0), (1,0), (2,1) and (3,1); the end
// pixel is left out, whereas a horizontal or vertical line includes it. dx has no abs, so a line
// is expected to run left to right. The low 16 style bits are the on/off pattern and bits 16 to 19
// its starting phase. A rectangle ignores the pattern and walks row by row.
constexpr std::string_view kStroke = R"(
#ifdef VERTEX
layout(location = 0) in ivec2 i_a;
layout(location = 1) in ivec2 i_b;
layout(location = 2) in uint i_word;
layout(location = 3) in uint i_style;
layout(location = 4) in uint i_first;

layout(location = 0) flat out uint v_word;
layout(location = 1) flat out uint v_style;

const uint STROKE_BACKWARDS = 1u << 20;
const uint STROKE_RECT = 1u << 23;
const vec2 CORNERS[6] = vec2[](vec2(0, 0), vec2(1, 0), vec2(0, 1), vec2(0, 1), vec2(1, 0), vec2(1, 1));

// Walked pixel k of the stroke, or false when it is off.
bool walked_pixel(uint k, out ivec2 pixel) {
  if ((i_style & STROKE_RECT) != 0u) {
    uint w = uint(max(i_b.x, 0));
    uint h = uint(max(i_b.y, 0));
    if (w == 0u || k >= w * h) return false;
    pixel = i_a + ivec2(int(k % w), int(k / w));
    return true;
  }
  int dx = i_b.x - i_a.x;
  int dy = abs(i_b.y - i_a.y);
  int major = max(dx, dy);
  int minor = min(dx, dy);
  uint count = uint(major) + ((dx == 0 || dy == 0) ? 1u : 0u);
  if (k >= count) return false;
  uint start = (i_style >> 16) & 15u;
  uint phase = (i_style & STROKE_BACKWARDS) != 0u ? (start + 16u - (k & 15u)) & 15u : (start + k) & 15u;
  if ((i_style & (1u << phase)) == 0u) return false;
  int across = major == 0 ? 0 : (2 * minor * int(k) + major - 1) / (2 * major);
  int step_y = i_a.y > i_b.y ? -1 : 1;
  pixel = dx > dy ? i_a + ivec2(int(k), step_y * across) : i_a + ivec2(across, step_y * int(k));
  return true;
}

void main() {
  v_word = i_word;
  v_style = i_style;
  gl_PointSize = 1.0;
#ifdef ENTRY_VS_STROKE_BLOCK
  uint k = i_first + uint(gl_VertexIndex) / 6u;
  ivec2 pixel;
  if (!walked_pixel(k, pixel)) {
    gl_Position = vec4(-2.0, -2.0, 0.0, 1.0);
    return;
  }
  vec2 block = floor(vec2(pixel) - camera.camera_pos + 0.5) + CORNERS[gl_VertexIndex % 6];
  gl_Position = vec4(to_clip(world_block_corner(block)), 0.0, 1.0);
#else
  uint k = i_first + uint(gl_VertexIndex);
  ivec2 pixel;
  if (!walked_pixel(k, pixel)) {
    gl_Position = vec4(-2.0, -2.0, 0.0, 1.0);
    return;
  }
  gl_Position = vec4(to_clip(vec2(pixel) - camera.camera_pos + 0.5), 0.0, 1.0);
#endif
}
#endif

#ifdef FRAGMENT
layout(location = 0) flat in uint v_word;
layout(location = 1) flat in uint v_style;
layout(location = 0) out vec4 out_colour;

void main() {
  int a = tactical_a_pixel(gl_FragCoord.xy);
  uint gate = (v_style >> 21) & 3u;
  if (gate == 1u && a == 0) discard;
  if (gate == 2u && a != 0) discard;
  out_colour = vec4(retail_linear(v_word & 0xFFFFu), 1.0);
}
#endif
)";

// The retail presentation levels as shader constants.
std::string level_tables() {
  // The profile's words hold the 32 five-bit levels first and the 64 six-bit levels after them, so
  // at least 96 words are needed in that order. retail_linear indexes the tables with the fields
  // of an RGB565 word: 0xF800 reads five-bit level 31 for red and level 0 of each table for green
  // and blue.
  auto words = retail_presentation_profile().shader_words();
  std::string five;
  std::string six;
  // The separator goes before every value but the first, because a GLSL constructor takes no
  // trailing comma. The u suffix keeps the literals unsigned like the array's element type.
  for (std::size_t i = 0; i < 32; ++i) five += fmt::format("{}{}u", i == 0 ? "" : ", ", words[i]);
  for (std::size_t i = 0; i < 64; ++i) six += fmt::format("{}{}u", i == 0 ? "" : ", ", words[32 + i]);
  // The constructors take their length from their arguments, so the loops above must yield exactly
  // the declared 32 and 64 values.
  return fmt::format(
      "const uint RETAIL_FIVE_LEVELS[32] = uint[]({});\nconst uint RETAIL_SIX_LEVELS[64] = uint[]({});\n", five, six);
}

// Joins the pieces for one entry point. The entry name is not checked: the bodies test only some
// ENTRY_ names, and vs_main, fs_main and vs_stroke work by falling into the #else branches. A
// misspelt name would therefore give the default variant without an error.
std::string compose(std::string_view entry, std::string_view body) {
  // The prefix alone picks the stage; a name that does not start with vs_ gets the fragment half.
  bool vertex = entry.starts_with("vs_");
  std::string define;
  // Only ASCII letters are raised and underscores stay, so vs_stroke_block becomes the define
  // ENTRY_VS_STROKE_BLOCK that the stroke body tests.
  for (char c : entry) define.push_back(static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c));
  // The order matters: #version has to come first, the defines have to precede the #ifdef lines,
  // and the level tables have to precede the shared text, whose retail_linear reads them. The GLSL
  // goes in as arguments, not as part of the format string, so fmt does not take its braces for
  // placeholders.
  return fmt::format(
      "#version 450\n#extension GL_EXT_samplerless_texture_functions : require\n#define {}\n"
      "#define ENTRY_{}\n{}{}\n{}",
      vertex ? "VERTEX" : "FRAGMENT", define, level_tables(), kCommon, body);
}

}  // namespace

// vs_main passes the instance depth through, while vs_depth moves it onto the scale of the
// Z-tested sprites, 32768 less the rows below the Z origin row. With origin row 0, world origin 0,
// world height 1000 and depth 0.25, the row is 750 and the result 32018 / 65535, about 0.489.
// fs_surface_store takes A as 127 instead of reading the plane, so the picture is stored
// undarkened.
std::string sprite(std::string_view entry) { return compose(entry, kSprite); }
// ZSPRITE comes before the body because it adds varyings 7 to 9 to both stages, so a zsprite
// vertex stage needs a zsprite fragment stage. The vertex depth of 0.5 is a placeholder, as the
// fragment stage writes gl_FragDepth. With screen_top 100 and no adjust, entry 0 starts at 32668
// and falls by one per row, entry 1 starts at 32667 and falls by two per three rows, and entry 2
// rises by one per three rows. A candidate of -1 is stored as 0 by fs_main and as 65535 by
// fs_write.
std::string zsprite(std::string_view entry) { return compose(entry, fmt::format("#define ZSPRITE\n{}", kSprite)); }
// vs_stroke spends one vertex on a pixel and vs_stroke_block six, so a full piece of 64 pixels
// takes 64 or 384 vertices. In a block piece with first 64, vertex 6 belongs to pixel 65. Pixels
// that are off or past the end go to (-2,-2), outside the clip volume. Style bits 21 and 22 gate
// on A: 1 drops pixels where A is 0, 2 drops those where it is not. Outside the plane A counts as
// 127, so gate 1 draws there and gate 2 does not.
std::string stroke(std::string_view entry) { return compose(entry, kStroke); }

}  // namespace render::batch_shaders
