#include "startup/repl.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QRegularExpression>
#include <QSocketNotifier>
#include <cerrno>
#include <cstdio>
#include <memory>

#include "core/version.h"
#include "platform/console_ui.h"
#include "startup/line_source.h"
#include "startup/repl_session.h"
#include "startup/startup.h"
#include "vornelia/Vorn.h"

namespace vorn {

namespace {

// The session's signals. An interrupt while a line is read breaks off the reading (no
// restart of the read); while a chunk runs it stops the run as the host's DoStop does,
// through a pipe that the run's event processing reads, and every other call goes on.
// SIGTERM and SIGHUP do the same and end the session. A reader of the output that
// went away makes writes fail instead of ending the process.
class SessionSignals {
  public:
    explicit SessionSignals(vornelia::Vorn& engine) {
        if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) return;
        writeEnd = pipe_[1];
        notifier_ = std::make_unique<QSocketNotifier>(pipe_[0], QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this, &engine] {
            Drain();
            engine.DoStop();
        });
        Install(SA_RESTART);
        struct sigaction action {};
        action.sa_handler = Notify;
        action.sa_flags = SA_RESTART;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGPIPE, &action, nullptr);
    }
    ~SessionSignals() {
        if (writeEnd < 0) return;
        writeEnd = -1;
        // A session asked to end may get the request twice (a signal to the process and
        // to its group, as timeout(1) sends it): the second one must not kill the
        // session's clean end.
        if (!endAsked) {
            for (const int signal : {SIGINT, SIGTERM, SIGHUP})
                ::signal(signal, SIG_DFL);
        }
        ::signal(SIGPIPE, SIG_IGN);
        notifier_.reset();
        ::close(pipe_[0]);
        ::close(pipe_[1]);
    }
    SessionSignals(const SessionSignals&) = delete;
    SessionSignals& operator=(const SessionSignals&) = delete;

    // Before a line is read: an interrupt breaks off the read. One that came while the
    // last chunk ran was for that chunk and is spent.
    void ForReading() {
        Drain();
        interrupted = 0;
        Install(0);
    }
    // Before a chunk runs: an interrupt that came after its last line was read stops it
    // at once, through the pipe still holding it.
    void ForRunning() { Install(SA_RESTART); }
    // An interrupt came since the last call; the flag is spent.
    bool TakeInterrupt() {
        const bool was = interrupted != 0;
        interrupted = 0;
        return was;
    }
    bool EndAsked() const { return endAsked != 0; }

  private:
    // The signals that break off a read, with `flags` for the time until the next call.
    void Install(int flags) {
        if (writeEnd < 0) return;
        struct sigaction action {};
        action.sa_handler = Notify;
        action.sa_flags = flags;
        sigemptyset(&action.sa_mask);
        for (const int signal : {SIGINT, SIGTERM, SIGHUP})
            ::sigaction(signal, &action, nullptr);
    }
    void Drain() {
        char byte = 0;
        while (::read(pipe_[0], &byte, 1) > 0) {
        }
    }
    static void Notify(int signal) {
        const int saved = errno;
        if (signal == SIGINT) interrupted = 1;
        if (signal == SIGTERM || signal == SIGHUP) endAsked = 1;
        if (signal != SIGPIPE && writeEnd >= 0) {
            const ssize_t written = ::write(writeEnd, "s", 1);
            (void)written;
        }
        errno = saved;
    }

    static inline volatile sig_atomic_t writeEnd = -1;
    static inline volatile sig_atomic_t interrupted = 0;
    static inline volatile sig_atomic_t endAsked = 0;
    int pipe_[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> notifier_;
};

// Console boxes that say, after a report from a line of a kept procedure, which
// procedure and which of its lines that is: the run's line numbers count the chunk and
// the definitions after it, which the user never sees together.
class SessionConsole final : public ConsoleUserInterface {
  public:
    explicit SessionConsole(const ReplSession& session) : session_(session) {}

    int ShowError(const QString& text, int style, const QString& title) override {
        const int answer = ConsoleUserInterface::ShowError(text, style, title);
        static const QRegularExpression kLineMark(
            QStringLiteral("［(\\d+)行目　エラー番号-?\\d+］$"));
        const QRegularExpressionMatch mark = kLineMark.match(text);
        if (!mark.hasMatch()) return answer;
        const QString place = session_.PlaceOfLine(mark.captured(1).toInt());
        if (!place.isEmpty())
            ConsoleUserInterface::ShowError(QStringLiteral("（%1）").arg(place), style, title);
        return answer;
    }

  private:
    const ReplSession& session_;
};

void WriteBanner() {
    const QByteArray banner =
        (QStringLiteral("Vornelia ") + RuntimeVersion() +
         QStringLiteral(" — 終了 or Ctrl-D ends the session; Ctrl-C drops an unfinished "
                        "block or stops a running statement.\n"))
            .toUtf8();
    std::fwrite(banner.constData(), 1, static_cast<size_t>(banner.size()), stdout);
    std::fflush(stdout);
}

}  // namespace

int RunInteractive(vornelia::Vorn& engine) {
    const bool terminal = ::isatty(STDIN_FILENO) == 1;
    std::unique_ptr<LineSource> source;
    if (terminal) source = MakeTerminalLineSource(DefaultHistoryFile());
    if (!source) source = MakeStreamLineSource(stdin);

    ReplSession session(engine, vornelia::Vorn::CallerKey());
    SessionConsole ui(session);
    // Output nobody reads any more (a closed pipe, a full disk) ends the session.
    ui.SetOutputLost([&engine] { engine.DoStop(); });
    engine.SetUserInterface(&ui);
    SessionSignals signals(engine);
    session.Start();
    if (terminal) WriteBanner();

    BlockCollector collector;
    while (!signals.EndAsked() && !ui.OutputLost()) {
        signals.ForReading();
        // A signal to end that came before the read could be broken off.
        if (signals.EndAsked()) break;
        QString line;
        const LineSource::Status status = source->Read(collector.Pending(), line);
        if (status == LineSource::Status::Interrupted) {
            collector.Discard();
            continue;
        }
        if (status == LineSource::Status::End) {
            // The blocks still open run as they are, so their missing ends are reported.
            if (collector.Pending()) {
                signals.ForRunning();
                session.RunChunk(collector.Take(), false);
            }
            break;
        }
        if (!collector.Add(line)) continue;
        signals.ForRunning();
        session.RunChunk(collector.Take());
        // A stop of the user's own interrupt ends the statement, not the session.
        if (session.Ended() && !signals.TakeInterrupt()) break;
    }
    std::fflush(stdout);
    // The boxes go with this function; the engine must not keep them.
    engine.SetUserInterface(nullptr);
    return kExitRan;
}

}  // namespace vorn
