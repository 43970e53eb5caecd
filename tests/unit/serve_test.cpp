// The editor protocol end to end: ServeMain on this thread, an editor on another one
// talking to it through two pipes.

#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/serve.h"

namespace vorn {
namespace {

// The editor's end: writes request lines, reads response and event lines, and answers
// the engine's requests with `answer`.
class Editor {
  public:
    // Takes the write end of the pipe the server reads and the read end of the pipe it writes.
    // CloseInput closes the first; the second stays open here and Serve closes it after the thread
    // has ended.
    Editor(int toServer, int fromServer) : toServer_(toServer), fromServer_(fromServer) {}

    // Sends one protocol line as raw bytes, so that a test can also send text that is no JSON. The
    // loop is needed because write may take only part of the bytes. A failed write ends it
    // silently and shows up later as a response that does not arrive.
    void Send(const QByteArray& line) {
        const QByteArray bytes = line + '\n';
        qsizetype sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n = ::write(toServer_, bytes.constData() + sent,
                                      static_cast<size_t>(bytes.size() - sent));
            if (n <= 0) return;
            sent += n;
        }
    }
    void Send(const QJsonObject& request) {
        // Compact matters: the indented form has line breaks inside the object, and the server
        // would read one request as several lines.
        Send(QJsonDocument(request).toJson(QJsonDocument::Compact));
    }
    // Can be called twice. The -1 keeps the second call, made by Serve after a script that closed
    // the input itself, from closing a descriptor number that may by then belong to something
    // else.
    void CloseInput() {
        if (toServer_ >= 0) ::close(toServer_);
        toServer_ = -1;
    }

    // Reads until the response with this id arrives, answering engine requests on the
    // way. Nothing after 10 seconds of silence or at the end of the output.
    std::optional<QJsonObject> ResponseTo(const QJsonValue& id) {
        for (;;) {
            const std::optional<QJsonObject> message = ReadMessage();
            if (!message) return std::nullopt;
            // The method is looked for before the id: an engine request carries an id as well, and
            // one equal to the awaited id would otherwise be taken for the response.
            if (message->contains(QStringLiteral("method"))) {
                requests.push_back(*message);
                Send(QJsonObject{{QStringLiteral("id"), message->value(QStringLiteral("id"))},
                                 {QStringLiteral("result"), answer(*message)}});
                continue;
            }
            // A missing id reads as undefined, which does not equal null, so a wait for
            // QJsonValue() is met only by a response that states a null id.
            if (message->value(QStringLiteral("id")) == id) return message;
            // A response set aside here is not looked at again by a later call. A script therefore
            // has to wait for its responses in the order the server sends them.
            unexpected.push_back(*message);
        }
    }

    // Gives the result for an engine request and runs on the editor thread, inside ResponseTo.
    // Unless a test replaces it, the result is null.
    std::function<QJsonValue(const QJsonObject&)> answer = [](const QJsonObject&) {
        return QJsonValue();
    };
    std::vector<QJsonObject> requests;    // the engine's requests, in order
    std::vector<QJsonObject> unexpected;  // responses nobody waited for
    std::vector<QByteArray> notJson;

  private:
    // Hands out buffered lines before it waits for more, since one read can bring several lines. A
    // line that is not a JSON object is kept in notJson and skipped, so it does not end the wait.
    std::optional<QJsonObject> ReadMessage() {
        for (;;) {
            const qsizetype end = buffer_.indexOf('\n');
            if (end >= 0) {
                const QByteArray line = buffer_.left(end);
                buffer_.remove(0, end + 1);
                const QJsonDocument document = QJsonDocument::fromJson(line);
                if (document.isObject()) return document.object();
                notJson.push_back(line);
                continue;
            }
            pollfd ready{fromServer_, POLLIN, 0};
            // The ten seconds count from each call of poll, so they start again whenever a piece
            // of output arrives.
            if (::poll(&ready, 1, 10000) <= 0) return std::nullopt;
            char chunk[4096];
            const ssize_t n = ::read(fromServer_, chunk, sizeof chunk);
            // Zero is the end of the output, reached once Serve has closed its write end. An
            // unfinished line still in the buffer is dropped.
            if (n <= 0) return std::nullopt;
            buffer_.append(chunk, n);
        }
    }

    int toServer_;
    int fromServer_;
    QByteArray buffer_;
};

QJsonObject Request(int id, const char* method, const QJsonObject& params = {}) {
    QJsonObject request{{QStringLiteral("id"), id},
                        {QStringLiteral("method"), QLatin1String(method)}};
    // Without parameters the member is left out altogether, so Request(10, "status") sends just an
    // id and a method.
    if (!params.isEmpty()) request.insert(QStringLiteral("params"), params);
    return request;
}

QJsonObject RunParams(const QString& text) {
    return QJsonObject{{QStringLiteral("text"), text}};
}

// Gives 0 both for no response and for a response without an error, because the missing members
// read as an empty object and then as 0. A test that must tell these apart checks has_value first.
int ErrorCode(const std::optional<QJsonObject>& response) {
    if (!response) return 0;
    return response->value(QStringLiteral("error"))
        .toObject()
        .value(QStringLiteral("code"))
        .toInt();
}

// Undefined stands for no response or no result member, while a result of null stays null. That is
// why isNull on the returned value proves that a null result was really sent.
QJsonValue Result(const std::optional<QJsonObject>& response) {
    if (!response || !response->contains(QStringLiteral("result")))
        return QJsonValue(QJsonValue::Undefined);
    return response->value(QStringLiteral("result"));
}

// Runs ServeMain on the test's own thread and the editor script on a second one, then copies what
// the editor collected into members that the test can check after both have ended.
class ServeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // In each pair, index 0 is the end to read from and index 1 the end to write to.
        ASSERT_EQ(::pipe(toServer_), 0);
        ASSERT_EQ(::pipe(fromServer_), 0);
    }

    // Serves until the editor script has run and closed the input.
    void Serve(const std::function<void(Editor&)>& script) {
        // From here each stream owns its descriptor, so the server's two ends are closed with
        // fclose and not with close.
        std::FILE* in = ::fdopen(toServer_[0], "r");
        std::FILE* out = ::fdopen(fromServer_[1], "w");
        ASSERT_NE(in, nullptr);
        ASSERT_NE(out, nullptr);
        Editor editor(toServer_[1], fromServer_[0]);
        std::thread editorThread([&] {
            script(editor);
            // The end of input is what makes ServeMain return, so it has to come after the script,
            // even for a script that never closes the input.
            editor.CloseInput();
        });
        status_ = ServeMain(in, out);
        // Closed before the join: this flushes the last output and gives an editor still inside
        // ResponseTo the end of the file, instead of leaving it to wait out its ten seconds.
        std::fclose(out);
        editorThread.join();
        // The read end of the input stays open until the thread has ended. Writing to a pipe that
        // has no reader raises SIGPIPE, which by default ends the whole process.
        std::fclose(in);
        ::close(fromServer_[0]);
        // The editor thread filled these lists without a lock, so they may be read only after the
        // join.
        requests_ = editor.requests;
        unexpected_ = editor.unexpected;
        notJson_ = editor.notJson;
    }

    int toServer_[2] = {-1, -1};
    int fromServer_[2] = {-1, -1};
    // Starts at a value no test expects, so a Serve that stops at an assertion before ServeMain
    // cannot pass for a status of 0.
    int status_ = -1;
    std::vector<QJsonObject> requests_;
    std::vector<QJsonObject> unexpected_;
    std::vector<QByteArray> notJson_;
};

TEST_F(ServeTest, MalformedLinesGetErrorResponses) {
    struct Case {
        QByteArray line;
        QJsonValue id;
        int code;
    };
    // The codes follow how far a line gets: -32700 for text that does not parse, -32600 for JSON
    // that is no request, -32601 for an unknown method, -32602 for parameters that do not fit.
    // Where no id could be read the response carries null; otherwise it repeats the id with its
    // type, as with the string "nine".
    const std::vector<Case> cases = {
        {"not json", QJsonValue(), -32700},
        {"{\"id\":1,\"method\":", QJsonValue(), -32700},
        {"[1,2]", QJsonValue(), -32600},
        {"{\"id\":2}", 2, -32600},
        {"{\"id\":3,\"method\":7}", 3, -32600},
        {"{\"id\":4,\"method\":\"nope\"}", 4, -32601},
        {"{\"id\":5,\"method\":\"run\",\"params\":[1]}", 5, -32602},
        {"{\"id\":6,\"method\":\"run\",\"params\":{\"text\":3}}", 6, -32602},
        {"{\"id\":7,\"method\":\"run\"}", 7, -32602},
        {"{\"id\":8,\"method\":\"getForEditor\",\"params\":{\"flag\":1.5}}", 8, -32602},
        {"{\"id\":\"nine\",\"method\":\"runFile\",\"params\":{\"fileName\":\"x\",\"preserve\":1}}",
         "nine", -32602},
        {"{\"id\":11,\"method\":\"run\",\"params\":{\"text\":\"\",\"security\":\"never\"}}", 11,
         -32602},
        {"{\"id\":12,\"method\":\"runComnd\",\"params\":{\"text\":\"\",\"security\":0}}", 12,
         -32602},
    };
    std::vector<std::optional<QJsonObject>> responses;
    Serve([&](Editor& editor) {
        for (const Case& c : cases) {
            editor.Send(c.line);
            // Waiting after each line keeps response i with case i. The three cases with a null id
            // could not be told apart if they were sent together.
            responses.push_back(editor.ResponseTo(c.id));
        }
        // The server still works after all that.
        editor.Send(Request(10, "status"));
        responses.push_back(editor.ResponseTo(10));
    });
    ASSERT_EQ(responses.size(), cases.size() + 1);
    for (size_t i = 0; i < cases.size(); ++i) {
        ASSERT_TRUE(responses[i].has_value()) << cases[i].line.constData();
        EXPECT_EQ(ErrorCode(responses[i]), cases[i].code) << cases[i].line.constData();
    }
    EXPECT_TRUE(Result(responses.back()).isDouble());
    EXPECT_EQ(status_, 0);
    // A second response to a line that has its own id would be read during a later wait and end up
    // in this list.
    EXPECT_TRUE(unexpected_.empty());
    EXPECT_TRUE(notJson_.empty());
}

TEST_F(ServeTest, StopEndsARunThatWaitsAndHostEventsAreAnswered) {
    std::optional<QJsonObject> status, stop, run;
    Serve([&](Editor& editor) {
        // With notFound false the host says that it has dealt with the command, so no lookup error
        // follows and requests_ holds the event alone.
        editor.answer = [](const QJsonObject&) {
            return QJsonObject{{QStringLiteral("notFound"), false}};
        };
        editor.Send(Request(1, "run", RunParams(QStringLiteral("呼び出し元の保存を実行\n待機"))));
        // The host event comes first and is answered inside ResponseTo; the run then
        // waits until it is stopped.
        editor.Send(Request(2, "status"));
        status = editor.ResponseTo(2);
        // The responses are awaited in the order they come: stop first, then the run it ended. The
        // other way round, the stop's response would land in unexpected and its wait would find
        // nothing.
        editor.Send(Request(3, "stop"));
        stop = editor.ResponseTo(3);
        run = editor.ResponseTo(1);
    });
    ASSERT_EQ(requests_.size(), 1u);
    EXPECT_EQ(requests_[0].value(QStringLiteral("method")).toString(), QStringLiteral("OnRunCmd"));
    const QJsonObject params = requests_[0].value(QStringLiteral("params")).toObject();
    EXPECT_EQ(params.value(QStringLiteral("doush")).toString(), QStringLiteral("実行"));
    EXPECT_EQ(params.value(QStringLiteral("meish")).toString(), QStringLiteral("保存"));
    EXPECT_EQ(Result(status), QJsonValue(0));
    EXPECT_TRUE(Result(stop).isNull());
    // A stopped run answers 1, whereas a run that reaches its end answers 0, as in the two tests
    // below.
    EXPECT_EQ(Result(run), QJsonValue(1));
    EXPECT_EQ(status_, 0);
}

TEST_F(ServeTest, AHostThatDoesNotKnowTheCommandLetsTheNormalLookupReportIt) {
    std::optional<QJsonObject> run;
    Serve([&](Editor& editor) {
        editor.answer = [](const QJsonObject& request) -> QJsonValue {
            const QString method = request.value(QStringLiteral("method")).toString();
            // The same function serves both requests in turn: the event is answered with notFound
            // true, which sends the engine to its own lookup, and the error box that follows gets
            // 1.
            if (method == QStringLiteral("OnRunCmd"))
                return QJsonObject{{QStringLiteral("notFound"), true}};
            return 1;  // OK in the error box
        };
        editor.Send(Request(1, "run", RunParams(QStringLiteral("呼び出し元の保存を実行"))));
        run = editor.ResponseTo(1);
    });
    ASSERT_EQ(requests_.size(), 2u);
    EXPECT_EQ(requests_[1].value(QStringLiteral("method")).toString(), QStringLiteral("showError"));
    const QJsonObject params = requests_[1].value(QStringLiteral("params")).toObject();
    EXPECT_TRUE(params.value(QStringLiteral("text"))
                    .toString()
                    .startsWith(QStringLiteral("知らない命令です。")));
    EXPECT_TRUE(
        params.value(QStringLiteral("text")).toString().contains(QStringLiteral("\r\n実行\r\n")));
    EXPECT_EQ(params.value(QStringLiteral("style")).toInt(), 64 + 1);
    // Reporting the unknown command does not change the result: the run answers 0, not the 1 of a
    // stopped run.
    EXPECT_EQ(Result(run), QJsonValue(0));
}

TEST_F(ServeTest, ARunWaitsForTheRunInProgressAndQueriesAnswerMeanwhile) {
    std::optional<QJsonObject> first, second, stop, value, names;
    Serve([&](Editor& editor) {
        editor.answer = [](const QJsonObject&) { return 1; };
        // Sets the variable Ａ to 2 and then waits, so the run stays in progress while the next
        // requests arrive.
        editor.Send(Request(1, "run", RunParams(QStringLiteral("Ａは、2\r\n待機"))));
        editor.Send(Request(2, "run", RunParams(QStringLiteral("「後」を表示"))));
        editor.Send(Request(3, "getSetInfo",
                            QJsonObject{{QStringLiteral("kind"), QStringLiteral("変数")},
                                        {QStringLiteral("content"), QStringLiteral("Ａ＋1")}}));
        // Had the query been queued behind the runs like request 2, this wait would time out. It
        // is worked out with the variables of the run in progress: Ａ is 2, so Ａ＋1 gives 3.
        value = editor.ResponseTo(3);
        editor.Send(Request(4, "getForEditor", QJsonObject{{QStringLiteral("flag"), 3}}));
        names = editor.ResponseTo(4);
        // One stop ends one run. The queued run is not dropped with it: it starts afterwards,
        // shows its box and answers 0.
        editor.Send(Request(5, "stop"));
        stop = editor.ResponseTo(5);
        first = editor.ResponseTo(1);
        second = editor.ResponseTo(2);
    });
    EXPECT_EQ(Result(value), QJsonValue(QStringLiteral("3")));
    EXPECT_EQ(Result(names), QJsonValue(QStringLiteral("Ａ\r\n")));
    EXPECT_EQ(Result(first), QJsonValue(1));
    EXPECT_EQ(Result(second), QJsonValue(0));
    // The second run's box came after the first run had ended.
    ASSERT_EQ(requests_.size(), 1u);
    EXPECT_EQ(requests_[0].value(QStringLiteral("method")).toString(),
              QStringLiteral("showMessage"));
    EXPECT_EQ(requests_[0]
                  .value(QStringLiteral("params"))
                  .toObject()
                  .value(QStringLiteral("text"))
                  .toString(),
              QStringLiteral("後"));
}

TEST_F(ServeTest, TheEndOfInputStopsARunThatWaits) {
    std::optional<QJsonObject> run;
    Serve([&](Editor& editor) {
        editor.Send(Request(1, "run", RunParams(QStringLiteral("待機"))));
        editor.Send(Request(2, "status"));
        // The status was sent after the run, so its response shows that the server has read past
        // the run's line before the input ends.
        editor.ResponseTo(2);
        editor.CloseInput();
        run = editor.ResponseTo(1);
    });
    EXPECT_EQ(Result(run), QJsonValue(1));
    EXPECT_EQ(status_, 0);
}

// The line reader: lines cut anywhere by the pieces they arrive in come out whole; a
// line past the bound is reported once and dropped up to its end, and the next line is
// read again.
TEST(ProtocolLineReaderTest, LinesComeOutWholeAndTooLongOnesAreDropped) {
    struct Case {
        const char* what;
        QByteArray input;
        QList<QByteArray> lines;
        int tooLong;
    };
    const QByteArray longLine(40, 'x');
    // The reader below has a bound of 16: sixteen characters still come out, and the line of 40 is
    // dropped. A line break at the end adds no empty line after it.
    const Case cases[] = {
        {"two lines", "a\nbc\n", {"a", "bc"}, 0},
        {"a last line without its line break", "a\nbc", {"a", "bc"}, 0},
        {"empty lines are lines", "\n\na\n", {"", "", "a"}, 0},
        {"a line at the bound", QByteArray(16, 'y') + "\nz\n", {QByteArray(16, 'y'), "z"}, 0},
        {"a line past the bound", "a\n" + longLine + "\nb\n", {"a", "b"}, 1},
        {"a long last line", "a\n" + longLine, {"a"}, 1},
        {"two long lines", longLine + "\n" + longLine + "\nc\n", {"c"}, 2},
    };
    for (const Case& c : cases) {
        // One byte at a time cuts at every place, three cuts inside lines and at their ends, and
        // 1000 hands over each input whole, the longest being 84 bytes.
        for (const qsizetype piece : {qsizetype(1), qsizetype(3), qsizetype(1000)}) {
            ProtocolLineReader reader(16);
            QList<QByteArray> lines;
            int tooLong = 0;
            const ProtocolLineReader::Sink sink{[&lines](QByteArray line) { lines.append(line); },
                                                [&tooLong] { ++tooLong; }};
            // The last piece may be shorter: five bytes go in as three and two. Without the min,
            // sliced would reach past the end of the input.
            for (qsizetype at = 0; at < c.input.size(); at += piece)
                reader.Feed(
                    QByteArrayView(c.input).sliced(at, std::min(piece, c.input.size() - at)), sink);
            // End hands out a last line that has no line break. For a last line that is too long,
            // the report must still come just once.
            reader.End(sink);
            EXPECT_EQ(lines, c.lines) << c.what << ", pieces of " << piece;
            EXPECT_EQ(tooLong, c.tooLong) << c.what << ", pieces of " << piece;
        }
    }
}

TEST(ProtocolLineTest, LinesAreSortedIntoRequestsAnswersAndErrors) {
    using Kind = ProtocolLine::Kind;
    struct Case {
        QByteArray line;
        Kind kind;
        QJsonValue id;
        int code;
    };
    // Lines without an id parse to a null id, not an undefined one. A carriage return at the end
    // is accepted, null parameters count as none, and a result or an error without a method makes
    // an answer. Lines that are no error have the code 0.
    const Case cases[] = {
        {"", Kind::Blank, QJsonValue(), 0},
        {" \r", Kind::Blank, QJsonValue(), 0},
        {"{\"id\":1,\"method\":\"status\"}\r", Kind::Request, 1, 0},
        {"{\"method\":\"status\",\"params\":null}", Kind::Request, QJsonValue(), 0},
        {"{\"id\":2,\"result\":7}", Kind::Answer, 2, 0},
        {"{\"id\":3,\"error\":{}}", Kind::Answer, 3, 0},
        {"nope", Kind::Error, QJsonValue(), -32700},
        {"[7]", Kind::Error, QJsonValue(), -32600},
        {"{\"id\":4}", Kind::Error, 4, -32600},
        {"{\"id\":5,\"method\":[]}", Kind::Error, 5, -32600},
        {"{\"id\":6,\"method\":\"run\",\"params\":1}", Kind::Error, 6, -32602},
    };
    for (const Case& c : cases) {
        const ProtocolLine parsed = ParseProtocolLine(c.line);
        EXPECT_EQ(parsed.kind, c.kind) << c.line.constData();
        EXPECT_EQ(parsed.id, c.id) << c.line.constData();
        EXPECT_EQ(parsed.errorCode, c.code) << c.line.constData();
    }
    const ProtocolLine request =
        ParseProtocolLine("{\"id\":1,\"method\":\"run\",\"params\":{\"text\":\"a\"}}");
    EXPECT_EQ(request.method, QStringLiteral("run"));
    EXPECT_EQ(request.params.value(QStringLiteral("text")).toString(), QStringLiteral("a"));
}

}  // namespace
}  // namespace vorn
