#pragma once
// The process entry: which mode to run in, which program file, and the run itself.
//
//   vornelia FILE            windowed: real message boxes, windows on the desktop
//   vornelia --console FILE  terminal: boxes print to stdout, errors to stderr, choices
//                            and input boxes read lines from stdin; windows still exist
//                            on Qt's offscreen platform unless QT_QPA_PLATFORM says
//                            otherwise

#include <QString>
#include <QStringList>
#include <optional>

namespace vorn {

// The process's exit status.
enum ExitStatus : int {
    kExitRan = 0,         // the program ran (whatever it did)
    kExitInternal = 1,    // the run broke off on a failure of the runtime itself
    kExitCannotStart = 2  // no program file, an unreadable one, or nowhere to show windows
};

enum class StartupMode { Windowed, Console };

struct CommandLine {
    StartupMode Mode = StartupMode::Windowed;
    QString ProgramFile;
    // What follows the program file, for the program itself.
    QStringList ProgramArguments;
    // Why the command line cannot be used; empty when it can.
    QString Error;
};

// Reads the arguments that follow the executable's name.
CommandLine ParseCommandLine(const QStringList& arguments);

// A program file as the run loop wants it: decoded (UTF-8 or CP932) with CR LF line
// ends. Nothing when it cannot be read; then `reason` says why.
std::optional<QString> ReadProgramFile(const QString& path, QString* reason);

// The whole process: parses argv, runs the program, answers the exit status.
int StartupMain(int argc, char** argv);

}  // namespace vorn
