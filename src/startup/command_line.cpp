/*
 * Turns the executable's location and the arguments into a StartupPlan; it decides and starts
 * nothing. PlanStartup takes off a leading --console, looks for the run switch in the joined text,
 * and then lets the executable's name choose between PlanRuntime and a copy's own program.
 * PlanRuntime hands over to PlanPack for --pack. The plan travels by value through these steps, so
 * what an earlier one set, such as console mode, is still there in an Invalid result.
 */
#include "startup/command_line.h"

#include <QDir>
#include <QFileInfo>

namespace vorn {

namespace {

// The trailing space belongs to the switch, so a bare /run does not match. The text must stay
// lower-case because it is compared with lower-cased input.
const QString kRunSwitch = QStringLiteral("/run ");
const QString kConsoleOption = QStringLiteral("--console");

StartupPlan Invalid(StartupPlan plan, const QString& error) {
    plan.Form = StartupForm::Invalid;
    plan.Error = error;
    return plan;
}

bool IsProgramFile(const QString& path) {
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}

// --pack PROGRAM -o OUTPUT [--console] [FILE …], options in any order.
StartupPlan PlanPack(StartupPlan plan, const QStringList& arguments) {
    plan.Form = StartupForm::Pack;
    plan.PackAsked = true;
    bool optionsEnded = false;
    bool programGiven = false;
    bool outputGiven = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (!optionsEnded && argument == u"--") {
            optionsEnded = true;
        } else if (!optionsEnded && argument == u"-o") {
            if (i + 1 >= arguments.size())
                return Invalid(plan, QStringLiteral("-o needs a file name"));
            // The value is taken unseen, so "-o --console" names the output --console; a repeated
            // -o replaces the earlier name.
            plan.Pack.Output = arguments.at(++i);
            outputGiven = true;
        } else if (!optionsEnded && argument == kConsoleOption) {
            plan.Pack.Console = true;
        } else if (!optionsEnded && argument.startsWith(u'-') && argument.size() > 1) {
            return Invalid(plan, QStringLiteral("unknown option %1").arg(argument));
        } else if (!programGiven) {
            plan.Pack.ProgramFile = argument;
            programGiven = true;
        } else {
            plan.Pack.DataFiles.append(argument);
        }
    }
    if (!programGiven) return Invalid(plan, QStringLiteral("no program file given to --pack"));
    if (!outputGiven) return Invalid(plan, QStringLiteral("--pack needs -o OUTPUT"));
    return plan;
}

// An argument in front of the program file that is meant as an option. "-" alone is a
// file name, as is anything after "--".
bool IsOption(const QString& argument) {
    return argument.size() > 1 && argument.startsWith(u'-');
}

// The runtime under its own name: options first, then the program file.
StartupPlan PlanRuntime(StartupPlan plan, QStringList arguments) {
    // Each option leaves the list before it is handled, so the list then holds just what follows
    // it. The first non-option ends the loop: in "a.vorn --help" the --help is not read as an
    // option.
    while (!arguments.isEmpty() && IsOption(arguments.first())) {
        const QString option = arguments.takeFirst();
        if (option == u"--help" || option == u"-h") {
            plan.Form = StartupForm::Help;
            return plan;
        } else if (option == u"--version") {
            plan.Form = StartupForm::Version;
            return plan;
        } else if (option == kConsoleOption) {
            // The loop goes on after this option, so "--console --repl" is valid.
            plan.ConsoleAsked = true;
            plan.Mode = StartupMode::Console;
        } else if (option == u"--pack") {
            return PlanPack(plan, arguments);
        } else if (option == u"--serve") {
            plan.Form = StartupForm::Serve;
            plan.ServeArguments = arguments;
            return plan;
        } else if (option == u"--security") {
            if (arguments.size() != 1)
                return Invalid(plan, QStringLiteral("--security takes one of allow, ask, "
                                                    "refuse, show"));
            plan.Form = StartupForm::Security;
            plan.SecurityValue = arguments.first();
            return plan;
        } else if (option == u"--repl") {
            if (!arguments.isEmpty())
                return Invalid(plan, QStringLiteral("--repl takes no program file"));
            plan.Form = StartupForm::Repl;
            plan.Mode = StartupMode::Console;
            return plan;
        } else if (option == u"--check") {
            if (arguments.size() != 1)
                return Invalid(plan, QStringLiteral("--check needs exactly one FILE"));
            plan.Form = StartupForm::Check;
            plan.ProgramFile = arguments.first();
            return plan;
        } else if (option == u"--lsp") {
            plan.Form = StartupForm::Lsp;
            return plan;
        } else if (option == u"--") {
            // The marker is already off the list, so the file name after it may start with a dash.
            break;
        } else {
            return Invalid(plan, QStringLiteral("unknown option %1").arg(option));
        }
    }
    if (arguments.isEmpty()) {
        plan.Form = StartupForm::ChooseFile;
        return plan;
    }
    plan.Form = StartupForm::Runtime;
    // The whole command line names the file, one pair of enclosing quotes removed, so an
    // unquoted name with spaces works too. When that names nothing and there are several
    // arguments, the first is the file and the others are the program's command line.
    QString file = JoinCommandLine(arguments);
    // JoinCommandLine quotes a single argument that holds a space, so my file.vorn arrives as "my
    // file.vorn" and loses the quotes again here. The size test keeps a lone quote from counting
    // as both ends.
    if (file.size() >= 2 && file.startsWith(u'"') && file.endsWith(u'"'))
        file = file.mid(1, file.size() - 2);
    // With the arguments a.vorn, x and y z, the joined text a.vorn x "y z" normally names no file,
    // so ProgramFile becomes a.vorn and CommandLine x "y z". A single argument is kept even when
    // nothing exists under that name.
    if (arguments.size() > 1 && !IsProgramFile(file)) {
        file = arguments.first();
        plan.CommandLine = JoinCommandLine(arguments.mid(1));
    }
    plan.ProgramFile = file;
    return plan;
}

}  // namespace

Executable LocateExecutable(const QString& argv0) {
    QString path;
    if (argv0.contains(u'/')) {
        // A relative path is resolved against the current directory, so this must run before that
        // directory changes.
        path = QFileInfo(argv0).absoluteFilePath();
    } else if (!argv0.isEmpty()) {
        // Started through PATH: the first folder of PATH that holds it, as the shell
        // found it.
        const QStringList folders = qEnvironmentVariable("PATH").split(u':');
        for (const QString& folder : folders) {
            // An empty PATH entry stands for the current directory.
            const QFileInfo candidate(QDir(folder.isEmpty() ? QStringLiteral(".") : folder), argv0);
            // Folders can carry the execute bit too, hence the isFile test.
            if (candidate.isFile() && candidate.isExecutable()) {
                path = candidate.absoluteFilePath();
                break;
            }
        }
    }
    // Reached for an empty argv0 and for a failed PATH search. The target is the real file, so the
    // name of a link is lost here.
    if (path.isEmpty()) path = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();

    const QFileInfo info(path);
    Executable executable;
    executable.Path = QDir::cleanPath(path);
    executable.Folder = info.absolutePath();
    if (!executable.Folder.endsWith(u'/')) executable.Folder += u'/';
    executable.BaseName = info.completeBaseName();
    return executable;
}

bool IsRuntimeName(const QString& baseName) {
    return baseName.compare(u"vornelia", Qt::CaseInsensitive) == 0 ||
           baseName.compare(u"vornel", Qt::CaseInsensitive) == 0;
}

// For a, an empty argument and b c the result is a "" "b c"; the quotes keep the empty one
// visible.
QString JoinCommandLine(const QStringList& arguments) {
    QStringList parts;
    parts.reserve(arguments.size());
    for (const QString& argument : arguments) {
        if (argument.isEmpty() || argument.contains(u' ') || argument.contains(u'\t'))
            parts.append(u'"' + argument + u'"');
        else
            parts.append(argument);
    }
    return parts.join(u' ');
}

QString ToQtFilter(const QString& filter) {
    const QStringList pieces = filter.split(u'|');
    QStringList pairs;
    // "Text|*.txt|" splits into three pieces, the last one empty; requiring a partner at i + 1
    // leaves such a remainder out.
    for (qsizetype i = 0; i + 1 < pieces.size(); i += 2) {
        if (pieces.at(i).isEmpty() && pieces.at(i + 1).isEmpty()) continue;
        QStringList patterns = pieces.at(i + 1).split(u';', Qt::SkipEmptyParts);
        for (QString& pattern : patterns)
            pattern = pattern.trimmed();
        // Both values go in through one arg call, so a %2 inside a description is not replaced in
        // turn.
        pairs.append(QStringLiteral("%1 (%2)").arg(pieces.at(i), patterns.join(u' ')));
    }
    return pairs.join(QStringLiteral(";;"));
}

StartupPlan PlanStartup(const Executable& executable, const QStringList& arguments) {
    StartupPlan plan;
    QStringList rest = arguments;
    // Every form honours --console in front; the program never sees it.
    if (!rest.isEmpty() && rest.first() == kConsoleOption) {
        rest.removeFirst();
        plan.ConsoleAsked = true;
        plan.Mode = StartupMode::Console;
    }

    const QString commandLine = JoinCommandLine(rest);
    // Tested before the executable's name, so a renamed copy obeys the switch too. /RUN and my
    // file.vorn join to /RUN "my file.vorn", and ProgramFile keeps the quotes.
    if (commandLine.left(kRunSwitch.size()).toLower() == kRunSwitch) {
        plan.Form = StartupForm::RunSwitch;
        plan.ProgramFile = commandLine.mid(kRunSwitch.size());
        return plan;
    }

    if (IsRuntimeName(executable.BaseName)) return PlanRuntime(plan, rest);

    plan.CommandLine = commandLine;
    // The folder keeps its case and the name does not: /opt/App/Tool looks for /opt/App/tool.vorn.
    const QString besideIt =
        executable.Folder + executable.BaseName.toLower() + QStringLiteral(".vorn");
    if (IsProgramFile(besideIt)) {
        plan.Form = StartupForm::CopyFile;
        plan.ProgramFile = besideIt;
    } else {
        plan.Form = StartupForm::CopyAttached;
        plan.ProgramFile = executable.Path;
    }
    return plan;
}

}  // namespace vorn
