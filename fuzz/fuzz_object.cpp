// The object file reader on arbitrary bytes, both as an object type's file and as a bare
// model. Whatever it accepts must write back and read again.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "assets/model.h"

namespace {

void CheckRoundTrip(const assets::ObjectTypeHeader* header, const assets::Model3D& model) {
    std::vector<uint8_t> bytes;
    std::string why;
    bool written = header ? assets::WriteObjectFile(*header, &model, &bytes, &why)
                          : assets::WriteModel3D(model, &bytes, &why);
    if (!written) __builtin_trap();  // a model the reader accepted is always writable
    assets::Model3D again;
    assets::ObjectTypeHeader header2;
    assets::ObjectFileStatus status =
        header ? assets::ReadObjectFile(bytes.data(), bytes.size(), &header2, &again)
               : assets::ReadModel3D(bytes.data(), bytes.size(), &again);
    if (status != assets::ObjectFileStatus::Ok) __builtin_trap();
    if (header && !(header2 == *header)) __builtin_trap();
    if (again.facetCount != model.facetCount || again.partCount != model.partCount ||
        !(again.textureSlots[0] == model.textureSlots[0])) {
        __builtin_trap();
    }
    if (model.familyCount > assets::kMaxFamilies || model.partCount > assets::kMaxParts)
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    assets::Model3D model;
    if (assets::ReadModel3D(data, size, &model) == assets::ObjectFileStatus::Ok) {
        CheckRoundTrip(nullptr, model);
        for (int i = 0; i < model.facetCount; ++i) assets::FacetTexture(&model, &model.facets[i]);
    }
    assets::ObjectTypeHeader header;
    assets::Model3D typed;
    if (assets::ReadObjectFile(data, size, &header, &typed) == assets::ObjectFileStatus::Ok &&
        header.hasModel) {
        CheckRoundTrip(&header, typed);
    }
    return 0;
}
