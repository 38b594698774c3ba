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



}  // namespace

namespace tool {

void PrintRenderUsage() {
    std::printf(
        "       orvex-tool obj render FILE OUT.png [--angles A B C] [--distance D]\n"
        "                             [--size WxH] [--bare] [--light L]\n"
        "       orvex-tool img png FILE OUT.png [--kind N]\n"
        "render draws an object file (.SPO, or a bare model: .ob3 or --bare) with the game's\n"
        "renderer: turned by the angles (32768 to a turn; default 0 2000 6000), D world\n"
        "units in front of the eye (default: fitted to the frame), into a frame of WxH\n"
        "(default 240x294), lit with the light setting L (default 15), on the empty-sky\n"
        "colour. png writes an .IAB image through the palette (kind 14 reads renderer\n"
        "colours; without --kind, the image table's kind of that name, or 0).\n");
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
    render::FrameBufferBegin(fb, view.zoom);

    // Fit: the model's largest vertex reach at a third of the smaller frame side.
    int64_t reach = 1;
    for (int i = 0; i < model.facetCount && i < static_cast<int>(model.facets.size()); ++i) {
        const assets::Facet& f = model.facets[i];
        for (int v = 0; v < f.vertexCount && v < assets::kMaxFacetVertices; ++v) {
            reach = std::max<int64_t>({reach, std::abs(int64_t{f.vertices[v].x}),
                                       std::abs(int64_t{f.vertices[v].y}),
                                       std::abs(int64_t{f.vertices[v].z})});
        }
    }
    if (distance == 0) {
        int64_t side = std::min(fb.width, fb.height);
        int64_t depth = (reach >> 4) * fb.focal * 3 / side;  // in model units
        distance = static_cast<int>(std::clamp<int64_t>(depth / 8 + 1, 1, 100000000));
    }
    std::memset(fb.bits.data(), 10, fb.bits.size());
    fb.coverOn = 1;
    render::FrameParams frame;
    frame.light = {-64, -64, 90};
    frame.spheres = false;  // a bare model is shown without the sky's planet renderer
    int32_t typeClass = bare ? 5 : header.objectClass;
    const render::Placement at = render::PlaceObject(view, {{distance, 0, 0}, typeClass, 0});
    const foundation::Vec3 t = at.t;
    frame.coordShift = at.coordShift;
    foundation::Mat3 m = render::ObjectToCamera(view, foundation::MatFromAngles(a, b, c));
    render::DrawObject(fb, frame, model, m, t, render::SceneFacetFilter, nullptr);
    render::ClearToIndex(fb, 10);
    fb.coverOn = 0;
    render::FrameBufferEnd(fb);
    if (!render::FrameBufferWritePng(fb, args[1].c_str()))
        return tool::Failure(kName, "cannot write " + args[1]);
    std::printf("%s: %dx%d, distance %d, angles %d %d %d\n", args[1].c_str(), fb.width,
                fb.height, distance, a, b, c);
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
