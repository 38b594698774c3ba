// The object file reader on arbitrary bytes, both as an object type's file and as a bare
// model. Whatever it accepts must write back and read again.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "render/object.h"

namespace {

void CheckRoundTrip(const render::ObjectTypeHeader* header, const render::Model3D& model) {
    std::vector<uint8_t> bytes;
    std::string why;
    bool written = header ? render::WriteObjectFile(*header, &model, &bytes, &why)
                          : render::WriteModel3D(model, &bytes, &why);
    if (!written) __builtin_trap();  // a model the reader accepted is always writable
    render::Model3D again;
    render::ObjectTypeHeader header2;
    render::ObjectFileStatus status =
        header ? render::ReadObjectFile(bytes.data(), bytes.size(), &header2, &again)
               : render::ReadModel3D(bytes.data(), bytes.size(), &again);
    if (status != render::ObjectFileStatus::Ok) __builtin_trap();
    if (header && !(header2 == *header)) __builtin_trap();
    if (again.facetCount != model.facetCount || again.partCount != model.partCount ||
        !(again.textureSlots[0] == model.textureSlots[0])) {
        __builtin_trap();
    }
    if (model.familyCount > render::kMaxFamilies || model.partCount > render::kMaxParts)
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    render::Model3D model;
    if (render::ReadModel3D(data, size, &model) == render::ObjectFileStatus::Ok) {
        CheckRoundTrip(nullptr, model);
        for (int i = 0; i < model.facetCount; ++i) render::FacetTexture(&model, &model.facets[i]);
    }
    render::ObjectTypeHeader header;
    render::Model3D typed;
    if (render::ReadObjectFile(data, size, &header, &typed) == render::ObjectFileStatus::Ok &&
        header.hasModel) {
        CheckRoundTrip(&header, typed);
    }
    return 0;
}
