#pragma once
// Where the interactive mode's lines come from: a terminal, with line editing and a
// history kept between sessions (libedit), or any other input read line by line with no
// prompt, so that what a script feeds in gives only the program's output.

#include <QString>
#include <cstdio>
#include <memory>

namespace vorn {

class LineSource {
  public:
    enum class Status {
        Line,         // a line was read
        Interrupted,  // the user interrupted the reading (Ctrl-C)
        End,          // the input ended
    };
    virtual ~LineSource() = default;
    // Reads the next line (no line break); `continuation` asks for the prompt of a line
    // inside an unfinished block.
    virtual Status Read(bool continuation, QString& line) = 0;
};

// Lines of `input` as UTF-8; the stream stays the caller's.
std::unique_ptr<LineSource> MakeStreamLineSource(std::FILE* input);

// Line editing on the terminal of stdin, with the history in `historyFile` (loaded now,
// saved as lines come; empty for none). Nothing when the editor cannot start.
std::unique_ptr<LineSource> MakeTerminalLineSource(const QString& historyFile);

// Where the history of the terminal sessions lives: $VORNELIA_HISTORY, else
// $XDG_STATE_HOME/vornelia/history, else ~/.local/state/vornelia/history.
QString DefaultHistoryFile();

}  // namespace vorn
