/*
 * Turns Qt events into calls of script procedures whose names are built from a window or control
 * name and a phrase. Events of the window itself arrive in its handlers, those of its controls
 * through eventFilter and signals; key and mouse details go into model_.events before
 * RunWindowEvent or RunEvent tries the specific name and then the general one. A procedure may
 * close or destroy the window or the control, so QPointers are checked between calls. Paints and
 * resizes are queued, so their procedures run after Qt's handler has returned.
 */
#include "gui/vorn_window.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <cmath>
#include <utility>

#include "core/runtime.h"
#include "gui/object_data.h"
#include "gui/object_kinds.h"
#include "gui/object_model.h"
#include "gui/properties.h"
#include "gui/simple_controls.h"
#include "gui/standard_controls.h"
#include "gui/state_functions.h"
#include "language/procedures.h"

namespace vorn {

namespace {

constexpr int kWindowWidth = 312;
constexpr int kWindowHeight = 213;

// Mouse buttons as scripts number them.
int ButtonNumber(Qt::MouseButton button) {
    switch (button) {
        case Qt::LeftButton:
            return 1;
        case Qt::RightButton:
            return 2;
        case Qt::MiddleButton:
            return 4;
        default:
            return 0;
    }
}

// The held buttons are added up, so left and right together give 3, where ButtonNumber names just
// one.
int ButtonsNumber(Qt::MouseButtons buttons) {
    int number = 0;
    if (buttons & Qt::LeftButton) number |= 1;
    if (buttons & Qt::RightButton) number |= 2;
    if (buttons & Qt::MiddleButton) number |= 4;
    return number;
}

int16_t Coordinate(double value) {
    const double rounded = std::round(value);
    return static_cast<int16_t>(std::clamp(rounded, -32768.0, 32767.0));
}

struct KeyCode {
    int qtKey;
    int virtualKey;
};

// Qt keys whose Windows code is not their own number; letters and digits are.
constexpr KeyCode kKeyCodes[] = {
    {Qt::Key_Backspace, 8},
    {Qt::Key_Tab, 9},
    {Qt::Key_Backtab, 9},
    {Qt::Key_Return, 13},
    {Qt::Key_Enter, 13},
    {Qt::Key_Shift, 16},
    {Qt::Key_Control, 17},
    {Qt::Key_Alt, 18},
    {Qt::Key_Pause, 19},
    {Qt::Key_CapsLock, 20},
    {Qt::Key_Escape, 27},
    {Qt::Key_Space, 32},
    {Qt::Key_PageUp, 33},
    {Qt::Key_PageDown, 34},
    {Qt::Key_End, 35},
    {Qt::Key_Home, 36},
    {Qt::Key_Left, 37},
    {Qt::Key_Up, 38},
    {Qt::Key_Right, 39},
    {Qt::Key_Down, 40},
    {Qt::Key_Print, 44},
    {Qt::Key_Insert, 45},
    {Qt::Key_Delete, 46},
    {Qt::Key_Menu, 93},
    {Qt::Key_NumLock, 144},
    {Qt::Key_ScrollLock, 145},
    // The punctuation keys of the Japanese keyboard, shifted or not.
    {Qt::Key_Colon, 186},
    {Qt::Key_Asterisk, 186},
    {Qt::Key_Semicolon, 187},
    {Qt::Key_Plus, 187},
    {Qt::Key_Comma, 188},
    {Qt::Key_Less, 188},
    {Qt::Key_Minus, 189},
    {Qt::Key_Equal, 189},
    {Qt::Key_Period, 190},
    {Qt::Key_Greater, 190},
    {Qt::Key_Slash, 191},
    {Qt::Key_Question, 191},
    {Qt::Key_At, 192},
    {Qt::Key_QuoteLeft, 192},
    {Qt::Key_BracketLeft, 219},
    {Qt::Key_BraceLeft, 219},
    {Qt::Key_yen, 220},
    {Qt::Key_Bar, 220},
    {Qt::Key_BracketRight, 221},
    {Qt::Key_BraceRight, 221},
    {Qt::Key_AsciiCircum, 222},
    {Qt::Key_AsciiTilde, 222},
    {Qt::Key_Backslash, 226},
    {Qt::Key_Underscore, 226},
    // Shifted digits of the Japanese keyboard report the digit's key.
    {Qt::Key_Exclam, 49},
    {Qt::Key_QuoteDbl, 50},
    {Qt::Key_NumberSign, 51},
    {Qt::Key_Dollar, 52},
    {Qt::Key_Percent, 53},
    {Qt::Key_Ampersand, 54},
    {Qt::Key_Apostrophe, 55},
    {Qt::Key_ParenLeft, 56},
    {Qt::Key_ParenRight, 57},
};

// The control whose viewport (a list's, a multi-line text's) or typing field (an
// editable combo's) the object is, or null.
QObject* ControlOfPart(QObject* watched) {
    QObject* parent = watched ? watched->parent() : nullptr;
    if (!DataOf(parent)) return nullptr;
    if (auto* area = qobject_cast<QAbstractScrollArea*>(parent))
        return area->viewport() == watched ? area : nullptr;
    if (auto* combo = qobject_cast<QComboBox*>(parent))
        return combo->lineEdit() == watched ? combo : nullptr;
    return nullptr;
}

}  // namespace

// Keeps the order of the drop and leaves out web addresses; an empty list means there is no file
// to report.
QStringList DroppedPaths(const QMimeData* mime) {
    QStringList paths;
    if (!mime || !mime->hasUrls()) return paths;
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile()) paths.append(url.toLocalFile());
    return paths;
}

int ShiftStateOf(Qt::KeyboardModifiers modifiers) {
    int state = 0;
    if (modifiers & Qt::ShiftModifier) state |= 1;
    if (modifiers & Qt::ControlModifier) state |= 2;
    if (modifiers & Qt::AltModifier) state |= 4;
    return state;
}

int VirtualKeyOf(int qtKey, Qt::KeyboardModifiers modifiers, quint32) {
    // The keypad comes first because its digits carry the same Qt keys as the main row: 5 there is
    // 96 + 5 = 101, on the main row 53. Keypad keys not listed here, such as Enter, go on to the
    // table.
    if (modifiers & Qt::KeypadModifier) {
        if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return 96 + (qtKey - Qt::Key_0);
        if (qtKey == Qt::Key_Asterisk) return 106;
        if (qtKey == Qt::Key_Plus) return 107;
        if (qtKey == Qt::Key_Minus) return 109;
        if (qtKey == Qt::Key_Period) return 110;
        if (qtKey == Qt::Key_Slash) return 111;
    }
    if ((qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) || (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z))
        return qtKey;
    // F5 gives 112 + 4 = 116. A key found nowhere gives 0, which callers take as no key at all.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return 112 + (qtKey - Qt::Key_F1);
    for (const KeyCode& code : kKeyCodes)
        if (code.qtKey == qtKey) return code.virtualKey;
    return 0;
}

// Names a key for use inside procedure names. 65 becomes "A"; the punctuation codes are moved onto
// ASCII, 188 - 144 = 44 being "," and 219 - 128 = 91 being "["; a code outside these cases stays a
// number, F1 being "112".
QString KeyName(int code, int shiftState) {
    QString name = QString::number(code);
    if (code >= 47 && code <= 90)
        name = QString(QChar(code));
    else if (code >= 186 && code <= 191)
        name = QString(QChar(code - 144));
    else if (code >= 192 && code <= 223)
        name = QString(QChar(code - 128));
    else if (code == 13)
        name = QStringLiteral("エンター");
    else if (code == 226)
        name = QStringLiteral("_");
    // Each prefix goes in front of the earlier ones, so all three held with A give
    // コントロール＋オルト＋シフト＋A. The code tests keep a modifier key from being prefixed with itself.
    if ((shiftState & 1) && code != 16) name.prepend(QStringLiteral("シフト＋"));
    if ((shiftState & 4) && code != 18) name.prepend(QStringLiteral("オルト＋"));
    if ((shiftState & 2) && code != 17) name.prepend(QStringLiteral("コントロール＋"));
    return name;
}

// Every event procedure runs through here, so the model knows when no event of its
// objects is on the stack.
bool CallEventProcedure(GuiObjects& model, const QString& name, QObject* object = nullptr) {
    const GuiObjects::EventScope scope(model);
    return CallProcedure(model.runtime(), name, object);
}

VornWindow::VornWindow(GuiObjects& model, bool isMain, QWidget* hostForm)
    : QWidget(hostForm), model_(model), isMain_(isMain) {
    setWindowTitle(QStringLiteral("Vornelia"));
    // With a host the window fills that form, and the event filter lets it follow the form's later
    // resizes. Without one it gets the default size and is not shown here.
    if (hostForm) {
        setGeometry(hostForm->rect());
        hostForm->installEventFilter(this);
        show();
    } else {
        resize(kWindowWidth, kWindowHeight);
    }
    setAcceptDrops(true);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);
}

VornWindow::~VornWindow() = default;

void VornWindow::CentreDrawingPosition() {
    // The turtle (32 × 32) stands in the middle; new objects go to its centre.
    const double left = (width() - 32) / 2.0;
    const double top = (height() - 32) / 2.0;
    // In the default window of 312 × 213, left is 140 and top 90.5, so the position is (156,
    // 106.5).
    drawingPosition = QPointF(left + 16, top + 16);
}

void VornWindow::WatchControl(QObject* control) {
    if (auto* timer = qobject_cast<QTimer*>(control)) {
        const QPointer<QTimer> guard(timer);
        connect(timer, &QTimer::timeout, this, [this, guard] {
            ObjectData* data = DataOf(guard);
            // A timeout that comes while timerRunning is set is dropped and not kept for later.
            if (!guard || !data || data->deleted || timerRunning) return;
            Runtime& rt = model_.runtime();
            if (rt.StopRequested) return;
            timerRunning = true;
            // Stopped while its procedure runs, so a slow one isn't overtaken by its own next
            // timeout.
            guard->stop();
            // A timer's procedure has no window name in front, unlike those RunEvent calls.
            CallEventProcedure(model_, QStringLiteral("タイマー%1が時間になった").arg(data->number),
                               guard);
            timerRunning = false;
            // On again, its interval from now, unless the procedure turned it off.
            if (guard && !data->deleted && !rt.StopRequested)
                EnableTimer(*guard, data->timerEnabled);
        });
        return;
    }
    // The last filter installed on an object is called first in Qt, so a filter that the Watch
    // calls below add sees an event before this window does.
    control->installEventFilter(this);
    // Scroll areas (multi-line texts, lists) take the mouse in their viewport.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(control))
        area->viewport()->installEventFilter(this);
    // An editable combo takes the mouse and the keys in its typing field.
    if (auto* combo = qobject_cast<QComboBox*>(control); combo && combo->lineEdit())
        combo->lineEdit()->installEventFilter(this);
    WatchStandardControl(*this, control);
    WatchSimpleControl(*this, control);
    if (auto* button = qobject_cast<QPushButton*>(control)) {
        const QPointer<QPushButton> guard(button);
        // The click() in PressDialogButton comes this way too, so a key and the mouse run the same
        // procedure.
        connect(button, &QAbstractButton::clicked, this, [this, guard] {
            ObjectData* data = DataOf(guard);
            if (!guard || !data || data->deleted) return;
            model_.SetCurrentWindow(data->window);
            RunEvent(QString::fromUtf16(data->kind->name), data->number,
                     QStringLiteral("をクリック"), guard);
        });
    }
}

// Tries the name with the window's tag, then with its type, and stops at the first procedure
// found. When one has run, nothing is put back; only when none exists does the previous window
// become current again.
bool VornWindow::RunWindowEvent(const QString& phrase) {
    Runtime& rt = model_.runtime();
    if (rt.StopRequested) return false;
    // A window whose procedure runs is current while it runs; an event without a
    // procedure changes nothing, so repaints and mouse moves never switch windows.
    const QPointer<QObject> previous = rt.CurrentWindow;
    model_.SetCurrentWindow(this);
    const QPointer<VornWindow> guard(this);
    const QString type = windowType;
    if (CallEventProcedure(model_, tag + phrase, this)) return true;
    if (guard && type != tag && CallEventProcedure(model_, type + phrase, guard)) return true;
    if (previous) rt.CurrentWindow = previous;
    return false;
}

// Tries the numbered object first and then its kind in general. For リスト2 in a window tagged 設定, a
// click looks for 設定のリスト2をクリック, then 設定のリストをクリック. A handle name replaces the whole numbered part,
// window prefix included, and number 0 goes straight to the general name.
bool VornWindow::RunEvent(const QString& kindName, int16_t number, const QString& phrase,
                          QObject* object) {
    Runtime& rt = model_.runtime();
    if (rt.StopRequested) return false;
    const QString prefix = tag.isEmpty() ? QString() : tag + QStringLiteral("の");
    const QPointer<QObject> guard(object);
    if (number != 0) {
        const ObjectData* data = DataOf(object);
        const QString specific = data && !data->handleName.isEmpty()
                                     ? data->handleName
                                     : prefix + kindName + QString::number(number);
        if (CallEventProcedure(model_, specific + phrase, object)) return true;
    }
    return CallEventProcedure(model_, prefix + kindName + phrase, guard);
}

bool VornWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        resize(parentWidget()->size());
        return false;
    }
    // Noted before any procedure runs, so キー状態 inside one already knows this key.
    NoteKeyEvent(model_.events, *event);
    QObject* control = DataOf(watched) ? watched : ControlOfPart(watched);
    // True from ControlEvent takes the event away from the control; false lets the widget act on
    // it as usual.
    if (control && ControlEvent(control, event)) return true;
    return QWidget::eventFilter(watched, event);
}

// The native events of a control that become its event procedures.
bool VornWindow::ControlEvent(QObject* control, QEvent* event) {
    // Not null here: eventFilter passes on only objects that have data.
    ObjectData* data = DataOf(control);
    if (data->deleted) return false;
    // A value settles the event with that result; no value lets the general handling go on.
    if (const std::optional<bool> settled = SimpleControlEvent(*this, control, *data, event))
        return *settled;
    // Kind and number are taken out now because a procedure run below may delete the object and
    // its data.
    const QString kind = QString::fromUtf16(data->kind->name);
    const int16_t number = data->number;
    EventData& events = model_.events;
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            events.pressedButton = QString::number(ButtonNumber(mouse->button()));
            events.mouseX = Coordinate(mouse->position().x());
            events.mouseY = Coordinate(mouse->position().y());
            RunEvent(kind, number, QStringLiteral("でマウスのボタンを下げる"), control);
            return false;
        }
        case QEvent::MouseMove: {
            // A procedure that lets events in would otherwise start itself again on each further
            // move; the window's own moves share the flag.
            if (mouseMoveRunning) return false;
            auto* mouse = static_cast<QMouseEvent*>(event);
            events.pressedButton = QString::number(ButtonsNumber(mouse->buttons()));
            events.mouseX = Coordinate(mouse->position().x());
            events.mouseY = Coordinate(mouse->position().y());
            mouseMoveRunning = true;
            const QPointer<VornWindow> self(this);
            RunEvent(kind, number, QStringLiteral("でマウスが動く"), control);
            if (self) mouseMoveRunning = false;
            return false;
        }
        case QEvent::MouseButtonRelease: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            const int button = ButtonNumber(mouse->button());
            // Asked before the procedures below run, while the control and its data are sure to
            // exist.
            const bool clicks = ClicksOnRelease(*control, *data);
            events.pressedButton = QString::number(button);
            events.mouseX = Coordinate(mouse->position().x());
            events.mouseY = Coordinate(mouse->position().y());
            const QPointer<QObject> guard(control);
            // The order scripts see is right or left click, button up, click, with a check before
            // each later step that the control still exists.
            if (button == 2) RunEvent(kind, number, QStringLiteral("を右クリック"), control);
            if (button == 1 && guard)
                RunEvent(kind, number, QStringLiteral("を左クリック"), control);
            if (guard) RunEvent(kind, number, QStringLiteral("でマウスのボタンを上げる"), control);
            // A release outside the control, after dragging off it, is no click.
            if (guard && button == 1 && clicks &&
                static_cast<QWidget*>(control)->rect().contains(mouse->position().toPoint()))
                RunEvent(kind, number, QStringLiteral("をクリック"), control);
            return false;
        }
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            auto* key = static_cast<QKeyEvent*>(event);
            const int code = VirtualKeyOf(key->key(), key->modifiers(), key->nativeVirtualKey());
            if (code == 0) return false;
            // Buttons hand their keys to the window's handling only.
            if (event->type() == QEvent::KeyPress) {
                const QPointer<VornWindow> self(this);
                WindowKeyDown(code, ShiftStateOf(key->modifiers()));
                // Enter and Esc go to the dialog buttons; only a multi-line text, when
                // no button took them, keeps them (Enter types a line break there).
                if (self && (code == 13 || code == 27))
                    return PressDialogButton(code) || !qobject_cast<QPlainTextEdit*>(control);
            } else if (!key->isAutoRepeat())
                WindowKeyUp(code, ShiftStateOf(key->modifiers()));
            return false;
        }
        default:
            return false;
    }
}

// One key press can run three procedures of the window, not just the first found: for A,
// でキーボードを押す, でAを押す and でキーボードAを押す. The windowless キーボードAを押す is tried when the window has no
// procedure for the last of these.
void VornWindow::WindowKeyDown(int virtualKey, int shiftState) {
    model_.events.pressedKey = KeyName(virtualKey, shiftState);
    // A copy, since a key event that comes during the first procedure would change pressedKey
    // under the later names.
    const QString key = model_.events.pressedKey;
    const QPointer<VornWindow> self(this);
    RunWindowEvent(QStringLiteral("でキーボードを押す"));
    if (self) RunWindowEvent(QStringLiteral("で") + key + QStringLiteral("を押す"));
    if (!self || !RunWindowEvent(QStringLiteral("でキーボード") + key + QStringLiteral("を押す")))
        CallEventProcedure(model_, QStringLiteral("キーボード") + key + QStringLiteral("を押す"));
}

// Enter presses the window's default button, Esc its cancel button, as in a dialog.
bool VornWindow::PressDialogButton(int virtualKey) {
    if (virtualKey != 13 && virtualKey != 27) return false;
    for (QPushButton* button : findChildren<QPushButton*>()) {
        const ObjectData* data = DataOf(button);
        // A default button that is hidden, disabled or deleted is passed over, and the key then
        // counts as not taken unless another button fits.
        if (!data || data->deleted || button->isHidden() || !button->isEnabled()) continue;
        const bool chosen =
            virtualKey == 13 ? button->isDefault() : button->property("vornelia-cancel").toBool();
        if (chosen) {
            // The click runs the button's procedure, which may destroy buttons the list still
            // holds, so the loop ends here.
            button->click();
            return true;
        }
    }
    return false;
}

void VornWindow::WindowKeyUp(int virtualKey, int shiftState) {
    model_.events.pressedKey = KeyName(virtualKey, shiftState);
    const QString key = model_.events.pressedKey;
    const QPointer<VornWindow> self(this);
    RunWindowEvent(QStringLiteral("でキーボードを離す"));
    if (self) RunWindowEvent(QStringLiteral("で") + key + QStringLiteral("を離す"));
    // Unlike on a key press, the windowless names are tried whether or not a window procedure ran:
    // Aを離す, and キーボードAを離す only when that is missing.
    if (!CallEventProcedure(model_, key + QStringLiteral("を離す")))
        CallEventProcedure(model_, QStringLiteral("キーボード") + key + QStringLiteral("を離す"));
}

void VornWindow::WindowFileDrop(const QStringList& files) {
    Runtime& rt = model_.runtime();
    const QPointer<VornWindow> self(this);
    bool oneAtATime = true;
    for (const QString& file : files) {
        // Each file is offered on its own in Response, first to the procedure without a window
        // name, then to the window's.
        rt.Response = file;
        if (CallEventProcedure(model_, QStringLiteral("ドラッグ＆ドロップされた"))) continue;
        if (self && RunWindowEvent(QStringLiteral("にドラッグ＆ドロップされた"))) continue;
        oneAtATime = false;
        break;
    }
    if (oneAtATime || !self) return;
    // Reached when some file found neither procedure. The event then carries the whole list joined
    // by commas, not just the files that were left.
    model_.events.droppedFiles = files.join(u',');
    RunWindowEvent(QStringLiteral("にドラッグ＆ドロップ"));
}

void VornWindow::DropOnControl(QObject* control, const QStringList& files) {
    const ObjectData* data = DataOf(control);
    if (!data || data->deleted) return;
    model_.events.droppedFiles = files.join(u',');
    RunEvent(QString::fromUtf16(data->kind->name), data->number,
             QStringLiteral("にドラッグ＆ドロップ"), control);
}

void VornWindow::Queue(const QString& phrase) {
    // After Qt's own handler has returned, never inside it.
    QMetaObject::invokeMethod(
        this,
        [this, phrase] {
            // The flag is cleared before the procedure runs, so a repaint or resize it causes is
            // queued as a new event. Any phrase but を再描画 clears the resize flag: a third kind of
            // queued event would need its own flag and branch.
            if (phrase == QStringLiteral("を再描画"))
                paintQueued_ = false;
            else
                resizeQueued_ = false;
            if (!closed) RunWindowEvent(phrase);
        },
        Qt::QueuedConnection);
}

void VornWindow::closeEvent(QCloseEvent* event) {
    if (closed) {
        event->accept();
        return;
    }
    const QPointer<VornWindow> self(this);
    RunWindowEvent(QStringLiteral("を閉じる"));
    if (!self) return;
    Runtime& rt = model_.runtime();
    // The procedure can keep the window open through CancelClose, but not when the program itself
    // is closing it. The value is cleared so that it refuses this close alone.
    if (!closingByProgram && rt.CancelClose) {
        rt.CancelClose = 0;
        event->ignore();
        return;
    }
    event->accept();
    model_.WindowClosed(this);
}

void VornWindow::mousePressEvent(QMouseEvent* event) {
    // A window's button events carry the button only.
    model_.events.pressedButton = QString::number(ButtonNumber(event->button()));
    RunWindowEvent(QStringLiteral("でマウスのボタンを下げる"));
}

void VornWindow::mouseReleaseEvent(QMouseEvent* event) {
    const int button = ButtonNumber(event->button());
    model_.events.pressedButton = QString::number(button);
    const QPointer<VornWindow> self(this);
    // The window's order differs from a control's: right click, button up, click, and left click
    // last.
    if (button == 2) RunWindowEvent(QStringLiteral("を右クリック"));
    if (self) RunWindowEvent(QStringLiteral("でマウスのボタンを上げる"));
    const bool endsDoubleClick = std::exchange(doubleClicked_, false);
    if (self && button == 1 && !endsDoubleClick && rect().contains(event->position().toPoint())) {
        RunWindowEvent(QStringLiteral("をクリック"));
        if (self) RunWindowEvent(QStringLiteral("を左クリック"));
    }
}

void VornWindow::mouseDoubleClickEvent(QMouseEvent*) {
    // Qt sends this in place of the second press, and a release follows; the mark keeps that
    // release from counting as another click.
    doubleClicked_ = true;
    RunWindowEvent(QStringLiteral("をダブルクリック"));
}

void VornWindow::mouseMoveEvent(QMouseEvent* event) {
    if (mouseMoveRunning) return;
    model_.events.mouseX = Coordinate(event->position().x());
    model_.events.mouseY = Coordinate(event->position().y());
    mouseMoveRunning = true;
    const QPointer<VornWindow> self(this);
    RunWindowEvent(QStringLiteral("でマウスが動く"));
    if (self) mouseMoveRunning = false;
}

void VornWindow::keyPressEvent(QKeyEvent* event) {
    // The filter sees only the objects it was installed on, so keys the window itself receives are
    // noted here.
    NoteKeyEvent(model_.events, *event);
    const int code = VirtualKeyOf(event->key(), event->modifiers(), event->nativeVirtualKey());
    if (code == 0) return;
    const QPointer<VornWindow> self(this);
    WindowKeyDown(code, ShiftStateOf(event->modifiers()));
    if (self) PressDialogButton(code);
}

void VornWindow::keyReleaseEvent(QKeyEvent* event) {
    NoteKeyEvent(model_.events, *event);
    const int code = VirtualKeyOf(event->key(), event->modifiers(), event->nativeVirtualKey());
    if (code != 0 && !event->isAutoRepeat()) WindowKeyUp(code, ShiftStateOf(event->modifiers()));
}

void VornWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Sizes set before the window is shown raise no event, and several resizes before the queued
    // call runs make one.
    if (isVisible() && !resizeQueued_) {
        resizeQueued_ = true;
        Queue(QStringLiteral("の大きさが変わる"));
    }
}

void VornWindow::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    if (!paintQueued_) {
        paintQueued_ = true;
        Queue(QStringLiteral("を再描画"));
    }
}

void VornWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void VornWindow::dragMoveEvent(QDragMoveEvent* event) {
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void VornWindow::dropEvent(QDropEvent* event) {
    // dragEnterEvent accepts any URL, so a drop may still hold no local file; it then ends without
    // an event.
    const QStringList files = DroppedPaths(event->mimeData());
    if (files.isEmpty()) return;
    event->acceptProposedAction();
    WindowFileDrop(files);
}

// Without the clearing below, a key held while the user switches to another program would read as
// down until it was pressed and released here again.
void VornWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // A window the user activates becomes current; nothing switches it back by itself.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !closed)
        model_.SetCurrentWindow(this);
    // Keys released while none of our windows had the focus never reach us.
    if (event->type() == QEvent::ActivationChange && !QApplication::activeWindow())
        model_.events.keysDown.clear();
}

}  // namespace vorn
