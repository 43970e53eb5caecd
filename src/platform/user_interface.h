#pragma once
// The user-interface seam: message boxes, input boxes and event processing. The
// console backend prints and reads lines; the Qt backend shows real dialogs.

#include <QString>
#include <optional>

namespace vorn {

// Answers as the platform numbers them.
enum MessageAnswer : int { kAnswerOk = 1, kAnswerCancel = 2, kAnswerAbort = 3, kAnswerRetry = 4,
                           kAnswerIgnore = 5, kAnswerYes = 6, kAnswerNo = 7 };

class UserInterface {
public:
    virtual ~UserInterface() = default;
    // A modal message box; style = icon (16, 32, 48, 64) + button set (0 … 5).
    virtual int ShowMessage(const QString& text, int style, const QString& title) = 0;
    // The box of an error report (console mode writes it to stderr).
    virtual int ShowError(const QString& text, int style, const QString& title) = 0;
    // An input box; nothing when the user cancelled or input ended.
    virtual std::optional<QString> AskText(const QString& prompt, const QString& title,
                                           const QString& initial) = 0;
    // Processes pending window events once; cheap when none are pending.
    virtual void ProcessEvents() = 0;
    virtual void SetApplicationTitle(const QString& title) { (void)title; }
};

// The button set of a style and the first button of that set.
inline int ButtonSetOf(int style) { return style & 0x0F; }
inline int IconOf(int style) { return style & 0xF0; }
int FirstButtonOf(int buttonSet);
// The button an empty answer chooses: the first, unless the style's default-button bits
// (256 second, 512 third) name another.
int DefaultButtonOf(int style);

}  // namespace vorn
