// A film's frames exported for people to watch elsewhere: an animated GIF in the game's own
// palette (each frame's 8-bit picture kept as it is, its delay the frame's mission time) or
// a video made by an ffmpeg program on PATH, fed the frames as raw RGB at 25 frames a second.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "render/framebuffer.h"

struct GifFileType;

namespace tool {

struct FrameExport {
    GifFileType* gif = nullptr;
    FILE* video = nullptr;           // the pipe into ffmpeg
    int width = 0, height = 0;       // of the frames given
    int scale = 1;                   // each pixel made scale x scale
    std::vector<uint8_t> held;       // the GIF frame waiting for the next one to know its delay
    int32_t heldTime = -1;           // its mission time (ms); -1 none
    int64_t shownCs = 0;             // centiseconds of the GIF's frames written so far
    int32_t firstTime = -1;          // mission time of the first frame
    int64_t videoNext = 0;           // ms (from the first frame) of the next video frame
    int gifFrames = 0, videoFrames = 0;
    bool failed = false;             // a write failed; the rest is dropped
};

// Whether a program of that name is on PATH.
bool ProgramOnPath(const std::string& name);

// Starts the GIF at `gifPath` and/or the video at `videoPath` (either may be empty) for
// frames of width x height, scaled by `scale` (1 ... 8). False, with *why, when a file
// cannot be made or, for the video, when no ffmpeg is on PATH.
bool StartExport(FrameExport* out, const std::string& gifPath, const std::string& videoPath, int width,
                 int height, int scale, std::string* why);

// One drawn frame at mission time `missionTime` ms (frames come in time order).
void ExportFrame(FrameExport* out, const render::FrameBuffer& fb, int32_t missionTime);

// Writes what is held and closes both; false, with *why, when anything failed.
bool FinishExport(FrameExport* out, std::string* why);

}  // namespace tool
