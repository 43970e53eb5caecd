#include "tools/lsp.h"

#include <gtest/gtest.h>

#include <QJsonArray>

namespace vorn {
namespace {

QJsonObject Request(int id, const QString& method, const QJsonObject& params = {}) {
    return {{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}};
}
QJsonObject Notification(const QString& method, const QJsonObject& params = {}) {
    return {{"jsonrpc", "2.0"}, {"method", method}, {"params", params}};
}
// The value at a path of keys in nested objects.
QJsonValue Get(const QJsonObject& object, std::initializer_list<const char*> path) {
    QJsonValue value = object;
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

    sent = server.Handle(Notification("textDocument/didClose",
                                      QJsonObject{{"textDocument", QJsonObject{{"uri", uri}}}}));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(Get(sent[0], {"params", "diagnostics"}).toArray().isEmpty());

    sent = server.Handle(Request(4, "workspace/symbol"));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Get(sent[0], {"error", "code"}).toInt(), -32601);
    EXPECT_TRUE(server.Handle(Notification("$/cancelRequest")).empty());

    EXPECT_FALSE(server.Finished());
    sent = server.Handle(Request(5, "shutdown"));
    EXPECT_TRUE(Get(sent[0], {"result"}).isNull());
    server.Handle(Notification("exit"));
    EXPECT_TRUE(server.Finished());
    EXPECT_EQ(server.ExitStatus(), 0);

    LanguageServer abrupt;
    abrupt.Handle(Notification("exit"));
    EXPECT_EQ(abrupt.ExitStatus(), 1) << "exit without shutdown";
}

}  // namespace
}  // namespace vorn
