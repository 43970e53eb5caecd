/*
 * Turns the names a script writes into live windows, controls, timers and drives, and carries
 * property reads and writes to them. A read or write is split at の by PathOf, resolved to an
 * object by ObjectOfPath and Find, and then handed to ReadByKind or WriteByKind. Creation runs
 * through Make, which normalises the name, builds the object and enters it in registry_, where
 * later lookups find it. Lookups are not neutral: a hit moves LastObject, and finding a window
 * makes it the current one. Reset has to run first, since it loads the main window that timers,
 * new controls and the current-window fallback depend on.
 */
#include "gui/object_model.h"

#include <QApplication>
#include <QListWidget>
#include <QTimer>
#include <QWidget>
#include <cmath>

#include "core/dictionaries.h"
#include "core/errors.h"
#include "core/number_text.h"
#include "core/runtime.h"
#include "core/text_helpers.h"
#include "core/width.h"
#include "gui/drive_object.h"
#include "gui/object_data.h"
#include "gui/object_kinds.h"
#include "gui/properties.h"
#include "gui/standard_controls.h"
#include "gui/vorn_window.h"
#include "language/values.h"

namespace vorn {

namespace {

// Joins a window to its object and an object to its property, both in registry keys and in the
// expressions PathOf splits.
const QString kNo = QStringLiteral("の");

// Every registry_ access goes through this folding, so names that differ only in letter case share
// one entry. The keys of windowNames_ are not folded.
QString Key(const QString& name) {
    return name.toCaseFolded();
}

int16_t ToInt16(double value) {
    if (!std::isfinite(value)) return 0;
    // Halves go to the even neighbour, as the language's conversions do.
    const double rounded = std::nearbyint(value);
    // The range is tested after rounding: 32767.4 rounds to 32767 and is kept, while 32767.5
    // rounds to 32768 and gives 0.
    if (rounded < -32768.0 || rounded > 32767.0) return 0;
    return static_cast<int16_t>(rounded);
}

}  // namespace

QString NotAvailableYet(const QString& what) {
    return QStringLiteral("「%1」は、まだ利用できません。").arg(what);
}

void ReportNotAvailable(Runtime& rt, const QString& what) {
    ReportErrorText(rt, NotAvailableYet(what), kStyleExclamation);
}

// Reads the number that follows a kind prefix. Blank text gives 0, so a bare kind name means
// number 0, the template element; on the path without numberOf, text that is no number gives 0 as
// well.
int16_t ObjectNumber(Runtime& rt, const QString& text, bool numberOf) {
    if (Trim(text).isEmpty()) return 0;
    if (numberOf) return ToInt16(NumberOf(rt, text));
    const QString value = ValueOf(rt, text);
    const std::optional<double> number = ParseNumberText(value);
    return number ? ToInt16(*number) : 0;
}

// The cast is unchecked: the runtime's object model must be a GuiObjects.
GuiObjects* Model(Runtime& rt) {
    return static_cast<GuiObjects*>(Objects(rt));
}

GuiObjects::GuiObjects(Runtime& rt) : rt_(rt) {}

GuiObjects::~GuiObjects() {
    drives_.clear();
    // The guarded pointers turn null for windows that went earlier, or went with a parent in this
    // loop, and deleting null does nothing.
    for (const QPointer<VornWindow>& window : windows_)
        delete window.data();
}

// ---- The seam ---------------------------------------------------------------------

bool GuiObjects::IsProperty(Runtime&, const QString& name) {
    // The test is a complete quiet read, with the side effects of one: it can change LastObject
    // and the current window, or load a template control.
    return !IsNotFound(Read(name, true));
}

// The value arrives unevaluated; Write evaluates it after it has found the object.
void GuiObjects::AssignProperty(Runtime&, const QString& name, const QString& valueText) {
    Write(name, valueText);
}

QString GuiObjects::ReadProperty(Runtime&, const QString& fullText) {
    return Read(fullText, true);
}

bool GuiObjects::Exists(Runtime&, const QString& name) {
    return Find(name, true) != nullptr;
}

QObject* GuiObjects::FindObject(Runtime&, const QString& name) {
    return Find(name, true);
}

bool GuiObjects::HoldsPicture(Runtime&, const QString& name) {
    const QObject* object = Find(name, true);
    if (!object) return false;
    if (qobject_cast<const VornWindow*>(object)) return true;
    const ObjectData* data = DataOf(object);
    return data && data->kind &&
           (data->kind->id == KindId::Picture || data->kind->id == KindId::Image);
}

std::optional<bool> GuiObjects::RunExtensionCommand(Runtime&, const QString&, const QString&,
                                                    const QString&) {
    // Extension components come with the plugins; until then no subject is one.
    return std::nullopt;
}

QString GuiObjects::KindNameOf(Runtime&, const QObject* object) {
    return KindName(object);
}

bool GuiObjects::ApplyBrowserCommand(Runtime&) {
    return false;
}

void GuiObjects::Reset(Runtime& rt) {
    // The old windows go before the names and counters are cleared, and the new main window is
    // loaded only after that, so nothing of the last run is left in the state it starts from.
    UnloadWindows();
    registry_.clear();
    windowNames_.clear();
    paths_.clear();
    // The main window is counted from the start. Qualified and Find take 1 to mean that names need
    // no window prefix.
    windowCount = 1;
    defaultObject = nullptr;
    currentObjectName.clear();
    events = EventData{};
    std::fill(std::begin(kindMaxIndex), std::end(kindMaxIndex), 0);
    rt.EventObject = nullptr;
    rt.LastObject = nullptr;
    rt.CancelClose = 0;
    LoadMainWindow();
    NamesChanged();
}

// A picture of the window the run leaves on screen, for the guide's pictures.
void GuiObjects::SaveSnapshot() const {
    const QString file = qEnvironmentVariable("VORNELIA_SNAPSHOT");
    if (file.isEmpty()) return;
    VornWindow* window = CurrentWindow();
    // The loop does not stop at the first match, so the last visible window in windows_ is the one
    // pictured.
    if (!window || !window->isVisible())
        for (const QPointer<VornWindow>& candidate : windows_)
            if (candidate && candidate->isVisible() && !candidate->closed) window = candidate;
    if (window && window->isVisible()) window->grab().save(file, "PNG");
}

// Only timers that carry ObjectData are stopped; the windows stay open and their other timers run
// on.
void GuiObjects::EndOfRun(Runtime&) {
    SaveSnapshot();
    // Timers stop with the run: nothing may call into a program that has ended.
    for (const QPointer<VornWindow>& window : windows_)
        if (window)
            for (QTimer* timer : window->findChildren<QTimer*>())
                if (DataOf(timer)) timer->stop();
}

// ---- Windows ----------------------------------------------------------------------

void GuiObjects::UnloadWindows() {
    for (const QPointer<VornWindow>& window : windows_) {
        if (!window) continue;
        // Both flags are set before the hide, so whatever hiding sets off already finds the window
        // closed.
        window->closingByProgram = true;
        window->closed = true;
        window->hide();
        for (QTimer* timer : window->findChildren<QTimer*>())
            timer->stop();
        window->deleteLater();
    }
    windows_.clear();
    // Deleted here unless one of their events is still on the stack.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void GuiObjects::LoadMainWindow() {
    // A host that lent its form gets the objects on a panel that fills the form; the
    // form and its own controls stay the host's.
    QWidget* hostForm = nullptr;
    // After an earlier load CurrentWindow may be a panel made here. Its parent is then the host's
    // form; using the panel itself would nest one panel in another.
    if (rt_.HostFormMode != kFalse) {
        hostForm = qobject_cast<QWidget*>(rt_.CurrentWindow.data());
        if (qobject_cast<VornWindow*>(hostForm)) hostForm = hostForm->parentWidget();
    }
    auto* window = new VornWindow(*this, true, hostForm);
    mainWindow_ = window;
    windows_.push_back(window);
    window->CentreDrawingPosition();
    // In host mode CurrentWindow is left alone, and CurrentWindow() reaches the panel through its
    // fallback to mainWindow_.
    if (rt_.HostFormMode == kFalse) rt_.CurrentWindow = window;
    currentContainer = window;
}

// Falls back to the main window when the runtime's window is gone, closed or not a VornWindow. The
// fallback itself is not tested, so the result can be null or a main window that is already
// closed.
VornWindow* GuiObjects::CurrentWindow() const {
    if (auto* window = qobject_cast<VornWindow*>(rt_.CurrentWindow.data());
        window && !window->closed)
        return window;
    return mainWindow_;
}

// Null is ignored, and in host mode the runtime's window never changes here.
void GuiObjects::SetCurrentWindow(VornWindow* window) {
    if (window && rt_.HostFormMode == kFalse) rt_.CurrentWindow = window;
}

// A window is its own window; a control or timer knows its window from its ObjectData. Anything
// else gives null.
VornWindow* GuiObjects::WindowOf(const QObject* object) const {
    if (auto* window = qobject_cast<VornWindow*>(const_cast<QObject*>(object))) return window;
    if (ObjectData* data = DataOf(object)) return data->window;
    return nullptr;
}

// Closed windows can still be in windows_, so its size would count too many.
int GuiObjects::LoadedWindows() const {
    int loaded = 0;
    for (const QPointer<VornWindow>& window : windows_)
        if (window && !window->closed) ++loaded;
    return loaded;
}

namespace {

// A null kind means the text names no window, and number and name are then meaningless.
struct NormalWindowName {
    const WindowKind* kind = nullptr;
    int16_t number = 0;
    QString name;
};

// Brings the spellings of a window name to one form with a full-width number: ウィンドウ2 and ウィンドウ２
// both become ウィンドウ２. Without a number the result is number 0, so ウィンドウ alone becomes ウィンドウ０, the
// main window.
NormalWindowName NormaliseWindowName(Runtime& rt, const QString& text) {
    NormalWindowName result;
    // The longest prefix wins where one kind's name starts another's.
    for (const WindowKind& kind : WindowKinds()) {
        const QStringView prefix(kind.name);
        if (text.startsWith(prefix) &&
            (!result.kind || prefix.size() > QStringView(result.kind->name).size()))
            result.kind = &kind;
    }
    if (!result.kind) return result;
    result.number = ObjectNumber(rt, text.mid(QStringView(result.kind->name).size()), true);
    result.name =
        QString::fromUtf16(result.kind->name) + ToFullWidth(QString::number(result.number));
    return result;
}

}  // namespace

// Makes the named window, or takes the one already open under that name, and leaves it as both
// current window and LastObject. Null means that the text starts with no window kind. Only a
// window made here moves currentContainer, so repeating the name of an open window does not change
// where new controls go.
VornWindow* GuiObjects::CreateWindow(const QString& text, bool show) {
    const NormalWindowName name = NormaliseWindowName(rt_, Trim(text));
    if (!name.kind) return nullptr;
    // ウィンドウ０ names the main window everywhere, also when it is made or shown.
    if (name.name == QStringLiteral("ウィンドウ０") && mainWindow_) {
        VornWindow* main = mainWindow_;
        SetCurrentWindow(main);
        if (show) ShowWindowOnScreen(*main);
        rt_.LastObject = main;
        return main;
    }
    if (rt_.HostFormMode != kFalse) {
        // The host's form is the only window: a new window name only renames it.
        VornWindow* form = mainWindow_;
        if (!form) return nullptr;
        form->tag = name.name;
        // The form answers to the bare kind name as well as to its numbered name.
        Register(QStringLiteral("ウィンドウ"), form);
        Register(name.name, form);
        NamesChanged();
        rt_.LastObject = form;
        return form;
    }
    QPointer<VornWindow> window = windowNames_.value(name.name);
    // A closed window may still await deletion under its name; it counts as absent and is
    // replaced.
    const bool isNew = !window || window->closed;
    if (isNew) {
        window = new VornWindow(*this, false);
        windows_.push_back(window);
        windowNames_.insert(name.name, window);
        // The first extra window raises this to 2, and from then on Qualified puts the window's
        // tag before object names. WindowClosed does not lower it again.
        ++windowCount;
        // Number 0 leaves the tag empty, so KindName gives the window type instead and the
        // window's objects are registered without a prefix.
        if (name.number != 0) window->tag = name.name;
    }
    window->windowType = QString::fromUtf16(name.kind->name);
    // The style is applied once, so naming the same window again does not undo style changes made
    // since.
    if (!window->styled) {
        ApplyWindowStyle(*window, name.kind->styleCode);
        window->styled = true;
    }
    if (isNew) {
        window->CentreDrawingPosition();
        currentContainer = window;
        Register(name.name, window);
        NamesChanged();
    }
    SetCurrentWindow(window);
    if (show) ShowWindowOnScreen(*window);
    rt_.LastObject = window.data();
    return window;
}

// Finds an open window without making one, and selects it as current window and LastObject. In
// host mode the text is not looked at, as there is only the one window.
VornWindow* GuiObjects::FindWindow(const QString& text) {
    if (rt_.HostFormMode != kFalse) return CurrentWindow();
    const NormalWindowName name = NormaliseWindowName(rt_, Trim(text));
    if (!name.kind) return nullptr;
    // ウィンドウ0 is ウィンドウ０ once its number is normalised: the main window, as
    // when it is made or shown.
    VornWindow* window = name.name == QStringLiteral("ウィンドウ０")
                             ? mainWindow_.data()
                             : windowNames_.value(name.name).data();
    if (!window || window->closed) return nullptr;
    SetCurrentWindow(window);
    rt_.LastObject = window;
    return window;
}

// Returns whether the window is gone or closed, so false means that it refused to close. A null or
// already closed window counts as success.
bool GuiObjects::CloseWindow(VornWindow* window, bool byProgram) {
    if (!window || window->closed) return true;
    window->closingByProgram = byProgram;
    // Closing can reach WindowClosed, which may delete the window at once; the guard shows whether
    // it may still be touched.
    const QPointer<VornWindow> guard(window);
    window->close();
    if (!guard) return true;
    // Cleared for a window that stayed open, so that a later close by the user is not taken for
    // the program's.
    guard->closingByProgram = false;
    return guard->closed;
}

void GuiObjects::WindowClosed(VornWindow* window) {
    // Counted before the flag is set, so the closing window is included.
    const int loaded = LoadedWindows();
    window->closed = true;
    // With the main window and one other loaded the count is 2, and closing either ends the run.
    // With three loaded the run goes on.
    if (rt_.RunStatus != 1 && loaded <= 2) {
        rt_.StopRequested = kTrue;
        rt_.RunStatus = 1;
    }
    const QString name = window->tag.isEmpty() ? window->windowType : window->tag;
    if (!name.isEmpty()) {
        windowNames_.remove(name);
        registry_.remove(Key(name));
    }
    for (QTimer* timer : window->findChildren<QTimer*>())
        timer->stop();
    if (rt_.CurrentWindow == window) rt_.CurrentWindow = mainWindow_.data();
    NamesChanged();
    // The main window stays until the next run loads it afresh; others go once no
    // event of theirs is on the stack.
    if (window != mainWindow_) {
        window->deleteLater();
        DeleteLeftOvers();
    }
}

// Returns empty text on success and the text of message 103 when the name makes no window; the
// caller gets that text instead of a report from here.
QString GuiObjects::ShowWindow(Runtime&, const QString& name, bool topmost, bool modal) {
    QString normalised = name;
    // Made without showing, so that topmost is set before the window first appears.
    auto* window = qobject_cast<VornWindow*>(Make(normalised, false));
    if (!window)
        return LookupText(kMessageTable, QStringLiteral("103")).replace(QStringLiteral("%1"), name);
    if (topmost) SetTopmost(*window, true);
    if (!modal) {
        ShowWindowOnScreen(*window);
        return QString();
    }
    ShowModal(*this, *window);
    return QString();
}

// ---- Names and the registry ---------------------------------------------------------

QString GuiObjects::Qualified(const QString& name) const {
    // With ウィンドウ２ current, ボタン1 becomes ウィンドウ２のボタン1. The name stays bare while only the main
    // window has been made, or when the current window has no tag.
    VornWindow* window = CurrentWindow();
    if (windowCount != 1 && window && !window->tag.isEmpty()) return window->tag + kNo + name;
    return name;
}

void GuiObjects::Register(const QString& key, QObject* object) {
    registry_.insert(Key(key), object);
}

// True also for a name whose object was destroyed, because Destroy keeps the key and empties its
// value.
bool GuiObjects::IsRegistered(const QString& key) const {
    return registry_.contains(Key(key));
}

void GuiObjects::NamesChanged() {
    // A new epoch makes PathOf drop its cached paths, so call this after any change to the names.
    ++rt_.Epoch;
}

// Returns the running timer of this number or makes one. Timers are direct children of the main
// window whichever window is current, so a number means the same timer everywhere. Merely naming a
// timer therefore creates and enables it.
QObject* GuiObjects::Timer(int16_t number) {
    VornWindow* main = mainWindow_;
    if (!main) return nullptr;
    for (QTimer* timer : main->findChildren<QTimer*>(Qt::FindDirectChildrenOnly))
        if (ObjectData* data = DataOf(timer); data && !data->deleted && data->number == number) {
            EnableTimer(*timer, true);
            return timer;
        }
    const ObjectKind& kind = KindOf(KindId::Timer);
    auto* timer = static_cast<QTimer*>(kind.make(main));
    // The pointer is not kept here: from now on DataOf finds the number, kind and window from the
    // timer itself.
    new ObjectData(timer, &kind, number, main);
    main->WatchControl(timer);
    EnableTimer(*timer, true);
    return timer;
}

// Resolves names that are not in the registry as written. It may rewrite name to its normal form.
// A null result with normalisedKind set asks Find to search again under the new name; one with
// notYet set gives Find the prefix to report as unavailable.
QObject* GuiObjects::SpecialName(QString& name, bool& normalisedKind, QString& notYet) {
    normalisedKind = false;
    if (name == QStringLiteral("アクティブ")) {
        QWidget* focus = QApplication::focusWidget();
        // The focus may be on a widget that is no script object; the name then resolves to
        // nothing.
        if (!DataOf(focus)) return nullptr;
        name = KindName(focus);
        return focus;
    }
    if (name == QStringLiteral("アクティブウィンドウ")) {
        auto* active = qobject_cast<VornWindow*>(QApplication::activeWindow());
        if (!active) return nullptr;
        name = KindName(active);
        return active;
    }
    if (name == QStringLiteral("ウィンドウ０")) return mainWindow_.data();
    if (WindowKindOfName(name)) return FindWindow(name);
    if (name.startsWith(QStringLiteral("ドライブ"))) {
        // The prefix is four characters long. The rest is evaluated and cut to one capital
        // half-width letter, so a value of c: gives C.
        const QString letter = ToHalfWidth(ValueOf(rt_, name.mid(4))).left(1).toUpper();
        if (letter.isEmpty() || !letter.front().isLetter()) return nullptr;
        for (const std::unique_ptr<DriveObject>& drive : drives_)
            if (drive->letter() == letter) return drive.get();
        // Each letter gets one DriveObject, made at its first mention and shared afterwards. The
        // unique_ptr keeps its address fixed while drives_ grows.
        return drives_.emplace_back(std::make_unique<DriveObject>(letter)).get();
    }
    // The common dialog, the printer and the turtle come with their issues.
    static const QString kNotYet[] = {QStringLiteral("選択ウィンドウ"), QStringLiteral("プリンタ"),
                                      QStringLiteral("カメ")};
    for (const QString& prefix : kNotYet)
        if (name.startsWith(prefix)) {
            notYet = prefix;
            return nullptr;
        }
    if (name.startsWith(QStringLiteral("タイマー"))) {
        const int16_t number = ObjectNumber(rt_, name.mid(4), true);
        name = QStringLiteral("タイマー") + QString::number(number);
        return Timer(number);
    }
    if (const ObjectKind* kind = KindOfName(name, false)) {
        const QString kindName = QString::fromUtf16(kind->name);
        // Control numbers are written half-width, unlike those of windows: ボタン１ becomes ボタン1, the
        // form LoadKindControl gives to names.
        name = kindName + QString::number(ObjectNumber(rt_, name.mid(kindName.size()), false));
        normalisedKind = true;
    }
    return nullptr;
}

// Tries the cheapest meaning first: the default object for an empty name, the pronouns, the
// registry, then SpecialName. The name is a copy because it is rewritten on the way, and a hit
// stores the final form in currentObjectName. With quiet set a miss returns null without a report.
QObject* GuiObjects::Find(QString name, bool quiet) {
    name = Trim(name);
    QObject* object = nullptr;
    if (name.isEmpty()) {
        object = defaultObject;
    } else if (name.front() == u'そ') {
        // Only the first character is tested, so any name beginning with そ means the last object.
        // If there is none, the name becomes empty and SpecialName is skipped.
        object = rt_.LastObject;
        name = KindName(object);
    } else if (name.front() == u'こ') {
        // In the same way, any name beginning with こ means the object whose event is being
        // handled.
        object = rt_.EventObject;
        name = KindName(object);
    } else {
        object = registry_.value(Key(name));
        // The bare name is tried first, so an object registered without a window prefix wins over
        // one of the current window.
        if (!object && windowCount != 1) object = registry_.value(Key(Qualified(name)));
    }
    bool normalisedKind = false;
    QString notYet;
    if (!object && !name.isEmpty()) object = SpecialName(name, normalisedKind, notYet);
    if (normalisedKind) {
        const ObjectKind* kind = KindOfName(name, false);
        const bool templateElement =
            kind && name.mid(QStringView(kind->name).size()) == QStringLiteral("0");
        // A kind this build does not make has no template to load; a quiet look-up
        // (any expression with の) must not report that.
        const bool made = kind && kind->make;
        // Outside host mode only number 0 is loaded on demand, as with ボタン or ボタン0; ボタン3 must have
        // been made before. In host mode any number is loaded.
        if (made && (rt_.HostFormMode != kFalse || templateElement)) {
            QString loaded = name;
            // LoadKindControl matches creation names, and shapes are created under another prefix
            // than the one they are looked up by.
            if (kind && kind->id == KindId::Shape) loaded = QStringLiteral("形") + name.mid(4);
            object = LoadKindControl(loaded);
        }
        // Second search, now under the normalised name: ボタン１ missed above and is found here as
        // ボタン1. A registered object takes precedence over the control just loaded.
        if (QObject* found = registry_.value(Key(name)))
            object = found;
        else if (windowCount != 1)
            if (QObject* qualified = registry_.value(Key(Qualified(name)))) object = qualified;
    } else if (auto* window = qobject_cast<VornWindow*>(object)) {
        SetCurrentWindow(window);
    }
    if (object) {
        // ObjectOfPath uses currentObjectName as the name of the default object when an expression
        // has no の.
        rt_.LastObject = object;
        currentObjectName = name;
        return object;
    }
    if (quiet) return nullptr;
    if (!notYet.isEmpty())
        ReportNotAvailable(rt_, notYet);
    else
        ReportError(rt_, 104, kStyleExclamation, name);
    return nullptr;
}

// Makes the control a name describes, or returns the live one with the same kind, number and
// window, so repeating a creation gives no duplicate. The name is rewritten to prefix and number.
// A new control is left hidden and unregistered; Make does both steps.
QObject* GuiObjects::LoadKindControl(QString& name) {
    const ObjectKind* kind = KindOfName(name, true);
    if (!kind) {
        ReportError(rt_, 103, kStyleExclamation, name);
        return nullptr;
    }
    const QString prefix = QString::fromUtf16(kind->creationName);
    const bool timer = kind->id == KindId::Timer;
    const int16_t number = ObjectNumber(rt_, name.mid(prefix.size()), timer);
    name = prefix + QString::number(number);
    if (kind->id == KindId::Extension) {
        ReportError(rt_, 606, kStyleStop, prefix);
        return nullptr;
    }
    if (!kind->make) {
        ReportNotAvailable(rt_, QString::fromUtf16(kind->name));
        return nullptr;
    }
    if (kind->maxIndexCell > 0)
        kindMaxIndex[kind->maxIndexCell] =
            std::max<int32_t>(kindMaxIndex[kind->maxIndexCell], number);
    if (timer) {
        QObject* made = Timer(number);
        rt_.LastObject = made;
        return made;
    }
    VornWindow* window = CurrentWindow();
    QWidget* parent = currentContainer ? currentContainer.data() : window;
    // The chosen container may belong to another window than the current one; the control then
    // goes directly on the current window.
    if (WindowOf(parent) != window && parent != window) parent = window;
    // The search includes controls nested in frames. Those marked deleted are passed over, so a
    // control waiting for its deletion is not handed out again.
    for (QObject* child : window->findChildren<QObject*>())
        if (ObjectData* data = DataOf(child); data && !data->deleted && data->kind == kind &&
                                              data->number == number && data->window == window) {
            rt_.LastObject = child;
            return child;
        }
    auto* widget = static_cast<QWidget*>(kind->make(parent));
    new ObjectData(widget, kind, number, window);
    widget->hide();
    if (kind->caption) SetCaption(*widget, QString::fromUtf16(kind->caption));
    // In a frame or picture box (chosen with 場所) a new object starts at its corner.
    const QPoint at = parent == window ? QPoint(static_cast<int>(window->drawingPosition.x()),
                                                static_cast<int>(window->drawingPosition.y()))
                                       : QPoint(0, 0);
    widget->setGeometry(at.x(), at.y(), kind->width, kind->height);
    window->WatchControl(widget);
    rt_.LastObject = widget;
    return widget;
}

QObject* GuiObjects::Make(QString& name, bool show) {
    // Destroyed objects are cleared away first, as far as no event is running.
    DeleteLeftOvers();
    name = Trim(name);
    if (WindowKindOfName(name)) return CreateWindow(name, show);
    if (name.startsWith(QStringLiteral("メニュー")) ||
        name.startsWith(QStringLiteral("サブメニュー"))) {
        ReportNotAvailable(rt_, QStringLiteral("メニュー"));
        return nullptr;
    }
    QObject* object = LoadKindControl(name);
    if (!object) return nullptr;
    // Taken after loading, because only then is the name normalised: ボタン１ is registered as ボタン1.
    const QString key = Qualified(name);
    Register(key, object);
    if (ObjectData* data = DataOf(object)) data->handleName = key;
    // Timers are not widgets and have nothing to show.
    if (auto* widget = qobject_cast<QWidget*>(object); widget && show) {
        widget->show();
        VornWindow* window = WindowOf(widget);
        // A program that puts visible objects on the main window means to show it.
        if (window && window->IsMain() && !window->hiddenByProgram && !window->isVisible())
            ShowWindowOnScreen(*window);
    }
    NamesChanged();
    return object;
}

// Windows give their tag, or their type when untagged; controls give the lookup name and a
// half-width number. Null and objects without ObjectData give empty text.
QString GuiObjects::KindName(const QObject* object) const {
    if (!object) return QString();
    if (auto* window = qobject_cast<const VornWindow*>(object))
        return window->tag.isEmpty() ? window->windowType : window->tag;
    const ObjectData* data = DataOf(object);
    if (!data) return QString();
    return QString::fromUtf16(data->kind->name) + QString::number(data->number);
}

// Kinds with an index cell answer with the highest number used, the others with how many exist,
// leaving out number 0. For objects numbered 0, 1 and 3 the first way gives 3 and the second gives
// 2.
QString GuiObjects::KindCount(const QObject* object) const {
    const ObjectData* data = DataOf(object);
    if (!data) return QStringLiteral("0");
    if (data->kind->maxIndexCell > 0)
        return QString::number(kindMaxIndex[data->kind->maxIndexCell]);
    VornWindow* window = data->kind->id == KindId::Timer ? mainWindow_.data() : CurrentWindow();
    int count = 0;
    if (window)
        for (QObject* child : window->findChildren<QObject*>())
            if (const ObjectData* other = DataOf(child);
                other && other->kind == data->kind && other->number != 0)
                ++count;
    return QString::number(count);
}

void GuiObjects::Replace(QObject* object, QObject* replacement) {
    if (!object || !replacement) return;
    // Names and the default object move to the replacement before Destroy runs, since Destroy
    // empties every entry that still holds the old object.
    for (auto it = registry_.begin(); it != registry_.end(); ++it)
        if (it.value() == object) it.value() = replacement;
    const ObjectData* data = DataOf(object);
    ObjectData* replacementData = DataOf(replacement);
    if (data && replacementData) replacementData->handleName = data->handleName;
    if (defaultObject == object) defaultObject = replacement;
    Destroy(object);
}

ObjectSearch GuiObjects::SearchObject(Runtime&, const QString& name, const QString& wanted) {
    QObject* object = Find(name, true);
    if (!object) return ObjectSearch::NoObject;
    if (auto* list = qobject_cast<QListWidget*>(object)) {
        // The result is Searched whether or not an item matched.
        SelectItem(*list, FindItemByPrefix(*list, ValueOf(rt_, wanted)));
        return ObjectSearch::Searched;
    }
    // Text boxes are searched with the find dialog.
    if (IsTextBox(object)) return ObjectSearch::NotAvailable;
    return ObjectSearch::NoObject;
}

void GuiObjects::Destroy(QObject* object) {
    if (!object) return;
    if (auto* window = qobject_cast<VornWindow*>(object)) {
        // Windows take the ordinary closing path, so WindowClosed does the clean-up and a window
        // can still refuse.
        CloseWindow(window, true);
        return;
    }
    if (auto* widget = qobject_cast<QWidget*>(object)) widget->hide();
    if (auto* timer = qobject_cast<QTimer*>(object)) timer->stop();
    // Every name of the object (its kind name, aliases) stays, holding nothing.
    for (auto it = registry_.begin(); it != registry_.end(); ++it)
        if (it.value() == object) it.value() = nullptr;
    if (defaultObject == object) defaultObject = nullptr;
    // Until Qt frees the object, Read and Write recognise it by this flag and treat it as missing.
    if (ObjectData* data = DataOf(object)) data->deleted = true;
    // Its own event may be on the stack: it goes when the event loop is back, or
    // when the program next works with its objects outside any event.
    object->deleteLater();
    DeleteLeftOvers();
    NamesChanged();
}

void GuiObjects::DeleteLeftOvers() {
    // Sends the pending deletions at once, but only at event depth 0; deeper, an object could be
    // freed while its own handler is still running.
    if (eventDepth_ == 0) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// ---- Properties ---------------------------------------------------------------------

const PropertyPath& GuiObjects::PathOf(const QString& expression) {
    // Taken apart once per text; an epoch keeps nothing that names could change.
    if (pathsEpoch_ != rt_.Epoch || paths_.size() > 4096) {
        // Reached also when more than 4096 texts are held, which keeps the cache from growing
        // without limit.
        paths_.clear();
        pathsEpoch_ = rt_.Epoch;
    }
    auto it = paths_.constFind(expression);
    if (it != paths_.constEnd()) return it.value();
    PropertyPath path;
    // The search starts at index 1, so a leading の does not separate anything.
    const qsizetype no = expression.size() > 1 ? FindOutside(expression, kNo, 1) : -1;
    if (no >= 0) {
        path.hasNo = true;
        path.object = expression.left(no);
        path.property = Trim(expression.mid(no + 1));
        // ウィンドウ２のボタン1の幅 splits first at index 6 into ウィンドウ２ and ボタン1の幅, and last into ウィンドウ２のボタン1
        // and 幅. With a single の both positions agree and the last pair stays empty.
        const qsizetype last = FindLastOutsideQuotes(expression, kNo);
        if (last > no) {
            path.lastObject = expression.left(last);
            path.lastProperty = Trim(expression.mid(last + 1));
        }
    } else {
        path.property = expression;
    }
    // The reference holds only until the cache changes; Read and Write copy the path because
    // evaluating names can bring them back here.
    return paths_.insert(expression, path).value();
}

namespace {

// Pairs the name a script uses with a program id, whose part before the dot is the library name.
struct BuiltInComponent {
    const char16_t* name;
    const char16_t* progId;
};

constexpr BuiltInComponent kBuiltInComponents[] = {
    {u"ダイレクト３Ｄ", u"VornDirectX.Dx3DVorn"},
    {u"ダイレクトサウンド", u"VornDirectX.DxSdVorn"},
    {u"メール", u"VornNet.MailClass"},
    {u"エクセル", u"VornOffice.ExcelClass"},
    {u"ワード", u"VornOffice.WordClass"},
};

}  // namespace

// The names of the built-in components make the component; none can be made until the
// plugins exist, which the report says with the component's library name.
bool GuiObjects::ReportedAsComponent(const QString& name) {
    for (const BuiltInComponent& component : kBuiltInComponents) {
        if (name != QStringView(component.name)) continue;
        // VornOffice.ExcelClass gives VornOffice, which is also what the report shows when the
        // table has no file name for it.
        const QString library = QString::fromUtf16(component.progId).section(u'.', 0, 0);
        const QString file = LookupText(kExtensionComponentTable, library);
        ReportError(rt_, 606, kStyleStop, file.isEmpty() ? library : file);
        return true;
    }
    return false;
}

// Finds the object and fills in the object name and property that belong to it. Null with subject
// set sends the caller to ReadSubject or WriteSubject; null without it means there is no object.
QObject* GuiObjects::ObjectOfPath(const PropertyPath& path, bool quiet, QString& objectName,
                                  QString& property, bool& subject) {
    subject = false;
    objectName = path.object;
    property = path.property;
    if (!path.hasNo) {
        if (!defaultObject) return nullptr;
        objectName = currentObjectName;
        return defaultObject;
    }
    if (IsSubject(objectName)) {
        subject = true;
        return nullptr;
    }
    if (ReportedAsComponent(objectName)) return nullptr;
    QObject* object = Find(objectName, quiet);
    auto* window = qobject_cast<VornWindow*>(object);
    if (window && !path.lastObject.isEmpty()) {
        // The first の only led to the window. If the longer path names an object, that object and
        // the last property replace it; otherwise the whole remainder is taken as a property of
        // the window.
        if (QObject* inner = InnerObject(*window, path)) {
            objectName = path.lastObject;
            property = path.lastProperty;
            return inner;
        }
    }
    return object;
}

// The object a window path names: the text before the last の as it is registered, or,
// when the script wrote the numbers its own way (ウィンドウ2のボタン１), under the names
// the registry was given: the window's own name and the object's normalised name.
QObject* GuiObjects::InnerObject(const VornWindow& window, const PropertyPath& path) {
    if (QObject* inner = registry_.value(Key(path.lastObject))) return inner;
    // Cuts out what stands between the window name and the last の: ウィンドウ2のボタン１ leaves ボタン１.
    QString name = Trim(path.lastObject.mid(path.object.size() + kNo.size()));
    if (name.isEmpty()) return nullptr;
    if (const ObjectKind* kind = KindOfName(name, false); kind && kind->id != KindId::Timer) {
        const QString kindName = QString::fromUtf16(kind->name);
        // ボタン１ becomes ボタン1, so in a window tagged ウィンドウ２ the key below is ウィンドウ２のボタン1.
        name = kindName + QString::number(ObjectNumber(rt_, name.mid(kindName.size()), false));
    }
    // Objects of the main window are registered without a window name.
    const QString key = window.tag.isEmpty() ? name : window.tag + kNo + name;
    return registry_.value(Key(key));
}

QString GuiObjects::Read(const QString& expression, bool quiet) {
    const PropertyPath path = PathOf(expression);
    QString objectName;
    QString property;
    bool subject = false;
    QObject* object = ObjectOfPath(path, quiet, objectName, property, subject);
    if (subject) return ReadSubject(*this, objectName, property);
    // The not-found marker lets IsProperty tell a missing object from a property that was read.
    if (!object) return kNotFound;
    const QPointer<QObject> guard(object);
    ObjectData* data = DataOf(object);
    if (data && data->deleted) {
        if (!quiet) ReportError(rt_, 104, kStyleInformation, objectName);
        return QString();
    }
    const QString value = ReadByKind(*this, *object, objectName, property);
    // An unknown property is reported only for a loud read of a named object while the current
    // window is visible; the caller gets the marker in every case.
    if (IsNotFound(value) && !quiet && !objectName.isEmpty() && CurrentWindow() &&
        CurrentWindow()->isVisible())
        ReportError(rt_, 102, kStyleInformation, property);
    return value;
}

void GuiObjects::Write(const QString& expression, const QString& raw) {
    const PropertyPath path = PathOf(expression);
    QString objectName;
    QString property;
    bool subject = false;
    QObject* object = ObjectOfPath(path, false, objectName, property, subject);
    if (subject) {
        WriteSubject(*this, objectName, property, raw);
        return;
    }
    // A name that was looked up without success has already been reported by Find.
    if (!object) return;
    if (ObjectData* data = DataOf(object); data && data->deleted) {
        ReportError(rt_, 104, kStyleInformation, objectName);
        return;
    }
    // The value may run procedures that delete the object: it stays until the write is
    // over, and a write to an object deleted meanwhile does nothing.
    const EventScope writing(*this);
    // UnloadWindows sends deferred deletions whatever the event depth, so the object can vanish
    // during the evaluation below.
    const QPointer<QObject> guard(object);
    PropertyValue value;
    value.raw = raw;
    // A value with a ， outside is a list: it is passed on unevaluated, as text, and value.number
    // is not set from it. A single value is evaluated and given in both forms.
    if (FindOutside(raw, QStringLiteral("，")) >= 0) {
        value.text = raw;
    } else {
        value.text = ValueOf(rt_, raw);
        value.number = ToNumber(value.text);
    }
    // Checked again because ValueOf may have run script code that destroyed the object.
    if (ObjectData* data = DataOf(guard); !guard || (data && data->deleted)) return;
    if (!WriteByKind(*this, *guard, objectName, property, value))
        ReportError(rt_, 102, kStyleInformation, property, property);
}

}  // namespace vorn
