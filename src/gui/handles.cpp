#include "gui/handles.h"

#include "gui/object_data.h"

namespace vorn {

int32_t HandleTable::HandleOf(QObject* object) {
    ObjectSettings* settings = SettingsOf(object);
    if (!settings) return 0;
    if (settings->handle == 0) {
        settings->handle = (next_ += 4);
        objects_.insert(settings->handle, object);
        if (objects_.size() >= dropAt_) DropGone();
    }
    return settings->handle;
}

QObject* HandleTable::ObjectOf(int32_t handle) const {
    return objects_.value(handle).data();
}

// Entries of objects that went are dropped now and then, so that a program making
// and deleting objects for hours keeps a table the size of what lives.
void HandleTable::DropGone() {
    objects_.removeIf([](const auto& entry) { return entry.value().isNull(); });
    dropAt_ = std::max<qsizetype>(64, objects_.size() * 2);
}

}  // namespace vorn
