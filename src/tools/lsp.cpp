/*
 * Serves an editor's language-server session over two streams: JSON messages are read one at a
 * time, handled, and their answers written before the next is read. The state between messages is
 * the text of each open document, kept by uri, and two flags for the end of the session. A change
 * of text is answered with a fresh set of warnings from the checker. Completion, hover and
 * go-to-definition collect the program's own words again from the stored text on each request, and
 * the first two add the dictionary words, which are built once. Lines and columns are counted from
 * 0 in the text as the editor holds it.
 */
#include "tools/lsp.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <optional>
#include <string>

#include "core/dictionaries.h"
#include "platform/encoding.h"
#include "tools/checker.h"

namespace vorn {

namespace {

// Short notes on the words people meet first, shown by hover beside what the word is.
struct WordNote {
    // Both strings must end in a zero, because NoteOf passes them to QString::fromUtf16 without a
    // length.
    const char16_t* word;
    const char16_t* note;
};
// The key must be spelled exactly as the dictionary or the program spells the word, since NoteOf
// compares whole strings. An entry whose spelling matches no known word is never shown.
const WordNote kWordNotes[] = {
    {u"表示", u"を-引数の値を表示します。例: 「こんにちは」を表示"},
    {u"繰り返", u"繰り返します: Ｎ回、Ｉに1から3まで、永遠に。ブロックは「繰り返し終わり」まで。"},
    {u"ぬける", u"もし、繰り返し、または手順から抜けます。例: 繰り返しからぬける"},
    {u"抜ける", u"もし、繰り返し、または手順から抜けます。"},
    {u"飛べ", u"ラベルの次の行へ進みます。例: 開始へ飛べ（ラベルは 開始： の行）"},
    {u"終了", u"プログラムを終えます。"},
    {u"待て", u"を-引数の秒数だけ待ちます。"},
    {u"待機", u"止められるまでイベントを待ちます。"},
    {u"計算", u"を-引数を計算し、結果を「それ」に入れます。"},
    {u"足せ", u"へ-引数の変数に値を足します（を-引数がなければ 1）。"},
    {u"引け", u"へ-引数の変数から値を引きます（を-引数がなければ 1）。"},
    {u"交換", u"二つの変数の値を入れ替えます。例: ＡとＢを交換"},
    {u"作れ", u"オブジェクトを作ります。例: ボタン1を作れ"},
    {u"呼び出せ", u"ライブラリの関数を呼び出します。名前の引数には結果が書き戻されます。"},
    {u"命令", u"文を実行します。例: 「「x」を表示」をVornに命令"},
    {u"設定", u"設定の言葉に値を与えます。"},
    {u"保存", u"ファイルに保存します。"},
    {u"もし", u"条件で文を選びます。もし　条件　なら … 他なら … もし終わり"},
    {u"手順は", u"手順を定義します。手順は　名前（［引数］を） … 終わり"},
    {u"左", u"左（文字，数）: 先頭から数だけの文字。"},
    {u"右", u"右（文字，数）: 末尾から数だけの文字。"},
    {u"真ん中", u"真ん中（文字，位置，数）: 途中の文字。"},
    {u"文字数", u"文字数（文字）: 文字の数。"},
    {u"探せ", u"探せ（文字，探す文字）: 見つかった位置（なければ 0）。"},
    {u"置き換え", u"置き換え（文字，前，後）: 文字を置き換えます。"},
    {u"判別", u"判別（条件，真の値，偽の値）"},
    {u"それ", u"直前の計算や命令の結果。"},
    {u"応答", u"直前の計算や命令の結果（それ と同じ）。"},
    {u"今", u"今の日付と時刻。"},
    {u"日付", u"今日の日付。"},
    {u"乱数", u"乱数（数）: 1 から数までの乱数。"},
    {u"配列数", u"配列数（変数）: 要素の数。"},
    {u"四捨五入", u"四捨五入（数）"},
    {u"改行", u"改行の文字。"},
};

// Walks the table from the top, so the first of two equal keys would win. An empty result means
// there is no note, and Describe then leaves out the blank line as well. The kind of the word
// plays no part: a procedure named like an entry gets that entry's note too.
QString NoteOf(const QString& word) {
    for (const WordNote& note : kWordNotes)
        if (word == QString::fromUtf16(note.word)) return QString::fromUtf16(note.note);
    return {};
}

// The kind decides the wording in Describe, the icon number in CompletionKind, and which words
// Completion and Definition let through. A new kind needs a case in both switches.
enum class WordKind { Command, Function, Setting, Constant, Procedure, Label, Variable };

// One candidate for the word under the cursor. The line counts from 0 and stays -1 for dictionary
// words, so only the kinds a program defines may show it.
struct KnownWord {
    QString word;
    WordKind kind;
    int line = -1;  // where the program defines it
    QString value;  // a constant's value, a procedure's head
};

// The keys of a dictionary ("key=number,…" lines) with their values.
std::vector<std::pair<QString, QString>> DictionaryEntries(int id) {
    std::vector<std::pair<QString, QString>> entries;
    for (const QString& line : RawDictionaryText(id).split(QStringLiteral("\r\n"))) {
        const qsizetype equals = line.indexOf(u'=');
        // Skips lines without "=" (-1) and lines with an empty key (0). Only the first "="
        // separates, so a value may contain more of them.
        if (equals <= 0) continue;
        QString value = line.mid(equals + 1);
        // Strips the commas that end an entry: "12,," becomes "12", while commas inside the value
        // stay.
        while (value.endsWith(u','))
            value.chop(1);
        if (value.startsWith(u'-')) continue;  // a word that names nothing
        entries.emplace_back(line.left(equals), value);
    }
    return entries;
}

// Built on the first call and kept until the program ends, so callers may hold the reference. The
// dictionaries are therefore parsed once and not on each key press.
const std::vector<KnownWord>& DictionaryWords() {
    static const std::vector<KnownWord> words = [] {
        std::vector<KnownWord> all;
        const std::pair<int, WordKind> tables[] = {{kCommandTable, WordKind::Command},
                                                   {kFunctionTable, WordKind::Function},
                                                   {kAttributeTable, WordKind::Setting},
                                                   {kConstantTable, WordKind::Constant}};
        for (const auto& [id, kind] : tables)
            for (const auto& [key, value] : DictionaryEntries(id))
                all.push_back({key, kind, -1, value});
        return all;
    }();
    return words;
}

// Parses the whole text again on each call. The order of the groups matters to WordAt, which keeps
// the first of equally long words: a name that is both a procedure and a variable is taken as the
// procedure. Within a group the order is that of a QHash, which is not sorted and may differ
// between runs.
std::vector<KnownWord> ProgramWords(const QString& text) {
    const ProgramDefinitions found = DefinitionsOf(text);
    std::vector<KnownWord> words;
    for (auto it = found.procedures.begin(); it != found.procedures.end(); ++it)
        words.push_back(
            {it.key(), WordKind::Procedure, it.value(), found.procedureHeads.value(it.key())});
    for (auto it = found.labels.begin(); it != found.labels.end(); ++it)
        words.push_back({it.key(), WordKind::Label, it.value(), {}});
    for (auto it = found.variables.begin(); it != found.variables.end(); ++it)
        words.push_back({it.key(), WordKind::Variable, it.value(), {}});
    return words;
}

// The lines as the editor shows them, tabs and all: positions are counted in these (the
// lines a run reads have their tabs removed, which would shift every column after one).
QStringList EditorLines(const QString& text) {
    return NormalizeLineEnds(text).split(QStringLiteral("\r\n"));
}

// A line outside the text gives an empty string. No word can be found in it, so hover and
// definition then answer null.
QString LineOf(const QString& text, int line) {
    const QStringList lines = EditorLines(text);
    return line >= 0 && line < lines.size() ? lines[line] : QString();
}

// The longest word of `words` that covers `character` on the line, with its start.
std::optional<std::pair<KnownWord, int>> WordAt(const QString& lineText, int character,
                                                const std::vector<KnownWord>& words) {
    std::optional<std::pair<KnownWord, int>> best;
    for (const KnownWord& word : words) {
        if (word.word.isEmpty()) continue;
        // Only a strictly longer word replaces the best one, so on a tie the earlier entry of
        // `words` stays.
        if (best && word.word.size() <= best->first.word.size()) continue;
        // Steps on by one character, not by the word's length, so that occurrences which overlap
        // are tried too.
        for (qsizetype at = lineText.indexOf(word.word); at >= 0;
             at = lineText.indexOf(word.word, at + 1)) {
            // Both ends count, so a cursor just behind the word still finds it. In "開始へ飛べ" the
            // word "飛べ" starts at 3 and has length 2, so it is found for the positions 3, 4 and 5.
            if (at <= character && character <= at + word.word.size()) {
                best = std::make_pair(word, static_cast<int>(at));
                break;
            }
        }
    }
    return best;
}

// The column counts UTF-16 units, which is both how QString indexes its text and the protocol's
// default, so no conversion is needed.
QJsonObject Position(int line, int character) {
    return {{"line", line}, {"character", character}};
}
// The end is exclusive, as the protocol defines it: a word of two characters at column 3 has the
// range 3 to 5.
QJsonObject Range(int line, int start, int end) {
    return {{"start", Position(line, start)}, {"end", Position(line, end)}};
}

// The first line must stand on its own, because Completion cuts the text at the first line break
// and shows just that. Stored lines count from 0 and people count from 1, hence the + 1.
QString Describe(const KnownWord& word) {
    QString what;
    switch (word.kind) {
        case WordKind::Command:
            what = QStringLiteral("命令「%1」").arg(word.word);
            break;
        case WordKind::Function:
            what = QStringLiteral("関数「%1」").arg(word.word);
            break;
        case WordKind::Setting:
            what = QStringLiteral("設定の言葉「%1」（変数の名前には使えません）").arg(word.word);
            break;
        case WordKind::Constant:
            what = QStringLiteral("定数「%1」＝ %2").arg(word.word, word.value);
            break;
        case WordKind::Procedure:
            // Shows the head as the program wrote it, with its arguments, and not just the name
            // that was matched.
            what = QStringLiteral("手順「%1」（%2行目）").arg(word.value).arg(word.line + 1);
            break;
        case WordKind::Label:
            what = QStringLiteral("ラベル「%1：」（%2行目）").arg(word.word).arg(word.line + 1);
            break;
        case WordKind::Variable:
            what = QStringLiteral("変数「%1」（%2行目で値を受け取ります）")
                       .arg(word.word)
                       .arg(word.line + 1);
            break;
    }
    const QString note = NoteOf(word.word);
    return note.isEmpty() ? what : what + QStringLiteral("\n\n") + note;
}

// LSP's CompletionItemKind numbers.
int CompletionKind(WordKind kind) {
    // There is no default case, so a compiler can warn when a new WordKind is missing here.
    switch (kind) {
        case WordKind::Command:
            return 14;  // Keyword
        case WordKind::Function:
            return 3;  // Function
        case WordKind::Setting:
            return 10;  // Property
        case WordKind::Constant:
            return 21;  // Constant
        case WordKind::Procedure:
            return 2;  // Method
        case WordKind::Label:
            return 18;  // Reference
        case WordKind::Variable:
            return 6;  // Variable
    }
    return 1;
}

// The id goes back exactly as it came, number or string, since the client pairs answers with its
// requests by it.
QJsonObject Answer(const QJsonValue& id, const QJsonValue& result) {
    return {{"jsonrpc", "2.0"}, {"id", id}, {"result", result}};
}

QJsonObject Failure(const QJsonValue& id, int code, const QString& message) {
    return {{"jsonrpc", "2.0"},
            {"id", id},
            {"error", QJsonObject{{"code", code}, {"message", message}}}};
}

// What is announced here must agree with Handle. Sync kind 1 means that each change carries the
// full text; announcing incremental changes would make didChange store a fragment as the whole
// document.
QJsonObject InitializeResult() {
    const QJsonObject capabilities{
        {"textDocumentSync", QJsonObject{{"openClose", true}, {"change", 1}}},
        {"completionProvider", QJsonObject{{"resolveProvider", false}}},
        {"hoverProvider", true},
        {"definitionProvider", true},
    };
    return {{"capabilities", capabilities}, {"serverInfo", QJsonObject{{"name", "vornelia"}}}};
}

}  // namespace

// Builds a notification, which has no id. The list replaces whatever the editor showed for this
// uri, so it is sent even when empty: that is how warnings disappear after a correction or when
// the document is closed.
QJsonObject LanguageServer::Diagnostics(const QString& uri) const {
    QJsonArray diagnostics;
    const QString text = documents_.value(uri);
    const QStringList lines = EditorLines(text);
    // A closed document has no entry, and value() would give an empty text for it; the test keeps
    // the checker from running on that.
    if (documents_.contains(uri)) {
        for (const CheckWarning& warning : CheckProgram(text)) {
            const int length =
                warning.line < lines.size() ? static_cast<int>(lines[warning.line].size()) : 0;
            // The checker reports a line without a column, so the whole line is marked. Severity 2
            // is the protocol's Warning.
            diagnostics.append(QJsonObject{{"range", Range(warning.line, 0, length)},
                                           {"severity", 2},
                                           {"source", "vornelia"},
                                           {"message", warning.message}});
        }
    }
    return {{"jsonrpc", "2.0"},
            {"method", "textDocument/publishDiagnostics"},
            {"params", QJsonObject{{"uri", uri}, {"diagnostics", diagnostics}}}};
}

// Offers the same list wherever the cursor is and leaves the filtering by typed letters to the
// editor.
QJsonValue LanguageServer::Completion(const QString& uri) const {
    QJsonArray items;
    auto add = [&](const KnownWord& word) {
        items.append(QJsonObject{{"label", word.word},
                                 {"kind", CompletionKind(word.kind)},
                                 {"detail", Describe(word).section(u'\n', 0, 0)}});
    };
    // Labels, setting words and constants are left out of the list, though hover does describe
    // them.
    for (const KnownWord& word : ProgramWords(documents_.value(uri)))
        if (word.kind != WordKind::Label) add(word);
    for (const KnownWord& word : DictionaryWords())
        if (word.kind == WordKind::Command || word.kind == WordKind::Function) add(word);
    return QJsonObject{{"isIncomplete", false}, {"items", items}};
}

QJsonValue LanguageServer::Hover(const QString& uri, int line, int character) const {
    const QString text = documents_.value(uri);
    const QString lineText = LineOf(text, line);
    // The program's words come before the dictionary's, so that at equal length WordAt prefers
    // what the program defines.
    std::vector<KnownWord> words = ProgramWords(text);
    const std::vector<KnownWord>& dictionary = DictionaryWords();
    words.insert(words.end(), dictionary.begin(), dictionary.end());
    const auto found = WordAt(lineText, character, words);
    if (!found) return QJsonValue::Null;
    const auto& [word, start] = *found;
    return QJsonObject{{"contents", QJsonObject{{"kind", "plaintext"}, {"value", Describe(word)}}},
                       {"range", Range(line, start, start + static_cast<int>(word.word.size()))}};
}

// Searches among procedures and labels alone. With the other words in the list, a longer variable
// or keyword around the cursor would win in WordAt and hide the target.
QJsonValue LanguageServer::Definition(const QString& uri, int line, int character) const {
    const QString text = documents_.value(uri);
    std::vector<KnownWord> targets;
    for (const KnownWord& word : ProgramWords(text))
        if (word.kind == WordKind::Procedure || word.kind == WordKind::Label)
            targets.push_back(word);
    const auto found = WordAt(LineOf(text, line), character, targets);
    if (!found) return QJsonValue::Null;
    // The answer covers the full line of the definition, within the same document.
    const int length = static_cast<int>(LineOf(text, found->first.line).size());
    return QJsonObject{{"uri", uri}, {"range", Range(found->first.line, 0, length)}};
}

// Fields that are missing read as empty strings, 0 or empty objects, so each method can be tested
// without checking first which parameters it has.
std::vector<QJsonObject> LanguageServer::Handle(const QJsonObject& message) {
    const QString method = message.value("method").toString();
    const QJsonValue id = message.value("id");
    // A message with an id is a request and must get an answer; one without is a notification and
    // must not get an error back.
    const bool request = message.contains("id");
    const QJsonObject params = message.value("params").toObject();
    const QJsonObject document = params.value("textDocument").toObject();
    const QString uri = document.value("uri").toString();
    const QJsonObject position = params.value("position").toObject();
    const int line = position.value("line").toInt();
    const int character = position.value("character").toInt();

    if (method == "initialize") return {Answer(id, InitializeResult())};
    if (method == "shutdown") {
        // Just remembered: the loop goes on until `exit`, and the flag then makes the exit status
        // 0 instead of 1.
        shutdown_ = true;
        return {Answer(id, QJsonValue::Null)};
    }
    if (method == "exit") {
        exited_ = true;
        return {};
    }
    if (method == "textDocument/didOpen") {
        documents_.insert(uri, document.value("text").toString());
        return {Diagnostics(uri)};
    }
    if (method == "textDocument/didChange") {
        // Whole documents only (the sync kind the server announced): the last change.
        const QJsonArray changes = params.value("contentChanges").toArray();
        // With an empty list of changes the stored text stays as it was, and its warnings are
        // published again.
        if (!changes.isEmpty())
            documents_.insert(uri, changes.last().toObject().value("text").toString());
        return {Diagnostics(uri)};
    }
    if (method == "textDocument/didClose") {
        // Must come before Diagnostics, which publishes the empty list only once the uri is gone.
        documents_.remove(uri);
        return {Diagnostics(uri)};
    }
    if (method == "textDocument/completion") return {Answer(id, Completion(uri))};
    if (method == "textDocument/hover") return {Answer(id, Hover(uri, line, character))};
    if (method == "textDocument/definition") return {Answer(id, Definition(uri, line, character))};
    // -32601 is JSON-RPC's code for an unknown method.
    if (request) return {Failure(id, -32601, QStringLiteral("method not found: ") + method)};
    return {};  // notifications the server has no use for
}

namespace {

// One framed message: headers up to an empty line, then Content-Length bytes.
std::optional<QByteArray> ReadMessage(FILE* in) {
    // -1 means that no length has been read yet, which tells a missing header from a body of
    // length 0.
    long long length = -1;
    char header[1024];
    for (;;) {
        if (!std::fgets(header, sizeof header, in)) return std::nullopt;
        // Trimming removes the CR LF, so the line that ends the headers becomes empty.
        const QByteArray line = QByteArray(header).trimmed();
        if (line.isEmpty()) {
            // Empty lines before a length has arrived are skipped and do not end the headers.
            if (length >= 0) break;
            continue;
        }
        // Header names are compared without regard to case, and other headers are ignored. The
        // name with its colon is 15 characters long, so "Content-Length: 52" leaves " 52", which
        // is trimmed and read as 52.
        if (line.toLower().startsWith("content-length:"))
            length = line.mid(15).trimmed().toLongLong();
    }
    // Far beyond any program text an editor sends; a broken length cannot fill memory.
    constexpr long long kMaxMessage = 256LL * 1024 * 1024;
    if (length > kMaxMessage) return std::nullopt;
    QByteArray body(static_cast<qsizetype>(length), '\0');
    // A body cut short by the end of input gives no message at all, and LspMain then stops.
    if (length > 0 &&
        std::fread(body.data(), 1, static_cast<size_t>(length), in) != static_cast<size_t>(length))
        return std::nullopt;
    return body;
}

void WriteMessage(FILE* out, const QJsonObject& message) {
    // The length in the header must count bytes, not characters. toJson gives UTF-8, so the size
    // of this array is already the right number, also for Japanese text.
    const QByteArray body = QJsonDocument(message).toJson(QJsonDocument::Compact);
    const std::string header = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    std::fwrite(header.data(), 1, header.size(), out);
    std::fwrite(body.constData(), 1, static_cast<size_t>(body.size()), out);
    // Without the flush the answer could stay in the stream's buffer while the client waits for it
    // and sends nothing more.
    std::fflush(out);
}

}  // namespace

int LspMain(FILE* in, FILE* out) {
    LanguageServer server;
    while (!server.Finished()) {
        const std::optional<QByteArray> body = ReadMessage(in);
        // Ends with 1 even when `shutdown` came before, because only `exit` leads to ExitStatus.
        if (!body) return 1;  // the client went away without saying exit
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(*body, &error);
        // Broken JSON and valid JSON that is not an object get the same answer. Its id is null
        // because none could be read. The body has been consumed in full, so reading can go on
        // with the next message.
        if (!document.isObject()) {
            WriteMessage(out, Failure(QJsonValue::Null, -32700, QStringLiteral("parse error")));
            continue;
        }
        for (const QJsonObject& answer : server.Handle(document.object()))
            WriteMessage(out, answer);
    }
    return server.ExitStatus();
}

}  // namespace vorn
