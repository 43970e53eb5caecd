// The commands, functions and attributes of objects and windows, and the registration
// that plugs the model into every runtime of a widget application.

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QWidget>
#include <QWindow>

#include "core/errors.h"
#include "core/objects.h"
#include "core/runtime.h"
#include "core/text_helpers.h"
#include "gui/object_data.h"
#include "gui/object_kinds.h"
#include "gui/object_model.h"
#include "gui/properties.h"
#include "gui/standard_controls.h"
#include "gui/state_functions.h"
#include "gui/vorn_window.h"
#include "language/sentence.h"
#include "language/table_values.h"
#include "language/values.h"
#include "platform/paths.h"
#include "platform/shortcut.h"
#include "platform/user_interface.h"
#include "run/command_dispatch.h"

namespace vorn {

int CursorNumberOf(const QString& value, QCursor& cursor);

namespace {

void Make(Runtime& rt);
void Delete(Runtime& rt);
void About(Runtime& rt);
void EndAbout(Runtime& rt);
void Close(Runtime& rt);
void ActivateApplication(Runtime& rt);
void Focus(Runtime& rt);
void ToFront(Runtime& rt);
void ToBack(Runtime& rt);
void Repaint(Runtime& rt);
void StartMove(Runtime& rt);
void Topmost(Runtime& rt);

const HandlerEntry kObjectCommands[] = {
    {3, Make},                  // 作れ, 作, つく
    {19, Close},                // 閉じる, 閉じ, とじる, とじ
    {22, ActivateApplication},  // アクティブ
    {23, Delete},               // 消せ, 消す, 消し, けせ
    {200, Focus},               // 焦点, フォーカス, しょうてん
    {201, ToFront},             // 最前面, さいぜんめん
    {202, ToBack},              // 最背面, さいはいめん
    {203, Repaint},             // 再描画, さいびょうが
    {204, About},               // ついて
    {205, EndAbout},            // ついておわり, ついて終わり
    {207, StartMove},           // 移動開始, いどうかいし
    {209, Topmost},             // 手前, しない, てまえ
};

void DroppedFiles(Runtime& rt);
void MouseX(Runtime& rt);
void MouseY(Runtime& rt);
void PressedButton(Runtime& rt);
void PressedKey(Runtime& rt);

const HandlerEntry kObjectFunctions[] = {
    {45, DroppedFiles},    // ドロップされたファイル
    {203, MouseX},         // マウスの横
    {204, MouseY},         // マウスの縦
    {224, PressedButton},  // 押したボタン
    {225, PressedKey},     // 押したキー
};

void BackColour(Runtime& rt);
void ScreenCursor(Runtime& rt);
void Place(Runtime& rt);

const HandlerEntry kObjectAttributes[] = {
    {3, BackColour},     // 背景, はいけい
    {10, ScreenCursor},  // マウスカーソル
    {6, Place},          // 場所, ばしょ
};

// Pending window events, once, as a message-loop pass would.
void ProcessPending() {
    QCoreApplication::processEvents();
}

GuiObjects* ModelOrReport(Runtime& rt) {
    GuiObjects* model = Model(rt);
    if (!model) ReportNotAvailable(rt, QStringLiteral("ウィンドウ"));
    return model;
}

// ---- 作れ, 消せ, ついて ------------------------------------------------------------------

// ショートカット<file> with the target as its の-argument and the command-line arguments
// as its で-argument.
void MakeShortcut(Runtime& rt) {
    QStringList slots{QStringLiteral("の"), QStringLiteral("で")};
    ExtractParticleArgs(rt, slots);
    ShortcutSpec spec;
    spec.file = ToNativePath(ValueOf(rt, rt.ArgWo.mid(7)));
    if (!spec.file.toLower().endsWith(QStringLiteral(".lnk"))) spec.file += QStringLiteral(".lnk");
    spec.target = ToNativePath(ValueOf(rt, slots[0]));
    spec.arguments = ValueOf(rt, slots[1]);
    spec.workingFolder = QFileInfo(spec.file).absolutePath();
    QString why;
    if (!WriteShortcut(spec, why) && rt.Ui)
        rt.Ui->ShowMessage(QStringLiteral("ショートカットを作成できませんでした。\r"
                                          "ファイル名が「 」で囲まれているか確認してください。"),
                           kStyleStop, rt.TitleText);
}

void Make(Runtime& rt) {
    const QString what = rt.ArgWo;
    if (what.startsWith(QStringLiteral("フォルダ"))) {
        // Failures are the program's to find out (フォルダ存在), not reported here.
        QDir().mkpath(ToNativePath(ValueOf(rt, what.mid(4))));
        return;
    }
    if (what.startsWith(QStringLiteral("ショートカット"))) {
        MakeShortcut(rt);
        return;
    }
    QStringList slots{QStringLiteral("の"), QStringLiteral("として"), QStringLiteral("と"),
                      QStringLiteral("で")};
    ExtractParticleArgs(rt, slots);
    QString alias = slots[1];
    if (alias.isEmpty()) alias = StripPair(slots[2], u'「', u'」');
    GuiObjects* model = ModelOrReport(rt);
    if (!model) return;
    QString name = what;
    QObject* object = model->Make(name, true);
    if (object && !alias.isEmpty()) {
        const QString key = model->Qualified(alias);
        if (model->IsRegistered(key))
            ReportErrorText(rt, alias + QStringLiteral("は、すでに使われています。"), kStyleStop);
        else
            model->Register(key, object);
        model->NamesChanged();
    }
    ProcessPending();
}

void Delete(Runtime& rt) {
    GuiObjects* model = ModelOrReport(rt);
    if (!model) return;
    const QString text = rt.ArgWo;
    const qsizetype no = text.size() > 1 ? FindOutside(text, QStringLiteral("の"), 1) : -1;
    const QString objectPart = no >= 0 ? text.left(no) : text;
    if (objectPart == QStringLiteral("タスクトレイ")) {
        ReportNotAvailable(rt, objectPart);
        return;
    }
    QObject* object = model->Find(objectPart, false);
    if (!object) {
        ReportError(rt, 101, kStyleExclamation);
        return;
    }
    // Item parts belong to lists and views; other objects ignore them.
    if (no >= 0) {
        DeleteItem(rt, *object, text.mid(no + 1));
        return;
    }
    model->Destroy(object);
}

void About(Runtime& rt) {
    GuiObjects* model = ModelOrReport(rt);
    if (!model) return;
    const QString name = rt.ArgHe;
    model->defaultObject = model->Find(name, false);
    model->currentObjectName = name;
}

void EndAbout(Runtime& rt) {
    if (GuiObjects* model = Model(rt)) model->defaultObject = nullptr;
}

// ---- Windows and stacking ---------------------------------------------------------------

QWidget* WidgetNamed(Runtime& rt, const QString& name, bool quiet) {
    GuiObjects* model = ModelOrReport(rt);
    if (!model) return nullptr;
    return qobject_cast<QWidget*>(model->Find(name, quiet));
}

void Close(Runtime& rt) {
    GuiObjects* model = ModelOrReport(rt);
    if (!model) return;
    if (rt.ArgWo.isEmpty()) {
        auto* active = qobject_cast<VornWindow*>(QApplication::activeWindow());
        model->CloseWindow(active ? active : model->CurrentWindow(), true);
    } else if (QObject* object = model->Find(rt.ArgWo, true)) {
        model->Destroy(object);
    }
    ProcessPending();
}

void ActivateApplication(Runtime& rt) {
    // Other applications' windows are the desktop's to raise; only our own are ours.
    const QString title = ValueOf(rt, rt.ArgWo);
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && widget->windowTitle() == title) {
            widget->raise();
            widget->activateWindow();
        }
}

void Focus(Runtime& rt) {
    if (QWidget* widget = WidgetNamed(rt, rt.ArgHe, false)) {
        widget->activateWindow();
        widget->setFocus(Qt::OtherFocusReason);
    }
}

void ToFront(Runtime& rt) {
    if (QWidget* widget = WidgetNamed(rt, rt.ArgWo, true)) widget->raise();
}

void ToBack(Runtime& rt) {
    if (QWidget* widget = WidgetNamed(rt, rt.ArgWo, true)) widget->lower();
}

void Repaint(Runtime& rt) {
    // The drawn image becomes the background with the drawing commands; until then a
    // repaint is all there is to do.
    if (QWidget* widget = WidgetNamed(rt, rt.ArgWo, true)) widget->update();
}

void StartMove(Runtime& rt) {
    QWidget* widget = WidgetNamed(rt, rt.ArgWo, true);
    if (!widget) return;
    if (QWindow* handle = widget->window()->windowHandle()) handle->startSystemMove();
}

void Topmost(Runtime& rt) {
    auto* window = qobject_cast<VornWindow*>(WidgetNamed(rt, rt.ArgWo, true));
    if (!window) return;
    if (rt.ArgHe == QStringLiteral("常"))
        SetTopmost(*window, true);
    else if (rt.ArgHe == QStringLiteral("常に手前"))
        SetTopmost(*window, false);
}

// ---- Event data ----------------------------------------------------------------------

EventData Events(Runtime& rt) {
    GuiObjects* model = Model(rt);
    return model ? model->events : EventData{};
}

void DroppedFiles(Runtime& rt) {
    rt.FunctionResult = Events(rt).droppedFiles;
}
void MouseX(Runtime& rt) {
    rt.FunctionResult = QString::number(Events(rt).mouseX);
}
void MouseY(Runtime& rt) {
    rt.FunctionResult = QString::number(Events(rt).mouseY);
}
void PressedButton(Runtime& rt) {
    rt.FunctionResult = Events(rt).pressedButton;
}
void PressedKey(Runtime& rt) {
    rt.FunctionResult = Events(rt).pressedKey;
}

// ---- Attributes ----------------------------------------------------------------------

void BackColour(Runtime& rt) {
    GuiObjects* model = ModelOrReport(rt);
    if (!model) return;
    PropertyValue value;
    value.raw = rt.ArgWo;
    value.text = ValueOf(rt, rt.ArgWo);
    if (VornWindow* window = model->CurrentWindow())
        WriteByKind(*model, *window, window->tag, QStringLiteral("背景"), value);
    ProcessPending();
}

// 場所: the window, frame or picture box named becomes where new objects go (and the
// drawing surface, which the drawing side reads from the settings).
void Place(Runtime& rt) {
    rt.Settings.DrawingSurface = rt.ArgWo;
    GuiObjects* model = Model(rt);
    if (!model) return;
    // A name that is no object leaves the place as it was (場所 is also a word people
    // try as a variable; that is no error).
    QObject* object = model->Find(rt.ArgWo, true);
    if (!object) return;
    if (auto* window = qobject_cast<VornWindow*>(object)) {
        model->currentContainer = window;
        return;
    }
    const ObjectData* data = DataOf(object);
    if (data && (data->kind->id == KindId::Frame || data->kind->id == KindId::Picture))
        model->currentContainer = static_cast<QWidget*>(object);
}

void ScreenCursor(Runtime& rt) {
    QCursor cursor;
    const int number = CursorNumberOf(ValueOf(rt, rt.ArgWo), cursor);
    QGuiApplication::restoreOverrideCursor();
    if (number != 0) QGuiApplication::setOverrideCursor(cursor);
}

// ---- Registration --------------------------------------------------------------------

std::unique_ptr<ObjectSystem> MakeModel(Runtime& rt) {
    // Widgets need a widget application; without one there are no objects.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return nullptr;
    return std::make_unique<GuiObjects>(rt);
}

}  // namespace

void RegisterObjectModel() {
    SetObjectSystemFactory(MakeModel);
    AddHandlerTables(kObjectCommands, kObjectFunctions, kObjectAttributes);
    AddHandlerTables(ItemCommands(), {}, {});
    AddHandlerTables({}, StateFunctions(), {});
}

}  // namespace vorn
