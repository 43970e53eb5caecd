#include "language/sentence.h"

#include <QStringView>

#include "core/bracket_tracker.h"
#include "core/dictionaries.h"
#include "core/objects.h"
#include "core/runtime.h"
#include "core/text_helpers.h"
#include "language/conditions.h"
#include "language/values.h"

namespace vorn {

namespace {

const QString kWo = QStringLiteral("を");
const QString kHe = QStringLiteral("へ");
const QString kNi = QStringLiteral("に");
const QString kDe = QStringLiteral("で");
const QString kMarker = QString(kParticleMarker);
const QString kMarkerComma = QString(kParticleMarker) + u'、';
const QString kMarkedHe = QStringLiteral("へ") + kParticleMarker;

bool IsArgumentSeparator(QChar c) {
    return c == u'、' || c == u'，' || c == u',';
}

// The first "は" directly followed by "、", " " or "　" outside brackets: the topic
// marker of an assignment such as Ａは、５.
qsizetype FindTopicMarker(const QString& text) {
    qsizetype at = text.indexOf(u'は');
    if (at < 0) return -1;
    BracketTracker tracker(text, kAllOpeners, kAllClosers);
    for (; at >= 0; at = text.indexOf(u'は', at + 1)) {
        if (at + 1 >= text.size()) return -1;
        const QChar next = text[at + 1];
        if (next != u'、' && next != u' ' && next != u'　') continue;
        if (!tracker.InsideForward(at)) return at;
    }
    return -1;
}

// The position of the space that ends a leading keyword: the first ideographic space,
// or the first space when there is none.
qsizetype FirstSpace(const QString& text) {
    const qsizetype wide = text.indexOf(u'　');
    return wide >= 0 ? wide : text.indexOf(u' ');
}

// True when the word is a key of the command dictionary. The lookup is only a question
// here, so the comma count of the statement's own lookup is left alone.
bool IsCommandKeyword(Runtime& rt, const QString& word) {
    if (word.isEmpty()) return false;
    const int16_t savedCommaCount = rt.ArgCommaCount;
    const bool known = FindExact(rt, word, DictionaryText(kCommandTable)) >= 0;
    rt.ArgCommaCount = savedCommaCount;
    return known;
}

// Marks the last occurrence of the particle outside brackets; false when there is none.
bool MarkLast(QString& marked, const QString& particle) {
    const qsizetype at = FindLastOutside(marked, particle);
    if (at < 0) return false;
    marked.insert(at + particle.size(), kParticleMarker);
    return true;
}

// The shared steps of the particle extractions: mark every requested particle, split
// the marked sentence and fill the slots. Returns the pieces of the split.
QStringList ExtractParticles(Runtime& rt, QStringList& slots) {
    const QStringList particles = slots;
    for (qsizetype i = 0; i < slots.size(); ++i) {
        slots[i].clear();
        if (!particles[i].isEmpty()) MarkLast(rt.MarkedSentence, particles[i]);
    }
    rt.MarkedSentence.replace(kMarkerComma, kMarker);

    const QStringList pieces = rt.MarkedSentence.split(kParticleMarker);
    for (const QString& piece : pieces) {
        for (qsizetype i = 0; i < particles.size(); ++i) {
            const QString& particle = particles[i];
            if (particle.isEmpty()) continue;
            if (piece.endsWith(particle)) {
                slots[i] = Trim(piece.chopped(particle.size()));
            } else if (piece.endsWith(kWo)) {
                rt.ArgWo = Trim(piece.chopped(1));
            } else if (piece.endsWith(kHe)) {
                rt.ArgHe = Trim(piece.chopped(1));
            }
        }
    }
    return pieces;
}

// Calls back with the bounds [start, end) of every argument piece, in order, until the
// callback answers false. Separators inside "（）" or "「」" do not split.
template <class Callback>
void ForEachArgumentPiece(const QString& text, Callback&& callback) {
    qsizetype pieceStart = 0;
    qsizetype at = 0;
    while (at < text.size() && !IsArgumentSeparator(text[at]))
        ++at;
    if (at < text.size()) {
        BracketTracker tracker(text, kQuoteOpeners, kQuoteClosers);
        for (; at < text.size(); ++at) {
            if (!IsArgumentSeparator(text[at]) || tracker.InsideForward(at)) continue;
            if (!callback(pieceStart, at)) return;
            pieceStart = at + 1;
        }
    }
    callback(pieceStart, text.size());
}

}  // namespace

bool IsIfStatement(const QString& text) {
    if (text.size() < 3 || !text.startsWith(u"もし")) return false;
    const QChar after = text[2];
    return after == u'　' || after == u' ' || after == u'、';
}

int32_t ParseSentence(Runtime& rt, const QString& sentence) {
    const QString text = Trim(sentence);

    if (IsIfStatement(text)) {
        rt.CommandWord = QStringLiteral("もし");
        rt.ArgWo = text.mid(3);
        rt.MarkedSentence = text;
        IfStatement(rt);
        return kSentenceDone;
    }

    // Assignments: Ａは、５ (the separator after は is part of the marker) or Ａ＝５.
    QString name;
    QString value;
    bool assignment = false;
    if (const qsizetype at = FindTopicMarker(text); at >= 0) {
        name = text.left(at);
        value = text.mid(at + 2);
        assignment = true;
    } else {
        QString equals = text;
        equals.replace(u'＝', u'=');
        if (const qsizetype eq =
                FindFirstOutsidePairs(equals, QStringLiteral("="), 0, kAllOpeners, kAllClosers);
            eq >= 0) {
            name = text.left(eq);
            value = text.mid(eq + 1);
            assignment = true;
        }
    }
    if (assignment) {
        rt.CommandWord = Trim(name);
        rt.ArgWo = Trim(value);
        if (!rt.CommandWord.contains(u'の')) return kSentenceAssignment;
        ObjectSystem* objects = Objects(rt);
        if (!objects || !objects->IsProperty(rt, rt.CommandWord)) return kSentenceAssignment;
        // The property setter may run script code: hand it copies, not the registers.
        const QString property = rt.CommandWord;
        const QString valueText = rt.ArgWo;
        objects->AssignProperty(rt, property, valueText);
        return kSentenceDone;
    }

    // A command sentence: mark the last を, then the last へ (else に, read as へ, else
    // a で that does not open the sentence).
    QString marked = text;
    MarkLast(marked, kWo);
    if (!MarkLast(marked, kHe)) {
        if (const qsizetype ni = FindLastOutside(marked, kNi); ni >= 0) {
            marked.replace(ni, 1, kMarkedHe);
        } else if (const qsizetype de = FindLastOutside(marked, kDe); de > 0) {
            marked.insert(de + 1, kParticleMarker);
        }
    }
    marked.replace(kMarkerComma, kMarker);

    // 表示　こんにちは: a keyword, a space and an argument whose characters only look
    // like particles (the に of こんにちは). When no particle ends before the first space
    // and the word before it is a command keyword, the sentence has no particle at all.
    if (const qsizetype space = FirstSpace(marked);
        space >= 0 && marked.indexOf(kParticleMarker) > space) {
        const qsizetype textSpace = FirstSpace(text);
        if (const QString head = Trim(text.left(textSpace)); IsCommandKeyword(rt, head)) {
            marked = text;
        }
    }
    rt.MarkedSentence = marked;

    rt.ArgWo.clear();
    rt.ArgHe.clear();
    rt.ArgDe.clear();
    const QStringList pieces = marked.split(kParticleMarker);
    for (const QString& piece : pieces) {
        if (piece.endsWith(kWo)) {
            rt.ArgWo = Trim(piece.chopped(1));
        } else if (piece.endsWith(kHe)) {
            rt.ArgHe = Trim(piece.chopped(1));
        }
    }

    if (pieces.size() == 1) {
        // No particle: keyword, space, argument (表示　こんにちは).
        if (const qsizetype space = FirstSpace(text); space >= 0) {
            rt.CommandWord = text.left(space);
            rt.ArgWo = text.mid(space + 1);
        } else {
            rt.CommandWord = text;
        }
    } else if (pieces.size() == 2 && !rt.ArgHe.isEmpty() &&
               (text.contains(u"へ　") || text.contains(u"へ "))) {
        // A keyword that ends in へ, written first: 右へ　90.
        rt.CommandWord = pieces[0];
        rt.ArgWo = Trim(pieces[1]);
        return kSentenceCommand;
    } else {
        rt.CommandWord = pieces.back();
    }
    rt.CommandWord = Trim(rt.CommandWord);
    return kSentenceCommand;
}

void ExtractParticleArgs(Runtime& rt, QStringList& slots) {
    ExtractParticles(rt, slots);
}

QString ExtractParticleList(Runtime& rt, const QString& particles) {
    QStringList slots = particles.split(u'\t');
    const QStringList pieces = ExtractParticles(rt, slots);
    rt.CommandWord = pieces.back();
    return slots.join(u'\t');
}

void SplitArguments(Runtime& rt, const QString& text, bool evaluate, QStringList& slots) {
    // ValueOf may overwrite the register the text came from (FunctionArg, ArgWo …):
    // keep a copy of our own, which costs only a reference count.
    const QString source = text;
    qsizetype index = 0;
    ForEachArgumentPiece(source, [&](qsizetype start, qsizetype end) {
        if (index >= slots.size()) return false;
        const QString piece = source.mid(start, end - start);
        slots[index] = evaluate ? ValueOf(rt, piece) : piece;
        ++index;
        return true;
    });
}

QStringList SplitArgumentPieces(const QString& text, qsizetype limit) {
    QStringList pieces;
    ForEachArgumentPiece(text, [&](qsizetype start, qsizetype end) {
        pieces.append(text.mid(start, end - start));
        return limit < 0 || pieces.size() < limit;
    });
    return pieces;
}

QString EvaluateList(Runtime& rt, const QString& text) {
    const QString source = text;
    QString joined;
    QString single;
    int count = 0;
    ForEachArgumentPiece(source, [&](qsizetype start, qsizetype end) {
        QString value = ValueOf(rt, source.mid(start, end - start));
        if (count > 0) joined += u',';
        joined += EscapeSeparators(value);
        if (count == 0) single = std::move(value);
        ++count;
        return true;
    });
    return count == 1 ? single : joined;
}

QString EscapeSeparators(QString text) {
    // Most values hold no separator: then the text is returned without a pass per sign.
    bool any = false;
    for (QChar c : text) any = any || c == u',' || c == u'，' || c == u'、';
    if (!any) return text;
    text.replace(u',', QStringLiteral("{**}"));
    text.replace(u'，', QStringLiteral("{*/}"));
    text.replace(u'、', QStringLiteral("{//}"));
    return text;
}

QString UnescapeSeparators(QString text) {
    if (!text.contains(u'{')) return text;
    text.replace(QStringLiteral("{**}"), QStringLiteral(","));
    text.replace(QStringLiteral("{*/}"), QStringLiteral("，"));
    text.replace(QStringLiteral("{//}"), QStringLiteral("、"));
    return text;
}

}  // namespace vorn
