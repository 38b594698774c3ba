// The object file reader behind LoadObjectType: a row's file gives its type the class,
// names, parameters, model, scale and mount points. This is the loader the object type
// table uses unless a test puts its own in (SetObjectFileLoader).
#pragma once

#include "sim/object_types.h"

namespace sim {

// Reads row.fileName through the data-file layer into `type`. False (reason shown) when the
// file cannot be read or is damaged.
bool LoadTypeFromObjectFile(const ObjectTypeRow& row, ObjectType* type);
// Frees the model the loader gave `type`.
void ReleaseTypeModel(ObjectType* type);

// The start-up read of display names: every row with a file of its own takes the
// language-picked name from the file's header; rows whose file cannot be read keep theirs.
void ReadObjectTypeNames();

}  // namespace sim
