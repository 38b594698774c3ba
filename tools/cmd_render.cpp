// Pictures of models and images through the game's own renderer and palette, so that data
// can be looked at: the verbs "obj render" and "img png" of orvex-tool.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/engine.h"
#include "assets/images.h"
#include "platform/display.h"
#include "platform/files.h"
#include "platform/text.h"
#include "render/camera.h"
#include "render/draw_object.h"
#include "render/framebuffer.h"
#include "assets/model.h"
#include "render/palette.h"
#include "render/raster.h"
#include "tools/tool.h"

namespace {

constexpr uint8_t kSky = 10;  // the empty sky's palette index, around every picture

}  // namespace

namespace tool {

void PrintObjectRenderUsage() {
    std::printf(
        "       orvex-tool obj render FILE OUT.png [--angles A B C] [--distance D]\n"
        "                             [--size WxH] [--bare] [--light L]\n"
        "render draws an object file (.SPO, or a bare model: .ob3 or --bare) with the game's\n"
        "renderer: turned by the angles (32768 to a turn; default 0 2000 6000), D world\n"
        "units in front of the eye (default: the model whole, filling most of the frame),\n"
        "into a frame of WxH (default 240x294, H at most 319), lit with the light setting L\n"
        "(default 15), on the empty-sky colour.\n");
}

void PrintImagePngUsage() {
    std::printf(
        "       orvex-tool img png FILE OUT.png [--kind N]\n"
        "png writes an .IAB image through the palette (kind 14 reads renderer colours;\n"
        "without --kind, the image table's kind of that name, or 0).\n");
}

}  // namespace tool

namespace {

bool ParseInt(const std::string& text, long low, long high, int* out) {
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || v < low || v > high) return false;
    *out = static_cast<int>(v);
    return true;
}

bool EndsWithNoCase(const std::string& text, const char* suffix) {
    std::string s(suffix);
    return text.size() >= s.size() &&
           platform::EqualNoCase(text.substr(text.size() - s.size()), s);
}

// Engine settings as a fresh installation has them, so that pictures do not depend on
// whatever the options were last applied.
void DefaultEngine() {
    foundation::EngineVars& e = foundation::gEngine;
    e = foundation::EngineVars{};
    e.detailDistance1 = 1000000;
    e.detailDistance2 = 2000000;
    e.detailDistance3 = 50000000;
}

int RenderObject(const char* kName, tool::Args args) {
    int a = 0, b = 2000, c = 6000, distance = 0, width = 240, height = 294, light = 15;
    bool bare = tool::TakeFlag(args, "--bare");
    for (size_t i = 0; i < args.size();) {
        const std::string& flag = args[i];
        auto need = [&](size_t n) { return i + n < args.size(); };
        if (flag == "--angles" && need(3)) {
            if (!ParseInt(args[i + 1], -1000000, 1000000, &a) ||
                !ParseInt(args[i + 2], -1000000, 1000000, &b) ||
                !ParseInt(args[i + 3], -1000000, 1000000, &c)) {
                return tool::UsageError(kName, "--angles takes three whole numbers");
            }
            args.erase(args.begin() + i, args.begin() + i + 4);
        } else if (flag == "--distance" && need(1)) {
            if (!ParseInt(args[i + 1], 1, 100000000, &distance))
                return tool::UsageError(kName, "--distance takes a number from 1 to 100000000");
            args.erase(args.begin() + i, args.begin() + i + 2);
        } else if (flag == "--light" && need(1)) {
            if (!ParseInt(args[i + 1], 0, 255, &light))
                return tool::UsageError(kName, "--light takes a number from 0 to 255");
            args.erase(args.begin() + i, args.begin() + i + 2);
        } else if (flag == "--size" && need(1)) {
            std::string size = args[i + 1];
            size_t x = size.find_first_of("xX");
            if (x == std::string::npos || !ParseInt(size.substr(0, x), 1, 4096, &width) ||
                !ParseInt(size.substr(x + 1), 1, render::kMaxFrameHeight, &height)) {
                return tool::UsageError(kName, "--size takes WxH, W up to 4096 and H up to 319");
            }
            args.erase(args.begin() + i, args.begin() + i + 2);
        } else if (flag.rfind("--", 0) == 0) {
            return tool::UsageError(kName, "unknown or incomplete option " + flag);
        } else {
            ++i;
        }
    }
    if (args.size() != 2) return tool::UsageError(kName, "obj expects FILE OUT.png (try --help)");
    const std::string& path = args[0];
    std::vector<uint8_t> bytes;
    std::string why;
    if (!platform::ReadWholeFile(path, &bytes, assets::kMaxObjectFileBytes, &why)) return tool::UsageError(kName, why);
    assets::Model3D model;
    assets::ObjectTypeHeader header;
    bare = bare || EndsWithNoCase(path, ".ob3");
    assets::ObjectFileStatus status =
        bare ? assets::ReadModel3D(bytes.data(), bytes.size(), &model, &why)
             : assets::ReadObjectFile(bytes.data(), bytes.size(), &header, &model, &why);
    if (status == assets::ObjectFileStatus::TooOld)
        return tool::UsageError(kName, path + ": object file version too old");
    if (status != assets::ObjectFileStatus::Ok) return tool::UsageError(kName, path + ": " + why);
    if (!bare && !header.hasModel) return tool::UsageError(kName, path + ": the file holds no model");

    DefaultEngine();
    foundation::BuildMathTables();
    render::FrameBuffer fb;
    if (!render::FrameBufferCreate(fb, platform::kNoWindow, width, height))
        return tool::UsageError(kName, "unusable frame size");
    render::BuildPalette(1.0, light);
    render::View view;
    render::ViewInit(view);

    int32_t typeClass = bare ? 5 : header.objectClass;
    const foundation::Mat3 m = render::ObjectToCamera(view, foundation::MatFromAngles(a, b, c));
    // Draws the model `at` units ahead; the box of the pixels it covered, or none.
    struct Box {
        int left = 0, right = -1, bottom = 0, top = -1;
        bool empty() const { return right < left; }
    };
    // The model `at` units ahead, moved `up` and `right` across the view (the fitting centres
    // it so): the box of the pixels it covered, or none.
    int32_t up = 0, right = 0;
    // Fitted, the model is placed at 16 times its size, so that a small one still moves across
    // the view in steps finer than a pixel.
    const int32_t scale = distance == 0 ? 4 : 0;
    auto draw = [&](int at) {
        render::FrameBufferBegin(fb, view.zoom);
        std::memset(fb.bits.data(), kSky, fb.bits.size());
        fb.coverOn = 1;
        render::FrameParams frame;
        frame.light = {-64, -64, 90};
        frame.spheres = !bare;  // a bare model is shown without the sky's planet renderer
        // Forward is world x, up world y, right world -z (render::ViewInit).
        const render::Placement placed = render::PlaceObject(view, {{at, up, -right}, typeClass, scale});
        frame.coordShift = placed.coordShift;
        render::DrawObject(fb, frame, model, m, placed.t, render::SceneFacetFilter, nullptr);
        render::ClearToIndex(fb, kSky);
        fb.coverOn = 0;
        render::FrameBufferEnd(fb);
        Box box{fb.width, -1, fb.height, -1};
        for (int y = 0; y < fb.height; ++y) {
            for (int x = 0; x < fb.width; ++x) {
                if (*render::PixelAt(fb, x, y) == kSky) continue;
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x);
                box.bottom = std::min(box.bottom, y);
                box.top = std::max(box.top, y);
            }
        }
        if (box.right < box.left) return Box{};
        return box;
    };
    if (distance == 0) {
        // Fitted: the model whole and centred, its larger side about four fifths of the
        // frame's. The picture's size goes nearly as one over the distance and its place as the
        // offset over the distance, so a few steps settle both; a picture that reaches the
        // frame's edge (the fillers leave the last column) may be cut, and is moved back.
        const double target = 0.8;
        constexpr int kMargin = 2;
        int at = 64 << scale;
        // The best whole picture seen: fill nearest the target, centred.
        double bestScore = 1e9;
        int best = 0, bestUp = 0, bestRight = 0;
        for (int step = 0; step < 40; ++step) {
            Box box = draw(at);
            if (box.empty()) {
                at = std::min(at * 2, 100000000);
                continue;
            }
            const double offX = (box.left + box.right + 1) / 2.0 - fb.width / 2.0;
            const double offY = (box.bottom + box.top + 1) / 2.0 - fb.height / 2.0;
            const bool cut = box.left < kMargin || box.bottom < kMargin || box.right >= fb.width - kMargin ||
                             box.top >= fb.height - kMargin;
            const double fill = std::max(double(box.right - box.left + 1) / fb.width,
                                         double(box.top - box.bottom + 1) / fb.height);
            if (!cut) {
                const double score = std::fabs(fill - target) + (std::fabs(offX) / fb.width + std::fabs(offY) / fb.height);
                if (score < bestScore) {
                    bestScore = score;
                    best = at;
                    bestUp = up;
                    bestRight = right;
                }
                if (std::fabs(fill - target) < 0.04 && std::fabs(offX) < 2 && std::fabs(offY) < 2) break;
            }
            // Centre it: pixels off the frame's centre, back into world units at this depth.
            const double perPixel = double(at) / std::max(1, fb.focal);
            right = static_cast<int32_t>(std::clamp(right - offX * perPixel, -1e8, 1e8));
            up = static_cast<int32_t>(std::clamp(up - offY * perPixel, -1e8, 1e8));
            if (cut) {
                at = std::min(at + at / 2 + 1, 100000000);
            } else {
                // Half the way at a time, as perspective makes a near model grow faster.
                const double scale = std::sqrt(fill / target);
                at = static_cast<int>(std::clamp(at * scale, 1.0, 1e8));
            }
        }
        if (best) {
            distance = best;
            up = bestUp;
            right = bestRight;
        } else {
            distance = at;
        }
    }
    const Box box = draw(distance);
    if (!render::FrameBufferWritePng(fb, args[1].c_str()))
        return tool::Failure(kName, "cannot write " + args[1]);
    // The distance as --distance takes it, at the model's own size.
    const int shown = std::max(1, (distance + (1 << scale >> 1)) >> scale);
    std::printf("%s: %dx%d, distance %d, angles %d %d %d", args[1].c_str(), fb.width, fb.height, shown, a, b, c);
    // Where the model landed, columns from the left and rows from the bottom, to check the framing.
    if (box.empty()) std::printf(", nothing drawn\n");
    else std::printf(", drawn in %d..%d x %d..%d\n", box.left, box.right, box.bottom, box.top);
    return 0;
}

int RenderImage(const char* kName, tool::Args args) {
    int kind = -1;
    for (size_t i = 0; i < args.size();) {
        if (args[i] == "--kind" && i + 1 < args.size()) {
            if (!ParseInt(args[i + 1], 0, 255, &kind)) return tool::UsageError(kName, "--kind takes 0 ... 255");
            args.erase(args.begin() + i, args.begin() + i + 2);
        } else if (args[i].rfind("--", 0) == 0) {
            return tool::UsageError(kName, "unknown or incomplete option " + args[i]);
        } else {
            ++i;
        }
    }
    if (args.size() != 2) return tool::UsageError(kName, "img expects FILE OUT.png (try --help)");
    const std::string& path = args[0];
    std::vector<uint8_t> bytes;
    std::string problem;
    if (!platform::ReadWholeFile(path, &bytes, assets::kMaxIabFileBytes, &problem)) return tool::UsageError(kName, problem);
    if (kind < 0) {
        std::string name = path.substr(path.find_last_of("/\\") + 1);
        kind = 0;
        for (int row = 0; row < assets::kImageTableRows; ++row) {
            if (platform::EqualNoCase(name, assets::ImageTable[row].fileName)) {
                kind = assets::ImageTable[row].imageKind;
                break;
            }
        }
    }
    assets::IabImage image;
    std::string why;
    if (!assets::ReadIab(bytes.data(), bytes.size(), kind, &image, &why))
        return tool::UsageError(kName, path + ": " + why);
    render::BuildPalette(1.0, 15);
    const platform::Rgb* palette = render::ShownPalette();
    std::vector<uint8_t> rgb(static_cast<size_t>(image.width) * image.height * 3);
    for (size_t i = 0; i < static_cast<size_t>(image.width) * image.height; ++i) {
        const platform::Rgb& c = palette[image.pixels[i]];
        rgb[3 * i] = c.r;
        rgb[3 * i + 1] = c.g;
        rgb[3 * i + 2] = c.b;
    }
    if (!platform::WritePng(args[1], rgb.data(), image.width, image.height))
        return tool::Failure(kName, "cannot write " + args[1]);
    std::printf("%s: %dx%d\n", args[1].c_str(), image.width, image.height);
    return 0;
}

}  // namespace

namespace tool {

int RenderObjectToPng(const char* command, const Args& args) { return RenderObject(command, args); }
int RenderImageToPng(const char* command, const Args& args) { return RenderImage(command, args); }

}  // namespace tool
