#pragma once
// Which start-up applies: the command line is read as one text, as the language's
// programs expect, and the executable's own name decides the rest.
//
//   [--console] /run FILE          runs FILE (the switch in any case; FILE as written,
//                                  quotes and all)
//   vornelia [--console] FILE      the runtime under its own name ("vornelia" or
//                                  "vornel", any case, any extension): runs FILE; a
//                                  quoted name may hold spaces
//   vornelia [--console]           asks for the program file
//   vornelia --pack PROGRAM -o OUTPUT [--console] [FILE …]
//                                  writes a copy that carries PROGRAM and the files
//   vornelia [--console] --serve   the editor protocol on stdin and stdout
//   vornelia --security allow|ask|refuse|show
//                                  stores (or shows) the security setting of the runs
//                                  that are not trusted
//   vornelia [--console] --repl    statements typed one after another (console boxes)
//   vornelia --check FILE          reads FILE without running it and prints warnings
//   vornelia --lsp                 a language server on stdin and stdout
//   vornelia --help | -h | --version
//   NAME [--console] [ARGUMENTS]   a copy under another name: runs name.vorn beside it
//                                  (lower-cased) or else the program attached to it; the
//                                  program gets ARGUMENTS as its command line

#include <QString>
#include <QStringList>

#include "engine/packer.h"

namespace vorn {

enum class StartupMode { Windowed, Console };

// The executable as it was started: a copy or a link keeps the name it was called by.
struct Executable {
    QString Path;      // absolute; links are not resolved
    QString Folder;    // with a trailing "/"
    QString BaseName;  // without folder and extension
};

// Where the executable started as `argv0` lives: by its path, else along PATH, else the
// running image.
Executable LocateExecutable(const QString& argv0);

// True for the runtime's own names, "vornelia" and "vornel", in any case.
bool IsRuntimeName(const QString& baseName);

// The arguments as one command line: joined by spaces, each that holds a space or a tab
// (or is empty) in double quotes.
QString JoinCommandLine(const QStringList& arguments);

// A file-dialog filter of "description|patterns|" pairs ("Text|*.txt;*.log|") in Qt's
// form ("Text (*.txt *.log)", pairs joined by ";;").
QString ToQtFilter(const QString& filter);

enum class StartupForm {
    RunSwitch,     // /run FILE: an unreadable file runs an empty program
    Runtime,       // the runtime under its own name: an unreadable file is an error
    ChooseFile,    // the runtime under its own name without a file
    CopyFile,      // a copy with its .vorn file beside it
    CopyAttached,  // a copy running the program attached to it
    Pack,
    Serve,
    Security,  // --security VALUE: SecurityValue is the value as given
    Repl,      // --repl: the interactive mode, always with console boxes
    Check,     // --check FILE: the checker's warnings, nothing runs
    Lsp,       // --lsp: the language server
    Help,      // --help or -h: the usage on stdout
    Version,   // --version
    Invalid,   // Error says why
};

struct StartupPlan {
    StartupForm Form = StartupForm::Invalid;
    StartupMode Mode = StartupMode::Windowed;
    bool ConsoleAsked = false;  // --console was given
    // The program file; for CopyAttached the executable that carries the program.
    QString ProgramFile;
    // The command line handed to the program (コマンドライン); empty for none.
    QString CommandLine;
    PackRequest Pack;
    bool PackAsked = false;  // --pack was given (its mistakes get its own usage line)
    QStringList ServeArguments;
    QString SecurityValue;
    QString Error;
};

// Decides the start-up from the executable and the arguments that follow its name.
StartupPlan PlanStartup(const Executable& executable, const QStringList& arguments);

}  // namespace vorn
