#include "core/objects.h"

namespace vorn {

namespace {
ObjectSystem* current = nullptr;
}

ObjectSystem* Objects() {
    return current;
}
void SetObjects(ObjectSystem* objects) {
    current = objects;
}

}  // namespace vorn
