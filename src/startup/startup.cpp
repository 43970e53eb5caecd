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

#include "core/objects.h"
#include "core/runtime.h"
#include "engine/attached_program.h"
#include "engine/packer.h"
#include "engine/private_folder.h"
#include "engine/process_runtime.h"
#include "engine/program_file.h"
#include "engine/serve.h"
#include "platform/console_ui.h"
#include "platform/encoding.h"
#include "platform/instances.h"
#include "platform/paths.h"
#include "platform/qt/qt_ui.h"
#include "startup/command_line.h"
#include "startup/repl.h"
#include "startup/usage.h"
#include "settings/security_option.h"
#include "tools/checker.h"
#include "tools/lsp.h"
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
// next processes events (every wait does). A reader that went away (`game | head`)
// raises SIGPIPE at every write after it: that one stops the run too but never ends the
// process, so the write fails instead and the console's output stops the run at once.
// A handler, not SIG_IGN, so programs the run starts get the default back.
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
        action.sa_flags = SA_RESTART;
        ::sigaction(SIGPIPE, &action, nullptr);
    }
    ~StopOnSignal() {
        if (writeEnd < 0) return;
        for (const int signal : kSignals)
            ::signal(signal, SIG_DFL);
        // Output still to be flushed must not end the process on its way out.
        ::signal(SIGPIPE, SIG_IGN);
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

// The program of a run, read once by the start-up: a pipe can be read only once.
struct LoadedProgram {
    QString text;
    QString path;  // absolute, as the run names the program
};

// Reads the program file of a run. One the runtime under its own name was asked to run
// must be readable (a mistake of the command line, said before anything is shown);
// other forms run an unreadable file as an empty program. A file past the size bound
// is refused in every form: running a part of it would be worse than not running.
std::optional<LoadedProgram> LoadProgram(const QString& file, bool mustRead) {
    LoadedProgram program;
    if (!file.isEmpty()) program.path = QFileInfo(ToNativePath(file)).absoluteFilePath();
    QString reason;
    bool tooLarge = false;
    if (const auto text = ReadProgramFile(ToNativePath(file), &reason, &tooLarge)) {
        program.text = *text;
        return program;
    }
    if (!mustRead && !tooLarge) return program;
    WriteError(QStringLiteral("cannot read %1: %2").arg(file, reason));
    return std::nullopt;
}

int RunChosenProgram(const StartupPlan& plan, vornelia::Vorn& engine, UserInterface& ui,
                     std::optional<LoadedProgram> program) {
    Runtime& rt = ProcessRuntime();
    if (plan.Form == StartupForm::ChooseFile) {
        const std::optional<QString> chosen = AskForProgram(plan.Mode, ui, rt.TitleText);
        if (!chosen) return kExitRan;
        program = LoadProgram(*chosen, true);
        if (!program) return kExitCannotStart;
    }

    // From here on a signal stops the run, so that what it extracted is cleaned up.
    const PrivateFolderCleanup cleanup(rt);
    const StopOnSignal stopOnSignal(engine);
    const int32_t key = vornelia::Vorn::CallerKey();
    if (!plan.CommandLine.isEmpty() || plan.Form == StartupForm::CopyFile ||
        plan.Form == StartupForm::CopyAttached)
        engine.GetSetInfo(kCommandLineKind, plan.CommandLine);

    if (plan.Form != StartupForm::CopyAttached) {
        engine.Run(program ? program->text : QString(), key, program ? program->path : QString(),
                   false);
        return kExitRan;
    }
    const QString& file = plan.ProgramFile;
    // What runs killed or crashed left in the temporary folder goes first.
    RemoveStalePrivateFolders();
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

int RunInApplication(const StartupPlan& plan, char* executable,
                     std::optional<LoadedProgram> program) {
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
    SpeakJapanese();

    // The engine goes before the boxes it was lent.
    std::unique_ptr<UserInterface> ui;
    vornelia::Vorn engine;
    if (plan.Mode == StartupMode::Console) {
        auto console = std::make_unique<ConsoleUserInterface>();
        // Output nobody reads any more (a closed pipe, a full disk) ends the run.
        console->SetOutputLost([&engine] { engine.DoStop(); });
        ui = std::move(console);
    } else {
        ui = std::make_unique<QtUserInterface>();
    }
    ui->SetApplicationTitle(ProcessRuntime().TitleText);
    engine.SetUserInterface(ui.get());
    int status = RunChosenProgram(plan, engine, *ui, std::move(program));
    // Every window goes with the run, before the application it lives in.
    ProcessRuntime().ObjectModel.reset();
    // A script or a test learns from the status whether the program met errors.
    if (status == kExitRan && plan.Mode == StartupMode::Console &&
        ProcessRuntime().FailingErrorReports > 0)
        status = kExitErrorReported;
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
    SpeakJapanese();
    const PrivateFolderCleanup cleanup(ProcessRuntime());
    const int status = ServeMain(stdin, stdout);
    ProcessRuntime().ObjectModel.reset();
    return status;
}

// The interactive mode: console boxes, windows on the offscreen platform unless
// QT_QPA_PLATFORM names another.
int Interactive(char* executable) {
    StartApplicationLog();
    QtArguments qtArguments(executable, true);
    QApplication application(qtArguments.count(), qtArguments.values());
    QApplication::setApplicationName(QStringLiteral("Vornelia"));
    QApplication::setQuitOnLastWindowClosed(false);
    PreferJapaneseFonts();
    vornelia::Vorn engine;
    const PrivateFolderCleanup cleanup(ProcessRuntime());
    return RunInteractive(engine);
}

int Start(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const Executable executable = LocateExecutable(
        argc > 0 && argv[0] != nullptr ? QString::fromLocal8Bit(argv[0]) : QString());
    StartupPlan plan = PlanStartup(executable, arguments);
    char* const argv0 = argc > 0 ? argv[0] : nullptr;
    std::optional<LoadedProgram> program;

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
        case StartupForm::Security:
            return ApplySecurityOption(plan.SecurityValue, stdout, stderr);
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
        case StartupForm::Repl:
            // Statements typed in a session may ask 起動中 too.
            RegisterRunningInstance(executable.Path);
            return Interactive(argv0);
        case StartupForm::Check:
            return CheckMain(plan.ProgramFile, stdout, stderr);
        case StartupForm::Lsp:
            return LspMain(stdin, stdout);
        case StartupForm::Runtime:
        case StartupForm::RunSwitch:
        case StartupForm::CopyFile:
            program = LoadProgram(plan.ProgramFile, plan.Form == StartupForm::Runtime);
            if (!program) return kExitCannotStart;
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
    // 起動中 tells whether another instance was running when this one started, so the
    // instance is counted now, before the program runs.
    RegisterRunningInstance(executable.Path);
    return RunInApplication(plan, argv0, std::move(program));
}

}  // namespace

std::optional<QString> ReadProgramFile(const QString& path, QString* reason, bool* tooLarge) {
    FileBytes file = ReadBoundedFile(path);
    if (tooLarge != nullptr) *tooLarge = file.tooLarge;
    if (!file.bytes) {
        if (reason != nullptr) *reason = file.reason;
        return std::nullopt;
    }
    return NormalizeLineEnds(DecodeTextFile(*file.bytes));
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
