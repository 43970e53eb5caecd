#pragma once
// The object system of one runtime: the registry of names, the windows, the special
// names, creation and deletion, the property entry and the event data. The core asks
// it through the ObjectSystem seam; the commands of gui/ use it directly.

#include <QHash>
#include <QImage>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/objects.h"
#include "gui/handles.h"

class QWidget;

namespace vorn {

struct ObjectKind;
class VornWindow;
class DriveObject;

// What the last events left for the functions that read them (押したボタン …).
struct EventData {
    QString pressedButton;
    QString pressedKey;
    int16_t mouseX = 0;
    int16_t mouseY = 0;
    QString droppedFiles;
    QSet<int> keysDown;  // virtual-key codes our windows saw pressed and not yet released
};

// A property expression taken apart once: the object part and the property name.
struct PropertyPath {
    bool hasNo = false;
    QString object;        // H
    QString property;      // N
    QString lastObject;    // the text before the last の (a window path)
    QString lastProperty;  // the text after it, trimmed
};

class GuiObjects final : public ObjectSystem {
  public:
    explicit GuiObjects(Runtime& rt);
    ~GuiObjects() override;

    // ---- The seam -----------------------------------------------------------------
    bool IsProperty(Runtime& rt, const QString& name) override;
    void AssignProperty(Runtime& rt, const QString& name, const QString& valueText) override;
    QString ReadProperty(Runtime& rt, const QString& fullText) override;
    bool Exists(Runtime& rt, const QString& name) override;
    QObject* FindObject(Runtime& rt, const QString& name) override;
    bool HoldsPicture(Runtime& rt, const QString& name) override;
    std::optional<bool> RunExtensionCommand(Runtime& rt, const QString& subject,
                                            const QString& verb, const QString& noun) override;
    bool ApplyBrowserCommand(Runtime& rt) override;
    QString ShowWindow(Runtime& rt, const QString& name, bool topmost, bool modal) override;
    QString KindNameOf(Runtime& rt, const QObject* object) override;
    ObjectSearch SearchObject(Runtime& rt, const QString& name, const QString& wanted) override;
    // No extension components yet: statements never go to objects.
    bool TakesCommands() const override { return false; }
    void Reset(Runtime& rt) override;
    void EndOfRun(Runtime& rt) override;

    // ---- The model ----------------------------------------------------------------
    Runtime& runtime() { return rt_; }
    // The object of the name, or null (reported unless quiet).
    QObject* Find(QString name, bool quiet);
    // Makes the object (or window) of the name; the name is normalised in place.
    QObject* Make(QString& name, bool show);
    QObject* LoadKindControl(QString& name);
    QString KindName(const QObject* object) const;
    QString KindCount(const QObject* object) const;
    void Destroy(QObject* object);
    // The replacement takes every name of the object, which then goes as deleted
    // objects go (the wrapping twin of a multi-line text).
    void Replace(QObject* object, QObject* replacement);
    VornWindow* CreateWindow(const QString& name, bool show);
    VornWindow* FindWindow(const QString& name);
    // Closes the window as the program's own unloading; false when it stayed open.
    bool CloseWindow(VornWindow* window, bool byProgram);
    void WindowClosed(VornWindow* window);
    // The windows loaded now (the main window included).
    int LoadedWindows() const;

    // Stores the object under the name, qualified for the current window.
    QString Qualified(const QString& name) const;
    void Register(const QString& key, QObject* object);
    bool IsRegistered(const QString& key) const;
    // The stable number scripts see as the object's window handle.
    int32_t HandleOf(QObject* object) { return handles_.HandleOf(object); }
    // The object a handle number names, or null once it is gone.
    QObject* ObjectOfHandle(int32_t handle) const { return handles_.ObjectOf(handle); }
    // Names appear or go: compiled statements resolve again.
    void NamesChanged();

    // The property entry: read (quiet or not) or write.
    QString Read(const QString& expression, bool quiet);
    void Write(const QString& expression, const QString& raw);

    VornWindow* MainWindow() const { return mainWindow_; }
    VornWindow* CurrentWindow() const;
    void SetCurrentWindow(VornWindow* window);
    VornWindow* WindowOf(const QObject* object) const;

    // Marks an event procedure (or a property write) running: objects deleted meanwhile
    // go only once none is on the stack any more.
    class EventScope {
      public:
        explicit EventScope(GuiObjects& model) : model_(model) { ++model_.eventDepth_; }
        ~EventScope() { --model_.eventDepth_; }
        EventScope(const EventScope&) = delete;
        EventScope& operator=(const EventScope&) = delete;

      private:
        GuiObjects& model_;
    };
    // Deletes what was deleted during events, when none is running now.
    void DeleteLeftOvers();

    EventData events;
    QPointer<QObject> defaultObject;  // ついて
    QString currentObjectName;
    QPointer<QWidget> currentContainer;
    int16_t windowCount = 1;
    int32_t kindMaxIndex[13] = {};

  private:
    const PropertyPath& PathOf(const QString& expression);
    // `notYet` names the kind of a special name this build does not make yet.
    QObject* SpecialName(QString& name, bool& normalisedKind, QString& notYet);
    bool ReportedAsComponent(const QString& name);
    QObject* ObjectOfPath(const PropertyPath& path, bool quiet, QString& objectName,
                          QString& property, bool& subject);
    QObject* InnerObject(const VornWindow& window, const PropertyPath& path);
    void UnloadWindows();
    void SaveSnapshot() const;
    void LoadMainWindow();
    QObject* Timer(int16_t number);

    Runtime& rt_;
    QHash<QString, QPointer<QObject>> registry_;  // keys case-folded
    QHash<QString, QPointer<VornWindow>> windowNames_;
    QPointer<VornWindow> mainWindow_;
    std::vector<QPointer<VornWindow>> windows_;
    QHash<QString, PropertyPath> paths_;
    std::vector<std::unique_ptr<DriveObject>> drives_;
    uint64_t pathsEpoch_ = 0;
    int eventDepth_ = 0;
    HandleTable handles_;
};

// A kind or form this build does not make yet says so through the error report.
QString NotAvailableYet(const QString& what);
void ReportNotAvailable(Runtime& rt, const QString& what);

// The runtime's model, or null without one.
GuiObjects* Model(Runtime& rt);
// A name's number part: the text evaluated and converted to a 16-bit whole number (0
// when it is none).
int16_t ObjectNumber(Runtime& rt, const QString& text, bool numberOf);

}  // namespace vorn
