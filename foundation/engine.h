// The engine's variables: the settings that the renderer, the mixer and the simulation read
// while they run. The options record is copied into them when it is applied; nothing else
// writes them, so one look here tells what a frame or a tick depends on.
#pragma once

#include <cstdint>

namespace foundation {

struct EngineVars {
    int32_t renderMode = 2;           // 1 or 2, object rendering mode
    int32_t detailDistance1 = 1024;   // object detail thresholds, world units
    int32_t detailDistance2 = 4096;
    int32_t detailDistance3 = 10240;
    int32_t engineGlow = 1;
    int32_t milkyWay = 1;
    int32_t planetThresholds[6] = {1, 40, 60, 80, 110, 150};  // Q0 ... Q5, screen radii
    int32_t engineNoise = 3;          // below 4: engine noise level value * 2048; 4+: silent
    int32_t sound = 1;
    int32_t constellations = 1;
    int32_t impact = 420;
    int32_t textureQuality = 1;
    int32_t debris = 1;
    int32_t collisions = 1;
    int32_t unlimitedAmmo = 0;
    int32_t sunBlind = 1;
    int32_t invulnerable = 0;
    int32_t light = 32;
    int32_t difficulty = 0;           // 0 normal, 2 medium, 4 easy
    int32_t fillSolid = 0;
    int32_t gouraud = 1;
    int32_t internalView = 1;         // 0, 1 or 2
    int32_t effects = 1;              // always 1 once applied
    int32_t zoomShift = 2;            // "ZOOMCAZA": craft drawn as if 2^shift nearer
};

// The one set of engine variables of the run.
extern EngineVars gEngine;

}  // namespace foundation
