/*
 * Ties a model record to a script object through Qt's parent-child ownership, and looks it up by
 * scanning the direct children by type; a window instead answers with its own settings member.
 */
#include "gui/object_data.h"

#include "gui/vorn_window.h"

namespace vorn {

namespace {
const char kDataName[] = "vornelia-object";
}

ObjectData::ObjectData(QObject* object, const ObjectKind* kind, int16_t number, VornWindow* window)
    : QObject(object), kind(kind), number(number), window(window) {
    setObjectName(QString::fromLatin1(kDataName));
}

ObjectData* DataOf(const QObject* object) {
    if (!object) return nullptr;
    // The first child of the type wins, so lookup relies on one record per object.
    for (QObject* child : object->children())
        if (auto* data = qobject_cast<ObjectData*>(child)) return data;
    return nullptr;
}

ObjectSettings* SettingsOf(QObject* object) {
    if (auto* window = qobject_cast<VornWindow*>(object)) return &window->settings;
    return DataOf(object);
}

}  // namespace vorn
