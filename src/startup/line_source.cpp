/*
 * Supplies input lines in two ways: plain getline on a stream, and libedit with prompts and a
 * saved history. Both cut the line through LineOf and tell an interruption from the end by EINTR,
 * so the signal handler must let the read fail rather than restart it. The terminal source must
 * pass Start before the first Read, which MakeTerminalLineSource sees to. It keeps its history
 * twice, in the library for recall and in entries_ for the file, and Enter feeds both.
 */
#include "startup/line_source.h"

#include <histedit.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSaveFile>
#include <cerrno>
#include <cstdlib>

namespace vorn {

namespace {

const char kPrompt[] = "vorn> ";
const char kContinuationPrompt[] = "   .. ";
constexpr int kHistorySize = 1000;

QString LineOf(const char* bytes, qsizetype length) {
    QByteArray line(bytes, length);
    // The order matters: in a line ending with CR LF, the CR is last only once the LF is gone. A
    // final line without a break passes unchanged.
    if (line.endsWith('\n')) line.chop(1);
    if (line.endsWith('\r')) line.chop(1);
    return QString::fromUtf8(line);
}

class StreamLineSource final : public LineSource {
  public:
    explicit StreamLineSource(std::FILE* input) : input_(input) {}

    Status Read(bool continuation, QString& line) override {
        (void)continuation;
        char* buffer = nullptr;
        size_t capacity = 0;
        // The end of input need not set errno, so an old EINTR left here would look like an
        // interruption.
        errno = 0;
        const ssize_t length = getline(&buffer, &capacity, input_);
        // Saved before free, which may change errno.
        const int error = errno;
        if (length < 0) {
            std::free(buffer);
            if (error == EINTR) {
                // The failed read leaves the stream's error flag set; it is cleared so that
                // reading can go on.
                std::clearerr(input_);
                return Status::Interrupted;
            }
            return Status::End;
        }
        line = LineOf(buffer, length);
        std::free(buffer);
        return Status::Line;
    }

  private:
    std::FILE* input_;
};

class TerminalLineSource final : public LineSource {
  public:
    explicit TerminalLineSource(QString historyFile) : historyFile_(std::move(historyFile)) {}
    ~TerminalLineSource() override {
        // The editor uses the history, so it ends first. Either can be null after a failed Start.
        if (editor_) el_end(editor_);
        if (history_) history_end(history_);
    }
    TerminalLineSource(const TerminalLineSource&) = delete;
    TerminalLineSource& operator=(const TerminalLineSource&) = delete;

    bool Start() {
        history_ = history_init();
        editor_ = el_init("vornelia", stdin, stdout, stderr);
        if (!history_ || !editor_) return false;
        HistEvent event;
        // Set before Load, so the limit holds while the file is read in.
        history(history_, &event, H_SETSIZE, kHistorySize);
        history(history_, &event, H_SETUNIQUE, 1);
        Load();
        // PromptOf is a static callback and finds this object through the client data, so the
        // object must stay at its address.
        el_set(editor_, EL_CLIENTDATA, this);
        el_set(editor_, EL_PROMPT, &TerminalLineSource::PromptOf);
        el_set(editor_, EL_EDITOR, "emacs");
        el_set(editor_, EL_HIST, history, history_);
        // The user's own key bindings (~/.editrc) apply as in other programs.
        el_source(editor_, nullptr);
        return true;
    }

    Status Read(bool continuation, QString& line) override {
        // libedit asks for the prompt from inside el_gets, so the choice has to be stored first.
        continuation_ = continuation;
        int count = 0;
        errno = 0;
        const char* bytes = el_gets(editor_, &count);
        if (!bytes || count <= 0) {
            if (errno == EINTR) {
                // What was typed is dropped; the next prompt starts on a line of its own.
                el_reset(editor_);
                std::fputs("\n", stdout);
                std::fflush(stdout);
                return Status::Interrupted;
            }
            std::fputs("\n", stdout);
            return Status::End;
        }
        // The bytes belong to libedit and may change with the next el_gets; LineOf and Remember
        // make their own copies.
        line = LineOf(bytes, count);
        Remember(bytes);
        return Status::Line;
    }

  private:
    static char* PromptOf(EditLine* editor) {
        void* data = nullptr;
        el_get(editor, EL_CLIENTDATA, &data);
        const auto* self = static_cast<TerminalLineSource*>(data);
        return const_cast<char*>(self && self->continuation_ ? kContinuationPrompt : kPrompt);
    }

    // The history file holds one typed line a line, as UTF-8. The library's own file
    // form encodes characters and loses what follows an ideographic space, which most
    // lines of a program hold.
    void Load() {
        if (historyFile_.isEmpty()) return;
        QFile file(historyFile_);
        if (!file.open(QIODevice::ReadOnly)) return;
        while (!file.atEnd()) {
            QByteArray entry = file.readLine();
            if (entry.endsWith('\n')) entry.chop(1);
            // Not Remember, which would rewrite the file for each line loaded.
            Enter(entry);
        }
    }

    void Enter(const QByteArray& entry) {
        if (entry.trimmed().isEmpty()) return;
        HistEvent event;
        if (history(history_, &event, H_ENTER, entry.constData()) < 0) return;
        // A repeated line moves to the newest place: a, b, then a again leaves b, a.
        entries_.removeAll(entry);
        entries_.append(entry);
        while (entries_.size() > kHistorySize)
            entries_.removeFirst();
    }

    void Remember(const char* bytes) {
        QByteArray entry(bytes);
        if (entry.endsWith('\n')) entry.chop(1);
        if (entry.endsWith('\r')) entry.chop(1);
        if (entry.trimmed().isEmpty()) return;
        Enter(entry);
        // Without a file the history still serves this session.
        if (historyFile_.isEmpty()) return;
        // Saved at once, so a session that ends abruptly keeps what was typed.
        QDir().mkpath(QFileInfo(historyFile_).absolutePath());
        // QSaveFile replaces the old file at commit, so a failed write leaves the earlier history
        // whole.
        QSaveFile file(historyFile_);
        if (!file.open(QIODevice::WriteOnly)) return;
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // The whole list is written, since Enter may have moved or dropped earlier lines.
        for (const QByteArray& kept : entries_)
            file.write(kept + '\n');
        file.commit();
    }

    QString historyFile_;
    QList<QByteArray> entries_;  // what the file holds, oldest first
    History* history_ = nullptr;
    EditLine* editor_ = nullptr;
    bool continuation_ = false;
};

}  // namespace

std::unique_ptr<LineSource> MakeStreamLineSource(std::FILE* input) {
    return std::make_unique<StreamLineSource>(input);
}

std::unique_ptr<LineSource> MakeTerminalLineSource(const QString& historyFile) {
    auto source = std::make_unique<TerminalLineSource>(historyFile);
    if (!source->Start()) return nullptr;
    return source;
}

QString DefaultHistoryFile() {
    const QString chosen = qEnvironmentVariable("VORNELIA_HISTORY");
    // Set but empty counts as a choice: the empty name returned turns the history file off. An
    // empty XDG_STATE_HOME, in contrast, is treated as unset.
    if (qEnvironmentVariableIsSet("VORNELIA_HISTORY")) return chosen;
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty()) {
        const QString home = QDir::homePath();
        if (home.isEmpty()) return QString();
        state = home + QStringLiteral("/.local/state");
    }
    return state + QStringLiteral("/vornelia/history");
}

}  // namespace vorn
