#include "startup/startup.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <memory>
#include <utility>
#include <vector>

#include "core/runtime.h"
#include "engine/attached_program.h"
#include "engine/packer.h"
#include "engine/private_folder.h"
#include "engine/process_runtime.h"
#include "engine/serve.h"
#include "platform/console_ui.h"
#include "platform/encoding.h"
#include "platform/paths.h"
#include "platform/qt/qt_ui.h"
#include "startup/command_line.h"
#include "startup/usage.h"
#include "vornelia/Vorn.h"

namespace vorn {

namespace {

const char kPackUsage[] = "usage: vornelia --pack PROGRAM.vorn -o OUTPUT [--console] [FILE …]\n";

const QString kDialogTitle = QStringLiteral("Vorneliaプログラムを指定して実行");
const QString kDialogFilter = QStringLiteral("Vorneliaファイル|*.vorn|");
const QString kAskPrompt = QStringLiteral("Vorneliaプログラムファイル名を入力してください。");
const QString kCommandLineKind = QStringLiteral("コマンドライン");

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
    QtArguments(const char* executable, bool offscreen) {
        storage_.reserve(3);
        Add(executable != nullptr ? executable : "vornelia");
        if (offscreen && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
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
        limit.rlim_cur =
            limit.rlim_max == RLIM_INFINITY ? kWanted : std::min(kWanted, limit.rlim_max);
        setrlimit(RLIMIT_STACK, &limit);
    }
}

void StartApplicationLog() {
    showQtNotices = !qEnvironmentVariableIsEmpty("VORNELIA_QT_MESSAGES");
    qInstallMessageHandler(FilterQtMessages);
}

// An interrupt or a termination request stops the run the way the host's DoStop does,
// so the run ends normally and its extracted files are deleted; a second one ends the
// process at once. The handler only writes to a pipe; the stop happens when the program
// next processes events (every wait does).
class StopOnSignal {
  public:
    explicit StopOnSignal(vornelia::Vorn& engine) {
        if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) return;
        writeEnd = pipe_[1];
        notifier_ = std::make_unique<QSocketNotifier>(pipe_[0], QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this, &engine] {
            char byte = 0;
            while (::read(pipe_[0], &byte, 1) > 0) {
            }
            engine.DoStop();
        });
        struct sigaction action {};
        action.sa_handler = Notify;
        action.sa_flags = SA_RESETHAND | SA_RESTART;
        sigemptyset(&action.sa_mask);
        for (const int signal : kSignals)
            ::sigaction(signal, &action, nullptr);
    }
    ~StopOnSignal() {
        if (writeEnd < 0) return;
        for (const int signal : kSignals)
            ::signal(signal, SIG_DFL);
        writeEnd = -1;
        notifier_.reset();
        ::close(pipe_[0]);
        ::close(pipe_[1]);
    }
    StopOnSignal(const StopOnSignal&) = delete;
    StopOnSignal& operator=(const StopOnSignal&) = delete;

  private:
    static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
    static void Notify(int) {
        const int saved = errno;
        if (writeEnd >= 0) {
            const ssize_t written = ::write(writeEnd, "s", 1);
            (void)written;
        }
        errno = saved;
    }
    static inline volatile sig_atomic_t writeEnd = -1;
    int pipe_[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> notifier_;
};

// Whatever the run leaves in the private folder goes when the process ends, also when
// the run broke off.
class PrivateFolderCleanup {
  public:
    explicit PrivateFolderCleanup(Runtime& rt) : rt_(rt) {}
    ~PrivateFolderCleanup() {
        DeleteExtractedFiles(rt_);
        RemovePrivateTempFolder(rt_);
    }
    PrivateFolderCleanup(const PrivateFolderCleanup&) = delete;
    PrivateFolderCleanup& operator=(const PrivateFolderCleanup&) = delete;

  private:
    Runtime& rt_;
};

// The runtime under its own name with no file: the open dialog, or in console mode the
// question on the terminal. Nothing when the user cancelled or named no file.
std::optional<QString> AskForProgram(StartupMode mode, UserInterface& ui, const QString& title) {
    if (mode == StartupMode::Windowed) {
        const QString file = QFileDialog::getOpenFileName(nullptr, kDialogTitle, QString(),
                                                          ToQtFilter(kDialogFilter));
        if (file.isEmpty()) return std::nullopt;
        return file;
    }
    const std::optional<QString> typed = ui.AskText(kAskPrompt, title, QString());
    if (!typed || typed->isEmpty()) return std::nullopt;
    return typed;
}

// A program file the runtime under its own name was asked to run: one it cannot read is
// a mistake of the command line, said before anything is shown.
bool CheckReadable(const QString& file) {
    QString reason;
    if (ReadProgramFile(ToNativePath(file), &reason)) return true;
    WriteError(QStringLiteral("cannot read %1: %2").arg(file, reason));
    return false;
}

int RunChosenProgram(const StartupPlan& plan, vornelia::Vorn& engine, UserInterface& ui) {
    Runtime& rt = ProcessRuntime();
    QString file = plan.ProgramFile;
    if (plan.Form == StartupForm::ChooseFile) {
        const std::optional<QString> chosen = AskForProgram(plan.Mode, ui, rt.TitleText);
        if (!chosen) return kExitRan;
        if (!CheckReadable(*chosen)) return kExitCannotStart;
        file = *chosen;
    }

    // From here on a signal stops the run, so that what it extracted is cleaned up.
    const PrivateFolderCleanup cleanup(rt);
    const StopOnSignal stopOnSignal(engine);
    const int32_t key = vornelia::Vorn::CallerKey();
    if (!plan.CommandLine.isEmpty() || plan.Form == StartupForm::CopyFile ||
        plan.Form == StartupForm::CopyAttached)
        engine.GetSetInfo(kCommandLineKind, plan.CommandLine);

    if (plan.Form != StartupForm::CopyAttached) {
        engine.RunFile(file, key, false);
        return kExitRan;
    }
    const bool windowed = plan.Mode == StartupMode::Windowed;
    if (windowed) QApplication::setOverrideCursor(Qt::WaitCursor);
    // The boxes of the extraction are the run's, before the run has begun.
    UserInterface* const previous = std::exchange(rt.Ui, &ui);
    const QString text = ReadAttachedProgram(rt, file);
    rt.Ui = previous != nullptr ? previous : &ui;
    if (windowed) QApplication::restoreOverrideCursor();
    engine.Run(text, key, file, false);
    DeleteExtractedFiles(rt);
    return kExitRan;
}

int RunInApplication(const StartupPlan& plan, char* executable) {
    StartApplicationLog();
    if (plan.Mode == StartupMode::Windowed && !DisplayAvailable()) {
        WriteError(
            QStringLiteral("no display to show windows on; use --console to run "
                           "without one"));
        return kExitCannotStart;
    }

    QtArguments qtArguments(executable, plan.Mode == StartupMode::Console);
    QApplication application(qtArguments.count(), qtArguments.values());
    QApplication::setApplicationName(QStringLiteral("Vornelia"));
    // A run ends by its own rules (the end of the program, 終了, the last window of the
    // program closing); Qt must not end event loops because a box or window closed.
    QApplication::setQuitOnLastWindowClosed(false);
    PreferJapaneseFonts();

    std::unique_ptr<UserInterface> ui;
    if (plan.Mode == StartupMode::Console)
        ui = std::make_unique<ConsoleUserInterface>();
    else
        ui = std::make_unique<QtUserInterface>();
    ui->SetApplicationTitle(ProcessRuntime().TitleText);

    // The engine goes before the boxes it was lent.
    vornelia::Vorn engine;
    engine.SetUserInterface(ui.get());
    const int status = RunChosenProgram(plan, engine, *ui);
    std::fflush(stdout);
    return status;
}

// The editor protocol on stdin and stdout. Programs get real windows when there is a
// display (or QT_QPA_PLATFORM names a platform), else the offscreen platform.
int Serve(const StartupPlan& plan, char* executable) {
    StartApplicationLog();
    const bool offscreen = plan.Mode == StartupMode::Console || !DisplayAvailable();
    QtArguments qtArguments(executable, offscreen);
    QApplication application(qtArguments.count(), qtArguments.values());
    QApplication::setApplicationName(QStringLiteral("Vornelia"));
    QApplication::setQuitOnLastWindowClosed(false);
    PreferJapaneseFonts();
    const PrivateFolderCleanup cleanup(ProcessRuntime());
    return ServeMain(stdin, stdout);
}

int Start(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const Executable executable = LocateExecutable(
        argc > 0 && argv[0] != nullptr ? QString::fromLocal8Bit(argv[0]) : QString());
    StartupPlan plan = PlanStartup(executable, arguments);
    char* const argv0 = argc > 0 ? argv[0] : nullptr;

    switch (plan.Form) {
        case StartupForm::Invalid:
            WriteError(plan.Error);
            if (plan.PackAsked)
                std::fputs(kPackUsage, stderr);
            else
                std::fputs(UsageText().toUtf8().constData(), stderr);
            return kExitCannotStart;
        case StartupForm::Help:
            std::fputs(UsageText().toUtf8().constData(), stdout);
            return kExitRan;
        case StartupForm::Version:
            std::fputs(VersionText().toUtf8().constData(), stdout);
            return kExitRan;
        case StartupForm::Pack:
            if (const std::optional<QString> error = PackExecutable(plan.Pack)) {
                WriteError(*error);
                return kExitCannotStart;
            }
            return kExitRan;
        case StartupForm::Serve:
            return Serve(plan, argv0);
        case StartupForm::Runtime:
            if (!CheckReadable(plan.ProgramFile)) return kExitCannotStart;
            break;
        case StartupForm::CopyAttached:
            // A copy packed for the console starts in it unless told otherwise.
            if (!plan.ConsoleAsked) {
                const std::optional<AttachedTail> tail = ReadTail(plan.ProgramFile);
                if (tail && tail->Console) plan.Mode = StartupMode::Console;
            }
            break;
        default:
            break;
    }
    return RunInApplication(plan, argv0);
}

}  // namespace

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
