#pragma once
// What the model keeps beside each script object: attached to the object as a child,
// so it lives and dies with it and an object deleted under a script takes it along.

#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <optional>

namespace vorn {

struct ObjectKind;
class VornWindow;

// The settings every object and window keeps for the common properties to read back.
struct ObjectSettings {
    QString tag;          // 情報
    QString pictureFile;  // 絵, as written
    QString cursorFile;   // マウスカーソル of a custom cursor
    int cursor = 0;
    int dropMode = 0;
    int dock = 0;  // 配置
    // Colours as the script wrote them, so that they read back exactly.
    std::optional<int32_t> foreColor;
    std::optional<int32_t> backColor;
    std::optional<int32_t> fillColor;
    std::optional<int32_t> maskColor;
    int tabIndex = 0;
    int32_t handle = 0;  // its number in the handle table, given on first use
};

class ObjectData : public QObject, public ObjectSettings {
    Q_OBJECT
  public:
    ObjectData(QObject* object, const ObjectKind* kind, int16_t number, VornWindow* window);

    const ObjectKind* kind;
    int16_t number;
    QPointer<VornWindow> window;  // the window the object was made on
    QString handleName;           // the registry key it was made under (its events' name)
    bool deleted = false;         // 消せ took it; it goes when its events are over
    bool timerEnabled = false;    // a timer's own flag (an interval of 0 never fires)
};

// The model's data of an object, or null for objects the model did not make (windows
// keep theirs as members).
ObjectData* DataOf(const QObject* object);
// The settings of an object or a window, or null.
ObjectSettings* SettingsOf(QObject* object);

}  // namespace vorn
