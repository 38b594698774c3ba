// The sky behind every 3D view: a background colour or the Milky Way panorama, a dozen
// galaxies as textured quads on the celestial sphere and a hundred stars; the planet
// renderer (a per-pixel ray-sphere shader over a latitude-longitude map, lit by the sun)
// that draws the sphere facets of planet models; and the tiled ground and ceiling of a
// universe that has a planetary surface. The scene is drawn nearest first behind the
// coverage mask, so the sky comes last and fills only what no object covered.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/math.h"
#include "render/camera.h"
#include "render/draw_object.h"
#include "render/framebuffer.h"
#include "assets/model.h"

namespace render {

constexpr int kMaxStars = 100;
constexpr int kGalaxyCount = 12;
constexpr int32_t kStarDepthMin = 14001;    // Fixed15 cosine: about 65 degrees off axis
constexpr int32_t kGalaxyDepthMin = 14000;
constexpr int kSkyMapWidth = 512;          // the Milky Way map: longitude across

struct Star {
    foundation::Vec3 direction;  // Fixed15 unit vector, world coordinates
    int32_t starColour = 0;      // palette index
    int32_t starKind = 0;        // 1: one pixel; 0, 2: a small cross
};

struct Galaxy {
    foundation::Vec3 direction;   // Fixed15 unit vector
    int32_t galaxySize = 5;       // 5 ... 27: the larger, the smaller on the sky
    int32_t galaxyTexels = 0;     // pixels of its image when built
    foundation::Angle galaxyAngle = 0;
    int32_t galaxyImage = 1;      // image table row (a galaxy image)
    foundation::Vec3 corners[4];  // the quad on the unit sphere (Fixed15)
};

// One layer of a planetary surface: the camera height picks the layer.
struct SurfaceLayer {
    int32_t minAltitude = 0, maxAltitude = 0;  // world y range of the camera
    int32_t groundHeight = -1;                 // world y of the ground tiles, -1 none
    int32_t ceilingHeight = -1;                // world y of the ceiling tiles, -1 none
    int32_t tileMask = 7;                      // tile map index mask (8 x 8 map)
    uint8_t groundTiles[64] = {};              // index into SurfaceBackdrop::models
    uint8_t ceilingTiles[64] = {};
    int32_t panoramaImage = -1;                // image table row of the panorama, -1 none
    int32_t widthExponent = 9, heightExponent = 8;  // panorama is 2^w x 2^h texels
};

// The panorama's map already through the texel-to-pixel table, so that a pixel costs one
// load: made on the first draw, kept by the record that owns the sky, and made again when
// the map handed in is another (its buffer or its size); a map is taken as not rewritten
// in place while it stays loaded.
struct PanoramaPixels {
    const uint8_t* source = nullptr;  // the map it was made from; not owned
    int32_t width = 0, height = 0;
    std::vector<uint8_t> pixels;      // width x height
};

// The surface backdrop of a universe that has one (owned by whoever made it).
struct SurfaceBackdrop {
    std::vector<SurfaceLayer> layers;
    std::vector<std::string> modelFiles;  // tile models ("suelogen.ob3" ...)
    std::vector<assets::Model3D> models;          // read on first draw, one per file
    std::vector<bool> modelLoaded;
    bool loadTried = false;
    PanoramaPixels panorama;  // of the layers' panoramas, the one drawn last
};

// One block per universe (and per front-end screen).
struct StarField {
    Star stars[kMaxStars];
    Galaxy galaxies[kGalaxyCount];
    SurfaceBackdrop* backdrop = nullptr;  // drawn instead of the sky when set; not owned
    int32_t starCount = kMaxStars;        // stars drawn, at most kMaxStars
    PanoramaPixels panorama;              // the Milky Way's map as pixels
};

// Fills stars and galaxies from the platform's generator; starCount becomes 100.
void BuildStarfield(StarField& field);

// Background, galaxies and stars for one view into the uncovered pixels (the surface
// backdrop instead when the field has one). backgroundIndex 0 selects the Milky Way (or
// index 10 when it is off); otherwise the whole sky is index backgroundIndex + 10. The
// backdrop's tiles are drawn with the frame's parameters.
void DrawSky(StarField& field, FrameBuffer& fb, const View& view, int32_t backgroundIndex,
             const FrameParams& frame);

// A panorama image (longitude across, latitude down, rows top first) mapped onto the sky
// into the free runs of the coverage mask. Texels below 209 are written + 10; `mapped`
// keeps the map so translated between draws.
void DrawPanorama(FrameBuffer& fb, const View& view, const uint8_t* texels, int32_t width,
                  int32_t height, PanoramaPixels& mapped);

// Latitude (-8191 ... 8191, north positive) and longitude (-8192 ... 24576, the second
// half mirrored through 16384 where z < 0) of a direction, in Angle units.
void DirToSphereCoords(foundation::Vec3 v, int32_t* latitude, int32_t* longitude);

// The planet renderer for a sphere facet (kind 2): vertex 1 the centre, vertex 0 - 1 the
// polar axis, vertex 2 - 1 longitude 0; size2 the radius, texels a size1 x size1/2 map.
// Detail level 2 shades the map per sample (a disc at or below the Q0 radius); levels 1
// and 4 draw a disc with halo, lit from `light` (camera space, byte-normal length). Honours
// the coverage mask and covers the disc it drew.
void DrawSphereFacet(FrameBuffer& fb, const assets::Facet& facet, const foundation::Mat3& m,
                     foundation::Vec3 t, int32_t coordShift, int32_t detailLevel, const uint8_t* texels, int32_t texW,
                     int32_t texH, foundation::Vec3 light);

// The surface backdrop: ground and ceiling tiles of the camera's layer on a 9 x 9 grid
// round the camera (positions relative to it, shifted right by `shift`), then the layer's
// panorama. Tile models are read on the first call; one that cannot be read is left out.
void DrawSurfaceBackdrop(FrameBuffer& fb, const View& view, SurfaceBackdrop& backdrop,
                         int32_t shift, const FrameParams& frame);

}  // namespace render
