/*
 * Writes a run of 8-bit frames as an animated GIF, as a video piped through ffmpeg, or as both.
 * StartExport opens the outputs, ExportFrame takes the drawn frames in time order, and
 * FinishExport writes the last GIF frame and closes everything. The GIF runs one frame behind,
 * since a frame's delay is known only when the next arrives, while the video repeats frames to
 * fill a steady rate. All state lives in the FrameExport; once its failed flag is set, later
 * frames are dropped.
 */
#include "tools/film_export.h"

#include <gif_lib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "render/palette.h"

namespace tool {
namespace {

constexpr int kVideoFrameMs = 40;     // 25 frames a second
constexpr int kLastFrameMs = 70;      // the last GIF frame's delay: one tick

// The frame's palette indices, top row on screen first, each pixel scale x scale.
std::vector<uint8_t> Indices(const render::FrameBuffer& fb, int scale) {
    const int w = fb.width * scale, h = fb.height * scale;
    std::vector<uint8_t> out(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        // The buffer's last row is the top of the screen. With height 200 and scale 2, output rows
        // 0 and 1 read row 199 and output row 399 reads row 0. Rows lie pitch bytes apart, which
        // need not equal the width.
        const uint8_t* in = fb.pixels + static_cast<intptr_t>(fb.height - 1 - y / scale) * fb.pitch;
        uint8_t* row = out.data() + static_cast<size_t>(y) * w;
        for (int x = 0; x < w; ++x) row[x] = in[x / scale];
    }
    return out;
}

// The graphics control block giving the next image its delay.
bool WriteDelay(GifFileType* gif, int centiseconds) {
    GraphicsControlBlock block{};
    // Each image covers the whole screen, so nothing has to be cleared between frames.
    block.DisposalMode = DISPOSE_DO_NOT;
    block.DelayTime = std::clamp(centiseconds, 1, 65535);
    block.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType bytes[4];
    EGifGCBToExtension(&block, bytes);
    return EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, bytes) == GIF_OK;
}

bool WriteHeld(FrameExport* out, int32_t nextTime) {
    const int w = out->width * out->scale, h = out->height * out->scale;
    // Delays rounded on the film's clock, so they do not drift from it.
    int64_t end = (int64_t{nextTime} - out->firstTime) / 10;
    // Each delay is the distance from what has been shown to the new end time. Frames at 0, 35 and
    // 70 ms give 3 and then 4 centiseconds, 7 in all, where rounding each 35 ms alone would give
    // 6. The minimum of 1 is also added to shownCs, so later delays shrink to make up for it.
    int cs = static_cast<int>(std::max<int64_t>(1, end - out->shownCs));
    out->shownCs += cs;
    if (!WriteDelay(out->gif, cs) || EGifPutImageDesc(out->gif, 0, 0, w, h, false, nullptr) != GIF_OK) return false;
    for (int y = 0; y < h; ++y)
        if (EGifPutLine(out->gif, out->held.data() + static_cast<size_t>(y) * w, w) != GIF_OK) return false;
    ++out->gifFrames;
    return true;
}

bool StartGif(FrameExport* out, const std::string& path, std::string* why) {
    int error = 0;
    out->gif = EGifOpenFileName(path.c_str(), false, &error);
    if (!out->gif) {
        *why = "cannot write " + path + ": " + GifErrorString(error);
        return false;
    }
    // The GIF takes its palette once, here, and its images carry no colour map of their own. The
    // right palette must therefore be showing when the export starts; the video reads it anew for
    // each frame.
    const platform::Rgb* palette = render::ShownPalette();
    GifColorType colours[256];
    for (int i = 0; i < 256; ++i) colours[i] = {palette[i].r, palette[i].g, palette[i].b};
    ColorMapObject* map = GifMakeMapObject(256, colours);
    // Must precede EGifPutScreenDesc, which writes the version stamp; delays and looping are
    // extensions of the later GIF version.
    EGifSetGifVersion(out->gif, true);
    const int w = out->width * out->scale, h = out->height * out->scale;
    bool ok = map && EGifPutScreenDesc(out->gif, w, h, 8, 0, map) == GIF_OK;
    // EGifPutScreenDesc keeps its own copy of the map, and freeing a null map does nothing.
    GifFreeMapObject(map);
    // Played over and over: the application extension of a looping animation.
    static const GifByteType kLoop[] = {1, 0, 0};
    ok = ok && EGifPutExtensionLeader(out->gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
         EGifPutExtensionBlock(out->gif, 11, "NETSCAPE2.0") == GIF_OK &&
         EGifPutExtensionBlock(out->gif, 3, kLoop) == GIF_OK && EGifPutExtensionTrailer(out->gif) == GIF_OK;
    // The file stays open on failure; StartExport closes it through FinishExport.
    if (!ok) *why = "cannot write " + path + ": " + GifErrorString(out->gif->Error);
    return ok;
}

bool StartVideo(FrameExport* out, const std::string& path, std::string* why) {
    // Checked up front because popen starts a shell, which succeeds even when the program it is
    // told to run is missing.
    if (!ProgramOnPath("ffmpeg")) {
        *why = "--video needs the ffmpeg program, and none is on PATH (install it, or use --gif)";
        return false;
    }
    const int w = out->width * out->scale, h = out->height * out->scale;
    std::string quoted = "'";
    // Inside single quotes the shell takes everything literally except the quote itself, so it's
    // becomes 'it'\''s'.
    for (char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    quoted += "'";
    // The yuv420p format halves the colour planes both ways and needs even sizes, so an odd size
    // is padded: a width of 321 becomes 322.
    std::string command = "ffmpeg -loglevel error -y -f rawvideo -pixel_format rgb24 -video_size " +
                          std::to_string(w) + "x" + std::to_string(h) + " -framerate " +
                          std::to_string(1000 / kVideoFrameMs) + " -i - -pix_fmt yuv420p " +
                          (w % 2 || h % 2 ? "-vf pad=ceil(iw/2)*2:ceil(ih/2)*2 " : "") + quoted;
    out->video = popen(command.c_str(), "w");
    if (!out->video) *why = "cannot start ffmpeg";
    return out->video != nullptr;
}

}  // namespace

bool ProgramOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (!path) return false;
    std::string folders(path);
    // The test is <= so that an empty last entry is seen: "/bin:" tries /bin and then the current
    // folder, which is what an empty PATH entry means.
    for (size_t at = 0; at <= folders.size();) {
        size_t end = folders.find(':', at);
        if (end == std::string::npos) end = folders.size();
        std::string folder = folders.substr(at, end - at);
        if (folder.empty()) folder = ".";
        if (access((folder + "/" + name).c_str(), X_OK) == 0) return true;
        at = end + 1;
    }
    return false;
}

bool StartExport(FrameExport* out, const std::string& gifPath, const std::string& videoPath, int width,
                 int height, int scale, std::string* why) {
    *out = FrameExport{};
    out->width = width;
    out->height = height;
    out->scale = std::clamp(scale, 1, 8);
    if (!videoPath.empty() && !StartVideo(out, videoPath, why)) return false;
    if (!gifPath.empty() && !StartGif(out, gifPath, why)) {
        // FinishExport closes whatever is open, an already started ffmpeg included. Its message
        // goes to `ignored` so that *why keeps the reason the GIF failed.
        std::string ignored;
        FinishExport(out, &ignored);
        return false;
    }
    return true;
}

void ExportFrame(FrameExport* out, const render::FrameBuffer& fb, int32_t missionTime) {
    // The GIF screen and the video size were fixed at the start, so a frame of another size is
    // skipped without marking the export as failed.
    if (out->failed || !fb.pixels || fb.width != out->width || fb.height != out->height) return;
    if (out->firstTime < 0) out->firstTime = missionTime;
    std::vector<uint8_t> indices = Indices(fb, out->scale);
    if (out->gif) {
        if (out->heldTime >= 0 && !WriteHeld(out, std::max(missionTime, out->heldTime))) out->failed = true;
        out->held = indices;
        out->heldTime = missionTime;
    }
    if (out->video) {
        const platform::Rgb* palette = render::ShownPalette();
        std::vector<uint8_t> rgb(indices.size() * 3);
        for (size_t i = 0; i < indices.size(); ++i) {
            const platform::Rgb& c = palette[indices[i]];
            rgb[3 * i] = c.r;
            rgb[3 * i + 1] = c.g;
            rgb[3 * i + 2] = c.b;
        }
        // The video runs at a steady rate: each frame stands until the next one's time.
        const int64_t at = int64_t{missionTime} - out->firstTime;
        // Writes each frame at least once, then again while the video clock is not past its time.
        // A frame at 0 ms is written once and leaves videoNext at 40; one at 100 ms is then
        // written twice, taking it to 120.
        do {
            if (std::fwrite(rgb.data(), 1, rgb.size(), out->video) != rgb.size()) {
                out->failed = true;
                break;
            }
            ++out->videoFrames;
            out->videoNext += kVideoFrameMs;
        } while (out->videoNext <= at);
    }
}

bool FinishExport(FrameExport* out, std::string* why) {
    bool ok = !out->failed;
    if (out->gif) {
        if (out->heldTime >= 0 && !out->failed) ok = WriteHeld(out, out->heldTime + kLastFrameMs) && ok;
        int error = 0;
        if (EGifCloseFile(out->gif, &error) != GIF_OK) ok = false;
        out->gif = nullptr;
    }
    if (out->video) {
        // pclose waits for ffmpeg to finish and returns its status, so an encoding error is
        // noticed only here.
        if (pclose(out->video) != 0) {
            ok = false;
            if (why) *why = "ffmpeg failed to make the video";
        }
        out->video = nullptr;
    }
    // A more precise reason already in *why is kept, so callers should pass an empty string.
    if (!ok && why && why->empty()) *why = "writing the frames failed";
    return ok;
}

}  // namespace tool
