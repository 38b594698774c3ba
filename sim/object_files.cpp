/*
 * Fills an ObjectType from an object file and gives the shape back when the type is freed. The
 * loader holds the model itself until every field is copied, then passes it to the type, so
 * ReleaseTypeModel must run before the type is destroyed. The name pass works on table rows alone.
 */
#include "sim/object_files.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "foundation/language.h"
#include "assets/model.h"

namespace sim {
namespace {

constexpr int kMountRecords = 19;
constexpr int kMaxScaleShift = 15;

// Clears all 48 bytes and copies at most 47, so the result stays zero-terminated and a longer name
// is cut.
void CopyName(char (&out)[48], const std::string& name) {
    std::memset(out, 0, sizeof out);
    std::memcpy(out, name.data(), std::min(name.size(), sizeof out - 1));
}

}  // namespace

bool LoadTypeFromObjectFile(const ObjectTypeRow& row, ObjectType* type) {
    auto model = std::make_unique<assets::Model3D>();
    assets::ObjectTypeHeader header;
    if (!assets::ObjectTypeHeaderRead(&header, model.get(), row.fileName)) return false;
    auto params = assets::ObjectTypeParameters(header);
    std::copy(params.begin(), params.begin() + kParamCount, type->params);
    type->objectClass = header.objectClass;
    type->displayName = assets::ObjectTypeDisplayName(header);
    type->description = foundation::PickLanguageText(header.description);
    type->hasModel = header.hasModel;
    if (!header.hasModel) return true;
    // The model's scale exponent is the first value of its header block: world size is
    // model size << scaleShift.
    type->scaleShift = std::clamp(model->scaleShift, 0, kMaxScaleShift);
    // A negative count gives no mounts and a count of 25 gives 19.
    int mounts = std::clamp(model->mountCount, 0, kMountRecords);
    for (int i = 0; i < mounts; ++i) {
        const int32_t* r = model->mountPoints[i];
        type->mounts.push_back({r[0], {r[1], r[2], r[3]}});
    }
    type->model = model.release();
    return true;
}

void ReleaseTypeModel(ObjectType* type) {
    if (!type->model) return;
    auto* model = const_cast<assets::Model3D*>(type->model);
    // The struct came from make_unique in the loader, so it needs its own delete after this call.
    assets::Model3DFree(model);
    delete model;
    type->model = nullptr;
}

void ReadObjectTypeNames() {
    for (int i = 0; i < kObjectTypeCount; ++i) {
        ObjectTypeRow& row = ObjectTypeTable[i];
        if (row.fileName[0] == '*' || row.fileName[0] == '\0') continue;
        std::string name;
        if (assets::ReadObjectTypeName(row.fileName, &name)) CopyName(row.displayName, name);
    }
}

}  // namespace sim
