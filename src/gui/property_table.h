#pragma once
// What the property tables of gui/ share: the context a getter or setter works on, the
// row of a table, and the small conversions between widget values and the texts
// scripts see. For the table files only.

#include <QString>
#include <QWidget>
#include <span>

#include "core/runtime.h"
#include "gui/object_data.h"
#include "gui/object_model.h"
#include "gui/properties.h"

namespace vorn {

// What a getter or setter works on.
struct PropertyContext {
    GuiObjects& model;
    QObject& object;
    const PropertyValue* value;  // null for a read
    Runtime& rt() { return model.runtime(); }
    QWidget* widget() { return qobject_cast<QWidget*>(&object); }
    ObjectData* data() { return DataOf(&object); }
    ObjectSettings* settings() { return SettingsOf(&object); }
    const QString& text() { return value->text; }
    int number() { return static_cast<int>(value->number); }
};

using Getter = QString (*)(PropertyContext&);
using Setter = void (*)(PropertyContext&);

struct PropertyEntry {
    const char16_t* name;
    Getter read;   // null: written only
    Setter write;  // null: read only
};

using PropertyTable = std::span<const PropertyEntry>;

const PropertyEntry* EntryOf(PropertyTable table, const QString& name);
// The window's own table (gui/window_properties.cpp).
PropertyTable WindowProperties();

QString Number(int value);
QString Flag(bool value);
// Two numbers joined by the full-width comma.
QString Pair(int a, int b);
// Saturated to 16 bits, as positions and sizes are held.
int16_t Int16Of(double value);
// The two evaluated numbers of a pair written as "10，20".
bool PairOf(Runtime& rt, const QString& raw, int& a, int& b);
// Values carry CR LF; widgets want "\n".
QString WidgetText(const QString& text);
QString ValueText(const QString& text);
// The value written is 中央 (centre it).
bool IsCentre(const PropertyContext& c);

}  // namespace vorn
