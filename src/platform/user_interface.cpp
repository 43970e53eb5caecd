/*
 * Turns the bits of a message box style into answer numbers, a default answer and button captions.
 * The order of answers within a set matters, as the default button is chosen by its position
 * there. The spans handed out point at constant arrays and stay valid for the whole run.
 */
#include "platform/user_interface.h"

#include <array>

#include "platform/button_sets.h"

namespace vorn {

namespace {

constexpr std::array<int, 1> kOk = {kAnswerOk};
constexpr std::array<int, 2> kOkCancel = {kAnswerOk, kAnswerCancel};
constexpr std::array<int, 3> kAbortRetryIgnore = {kAnswerAbort, kAnswerRetry, kAnswerIgnore};
constexpr std::array<int, 3> kYesNoCancel = {kAnswerYes, kAnswerNo, kAnswerCancel};
constexpr std::array<int, 2> kYesNo = {kAnswerYes, kAnswerNo};
constexpr std::array<int, 2> kRetryCancel = {kAnswerRetry, kAnswerCancel};

// Indexed by the button set of a style.
constexpr std::array<std::span<const int>, 6> kButtonSets = {
    kOk, kOkCancel, kAbortRetryIgnore, kYesNoCancel, kYesNo, kRetryCancel};

}  // namespace

std::span<const int> ButtonsOf(int buttonSet) {
    // ButtonSetOf can yield up to 15, so sets past 5 fall back to OK alone; no result is empty,
    // which front() relies on.
    if (buttonSet < 0 || buttonSet >= static_cast<int>(kButtonSets.size())) return kOk;
    return kButtonSets[static_cast<size_t>(buttonSet)];
}

int FirstButtonOf(int buttonSet) {
    return ButtonsOf(buttonSet).front();
}

int DefaultButtonOf(int style) {
    const std::span<const int> buttons = ButtonsOf(ButtonSetOf(style));
    // Bits 8 and 9 hold a zero-based position. Style 260 (256 + 4) gives 1 in the Yes/No set, so
    // No; style 516 (512 + 4) gives 2, past the end, so the first button, Yes.
    const size_t index = static_cast<size_t>((style >> 8) & 0x3);
    return index < buttons.size() ? buttons[index] : buttons.front();
}

QString ButtonName(int answer) {
    switch (answer) {
        case kAnswerOk:
            return QStringLiteral("OK");
        case kAnswerCancel:
            return QStringLiteral("キャンセル");
        case kAnswerAbort:
            return QStringLiteral("中止");
        case kAnswerRetry:
            return QStringLiteral("再試行");
        case kAnswerIgnore:
            return QStringLiteral("無視");
        case kAnswerYes:
            return QStringLiteral("はい");
        case kAnswerNo:
            return QStringLiteral("いいえ");
        default:
            return {};
    }
}

}  // namespace vorn
