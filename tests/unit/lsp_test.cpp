/*
 * Drives a LanguageServer in process: each test hands JSON-RPC messages to Handle and examines the
 * list of messages that comes back, with no transport in between. A request yields its response,
 * while a notification yields nothing or the diagnostics the server publishes for a document. The
 * server remembers open documents from one call to the next, so the order matters: a text is
 * opened before it is changed, hovered over or searched for definitions. Lines and characters are
 * counted from zero.
 */
#include "tools/lsp.h"

#include <gtest/gtest.h>

#include <QJsonArray>

namespace vorn {
namespace {

QJsonObject Request(int id, const QString& method, const QJsonObject& params = {}) {
    return {{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}};
}
// Without an id there is nothing to respond to, so whatever Handle returns for such a message is a
// message the server sends unasked.
QJsonObject Notification(const QString& method, const QJsonObject& params = {}) {
    return {{"jsonrpc", "2.0"}, {"method", method}, {"params", params}};
}
// The value at a path of keys in nested objects.
QJsonValue Get(const QJsonObject& object, std::initializer_list<const char*> path) {
    QJsonValue value = object;
    // A step that is missing or not an object gives Undefined instead of failing. At the end of a
    // path toInt then reads 0 and toArray an empty array, but isNull stays false, so the isNull
    // checks below demand an explicit null.
    for (const char* key : path)
        value = value.toObject().value(QLatin1String(key));
    return value;
}
QJsonObject Document(const QString& uri, const QString& text) {
    return {{"textDocument", QJsonObject{{"uri", uri}, {"text", text}}}};
}

// What the editor client covers less directly: the life cycle, documents that come and
// go, and requests the server does not know.
TEST(LanguageServer, FollowsDocumentsAndTheLifeCycle) {
    LanguageServer server;
    const auto init = server.Handle(Request(1, "initialize"));
    ASSERT_EQ(init.size(), 1u);
    EXPECT_TRUE(Get(init[0], {"result", "capabilities", "definitionProvider"}).toBool());
    EXPECT_TRUE(server.Handle(Notification("initialized")).empty());

    const QString uri = "file:///a.vorn";
    // The text is a lone jump to the label 無い, which is defined nowhere, hence exactly one
    // diagnostic.
    auto sent = server.Handle(
        Notification("textDocument/didOpen", Document(uri, QString::fromUtf16(u"無いへ飛べ"))));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Get(sent[0], {"method"}).toString(), "textDocument/publishDiagnostics");
    EXPECT_EQ(Get(sent[0], {"params", "diagnostics"}).toArray().size(), 1);

    QJsonObject change{
        {"textDocument", QJsonObject{{"uri", uri}}},
        {"contentChanges",
         QJsonArray{QJsonObject{{"text", "x"}},
                    QJsonObject{{"text", QString::fromUtf16(u"無い：\n無いへ飛べ")}}}}};
    sent = server.Handle(Notification("textDocument/didChange", change));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(Get(sent[0], {"params", "diagnostics"}).toArray().isEmpty())
        << "the last change counts";

    // Definition of the label from the jump, and nothing on a word that names nothing.
    QJsonObject at{{"textDocument", QJsonObject{{"uri", uri}}},
                   {"position", QJsonObject{{"line", 1}, {"character", 1}}}};
    sent = server.Handle(Request(2, "textDocument/definition", at));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Get(sent[0], {"result", "range", "start", "line"}).toInt(), 0);
    at["position"] = QJsonObject{{"line", 5}, {"character", 0}};
    sent = server.Handle(Request(3, "textDocument/definition", at));
    EXPECT_TRUE(Get(sent[0], {"result"}).isNull());

    // Closing publishes an empty list for the document.
    sent = server.Handle(Notification("textDocument/didClose",
                                      QJsonObject{{"textDocument", QJsonObject{{"uri", uri}}}}));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(Get(sent[0], {"params", "diagnostics"}).toArray().isEmpty());

    sent = server.Handle(Request(4, "workspace/symbol"));
    ASSERT_EQ(sent.size(), 1u);
    // -32601 is JSON-RPC's "method not found". An unknown request still needs a response, since
    // the client waits for its id.
    EXPECT_EQ(Get(sent[0], {"error", "code"}).toInt(), -32601);
    EXPECT_TRUE(server.Handle(Notification("$/cancelRequest")).empty());

    EXPECT_FALSE(server.Finished());
    sent = server.Handle(Request(5, "shutdown"));
    EXPECT_TRUE(Get(sent[0], {"result"}).isNull());
    server.Handle(Notification("exit"));
    EXPECT_TRUE(server.Finished());
    EXPECT_EQ(server.ExitStatus(), 0);

    // A fresh server is needed because the first has already seen shutdown, which is what made its
    // exit status 0.
    LanguageServer abrupt;
    abrupt.Handle(Notification("exit"));
    EXPECT_EQ(abrupt.ExitStatus(), 1) << "exit without shutdown";
}

// Positions count UTF-16 code units of the line as the editor holds it: a character
// outside the BMP counts two, a tab counts one, and CR LF ends a line like LF.
TEST(LanguageServer, CountsPositionsInUtf16UnitsOfTheEditorsLines) {
    LanguageServer server;
    server.Handle(Request(1, "initialize"));
    const QString uri = "file:///positions.vorn";
    const auto opened = server.Handle(Notification(
        "textDocument/didOpen",
        Document(uri, QString::fromUtf16(u"\t𠮷＝1\r\n「𠮷𠮷」を表示\r\n\t\t挨拶\r\n"
                                         u"手順は　挨拶\r\n終わり\r\n\t無いへ飛べ\r\n"))));
    ASSERT_EQ(opened.size(), 1u);
    const QJsonArray diagnostics = Get(opened[0], {"params", "diagnostics"}).toArray();
    ASSERT_EQ(diagnostics.size(), 1);
    EXPECT_EQ(Get(diagnostics[0].toObject(), {"range", "start", "line"}).toInt(), 5);
    // One tab and the five characters of 無いへ飛べ make 6.
    EXPECT_EQ(Get(diagnostics[0].toObject(), {"range", "end", "character"}).toInt(), 6)
        << "the whole line, its tab included";

    // `start` and `end` bound the hovered word on its line, with `end` one past its last unit.
    struct HoverCase {
        int line, character;
        const char16_t* shows;  // the beginning of the hover text
        int start, end;
    };
    const HoverCase cases[] = {
        {1, 7, u"命令「表示」", 7, 9},  // after two characters of two units each
        {1, 8, u"命令「表示」", 7, 9},
        {2, 2, u"手順「挨拶」", 2, 4},  // after two tabs
        {0, 1, u"変数「𠮷」", 1, 3},    // the name itself is two units long
    };
    int id = 2;
    for (const HoverCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.line << ":" << c.character);
        const QJsonObject at{
            {"textDocument", QJsonObject{{"uri", uri}}},
            {"position", QJsonObject{{"line", c.line}, {"character", c.character}}}};
        const auto sent = server.Handle(Request(id++, "textDocument/hover", at));
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_TRUE(Get(sent[0], {"result", "contents", "value"})
                        .toString()
                        .startsWith(QString::fromUtf16(c.shows)))
            << Get(sent[0], {"result", "contents", "value"}).toString().toStdString();
        EXPECT_EQ(Get(sent[0], {"result", "range", "start", "character"}).toInt(), c.start);
        EXPECT_EQ(Get(sent[0], {"result", "range", "end", "character"}).toInt(), c.end);
    }

    const QJsonObject onCall{{"textDocument", QJsonObject{{"uri", uri}}},
                             {"position", QJsonObject{{"line", 2}, {"character", 3}}}};
    const auto sent = server.Handle(Request(id, "textDocument/definition", onCall));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Get(sent[0], {"result", "range", "start", "line"}).toInt(), 3);
    EXPECT_EQ(Get(sent[0], {"result", "range", "end", "character"}).toInt(), 6);
}

}  // namespace
}  // namespace vorn
