// The editor protocol over two streams: requests of the editor are read on the event
// loop, so that a stop arriving while a program waits (待て, 待機) is handled then; the
// engine's own requests to the editor (host events, message boxes) wait for their
// answer and process nothing else meanwhile.

#include "engine/serve.h"

#include <poll.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QMetaObject>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <utility>

#include "platform/button_sets.h"
#include "platform/encoding.h"
#include "platform/event_pump.h"
#include "platform/user_interface.h"
#include "vornelia/Vorn.h"

namespace vorn {

namespace {

enum ErrorCode : int {
    kParseError = -32700,
    kInvalidRequest = -32600,
    kMethodNotFound = -32601,
    kInvalidParams = -32602,
    kInputEnded = -32000,
    kLineTooLong = -32001,
};

struct Request {
    QJsonValue id = QJsonValue();
    QString method;
    QJsonObject params;
};

// A line of the editor waiting to be handled: a request, or a line that only earns an
// error response.
struct Incoming {
    Request request;
    int errorCode = 0;
    QString errorMessage;
};

struct Reply {
    QJsonValue result;
    int errorCode = 0;
    QString errorMessage;
};

Reply Success(const QJsonValue& result = QJsonValue()) {
    return Reply{result, 0, QString()};
}
Reply Failure(int code, const QString& message) {
    return Reply{QJsonValue(), code, message};
}

QJsonValue ToJson(const QVariant& value) {
    if (!value.isValid()) return QJsonValue();
    switch (value.typeId()) {
        case QMetaType::Bool:
            return value.toBool();
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::Short:
            return value.toLongLong();
        case QMetaType::Double:
        case QMetaType::Float:
            return value.toDouble();
        case QMetaType::QObjectStar: {
            const QObject* object = value.value<QObject*>();
            return object ? QJsonValue(object->objectName()) : QJsonValue();
        }
        default:
            return value.toString();
    }
}

// The named parameters of a request, checked for their types. A missing optional
// parameter takes its default; the first problem found is kept for the error response.
class Params {
  public:
    explicit Params(const QJsonObject& params) : params_(params) {}

    std::optional<QString> Text(const char* name, bool required) {
        const QJsonValue value = params_.value(QLatin1String(name));
        if (value.isUndefined() || value.isNull()) {
            if (!required) return QString();
            Note(name, "is missing");
            return std::nullopt;
        }
        if (!value.isString()) {
            Note(name, "must be a text");
            return std::nullopt;
        }
        return value.toString();
    }
    std::optional<qint64> Integer(const char* name, bool required) {
        const QJsonValue value = params_.value(QLatin1String(name));
        if (value.isUndefined() || value.isNull()) {
            if (!required) return 0;
            Note(name, "is missing");
            return std::nullopt;
        }
        const double number = value.toDouble();
        if (!value.isDouble() || number < -2147483648.0 || number > 2147483647.0 ||
            number != static_cast<double>(static_cast<qint64>(number))) {
            Note(name, "must be a whole 32-bit number");
            return std::nullopt;
        }
        return static_cast<qint64>(number);
    }
    std::optional<bool> Flag(const char* name) {
        const QJsonValue value = params_.value(QLatin1String(name));
        if (value.isUndefined() || value.isNull()) return false;
        if (!value.isBool()) {
            Note(name, "must be true or false");
            return std::nullopt;
        }
        return value.toBool();
    }
    // The security policy of a run or statement: "allow", "ask" or "refuse"; the
    // stored setting when left out.
    std::optional<vornelia::SecurityPolicy> Security() {
        const QJsonValue value = params_.value(QStringLiteral("security"));
        if (value.isUndefined() || value.isNull()) return vornelia::SecurityPolicy::Stored;
        const QString word = value.toString();
        if (word == u"allow") return vornelia::SecurityPolicy::Allow;
        if (word == u"ask") return vornelia::SecurityPolicy::Ask;
        if (word == u"refuse") return vornelia::SecurityPolicy::Refuse;
        Note("security", "must be \"allow\", \"ask\" or \"refuse\"");
        return std::nullopt;
    }
    const QString& Problem() const { return problem_; }

  private:
    void Note(const char* name, const char* what) {
        if (problem_.isEmpty())
            problem_ =
                QStringLiteral("parameter %1 %2").arg(QLatin1String(name), QLatin1String(what));
    }

    QJsonObject params_;
    QString problem_;
};

class Server;

// The host events go to the editor as requests; a missing or unusable answer is the
// answer of a host that does not handle events.
class EditorHost final : public vornelia::VornHost {
  public:
    explicit EditorHost(Server& server) : server_(server) {}
    void OnGetData(const QString& koumoku, QString& result) override;
    void OnSetData(const QString& koumoku, const QString& setNormal, const QVariant& setNum,
                   const QString& setPlain, bool& notFound) override;
    void OnRunCmd(const QString& doush, const QString& meish, bool& notFound) override;

  private:
    Server& server_;
};

// Message and input boxes are shown by the editor: the engine asks and waits.
class EditorBoxes final : public UserInterface {
  public:
    explicit EditorBoxes(Server& server) : server_(server) {}
    int ShowMessage(const QString& text, int style, const QString& title) override {
        return Box("showMessage", text, style, title);
    }
    int ShowError(const QString& text, int style, const QString& title) override {
        return Box("showError", text, style, title);
    }
    std::optional<QString> AskText(const QString& prompt, const QString& title,
                                   const QString& initial) override;
    void ProcessEvents() override { pump_.Pump(); }

  private:
    int Box(const char* method, const QString& text, int style, const QString& title);

    Server& server_;
    EventPump pump_;
};

class Server : public QObject {
  public:
    Server(std::FILE* in, std::FILE* out)
        : input_(fileno(in)), output_(out), host_(*this), boxes_(*this) {
        engine_.SetHost(&host_);
        engine_.SetUserInterface(&boxes_);
    }

    int Serve() {
        QSocketNotifier notifier(input_, QSocketNotifier::Read);
        notifier_ = &notifier;
        QObject::connect(&notifier, &QSocketNotifier::activated, this, [this] { OnReadable(); });
        while (!(ended_ && Idle()))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        notifier_ = nullptr;
        return 0;
    }

    // A request of the engine to the editor: the answer's result, or nothing when the
    // editor answered with an error or is gone.
    std::optional<QJsonValue> Ask(const QString& method, const QJsonObject& params) {
        if (ended_) return std::nullopt;
        const qint64 id = nextId_++;
        awaitedId_ = id;
        answer_.reset();
        Write(QJsonObject{{QStringLiteral("id"), id},
                          {QStringLiteral("method"), method},
                          {QStringLiteral("params"), params}});
        while (!answer_ && !ended_)
            Read(true);
        awaitedId_ = 0;
        // Requests that came in meanwhile are handled now, in their order.
        if (HasWork()) Schedule();
        std::optional<QJsonObject> answer = std::move(answer_);
        answer_.reset();
        if (!answer || answer->contains(QStringLiteral("error"))) return std::nullopt;
        return answer->value(QStringLiteral("result"));
    }

  private:
    bool HasWork() const { return !incoming_.empty() || (busy_ == 0 && !deferred_.empty()); }
    bool Idle() const { return !HasWork() && busy_ == 0 && !scheduled_; }

    void OnReadable() {
        Read(false);
        if (awaitedId_ == 0) Schedule();
    }

    // Reads what the input holds (waiting for it when `wait`) and sorts complete lines.
    void Read(bool wait) {
        if (ended_) return;
        pollfd ready{input_, POLLIN, 0};
        int polled;
        do {
            polled = ::poll(&ready, 1, wait ? -1 : 0);
        } while (polled < 0 && errno == EINTR);
        if (polled == 0) return;
        char buffer[65536];
        ssize_t count;
        do {
            count = ::read(input_, buffer, sizeof buffer);
        } while (count < 0 && errno == EINTR);
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        if (count <= 0) {
            EndOfInput();
            return;
        }
        reader_.Feed(QByteArrayView(buffer, count), sink_);
    }

    void EndOfInput() {
        ended_ = true;
        if (notifier_) notifier_->setEnabled(false);
        reader_.End(sink_);
        Schedule();
    }

    // Sorts one line: the awaited answer, a request, or an error to send.
    void Accept(QByteArray line) {
        ProtocolLine parsed = ParseProtocolLine(std::move(line));
        switch (parsed.kind) {
            case ProtocolLine::Kind::Blank:
                return;
            case ProtocolLine::Kind::Answer:
                // An answer to nothing the engine waits for has no one to go to.
                if (awaitedId_ != 0 && parsed.id.isDouble() && parsed.id.toInteger() == awaitedId_)
                    answer_ = std::move(parsed.message);
                return;
            case ProtocolLine::Kind::Error:
                Refuse(parsed.id, parsed.errorCode, parsed.errorMessage);
                return;
            case ProtocolLine::Kind::Request:
                incoming_.push_back(
                    Incoming{Request{parsed.id, std::move(parsed.method), std::move(parsed.params)},
                             0, QString()});
                return;
        }
    }

    // The error response goes out in the order of the input, like any response.
    void Refuse(const QJsonValue& id, int code, const QString& message) {
        incoming_.push_back(Incoming{Request{id, QString(), QJsonObject()}, code, message});
    }

    // The next line is handled at the next event processing: on the idle loop, or
    // inside a program's wait.
    void Schedule() {
        if (scheduled_) return;
        scheduled_ = true;
        QMetaObject::invokeMethod(
            this, [this] { ProcessNext(); }, Qt::QueuedConnection);
    }

    void ProcessNext() {
        scheduled_ = false;
        if (awaitedId_ != 0) return;
        Incoming item;
        if (busy_ == 0 && !deferred_.empty()) {
            item = std::move(deferred_.front());
            deferred_.pop_front();
        } else if (!incoming_.empty()) {
            item = std::move(incoming_.front());
            incoming_.pop_front();
        } else {
            // Nobody can stop the program once the input has ended.
            if (ended_ && busy_ > 0) engine_.DoStop();
            return;
        }
        // Scheduled before the request runs, so that a program it starts still sees
        // the lines after it.
        if (HasWork() || ended_) Schedule();
        Dispatch(item);
    }

    void Dispatch(const Incoming& item) {
        const Request& request = item.request;
        if (item.errorCode != 0) {
            WriteError(request.id, item.errorCode, item.errorMessage);
            return;
        }
        const bool startsRun = request.method == u"run" || request.method == u"runFile";
        if (startsRun && busy_ > 0) {
            // One run at a time: it starts when the one in progress has ended.
            deferred_.push_back(item);
            return;
        }
        if (startsRun && ended_) {
            WriteError(request.id, kInputEnded,
                       QStringLiteral("the input ended before the run started"));
            return;
        }
        const Reply reply = Handle(request);
        if (reply.errorCode != 0)
            WriteError(request.id, reply.errorCode, reply.errorMessage);
        else
            Write(QJsonObject{{QStringLiteral("id"), request.id},
                              {QStringLiteral("result"), reply.result}});
    }

    Reply Handle(const Request& request) {
        Params params(request.params);
        const QString& method = request.method;
        if (method == u"run") {
            const auto text = params.Text("text", true);
            const auto key = params.Integer("key", false);
            const auto fileName = params.Text("fileName", false);
            const auto preserve = params.Flag("preserve");
            const auto security = params.Security();
            if (!text || !key || !fileName || !preserve || !security)
                return Failure(kInvalidParams, params.Problem());
            return Busy(*security, [&] {
                engine_.Run(NormalizeLineEnds(*text), static_cast<int32_t>(*key), *fileName,
                            *preserve);
            });
        }
        if (method == u"runFile") {
            const auto fileName = params.Text("fileName", true);
            const auto key = params.Integer("key", false);
            const auto preserve = params.Flag("preserve");
            const auto security = params.Security();
            if (!fileName || !key || !preserve || !security)
                return Failure(kInvalidParams, params.Problem());
            return Busy(*security,
                        [&] { engine_.RunFile(*fileName, static_cast<int32_t>(*key), *preserve); });
        }
        if (method == u"runComnd") {
            const auto text = params.Text("text", true);
            const auto security = params.Security();
            if (!text || !security) return Failure(kInvalidParams, params.Problem());
            return Busy(*security, [&] { engine_.RunComnd(*text); });
        }
        if (method == u"stop") {
            engine_.DoStop();
            return Success();
        }
        if (method == u"pause") {
            engine_.DoPause();
            return Success();
        }
        if (method == u"status") return Success(engine_.GetStatus());
        if (method == u"errLine") return Success(engine_.GetErrLine());
        if (method == u"errWord") return Success(engine_.GetErrWord());
        if (method == u"getSetInfo") {
            const auto kind = params.Text("kind", true);
            auto content = params.Text("content", false);
            if (!kind || !content) return Failure(kInvalidParams, params.Problem());
            // A program text is where an editor's own line ends arrive.
            if (*kind == u"プログラム") content = NormalizeLineEnds(*content);
            return Success(ToJson(engine_.GetSetInfo(*kind, *content)));
        }
        if (method == u"getForEditor") {
            const auto flag = params.Integer("flag", true);
            if (!flag) return Failure(kInvalidParams, params.Problem());
            return Success(engine_.GetForEditor(static_cast<int16_t>(*flag)));
        }
        return Failure(kMethodNotFound, QStringLiteral("unknown method %1").arg(method));
    }

    // Runs a statement or a program; its response carries the status it ended with.
    template <class Step>
    Reply Busy(vornelia::SecurityPolicy security, Step&& step) {
        ++busy_;
        // The policy is the request's own; the next request names its own again.
        engine_.SetSecurityPolicy(security);
        step();
        engine_.SetSecurityPolicy(vornelia::SecurityPolicy::Stored);
        --busy_;
        if (HasWork()) Schedule();
        return Success(engine_.GetStatus());
    }

    void WriteError(const QJsonValue& id, int code, const QString& message) {
        Write(QJsonObject{
            {QStringLiteral("id"), id},
            {QStringLiteral("error"),
             QJsonObject{{QStringLiteral("code"), code}, {QStringLiteral("message"), message}}}});
    }

    void Write(const QJsonObject& message) {
        if (outputBroken_) return;
        QByteArray line = QJsonDocument(message).toJson(QJsonDocument::Compact);
        line.append('\n');
        const size_t size = static_cast<size_t>(line.size());
        const bool written =
            std::fwrite(line.constData(), 1, size, output_) == size && std::fflush(output_) == 0;
        if (!written) {
            // The editor has gone: nothing more can reach it, so stop as at the end of
            // its input.
            outputBroken_ = true;
            if (!ended_) EndOfInput();
        }
    }

    int input_;
    std::FILE* output_;
    QSocketNotifier* notifier_ = nullptr;
    EditorHost host_;
    EditorBoxes boxes_;
    vornelia::Vorn engine_;

    ProtocolLineReader reader_;
    const ProtocolLineReader::Sink sink_{
        [this](QByteArray line) { Accept(std::move(line)); },
        [this] { Refuse(QJsonValue(), kLineTooLong, QStringLiteral("line too long")); }};
    std::deque<Incoming> incoming_;
    std::deque<Incoming> deferred_;
    std::optional<QJsonObject> answer_;
    qint64 awaitedId_ = 0;
    qint64 nextId_ = 1;
    int busy_ = 0;
    bool scheduled_ = false;
    bool ended_ = false;
    bool outputBroken_ = false;
};

bool NotFoundIn(const std::optional<QJsonValue>& answer) {
    return answer && answer->toObject().value(QStringLiteral("notFound")).toBool(false);
}

void EditorHost::OnGetData(const QString& koumoku, QString& result) {
    const auto answer =
        server_.Ask(QStringLiteral("OnGetData"), {{QStringLiteral("koumoku"), koumoku}});
    if (answer && answer->isString()) result = answer->toString();
}

void EditorHost::OnSetData(const QString& koumoku, const QString& setNormal, const QVariant& setNum,
                           const QString& setPlain, bool& notFound) {
    const auto answer =
        server_.Ask(QStringLiteral("OnSetData"), {{QStringLiteral("koumoku"), koumoku},
                                                  {QStringLiteral("setNormal"), setNormal},
                                                  {QStringLiteral("setNum"), ToJson(setNum)},
                                                  {QStringLiteral("setPlain"), setPlain}});
    notFound = NotFoundIn(answer);
}

void EditorHost::OnRunCmd(const QString& doush, const QString& meish, bool& notFound) {
    const auto answer = server_.Ask(QStringLiteral("OnRunCmd"), {{QStringLiteral("doush"), doush},
                                                                 {QStringLiteral("meish"), meish}});
    notFound = NotFoundIn(answer);
}

int EditorBoxes::Box(const char* method, const QString& text, int style, const QString& title) {
    const auto answer = server_.Ask(QLatin1String(method), {{QStringLiteral("text"), text},
                                                            {QStringLiteral("style"), style},
                                                            {QStringLiteral("title"), title}});
    const std::span<const int> buttons = ButtonsOf(ButtonSetOf(style));
    if (answer && answer->isDouble()) {
        const int pressed = answer->toInt();
        for (int button : buttons)
            if (button == pressed) return pressed;
    }
    // No answer, or a button the box does not have.
    return DefaultButtonOf(style);
}

std::optional<QString> EditorBoxes::AskText(const QString& prompt, const QString& title,
                                            const QString& initial) {
    const auto answer =
        server_.Ask(QStringLiteral("askText"), {{QStringLiteral("prompt"), prompt},
                                                {QStringLiteral("title"), title},
                                                {QStringLiteral("initial"), initial}});
    if (!answer || !answer->isString()) return std::nullopt;
    return answer->toString();
}

// A write to an editor that has closed its end must end in an error, not the process.
class IgnoreBrokenPipe {
  public:
    IgnoreBrokenPipe() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        ::sigaction(SIGPIPE, &ignore, &saved_);
    }
    ~IgnoreBrokenPipe() { ::sigaction(SIGPIPE, &saved_, nullptr); }
    IgnoreBrokenPipe(const IgnoreBrokenPipe&) = delete;
    IgnoreBrokenPipe& operator=(const IgnoreBrokenPipe&) = delete;

  private:
    struct sigaction saved_ {};
};

}  // namespace

void ProtocolLineReader::Feed(QByteArrayView bytes, const Sink& sink) {
    pending_.append(bytes);
    qsizetype start = 0;
    for (qsizetype end; (end = pending_.indexOf('\n', start)) >= 0; start = end + 1)
        Deliver(pending_.mid(start, end - start), sink);
    pending_.remove(0, start);
    if (pending_.size() > maxLineBytes_) {
        pending_.clear();
        if (!skippingLongLine_ && sink.tooLong) sink.tooLong();
        skippingLongLine_ = true;
    }
}

void ProtocolLineReader::End(const Sink& sink) {
    if (!pending_.isEmpty()) Deliver(std::exchange(pending_, QByteArray()), sink);
    skippingLongLine_ = false;
}

void ProtocolLineReader::Deliver(QByteArray line, const Sink& sink) {
    if (skippingLongLine_) {
        // The rest of a line that was too long to keep.
        skippingLongLine_ = false;
        return;
    }
    if (line.size() > maxLineBytes_) {
        // Complete, but it came in faster than the bound was checked.
        if (sink.tooLong) sink.tooLong();
        return;
    }
    if (sink.line) sink.line(std::move(line));
}

ProtocolLine ParseProtocolLine(QByteArray line) {
    ProtocolLine parsed;
    auto error = [&parsed](int code, const QString& message) {
        parsed.kind = ProtocolLine::Kind::Error;
        parsed.errorCode = code;
        parsed.errorMessage = message;
        return parsed;
    };
    if (line.endsWith('\r')) line.chop(1);
    if (line.trimmed().isEmpty()) return parsed;

    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(line, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return error(kParseError, QStringLiteral("not JSON: ") + parseError.errorString());
    if (!document.isObject()) return error(kInvalidRequest, QStringLiteral("not a JSON object"));
    const QJsonObject object = document.object();
    // Echoed in the response; a request without one is answered with null.
    parsed.id = object.value(QStringLiteral("id"));
    if (parsed.id.isUndefined()) parsed.id = QJsonValue();
    const QJsonValue method = object.value(QStringLiteral("method"));
    if (method.isUndefined()) {
        if (object.contains(QStringLiteral("result")) || object.contains(QStringLiteral("error"))) {
            parsed.kind = ProtocolLine::Kind::Answer;
            parsed.message = object;
            return parsed;
        }
        return error(kInvalidRequest, QStringLiteral("no method"));
    }
    if (!method.isString()) return error(kInvalidRequest, QStringLiteral("method is not a text"));
    const QJsonValue params = object.value(QStringLiteral("params"));
    if (!params.isUndefined() && !params.isNull() && !params.isObject())
        return error(kInvalidParams, QStringLiteral("params is not a JSON object"));
    parsed.kind = ProtocolLine::Kind::Request;
    parsed.method = method.toString();
    parsed.params = params.toObject();
    return parsed;
}

int ServeMain(std::FILE* in, std::FILE* out) {
    try {
        IgnoreBrokenPipe ignoreBrokenPipe;
        std::unique_ptr<QCoreApplication> application;
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "vornelia";
            static char* argv[] = {name, nullptr};
            application = std::make_unique<QCoreApplication>(argc, argv);
        }
        Server server(in, out);
        return server.Serve();
    } catch (...) {
        // Nothing may escape to the caller; the editor sees its input end unanswered.
        return 1;
    }
}

}  // namespace vorn
