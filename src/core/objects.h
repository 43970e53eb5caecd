#pragma once
// The seam to the object system (windows, controls and their properties). The core
// asks it questions; the GUI side answers. Without an object system there are no
// objects: every question answers "none".

#include <QString>
#include <memory>
#include <optional>

class QObject;

namespace vorn {

struct Runtime;

// What 検索 made of an object: none to search, searched, or a kind whose search this
// build does not have yet.
enum class ObjectSearch { NoObject, Searched, NotAvailable };

class ObjectSystem {
  public:
    virtual ~ObjectSystem() = default;
    // True when "object の property" names an existing property of an existing object.
    virtual bool IsProperty(Runtime& rt, const QString& name) = 0;
    // Assigns the property named by "object の property" from the raw value text.
    virtual void AssignProperty(Runtime& rt, const QString& name, const QString& valueText) = 0;
    // The property value for "object の property", or "{no}".
    virtual QString ReadProperty(Runtime& rt, const QString& fullText) = 0;
    // True when the name is that of an existing object.
    virtual bool Exists(Runtime& rt, const QString& name) = 0;
    // The object of that name (the editor service hands it to the host), or null.
    virtual QObject* FindObject(Runtime& rt, const QString& name) {
        (void)rt;
        (void)name;
        return nullptr;
    }
    // Whether `name` is an object whose picture 保存 saves: a window, a picture box or an
    // image. Any other object is saved as the text its name evaluates to.
    virtual bool HoldsPicture(Runtime& rt, const QString& name) {
        (void)rt;
        (void)name;
        return false;
    }
    // The kind name and number of an object (ボタン1, a window's name), or "".
    virtual QString KindNameOf(Runtime& rt, const QObject* object) {
        (void)rt;
        (void)object;
        return QString();
    }
    // Searches the object named for the を-argument `wanted` (unevaluated).
    virtual ObjectSearch SearchObject(Runtime& rt, const QString& name, const QString& wanted) {
        (void)rt;
        (void)name;
        (void)wanted;
        return ObjectSearch::NoObject;
    }
    // Whether statements may be addressed to objects (extension components); when not,
    // the executor does not ask RunExtensionCommand.
    virtual bool TakesCommands() const { return true; }
    // Hands a command to the extension object named `subject`: nothing when there is no
    // such object, else true when the object does not know the command.
    virtual std::optional<bool> RunExtensionCommand(Runtime& rt, const QString& subject,
                                                    const QString& verb, const QString& noun) = 0;
    // Applies the browser command words (中止, 更新, 検索, ホーム) when ArgWo names a
    // browser object; true when one applied.
    virtual bool ApplyBrowserCommand(Runtime& rt) = 0;
    // Creates or finds the window and shows it; the failure's description, or "".
    virtual QString ShowWindow(Runtime& rt, const QString& name, bool topmost, bool modal) = 0;
    // The run reset of the object system: registry emptied, windows unloaded.
    virtual void Reset(Runtime& rt) = 0;
    // End of a run: tray icon removed, subclassed controls restored.
    virtual void EndOfRun(Runtime& rt) = 0;
};

// The runtime's object system, or null. Each runtime owns its own (registry, windows),
// made by the factory the widget side registers.
ObjectSystem* Objects(const Runtime& rt);
using ObjectSystemFactory = std::unique_ptr<ObjectSystem> (*)(Runtime& rt);
void SetObjectSystemFactory(ObjectSystemFactory factory);
// Gives the runtime its object system when it has none yet and the factory can make one
// (it answers null in a process without a widget application).
void EnsureObjects(Runtime& rt);

}  // namespace vorn
