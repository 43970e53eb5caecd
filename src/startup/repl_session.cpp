#include "startup/repl_session.h"

#include <algorithm>
#include <array>

#include "core/text_helpers.h"
#include "core/width.h"
#include "vornelia/Vorn.h"

namespace vorn {

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kProcedureHead = QStringLiteral("手順は");
const QString kProcedureEnd = QStringLiteral("終わり");
const QString kIfBlockEnd = QStringLiteral("もし終わり");
const std::array<QString, 2> kLoopWords = {QStringLiteral("繰り返"), QStringLiteral("くりかえ")};
// What may follow the loop word when it is the command of the line.
const std::array<QString, 4> kLoopEndings = {QString(), QStringLiteral("す"), QStringLiteral("し"),
                                             QStringLiteral("せ")};

// A loop runs a block only with one of these: a count, an end value, or for ever.
const std::array<QString, 3> kLoopModes = {QStringLiteral("回"), QStringLiteral("まで"),
                                           QStringLiteral("永遠")};

// The line as the run's pre-passes read it: comment cut, trimmed, おわり read as 終わり.
QString Statement(const QString& line) {
    QString text = line;
    qsizetype at = FindOutside(text, QStringLiteral("’"));
    if (at < 0) at = FindOutside(text, QStringLiteral("'"));
    if (at >= 0) text.truncate(at);
    text.remove(u'\t');
    text = Trim(text);
    if (text == QStringLiteral("おわり")) text = kProcedureEnd;
    return text;
}

bool ContainsLoopWord(const QString& text) {
    return std::any_of(kLoopWords.begin(), kLoopWords.end(),
                       [&](const QString& word) { return text.contains(word); });
}

bool OpensIfBlock(const QString& text) {
    return text.startsWith(QStringLiteral("もし")) && text != kIfBlockEnd &&
           text.endsWith(QStringLiteral("なら"));
}

bool ClosesLoop(const QString& text) {
    return ContainsLoopWord(text) && text.contains(kProcedureEnd);
}

}  // namespace

bool OpensLoopBlock(const QString& line) {
    QString text = Statement(line);
    while (text.endsWith(u'。'))
        text.chop(1);
    if (text.startsWith(QStringLiteral("もし")) || text.contains(kProcedureEnd)) return false;
    // A body in 「」 comes as the を-argument; without one the lines below are the body.
    if (FindOutside(text, QStringLiteral("を")) >= 0) return false;
    for (const QString& word : kLoopWords) {
        const qsizetype at = text.lastIndexOf(word);
        if (at < 0) continue;
        const QString rest = text.mid(at + word.size());
        if (std::find(kLoopEndings.begin(), kLoopEndings.end(), rest) == kLoopEndings.end())
            continue;
        // Without a count, an end or 永遠 the loop is reported and runs no block.
        const QString head = text.left(at);
        return std::any_of(kLoopModes.begin(), kLoopModes.end(),
                           [&](const QString& mode) { return head.contains(mode); });
    }
    return false;
}

QString DefinedProcedureName(const QString& head) {
    const QString text = Statement(head);
    if (!text.startsWith(kProcedureHead)) return QString();
    QString name = Trim(text.mid(kProcedureHead.size()));
    const qsizetype paren = name.indexOf(u'（');
    if (paren >= 0) name.truncate(paren);
    return Trim(name);
}

void BlockCollector::Classify(const QString& line) {
    const QString text = Statement(line);
    if (text.startsWith(kProcedureHead)) {
        inProcedure_ = true;
    } else if (text.startsWith(kProcedureEnd)) {
        // The end of a procedure ends whatever is open inside it; at the main level a
        // loop's pass stops at this line too.
        if (inProcedure_) {
            inProcedure_ = false;
            ifDepth_ = 0;
        }
        loopDepth_ = 0;
    } else if (OpensIfBlock(text)) {
        ++ifDepth_;
    } else if (text == kIfBlockEnd) {
        if (ifDepth_ > 0) --ifDepth_;
    } else if (ClosesLoop(text)) {
        if (loopDepth_ > 0) --loopDepth_;
    } else if (OpensLoopBlock(text)) {
        ++loopDepth_;
    }
}

bool BlockCollector::Add(const QString& line) {
    // Blank lines between statements are no chunk of their own.
    if (lines_.isEmpty() && Statement(line).isEmpty()) return false;
    lines_.append(line);
    Classify(line);
    return !Open();
}

QString BlockCollector::Take() {
    const QString chunk = lines_.join(kCrLf);
    Discard();
    return chunk;
}

void BlockCollector::Discard() {
    lines_.clear();
    ifDepth_ = loopDepth_ = 0;
    inProcedure_ = false;
}

ReplSession::ReplSession(vornelia::Vorn& engine, int32_t key) : engine_(engine), key_(key) {}

void ReplSession::Start() {
    engine_.Run(QString(), key_, QString(), false);
    ended_ = false;
}

void ReplSession::RunChunk(const QString& chunk, bool whole) {
    const qsizetype firstLineEnd = chunk.indexOf(kCrLf);
    const int32_t lines = static_cast<int32_t>(chunk.count(kCrLf)) + 1;
    const QString shown = DefinedProcedureName(firstLineEnd < 0 ? chunk : chunk.left(firstLineEnd));
    if (whole && !shown.isEmpty()) {
        const QString name = ToFullWidth(shown);
        const auto same = std::find_if(definitions_.begin(), definitions_.end(),
                                       [&](const Definition& kept) { return kept.name == name; });
        if (same != definitions_.end()) definitions_.erase(same);
        definitions_.push_back({name, shown, chunk, lines});
        return;
    }
    QString program = chunk;
    if (!definitions_.empty()) program += kCrLf + DefinitionsText();
    chunkLines_ = lines;
    engine_.Run(program, key_, QString(), true);
    ended_ = engine_.GetStatus() == 1;
}

QString ReplSession::PlaceOfLine(int32_t line) const {
    int32_t first = chunkLines_ + 1;
    if (line < first) return QString();
    for (const Definition& definition : definitions_) {
        if (line < first + definition.lines)
            return QStringLiteral("手順「%1」の%2行目").arg(definition.shown).arg(line - first + 1);
        first += definition.lines;
    }
    return QString();
}

QStringList ReplSession::Definitions() const {
    QStringList texts;
    for (const Definition& definition : definitions_)
        texts.append(definition.text);
    return texts;
}

QString ReplSession::DefinitionsText() const {
    return Definitions().join(kCrLf);
}

}  // namespace vorn
