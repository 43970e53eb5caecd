/*
 * Answers four script functions from what the GUI model holds, and keeps the set of pressed keys
 * that one of them reads. VornWindow hands its own key events and those of its controls to
 * NoteKeyEvent, which stores Windows key codes in EventData::keysDown; キー状態 later looks a code up
 * there and asks nothing of the system. The other three read from the current window, and leave
 * FunctionResult untouched when there is none.
 */
#include "gui/state_functions.h"

#include <QKeyEvent>

#include "core/number_text.h"
#include "core/runtime.h"
#include "functions/function_args.h"
#include "gui/object_model.h"
#include "gui/properties.h"
#include "gui/vorn_window.h"
#include "platform/encoding.h"
#include "run/command_dispatch.h"

namespace vorn {

namespace {

constexpr int kShift = 16;
constexpr int kControl = 17;
constexpr int kAlt = 18;

void KeyState(Runtime& rt);
void WindowHandle(Runtime& rt);
void DeviceContextHandle(Runtime& rt);
void MousePointer(Runtime& rt);

const HandlerEntry kStateFunctions[] = {
    {42, KeyState},              // キー状態
    {208, WindowHandle},         // ハンドル
    {209, DeviceContextHandle},  // ＤＣハンドル
    {210, MousePointer},         // マウスカーソル
};

// The key a value names: one character by its code in the system code page (so "A"
// is the A key and "a" the keypad's 1), CR LF the Enter key, anything else a number.
std::optional<int> KeyCodeOf(const QString& value) {
    if (value == QStringLiteral("\r\n")) return 13;
    if (value.size() == 1) {
        // The bytes are joined high byte first: "5" gives 53, the code of the 5 key, and "あ",
        // bytes 82 A0, gives 33440. So a single digit is never read as a number.
        const QByteArray code = EncodeCp932(value);
        int number = 0;
        for (const char byte : code)
            number = (number << 8) | static_cast<unsigned char>(byte);
        return number;
    }
    const std::optional<double> number = ParseNumberText(value);
    if (!number) return std::nullopt;
    return static_cast<int>(*number);
}

void KeyState(Runtime& rt) {
    const std::optional<int> code = KeyCodeOf(SingleArgument(rt));
    // A value that names no key leaves FunctionResult as it was; with no model every key reads as
    // up.
    if (!code) return;
    const GuiObjects* model = Model(rt);
    rt.FunctionResult =
        model && model->events.keysDown.contains(*code) ? QStringLiteral("1") : QStringLiteral("0");
}

VornWindow* Current(Runtime& rt) {
    GuiObjects* model = Model(rt);
    return model ? model->CurrentWindow() : nullptr;
}

void WindowHandle(Runtime& rt) {
    if (VornWindow* window = Current(rt))
        rt.FunctionResult = QString::number(Model(rt)->HandleOf(window));
}

void DeviceContextHandle(Runtime& rt) {
    if (VornWindow* window = Current(rt))
        rt.FunctionResult = QString::number(Model(rt)->HandleOf(window) + 1);
}

void MousePointer(Runtime& rt) {
    if (VornWindow* window = Current(rt))
        rt.FunctionResult =
            ReadByKind(*Model(rt), *window, window->tag, QStringLiteral("マウスカーソル"));
}

}  // namespace

void NoteKeyEvent(EventData& events, const QEvent& event) {
    const bool down = event.type() == QEvent::KeyPress;
    if (!down && event.type() != QEvent::KeyRelease) return;
    const auto& key = static_cast<const QKeyEvent&>(event);
    const int code = VirtualKeyOf(key.key(), key.modifiers(), key.nativeVirtualKey());
    // The codes form a set, so a repeated press changes nothing. Auto-repeat can also send
    // releases while the key is still held, and those must not count.
    if (code != 0) {
        if (down)
            events.keysDown.insert(code);
        else if (!key.isAutoRepeat())
            events.keysDown.remove(code);
    }
    // The shift keys pressed or released while another window had the focus.
    const std::pair<int, Qt::KeyboardModifier> modifiers[] = {
        {kShift, Qt::ShiftModifier}, {kControl, Qt::ControlModifier}, {kAlt, Qt::AltModifier}};
    for (const auto& [modifierCode, modifier] : modifiers) {
        // The event's own key is settled above; its modifier flag must not overrule that.
        if (modifierCode == code) continue;
        if (key.modifiers() & modifier)
            events.keysDown.insert(modifierCode);
        else
            events.keysDown.remove(modifierCode);
    }
}

std::span<const HandlerEntry> StateFunctions() {
    return kStateFunctions;
}

}  // namespace vorn
