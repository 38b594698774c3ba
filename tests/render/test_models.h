// Models built in memory for the renderer's tests and benchmark: a box-shaped ship with
// flat, Gouraud-shaded and textured sides (shared slot texture and own pixels), and its
// checker textures, and a planet. Coordinates are given in model units and stored x 16, as loaded.
#pragma once

#include <cstdint>
#include <vector>

#include "assets/model.h"

namespace render_test {

using foundation::Vec3;

inline std::vector<uint8_t> Checker(int size, int cell, uint8_t a, uint8_t b) {
    std::vector<uint8_t> t(static_cast<size_t>(size) * size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) t[y * size + x] = ((x / cell + y / cell) & 1) ? a : b;
    return t;
}

// One four-cornered side of the box: corners in drawing order, outward normal (length
// 128), and a texture spanning it from corner 0 along corners 1 and 3.
inline assets::Facet Side(Vec3 c0, Vec3 c1, Vec3 c2, Vec3 c3, Vec3 normal, int colour) {
    assets::Facet f;
    f.kind = 0;
    const Vec3 corners[4] = {c0, c1, c2, c3};
    for (int i = 0; i < 4; ++i) f.vertices[i] = {corners[i].x * 16, corners[i].y * 16, corners[i].z * 16};
    f.vertexCount = 4;
    f.centre = {(c0.x + c2.x) / 2, (c0.y + c2.y) / 2, (c0.z + c2.z) / 2};
    f.normal = normal;
    f.colour = colour;
    f.detailMask = 7;
    f.texAxes[0] = f.vertices[0];
    f.texAxes[1] = f.vertices[1];
    f.texAxes[2] = f.vertices[3];
    return f;
}

// A box of half-sizes (a, b, c) along x (forward), y (up) and z: front and back flat,
// the two sides textured from slot 1, the top Gouraud-shaded, the bottom with own pixels.
inline assets::Model3D BoxShip(int a = 40, int b = 12, int c = 24) {
    assets::Model3D m;
    assets::Model3DInit(&m);
    m.familyCount = 0;
    m.appliedShift = 4;
    m.scale = 1.0f;
    assets::TextureSlot& slot = m.textureSlots[0];
    slot.slotId = 1;
    slot.width = slot.height = 32;
    slot.pixels = Checker(32, 8, 2, 5);

    std::vector<assets::Facet> f;
    f.push_back(Side({a, -b, -c}, {a, -b, c}, {a, b, c}, {a, b, -c}, {128, 0, 0}, 3));       // front
    f.push_back(Side({-a, -b, c}, {-a, -b, -c}, {-a, b, -c}, {-a, b, c}, {-128, 0, 0}, 4));  // back
    assets::Facet left = Side({-a, -b, -c}, {a, -b, -c}, {a, b, -c}, {-a, b, -c}, {0, 0, -128}, 9);
    left.kind = 1;
    left.slotId = 1;
    f.push_back(left);
    assets::Facet right = Side({a, -b, c}, {-a, -b, c}, {-a, b, c}, {a, b, c}, {0, 0, 128}, 9);
    right.kind = 7;
    right.slotId = 1;
    right.size1 = right.size2 = 32;
    right.repeatU = 2;
    f.push_back(right);
    assets::Facet top = Side({-a, b, -c}, {a, b, -c}, {a, b, c}, {-a, b, c}, {0, 128, 0}, 7);
    top.normals = {{-90, 90, 0}, {90, 90, 0}, {90, 90, 0}, {-90, 90, 0}};
    f.push_back(top);
    assets::Facet bottom = Side({-a, -b, c}, {a, -b, c}, {a, -b, -c}, {-a, -b, -c}, {0, -128, 0}, 6);
    bottom.kind = 7;
    bottom.texture = 65536;
    bottom.size1 = bottom.size2 = 16;
    bottom.ownPixels = Checker(16, 4, 1, 247);
    f.push_back(bottom);

    m.facetCount = static_cast<int32_t>(f.size());
    f.resize(f.size() + assets::kSpareFacets);
    m.facets = std::move(f);
    return m;
}

// A planet of radius 400: one sphere facet mapped with a checker of 8-texel cells,
// mapWidth x mapWidth / 2 texels.
inline assets::Model3D Planet(int mapWidth) {
    assets::Model3D m;
    assets::Model3DInit(&m);
    assets::Facet f;
    f.kind = 2;
    f.vertexCount = 3;
    f.vertices[0] = {0, 400 * 16, 0};
    f.vertices[1] = {0, 0, 0};
    f.vertices[2] = {0, 0, 400 * 16};
    f.size1 = mapWidth;
    f.size2 = 400;
    f.colour = 12;
    f.detailMask = 7;
    f.texture = 65536;
    f.ownPixels = Checker(mapWidth, 8, 3, 11);
    f.ownPixels.resize(static_cast<size_t>(mapWidth) * (mapWidth / 2));
    m.facets.insert(m.facets.begin(), f);
    m.facetCount = 1;
    return m;
}

}  // namespace render_test
