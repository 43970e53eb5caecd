#include "startup/startup.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>
#include <vector>

#include "core/errors.h"
#include "core/run_loop.h"
#include "core/runtime.h"
#include "platform/console_ui.h"
#include "platform/encoding.h"
#include "platform/qt/qt_ui.h"

namespace vorn {

namespace {

const char kUsage[] = "usage: vornelia [--console] FILE\n";

void WriteError(const QString& text) {
    std::fflush(stdout);
    const QByteArray bytes = (QStringLiteral("vornelia: ") + text + u'\n').toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
    std::fflush(stderr);
}

// In console mode stderr carries the program's error reports and nothing else, and a
// windowed user has no use for them either, so Qt's own notices (a missing
// XDG_RUNTIME_DIR, an offscreen platform that cannot resize a window …) are dropped
// unless VORNELIA_QT_MESSAGES asks for them. Failures of Qt itself still show.
bool showQtNotices = false;

void FilterQtMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (!showQtNotices && type != QtCriticalMsg && type != QtFatalMsg) return;
    const QByteArray bytes = (qFormatLogMessage(type, context, message) + u'\n').toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
    std::fflush(stderr);
}

// The platform plugin Qt would pick ends the process when it finds no display; say so
// in words instead.
bool DisplayAvailable() {
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") ||
           !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// The executable's own Qt arguments: only its name, so that nothing on the command line
// (a program file called "-style", say) is taken by Qt; console mode adds the offscreen
// platform unless the user chose one.
class QtArguments {
  public:
    QtArguments(const char* executable, StartupMode mode) {
        storage_.reserve(3);
        Add(executable);
        if (mode == StartupMode::Console && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            Add("-platform");
            Add("offscreen");
        }
        pointers_.push_back(nullptr);
        count_ = static_cast<int>(storage_.size());
    }
    int& count() { return count_; }
    char** values() { return pointers_.data(); }

  private:
    void Add(const char* text) {
        storage_.push_back(QByteArray(text));
        pointers_.push_back(storage_.back().data());
    }
    // Reserved up front, so the pointers into the texts stay valid.
    std::vector<QByteArray> storage_{};
    std::vector<char*> pointers_{};
    int count_ = 0;
};

// Scripts nest statements, expressions and procedure calls on the one GUI thread. The
// interpreter bounds that nesting itself; the stack only has to be roomy enough for the
// bound, also in sanitizer builds whose frames are several times larger. The main
// thread's stack grows on demand up to the soft limit read at each growth, so raising
// the limit here is enough.
void RaiseStackLimit() {
    constexpr rlim_t kWanted = rlim_t(512) * 1024 * 1024;
    rlimit limit{};
    if (getrlimit(RLIMIT_STACK, &limit) != 0) return;
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < kWanted) {
        limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? kWanted : std::min(kWanted, limit.rlim_max);
        setrlimit(RLIMIT_STACK, &limit);
    }
}

// A failure that escaped the run still reaches the user the one way errors do.
void ReportRunFailure(Runtime& rt, const QString& what) {
    try {
        ReportError(rt, 999, kStyleStop, what);
    } catch (...) {
        WriteError(QStringLiteral("internal failure: ") + what);
    }
}

int RunInApplication(const CommandLine& commandLine, const QString& text, char* executable) {
    showQtNotices = !qEnvironmentVariableIsEmpty("VORNELIA_QT_MESSAGES");
    qInstallMessageHandler(FilterQtMessages);
    if (commandLine.Mode == StartupMode::Windowed && !DisplayAvailable()) {
        WriteError(
            QStringLiteral("no display to show windows on; use --console to run "
                           "without one"));
        return kExitCannotStart;
    }

    QtArguments qtArguments(executable, commandLine.Mode);
    QApplication application(qtArguments.count(), qtArguments.values());
    QApplication::setApplicationName(QStringLiteral("Vornelia"));
    // A run ends by its own rules (the end of the program, 終了, the last window of the
    // program closing); Qt must not end event loops because a box or window closed.
    QApplication::setQuitOnLastWindowClosed(false);
    PreferJapaneseFonts();

    std::unique_ptr<UserInterface> ui;
    if (commandLine.Mode == StartupMode::Console)
        ui = std::make_unique<ConsoleUserInterface>();
    else
        ui = std::make_unique<QtUserInterface>();

    // The runtime's windows are widgets: it goes before the application does.
    Runtime rt;
    rt.Ui = ui.get();
    ui->SetApplicationTitle(rt.TitleText);
    const QString programPath = QFileInfo(commandLine.ProgramFile).absoluteFilePath();
    try {
        RunProgram(rt, text, programPath, false);
    } catch (const std::exception& failure) {
        ReportRunFailure(rt, QString::fromLocal8Bit(failure.what()));
        return kExitInternal;
    } catch (...) {
        ReportRunFailure(rt, QString());
        return kExitInternal;
    }
    std::fflush(stdout);
    return kExitRan;
}

int Start(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const CommandLine commandLine = ParseCommandLine(arguments);
    if (!commandLine.Error.isEmpty()) {
        WriteError(commandLine.Error);
        std::fputs(kUsage, stderr);
        return kExitCannotStart;
    }

    QString reason;
    const std::optional<QString> text = ReadProgramFile(commandLine.ProgramFile, &reason);
    if (!text) {
        WriteError(QStringLiteral("cannot read %1: %2").arg(commandLine.ProgramFile, reason));
        return kExitCannotStart;
    }
    return RunInApplication(commandLine, *text, argc > 0 ? argv[0] : nullptr);
}

}  // namespace

CommandLine ParseCommandLine(const QStringList& arguments) {
    CommandLine commandLine;
    qsizetype i = 0;
    for (; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (argument == u"--console") {
            commandLine.Mode = StartupMode::Console;
        } else if (argument == u"--") {
            ++i;
            break;
        } else if (argument.startsWith(u"--")) {
            commandLine.Error = QStringLiteral("unknown option %1").arg(argument);
            return commandLine;
        } else {
            break;
        }
    }
    if (i >= arguments.size()) {
        commandLine.Error = QStringLiteral("no program file given");
        return commandLine;
    }
    commandLine.ProgramFile = arguments.at(i);
    commandLine.ProgramArguments = arguments.mid(i + 1);
    return commandLine;
}

std::optional<QString> ReadProgramFile(const QString& path, QString* reason) {
    auto fail = [reason](const QString& why) -> std::optional<QString> {
        if (reason != nullptr) *reason = why;
        return std::nullopt;
    };
    if (path.isEmpty()) return fail(QStringLiteral("no file name"));
    if (QFileInfo(path).isDir()) return fail(QStringLiteral("it is a folder"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return fail(file.errorString());
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) return fail(file.errorString());
    return NormalizeLineEnds(DecodeTextFile(bytes));
}

int StartupMain(int argc, char** argv) {
    RaiseStackLimit();
    try {
        return Start(argc, argv);
    } catch (const std::exception& failure) {
        WriteError(QStringLiteral("internal failure: ") + QString::fromLocal8Bit(failure.what()));
    } catch (...) {
        WriteError(QStringLiteral("internal failure"));
    }
    return kExitInternal;
}

}  // namespace vorn
