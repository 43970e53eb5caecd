#include "tools/checker.h"

#include <QSet>
#include <algorithm>
#include <cstdio>
#include <optional>

#include "core/dictionaries.h"
#include "core/number_text.h"
#include "core/program.h"
#include "core/runtime.h"
#include "core/statement_cache.h"
#include "core/text_helpers.h"
#include "core/width.h"
#include "engine/program_file.h"
#include "language/sentence.h"
#include "language/values.h"
#include "platform/encoding.h"

namespace vorn {

namespace {

const QString kProcedureHead = QStringLiteral("手順は");
const QString kProcedureHeadSpaced = QStringLiteral("手順は　");
const QString kProcedureEnd = QStringLiteral("終わり");
const QString kIfBlockEnd = QStringLiteral("もし終わり");
const QString kOperatorCharacters = QStringLiteral("＋－＊×／÷＾％￥+-*/^%\\");

// Command numbers the checker reads in its own way; every other command's を-argument
// is read as a value.
enum Command : int32_t {
    kDisplay = 1,
    kLoop = 2,
    kMake = 3,
    kUse = 9,
    kEnd = 10,
    kJump = 12,
    kLeave = 17,
    kErase = 23,
    kAdd = 25,
    kSubtract = 26,
    kOrder = 27,
    kSetting = 29,
    kDeclare = 32,
    kNativeCall = 35,
    kSwap = 44,
    kChange = 8,
};

// Commands whose を-argument names things (objects, labels, settings, targets) rather
// than giving a value.
bool ArgumentIsNoValue(int32_t command) {
    switch (command) {
        case kMake:
        case kUse:
        case kEnd:
        case kJump:
        case kLeave:
        case kErase:
        case kSetting:
        case kDeclare:
        case kChange:
            return true;
        default:
            return false;
    }
}

// Words that end a condition in front of なら.
const QStringList kComparisonWords = {QStringLiteral("より上"),   QStringLiteral("より下"),
                                      QStringLiteral("以上"),     QStringLiteral("以下"),
                                      QStringLiteral("のどれか"), QStringLiteral("でない")};
// Full-width comparison operators, in the order a condition looks for them.
const QStringList kComparisonOperators = {QStringLiteral("＞＝"), QStringLiteral("＜＝"),
                                          QStringLiteral("＜＞"), QStringLiteral("＞"),
                                          QStringLiteral("＜"),   QStringLiteral("＝")};

QString Message(int number) {
    return LookupText(kMessageTable, QString::number(number));
}

// Names compare as the run finds them: in any letter case, half-width forms as their
// full-width forms.
QString Key(const QString& name) {
    return ToFullWidth(Trim(name)).toCaseFolded();
}

// The text before the first "（" or "(": the variable of an element assignment.
QString BaseName(const QString& name) {
    qsizetype cut = name.indexOf(u'（');
    const qsizetype half = name.indexOf(u'(');
    if (cut < 0 || (half >= 0 && half < cut)) cut = half;
    return Trim(cut >= 0 ? name.left(cut) : name);
}

// A word a reader would take for a variable: no brackets, quotes, separators, spaces,
// operators or property の, not a number and not starting with a digit.
bool LooksLikeName(const QString& text) {
    if (text.isEmpty() || IsNumberText(text)) return false;
    if (IsDigit(NumberChar(text.front()))) return false;
    static const QString forbidden = QStringLiteral("「」（）()［］[]{}、，,。 　\"'’：:.;の") +
                                     kOperatorCharacters +
                                     QStringLiteral("＆＝=＜＞<>!！?？#＃$＄@＠");
    for (QChar c : text)
        if (forbidden.contains(c)) return false;
    return true;
}

// The positions of `mark` outside the bracket pairs, in one pass. An unmatched closer
// does not count; an opener never closed hides the rest of the text.
std::vector<qsizetype> TopLevel(const QString& text, QChar mark, const QString& openers,
                                const QString& closers) {
    std::vector<qsizetype> found;
    std::vector<int> depths(static_cast<size_t>(openers.size()), 0);
    int open = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (const qsizetype pair = openers.indexOf(c); pair >= 0) {
            ++depths[static_cast<size_t>(pair)];
            ++open;
        } else if (const qsizetype pair = closers.indexOf(c);
                   pair >= 0 && depths[static_cast<size_t>(pair)] > 0) {
            --depths[static_cast<size_t>(pair)];
            --open;
        } else if (c == mark && open == 0) {
            found.push_back(i);
        }
    }
    return found;
}

bool IsQuoted(const QString& text) {
    return text.size() >= 2 && text.startsWith(u'「') && text.endsWith(u'」');
}

// Where a program line leaves 「 or （ open: quotes are counted first, parentheses only
// outside them, and a comment outside both ends the count.
struct OpenBrackets {
    bool quote = false;
    bool parenthesis = false;
};
OpenBrackets OpenOnLine(const QString& line) {
    int quotes = 0;
    int parentheses = 0;
    for (QChar c : line) {
        if (c == u'「') {
            ++quotes;
        } else if (c == u'」') {
            if (quotes > 0) --quotes;
        } else if (quotes == 0) {
            if (c == u'（')
                ++parentheses;
            else if (c == u'）' && parentheses > 0)
                --parentheses;
            else if (parentheses == 0 && (c == u'’' || c == u'\''))
                break;
        }
    }
    return {quotes > 0, parentheses > 0};
}

// A read of a name whose value matters: an operand of arithmetic, a group of an
// interpolation, the left side of a condition. A bare word elsewhere is its own value
// by design and is not a read.
struct Read {
    QString name;
    int line;
};

// A call with an argument list, Ｎ（…）: a variable, a function or a procedure.
struct Call {
    QString name;
    int line;
};

// A statement naming a command that is no keyword: a procedure, or nothing.
struct CommandCall {
    QString word;
    QString text;     // the whole sentence, which may itself name a procedure
    QString subject;  // the text before the first の, for object and host statements
    int line;
};

struct SettingAssignment {
    QString name;
    int line;
};

struct OpenBlock {
    int line;
};

// Counts how deep the reading of a value or a statement has gone: texts nest without
// bound (brackets in brackets), the checker's stack does not.
class Descent {
  public:
    explicit Descent(int& depth) : depth_(depth) { ++depth_; }
    ~Descent() { --depth_; }
    Descent(const Descent&) = delete;
    Descent& operator=(const Descent&) = delete;
    bool TooDeep() const { return depth_ > kMaxDepth; }

  private:
    static constexpr int kMaxDepth = 200;
    int& depth_;
};

class Checker {
  public:
    explicit Checker(const QString& text) {
        lines_ = ProgramLinesOf(text);
        programText_ = lines_.join(QStringLiteral("\r\n"));
        raw_ = lines_;
        CutCommentsAndMeasureDepths();
    }

    std::vector<CheckWarning> Run() {
        FindProcedures();
        for (int i = 0; i < lines_.size(); ++i)
            CheckLine(i);
        CloseProcedure(static_cast<int>(lines_.size()));
        ResolveNames();
        std::stable_sort(
            warnings_.begin(), warnings_.end(),
            [](const CheckWarning& a, const CheckWarning& b) { return a.line < b.line; });
        return warnings_;
    }

    ProgramDefinitions Definitions() {
        FindProcedures();
        for (int i = 0; i < lines_.size(); ++i)
            CheckLine(i);
        ProgramDefinitions found;
        found.procedures = procedureLines_;
        found.procedureHeads = procedureHeads_;
        for (int i = 0; i < raw_.size(); ++i)
            if (raw_[i].endsWith(u'：') && !found.labels.contains(raw_[i].chopped(1)))
                found.labels.insert(raw_[i].chopped(1), i);
        found.variables = variableLines_;
        return found;
    }

  private:
    // ---- Preparation, as the run prepares its lines ----------------------------------

    void CutCommentsAndMeasureDepths() {
        std::vector<int32_t> depths;
        int32_t depth = 0;
        for (QString& line : lines_) {
            qsizetype at = FindOutside(line, QStringLiteral("’"));
            if (at < 0) at = FindOutside(line, QStringLiteral("'"));
            if (at >= 0) line.truncate(at);
            const QString t = Trim(line);
            depths.push_back(depth);
            if (IsIfBlockHead(t))
                ++depth;
            else if (t == kIfBlockEnd && depth > 0)
                --depth;
        }
        program_.Prepare(programText_, raw_, std::move(depths));
        for (QString& line : lines_)
            line = Trim(line);
    }

    static bool IsIfBlockHead(const QString& t) {
        return t.startsWith(QStringLiteral("もし")) && t != kIfBlockEnd &&
               t.endsWith(QStringLiteral("なら"));
    }

    void FindProcedures() {
        for (int i = 0; i < lines_.size(); ++i) {
            const QString& line = lines_[i];
            if (!line.startsWith(kProcedureHeadSpaced)) continue;
            QString name = line.mid(4);
            QString parameters;
            if (const qsizetype paren = name.indexOf(u'（'); paren >= 0) {
                parameters = StripPair(name.mid(paren), u'（', u'）');
                name.truncate(paren);
            }
            name = Trim(name);
            procedures_.insert(Key(name));
            if (!procedureLines_.contains(name)) procedureLines_.insert(name, i);
            procedureHeads_.insert(name, line.mid(4));
            QStringList particles;
            for (QString item : SplitArgumentPieces(parameters)) {
                const qsizetype open = item.indexOf(u'［');
                const qsizetype close = item.indexOf(u'］');
                if (open < 0 || close < open) continue;
                Assign(item.mid(open + 1, close - open - 1), i);
                particles.append(Trim(item.mid(close + 1)));
            }
            if (!particles.isEmpty()) procedureParticles_.insert(Key(name), particles);
        }
    }

    // ---- The structure of the lines --------------------------------------------------

    void CheckLine(int i) {
        const QString& line = lines_[i];
        ReportOpenBrackets(i);
        ProgramNode& node = program_.Node(statements_, lines_, i);
        if (node.kind == LineKind::ProcedureEnd) {
            CloseProcedure(i);
            return;
        }
        if (line.startsWith(kProcedureHead)) {
            CloseProcedure(i);
            // The body is skipped like any other, but only a head with the ideographic
            // space is found by a call.
            if (!line.startsWith(kProcedureHeadSpaced))
                Warn(i,
                     QStringLiteral(
                         "「手順は」の後が全角スペースではないので、この手順は呼び出せません。"));
            procedureOpen_ = true;
            procedureName_ = Trim(line.mid(4).section(u'（', 0, 0));
            procedureLine_ = i;
            return;
        }
        if (node.label || line.isEmpty()) return;  // the walk never runs a label line
        if (node.ifRole == IfRole::End) {
            if (openIfs_.empty())
                Warn(i, QStringLiteral("「もし終わり」の前に、それが終える「もし」がありません。"));
            else
                openIfs_.pop_back();
            return;
        }
        if (node.ifRole == IfRole::Otherwise) return;
        if (node.kind == LineKind::LoopClosing) {
            if (openLoops_.empty())
                Warn(
                    i,
                    QStringLiteral("「%1」の前に、それが終える「繰り返」がありません。").arg(line));
            else
                openLoops_.pop_back();
            return;
        }
        if (node.ifRole == IfRole::OtherwiseIf) {
            CheckIf(line.mid(4), i);
            return;
        }
        loopBlockOpened_ = false;
        CheckText(line, i);
        if (IsIfBlockHead(line)) openIfs_.push_back({i});
        if (loopBlockOpened_) openLoops_.push_back({i});
    }

    // The end of a procedure (its 終わり, the next head or the end of the program):
    // blocks still open inside it never find their end.
    void CloseProcedure(int line) {
        for (const OpenBlock& block : openIfs_)
            Warn(block.line, Message(24));
        for (const OpenBlock& block : openLoops_)
            Warn(block.line, QStringLiteral("「繰り返し終わり」がありません。"));
        openIfs_.clear();
        openLoops_.clear();
        if (procedureOpen_ && (line >= lines_.size() || lines_[line] != kProcedureEnd))
            Warn(procedureLine_,
                 QStringLiteral("手順「%1」の「終わり」がありません。").arg(procedureName_));
        procedureOpen_ = false;
    }

    void ReportOpenBrackets(int i) {
        const OpenBrackets open = OpenOnLine(raw_[i]);
        if (open.quote) Warn(i, QStringLiteral("「 がこの行で閉じていません。") + Message(22));
        if (open.parenthesis)
            Warn(i, QStringLiteral("（ がこの行で閉じていません。") + Message(23));
    }

    // ---- Sentences -------------------------------------------------------------------

    // A statement text as the executor splits it at its last "。": a text before it that
    // holds なら is one もし statement with its branches.
    void CheckText(const QString& text, int line) {
        const QString t = Trim(text);
        if (t.isEmpty()) return;
        const std::vector<qsizetype> stops = TopLevel(t, u'。', kAllOpeners, kAllClosers);
        const qsizetype nara = t.indexOf(QStringLiteral("なら"));
        // A "。" after なら belongs to the branches of a もし (or of what looks like one).
        if (stops.empty() || (nara >= 0 && nara + 2 <= stops.back())) {
            CheckSentence(t, line);
            return;
        }
        qsizetype from = 0;
        for (const qsizetype stop : stops) {
            if (const QString sentence = Trim(t.mid(from, stop - from)); !sentence.isEmpty())
                CheckSentence(sentence, line);
            from = stop + 1;
        }
        if (const QString sentence = Trim(t.mid(from)); !sentence.isEmpty())
            CheckSentence(sentence, line);
    }

    void CheckSentence(const QString& sentence, int line) {
        if (IsIfStatement(sentence)) {
            CheckIf(sentence.mid(3), line);
            return;
        }
        CheckComparisonOutsideIf(sentence, line);
        const int32_t code = ParseSentence(rt_, sentence);
        if (code == kSentenceAssignment)
            CheckAssignment(rt_.CommandWord, rt_.ArgWo, line);
        else if (code == kSentenceCommand)
            CheckCommand(sentence, line);
    }

    void CheckComparisonOutsideIf(const QString& sentence, int line) {
        for (const QString& word : kComparisonWords) {
            if (word == QStringLiteral("でない")) continue;  // でないなら is an else line
            if (FindOutside(sentence, word + QStringLiteral("なら")) >= 0) {
                Warn(line, QStringLiteral("比べる言葉「%1」が「もし」の外にあります。").arg(word));
                return;
            }
        }
        for (const QString& space : {QStringLiteral("　なら"), QStringLiteral(" なら")}) {
            const qsizetype at = FindOutside(sentence, space);
            if (at >= 0 && (at + 3 == sentence.size() || IsTrimSpace(sentence[at + 3]))) {
                Warn(line, QStringLiteral("比べる言葉「なら」が「もし」の外にあります。"));
                return;
            }
        }
    }

    void CheckAssignment(const QString& target, const QString& value, int line) {
        CheckValue(value, line);
        // A name with の is an object's property or, when there is no such object, a
        // variable: taken as a variable either way, since reads with の are not checked.
        const QString name = BaseName(target);
        if (name != target) CheckIndexList(target.mid(name.size()), line);
        if (LookupNumber(kAttributeTable, target) != -1) {
            settingAssignments_.push_back({target, line});
            return;
        }
        Assign(name, line);
    }

    void CheckIndexList(const QString& indexList, int line) {
        const QString inner = Trim(indexList);
        if (inner.size() < 2) return;
        for (const QString& piece : SplitArgumentPieces(inner.mid(1, inner.size() - 2)))
            CheckValue(piece, line);
    }

    void CheckCommand(const QString& sentence, int line) {
        const QString word = rt_.CommandWord;
        const QString argWo = rt_.ArgWo;
        const QString argHe = rt_.ArgHe;
        const int32_t command = CommandNumber(word);
        if (command == -1) {
            CheckProcedureCall(sentence, word, line);
            return;
        }
        switch (command) {
            case kLoop:
                CheckLoop(line);
                return;
            case kJump:
                CheckJump(argHe, line);
                return;
            case kAdd:
            case kSubtract:
                Assign(argHe, line);
                CheckValue(argWo, line);
                return;
            case kSwap: {
                QStringList slots = {QStringLiteral("と")};
                ExtractParticleArgs(rt_, slots);
                Assign(slots[0], line);
                Assign(rt_.ArgWo, line);
                return;
            }
            case kNativeCall:
                // The pieces of the argument list that are names get the values back.
                for (const QString& piece : SplitArgumentPieces(argWo))
                    Assign(piece, line);
                return;
            case kMake:
                objects_.insert(Key(argWo));
                for (const QString& piece : SplitArgumentPieces(argWo))
                    objects_.insert(Key(piece));
                return;
            case kOrder:
                CheckOrder(argWo, argHe, line);
                return;
            case kDeclare:
            case kUse:
                // Declarations bind words of their own: their callers cannot be told from
                // misspellings without running them.
                declares_ = true;
                return;
            default:
                break;
        }
        if (!ArgumentIsNoValue(command))
            for (const QString& piece : SplitArgumentPieces(argWo))
                CheckValue(piece, line);
        // A command's へ-argument may be the variable it stores into.
        if (command != kDisplay && command != kOrder) Assign(argHe, line);
    }

    // 命令 to the interpreter runs its を-argument as a statement: a literal one is checked
    // as one; a statement made at run time may give any name a value, so names are then
    // not checked at all, as after a declaration.
    void CheckOrder(const QString& argWo, const QString& argHe, int line) {
        if (ToHalfWidth(argHe) != QStringLiteral("Vorn")) {
            CheckValue(argWo, line);
            return;
        }
        if (IsQuoted(argWo) && argWo.indexOf(u'［') < 0)
            CheckText(argWo.mid(1, argWo.size() - 2), line);
        else
            declares_ = true;
    }

    // The dictionary number of a command word, as the executor finds it; -1 for none.
    int32_t CommandNumber(const QString& word) {
        const QString& commands = DictionaryText(kCommandTable);
        int32_t number = FindExact(rt_, word, commands);
        if (number != -1) return number;
        if (procedures_.contains(Key(word))) return -1;
        number = FindContained(rt_, word, commands);
        if (number == -1) number = FindExact(rt_, ToFullWidth(word), commands);
        return number;
    }

    void CheckProcedureCall(const QString& sentence, const QString& word, int line) {
        const qsizetype no = sentence.indexOf(u'の');
        commandCalls_.push_back({word, sentence, no >= 0 ? sentence.left(no) : rt_.ArgWo, line});
        const QString argWo = rt_.ArgWo;
        for (const QString& piece : SplitArgumentPieces(argWo))
            CheckValue(piece, line);
        const auto particles = procedureParticles_.constFind(Key(word));
        if (particles == procedureParticles_.constEnd()) return;
        QStringList slots = *particles;
        ExtractParticleArgs(rt_, slots);
        for (const QString& argument : slots)
            CheckValue(argument, line);
    }

    void CheckLoop(int line) {
        QStringList slots = {QStringLiteral("回"), QStringLiteral("に"), QStringLiteral("まで"),
                             QStringLiteral("から")};
        ExtractParticleArgs(rt_, slots);
        const QString body = rt_.ArgWo;
        const QString counter = rt_.ArgHe;
        // A bound is taken as a number, so a bare word there is a name that must have one.
        for (const QString& bound : {slots[0], slots[2], slots[3]}) {
            if (LooksLikeName(Trim(bound))) reads_.push_back({Trim(bound), line});
            CheckValue(bound, line);
        }
        if (counter != QStringLiteral("永遠") && slots[1] != QStringLiteral("永遠"))
            Assign(counter, line);
        if (body.isEmpty()) {
            loopBlockOpened_ = true;
            return;
        }
        const qsizetype open = body.indexOf(u'「');
        const qsizetype close = body.lastIndexOf(u'」');
        if (open >= 0 && close > open) CheckText(body.mid(open + 1, close - open - 1), line);
    }

    void CheckJump(QString label, int line) {
        if (!label.endsWith(u'：')) label += u'：';
        if (label.size() > 1 && program_.LabelLine(programText_, label) >= 0) return;
        Warn(line, Message(29).arg(label));
    }

    // ---- もし ----------------------------------------------------------------------

    // The text after もし: the condition, and the branches of the one-line form, which
    // are statements of their own.
    void CheckIf(const QString& argument, int line) {
        const QString text = Trim(argument);
        QString work = text;
        work.replace(u' ', u'　');
        const qsizetype nara = work.indexOf(QStringLiteral("なら"));
        if (nara < 0) {
            Warn(line, Message(2));
            return;
        }
        const qsizetype space = work.lastIndexOf(u'　', nara);
        if (space < 0) {
            Warn(line, Message(7));
            return;
        }
        const QString word = work.mid(space + 1, nara - space - 1);
        if (!IsComparisonWord(word)) {
            Warn(line, Message(2));
            return;
        }
        // Only the words of size (以上, より上 …) compare without the operators.
        const bool equalMode = word.isEmpty() || word == QStringLiteral("でない") ||
                               word == QStringLiteral("のどれか");
        CheckCondition(text.left(space), equalMode, line);

        qsizetype conditionNara = nara;
        if (word == QStringLiteral("でない"))
            conditionNara = work.indexOf(QStringLiteral("なら"), nara + 2);
        const qsizetype otherwise = work.indexOf(QStringLiteral("でないなら"));
        auto after = [&](qsizetype at, qsizetype keyword) { return text.mid(at + keyword + 1); };
        if (otherwise < 0) {
            CheckText(after(conditionNara, 2), line);
        } else if (conditionNara > otherwise + 2) {
            CheckText(
                text.mid(otherwise + 6, std::max<qsizetype>(0, conditionNara - otherwise - 7)),
                line);
            CheckText(after(conditionNara, 2), line);
        } else {
            if (conditionNara >= 0 && conditionNara < otherwise)
                CheckText(text.mid(conditionNara + 3,
                                   std::max<qsizetype>(0, otherwise - conditionNara - 4)),
                          line);
            CheckText(after(otherwise, 5), line);
        }
    }

    // The words a もし may put in front of なら; any other stops the statement.
    static bool IsComparisonWord(const QString& word) {
        return word.isEmpty() || kComparisonWords.contains(word);
    }

    void CheckCondition(const QString& condition, bool operatorsApply, int line) {
        // Groups in ［］ are conditions of their own.
        if (FindFirstOutsidePairs(condition, QStringLiteral("［"), 0, kQuoteOpeners,
                                  kQuoteClosers) >= 0) {
            qsizetype from = 0;
            for (;;) {
                const qsizetype open = FindFirstOutsidePairs(condition, QStringLiteral("［"), from,
                                                             kQuoteOpeners, kQuoteClosers);
                const qsizetype close = open < 0 ? -1 : condition.indexOf(u'］', open);
                if (close < 0) return;
                CheckComparison(condition.mid(open + 1, close - open - 1), operatorsApply, line);
                from = close + 1;
            }
        }
        CheckComparison(condition, operatorsApply, line);
    }

    void CheckComparison(const QString& condition, bool operatorsApply, int line) {
        qsizetype at = -1;
        qsizetype width = 0;
        if (operatorsApply) {
            for (const QString& op : kComparisonOperators) {
                at = condition.indexOf(op);
                if (at >= 0) {
                    width = op.size();
                    break;
                }
            }
        }
        if (at < 0) {
            for (const QString& particle : {QStringLiteral("は　"), QStringLiteral("は、")}) {
                at = condition.indexOf(particle);
                if (at >= 0) {
                    width = 2;
                    break;
                }
            }
        }
        if (at < 0) {
            at = condition.indexOf(u'が');
            width = 2;
        }
        if (at < 0) return;
        const QString left = Trim(condition.left(at));
        const QString right = Trim(condition.mid(at + width));
        CheckValue(left, line);
        // A comparison of sizes needs a number, as arithmetic does; equality with a word
        // that names nothing compares the word itself, which a program may mean.
        const bool numeric = width > 0 && at < condition.size() &&
                             (condition[at] == u'＞' || condition[at] == u'＜') &&
                             condition.mid(at, 2) != QStringLiteral("＜＞");
        if (numeric && LooksLikeName(left)) reads_.push_back({left, line});
        if (right.startsWith(u'"') && right.endsWith(u'"')) return;
        for (const QString& separator :
             {QStringLiteral("　から　"), QStringLiteral("　または　")}) {
            if (const qsizetype split = right.indexOf(separator); split >= 0) {
                CheckValue(right.left(split), line);
                CheckValue(right.mid(split + separator.size()), line);
                return;
            }
        }
        CheckValue(right, line);
    }

    // ---- Values ----------------------------------------------------------------------

    // Follows the order in which a value is worked out, noting the reads whose names
    // must have a value and the calls that must find something.
    void CheckValue(const QString& value, int line) {
        const Descent descent(depth_);
        if (descent.TooDeep()) return;
        const QString text = Trim(value);
        if (text.isEmpty() || IsNumberText(text)) return;
        // A concatenation: each part is a value of its own.
        const std::vector<qsizetype> joins =
            TopLevel(text, u'＆', QStringLiteral("（(「"), QStringLiteral("）)」"));
        if (!joins.empty()) {
            qsizetype from = 0;
            for (const qsizetype join : joins) {
                CheckValue(text.mid(from, join - from), line);
                from = join + 1;
            }
            CheckValue(text.mid(from), line);
            return;
        }
        if (CheckInterpolation(text, line)) return;
        if (IsQuoted(text)) return;
        if (HasOperator(text) && CheckArithmetic(text, line)) return;
        CheckCallSyntax(text, line);
    }

    // True when the text is read as an interpolation (its groups are read as values).
    bool CheckInterpolation(const QString& text, int line) {
        const qsizetype first = text.indexOf(u'［');
        if (first < 0) return false;
        if (!IsQuoted(text) &&
            InBrackets(text, first, QStringLiteral("（("), QStringLiteral("）)")))
            return false;
        qsizetype from = 0;
        bool any = false;
        for (;;) {
            const qsizetype open = text.indexOf(u'［', from);
            const qsizetype close = open < 0 ? -1 : text.indexOf(u'］', open);
            if (close < 0) break;
            const QString inner = Trim(text.mid(open + 1, close - open - 1));
            if (LooksLikeName(inner)) reads_.push_back({inner, line});
            CheckValue(inner, line);
            any = true;
            from = close + 1;
        }
        return any;
    }

    // Operands split at operators outside parentheses and 「」. Only an expression all
    // of whose operands are numbers, names or calls is arithmetic to a reader; other
    // texts with a sign in them (a date, a path, a file name) are texts. False when the
    // operators all sit inside one call or group, which is then read as a call.
    bool CheckArithmetic(const QString& text, int line) {
        QStringList operands;
        QString current;
        int depth = 0;
        bool quoted = false;
        for (QChar c : text) {
            if (c == u'「') quoted = true;
            if (c == u'」') quoted = false;
            if (!quoted && (c == u'（' || c == u'(')) ++depth;
            if (!quoted && (c == u'）' || c == u')') && depth > 0) --depth;
            if (!quoted && depth == 0 && kOperatorCharacters.contains(c)) {
                operands.append(Trim(current));
                current.clear();
                continue;
            }
            current += c;
        }
        operands.append(Trim(current));
        operands.removeAll(QString());
        if (operands.size() < 2) return false;  // one call or group: not arithmetic
        for (const QString& operand : operands) {
            if (!IsNumberText(operand) && !LooksLikeName(operand) && !IsCallText(operand) &&
                !IsQuoted(operand))
                return true;
        }
        for (const QString& operand : operands) {
            if (IsNumberText(operand) || IsQuoted(operand)) continue;
            if (LooksLikeName(operand))
                reads_.push_back({operand, line});
            else
                CheckCallSyntax(operand, line);
        }
        return true;
    }

    static bool IsCallText(const QString& text) {
        return text.endsWith(u'）') || text.endsWith(u')');
    }

    void CheckCallSyntax(QString text, int line) {
        text = StripPair(StripPair(text, u'（', u'）'), u'(', u')');
        qsizetype paren = text.indexOf(u'（');
        if (paren < 0) paren = text.indexOf(u'(');
        if (paren < 0 || !IsCallText(text)) return;
        const QString inner = text.mid(paren + 1, text.size() - paren - 2);
        if (paren == 0) {
            CheckValue(inner, line);
            return;
        }
        const QString name = Trim(text.left(paren));
        if (LooksLikeName(name)) calls_.push_back({name, line});
        for (const QString& piece : SplitArgumentPieces(inner))
            CheckValue(piece, line);
    }

    // ---- Names -----------------------------------------------------------------------

    void Assign(const QString& target, int line) {
        const QString name = BaseName(target);
        if (name.isEmpty()) return;
        assigned_.insert(Key(name));
        // What an editor lists as a variable: a へ-argument may also be a file name.
        static const QString notInNames = QStringLiteral("「」（）()［］、，,。 　\"");
        const bool listed =
            !IsNumberText(name) &&
            std::none_of(name.begin(), name.end(), [](QChar c) { return notInNames.contains(c); });
        if (listed && !variableLines_.contains(name)) variableLines_.insert(name, line);
    }

    static bool InDictionary(int id, const QString& key) {
        return DictionaryText(id).contains(QStringLiteral("\r\n") + key + u'=');
    }

    // Functions and constants, and the words of the small tables that arguments of some
    // functions and commands are read against (box styles, colours, cursors …).
    static bool IsDictionaryWord(const QString& name) {
        if (InDictionary(kFunctionTable, name) ||
            InDictionary(kFunctionTable, ToUpperLatin(ToFullWidth(name))))
            return true;
        for (int id = kMessageBoxStyleTable; id <= kExtensionComponentTable; ++id)
            if (InDictionary(id, name)) return true;
        return false;
    }

    bool HasValue(const QString& name) const {
        const QString key = Key(name);
        return assigned_.contains(key) || procedures_.contains(key) || objects_.contains(key) ||
               IsDictionaryWord(name) || LookupNumber(kAttributeTable, name) != -1;
    }

    void ResolveNames() {
        QSet<QString> warned;
        if (!declares_) {
            for (const Read& read : reads_) {
                if (HasValue(read.name) || settingWordRead(read.name)) continue;
                if (warned.contains(Key(read.name) + QString::number(read.line))) continue;
                warned.insert(Key(read.name) + QString::number(read.line));
                Warn(read.line,
                     QStringLiteral(
                         "「%1」はどこでも値を与えられていません（書き間違いかもしれません）。")
                         .arg(read.name));
            }
            for (const Call& call : calls_)
                if (!HasValue(call.name)) Warn(call.line, Message(6).arg(call.name));
            for (const CommandCall& call : commandCalls_) {
                if (procedures_.contains(Key(call.text)) || procedures_.contains(Key(call.word)))
                    continue;
                if (call.subject == QStringLiteral("呼び出し元") ||
                    objects_.contains(Key(call.subject)))
                    continue;
                Warn(call.line, QStringLiteral("「%1」という命令または手順は、見つかりません。")
                                    .arg(call.word));
            }
        }
        for (const SettingAssignment& setting : settingAssignments_) {
            if (assigned_.contains(Key(setting.name))) continue;
            // タイトル, 作業フォルダ … are also functions that give the setting back.
            if (InDictionary(kFunctionTable, setting.name)) continue;
            const bool read = std::any_of(reads_.begin(), reads_.end(), [&](const Read& r) {
                return Key(r.name) == Key(setting.name);
            });
            if (read)
                Warn(setting.line, QStringLiteral("「%1」は設定の言葉です。変数のように代入しても、"
                                                  "その値は読めません。")
                                       .arg(setting.name));
        }
    }

    // A setting word read back is reported at its assignment, not as a missing name.
    bool settingWordRead(const QString& name) const {
        return std::any_of(settingAssignments_.begin(), settingAssignments_.end(),
                           [&](const SettingAssignment& s) { return Key(s.name) == Key(name); });
    }

    void Warn(int line, const QString& message) { warnings_.push_back({line, message}); }

    Runtime rt_;  // registers for the parser; nothing runs on it
    StatementCache statements_;
    Program program_;
    QStringList raw_;    // the lines as ProgramText holds them (labels are found there)
    QStringList lines_;  // comments cut, trimmed
    QString programText_;

    QSet<QString> procedures_;
    QHash<QString, int> procedureLines_;
    QHash<QString, QString> procedureHeads_;
    QHash<QString, QStringList> procedureParticles_;
    QSet<QString> assigned_;
    QHash<QString, int> variableLines_;
    QSet<QString> objects_;
    bool declares_ = false;
    std::vector<Read> reads_;
    std::vector<Call> calls_;
    std::vector<CommandCall> commandCalls_;
    std::vector<SettingAssignment> settingAssignments_;

    std::vector<OpenBlock> openIfs_;
    std::vector<OpenBlock> openLoops_;
    bool loopBlockOpened_ = false;
    bool procedureOpen_ = false;
    QString procedureName_;
    int procedureLine_ = 0;

    std::vector<CheckWarning> warnings_;
    int depth_ = 0;
};

}  // namespace

QStringList ProgramLinesOf(const QString& text) {
    QString prepared = NormalizeLineEnds(text);
    prepared.remove(u'\t');
    prepared += QStringLiteral("\r\n");
    QStringList lines = prepared.split(QStringLiteral("\r\n"));
    for (QString& line : lines)
        if (line == QStringLiteral("おわり")) line = kProcedureEnd;
    return lines;
}

std::vector<CheckWarning> CheckProgram(const QString& text) {
    return Checker(text).Run();
}

ProgramDefinitions DefinitionsOf(const QString& text) {
    return Checker(text).Definitions();
}

int CheckMain(const QString& file, FILE* out, FILE* errors) {
    const FileBytes bytes = ReadBoundedFile(file);
    if (!bytes.bytes) {
        std::fputs(
            QStringLiteral("vornelia: %1: %2\n").arg(file, bytes.reason).toUtf8().constData(),
            errors);
        return 2;
    }
    const std::vector<CheckWarning> warnings = CheckProgram(DecodeTextFile(*bytes.bytes));
    for (const CheckWarning& warning : warnings) {
        const QString line = QStringLiteral("%1:%2: 警告: %3\n")
                                 .arg(file)
                                 .arg(warning.line + 1)
                                 .arg(warning.message);
        std::fputs(line.toUtf8().constData(), out);
    }
    std::fflush(out);
    return warnings.empty() ? 0 : 1;
}

}  // namespace vorn
