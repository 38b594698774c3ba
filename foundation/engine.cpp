#include "foundation/engine.h"

namespace foundation {

EngineVars gEngine;

}  // namespace foundation
