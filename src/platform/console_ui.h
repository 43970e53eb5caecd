#pragma once
// The terminal backend of the user-interface seam: a message box prints its text, an
// error report goes to the error stream, and a choice or an input box reads a line.

#include <cstdio>
#include <functional>
#include <optional>

#include "platform/event_pump.h"
#include "platform/user_interface.h"

namespace vorn {

class ConsoleUserInterface : public UserInterface {
  public:
    // The streams stay the caller's; text is written and read as UTF-8.
    explicit ConsoleUserInterface(std::FILE* input = stdin, std::FILE* output = stdout,
                                  std::FILE* errors = stderr);

    // Prints the text; a box with a choice of buttons then reads the answer, and an
    // empty line, the end of input or a button the box lacks picks its first button.
    int ShowMessage(const QString& text, int style, const QString& title) override;
    // Prints the text to the error stream and answers OK without asking.
    int ShowError(const QString& text, int style, const QString& title) override;
    // Prints the prompt and a line break, then reads one line.
    std::optional<QString> AskText(const QString& prompt, const QString& title,
                                   const QString& initial) override;
    void ProcessEvents() override;

    // Called once when a write to the output or the error stream fails (a reader that
    // went away, a full disk): what is shown can no longer reach anyone.
    void SetOutputLost(std::function<void()> lost) { outputLost_ = std::move(lost); }
    bool OutputLost() const { return lost_; }

  private:
    std::optional<QString> ReadLine();
    void Write(std::FILE* stream, const QString& text);

    std::FILE* input_;
    std::FILE* output_;
    std::FILE* errors_;
    EventPump pump_;
    std::function<void()> outputLost_;
    bool lost_ = false;
};

// Reads an answer typed at a console box: a number 1 … 7 or a button's name (はい,
// いいえ, OK, キャンセル, 中止, 再試行, 無視, or the English word); full-width forms
// count. Nothing when the text names no button.
std::optional<int> ParseAnswer(const QString& typed);

}  // namespace vorn
