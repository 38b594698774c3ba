// The perspective-correct texture fillers. The texture coordinates are computed exactly
// (the ray through the pixel meets the facet's texture plane) at the ends of segments of
// at most 24 pixels and interpolated linearly between them, so a span costs two divisions
// per 24 pixels. Six members: fixed-point (64-bit integer) and single-precision floating
// point, each unlit, flat-lit or Gouraud-lit. Texel 247 is transparent, 209-255 are
// palette indices, and lower texels are colour codes lit as the member says.
#pragma once

#include <cstdint>

#include "foundation/math.h"
#include "render/framebuffer.h"

namespace render {

constexpr int kTextureSegment = 24;  // pixels between two exact texture coordinates

// How a facet's texture lies on it: the scale of its axes and its repeats.
struct TextureScale {
    int32_t coordShift = 4;  // the axes are at 2^coordShift scale (the object's PlaceObject)
    int32_t repeatU = 1;     // the texture repeats across its axes (at least 1)
    int32_t repeatV = 1;
};

// The textured fillers share one signature. `axes` are the facet's texture origin, U end
// and V end rotated into camera orientation (object-relative, vertex units); `t` is the
// object position in camera space (below depth 30000 the axes are
// taken at 2^scale.coordShift scale, farther t is added to the axes shifted down). texW x texH
// is the texture (each reduced to a power of two for wrapping; rows `texW` bytes apart).
// `shade` is the flat members' brightness base; `colour` the palette index used for a
// flat fill when `texels` is null. A zero determinant (a ray parallel to the facet's
// plane) ends the polygon.
using TextureFiller = void (*)(FrameBuffer& fb, const foundation::Vec3 axes[3],
                               foundation::Vec3 t, const TextureScale& scale, int32_t texW, int32_t texH, int32_t shade,
                               int32_t colour, const uint8_t* texels);

// Texel + 10.
void TexUnlitFixed(FrameBuffer& fb, const foundation::Vec3 axes[3], foundation::Vec3 t, const TextureScale& scale,
                   int32_t texW, int32_t texH, int32_t shade, int32_t colour,
                   const uint8_t* texels);
// Remap[shade + texel].
void TexFlatFixed(FrameBuffer& fb, const foundation::Vec3 axes[3], foundation::Vec3 t, const TextureScale& scale,
                  int32_t texW, int32_t texH, int32_t shade, int32_t colour,
                  const uint8_t* texels);
// Remap[ShadeTable[light] + texel], the light interpolated along the span.
void TexGouraudFixed(FrameBuffer& fb, const foundation::Vec3 axes[3], foundation::Vec3 t, const TextureScale& scale,
                     int32_t texW, int32_t texH, int32_t shade, int32_t colour,
                     const uint8_t* texels);
void TexUnlitFloat(FrameBuffer& fb, const foundation::Vec3 axes[3], foundation::Vec3 t, const TextureScale& scale,
                   int32_t texW, int32_t texH, int32_t shade, int32_t colour,
                   const uint8_t* texels);
void TexFlatFloat(FrameBuffer& fb, const foundation::Vec3 axes[3], foundation::Vec3 t, const TextureScale& scale,
                  int32_t texW, int32_t texH, int32_t shade, int32_t colour,
                  const uint8_t* texels);
void TexGouraudFloat(FrameBuffer& fb, const foundation::Vec3 axes[3], foundation::Vec3 t, const TextureScale& scale,
                     int32_t texW, int32_t texH, int32_t shade, int32_t colour,
                     const uint8_t* texels);

}  // namespace render
