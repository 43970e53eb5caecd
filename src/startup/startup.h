#pragma once
// The process entry: which program runs (command_line.h), in which mode, and the run
// itself through one engine object.
//
//   windowed   real message boxes and windows on the desktop
//   --console  boxes print to stdout, errors to stderr, choices and input boxes read
//              lines from stdin; windows still exist on Qt's offscreen platform unless
//              QT_QPA_PLATFORM says otherwise

#include <QString>
#include <optional>

namespace vorn {

// The process's exit status.
enum ExitStatus : int {
    kExitRan = 0,            // the program ran, or the user chose none
    kExitErrorReported = 1,  // console mode: the run wrote an error report (one shown,
                             // not taken by an error procedure nor after エラーは　続ける)
    kExitInternal = 1,       // the run broke off on a failure of the runtime itself
    kExitCannotStart = 2     // a wrong command line, a program file the runtime under its
                             // own name cannot read or one past the size bound, nowhere
                             // to show windows, or a failed --pack
};

// A program file as the run loop wants it: decoded (UTF-8 or CP932) with CR LF line
// ends. Any kind of file is read (a pipe, a device …), at most kMaxProgramFileBytes
// (engine/program_file.h). Nothing when it cannot be read; then `reason` says why and
// `tooLarge` whether it held more than the bound.
std::optional<QString> ReadProgramFile(const QString& path, QString* reason,
                                       bool* tooLarge = nullptr);

// The whole process: reads argv, runs the program, answers the exit status.
int StartupMain(int argc, char** argv);

}  // namespace vorn
