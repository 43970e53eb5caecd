#include "core/objects.h"

#include "core/runtime.h"

namespace vorn {

namespace {
// Constant-initialised, so a registration from another file's static initialiser
// cannot run before it.
ObjectSystemFactory factory = nullptr;
}  // namespace

ObjectSystem* Objects(const Runtime& rt) {
    return rt.ObjectModel.get();
}

void SetObjectSystemFactory(ObjectSystemFactory made) {
    factory = made;
}

void EnsureObjects(Runtime& rt) {
    if (!rt.ObjectModel && factory) rt.ObjectModel = factory(rt);
}

}  // namespace vorn
