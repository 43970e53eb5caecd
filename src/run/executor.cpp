// The statement executor: comments, sentences, the particle parse, and the resolution
// of the command word to a handler, a procedure, an extension object or the host.

#include "run/executor.h"

#include <cstdint>
#include <limits>
#include <vector>

#include "core/dictionaries.h"
#include "core/errors.h"
#include "core/objects.h"
#include "core/program.h"
#include "core/runtime.h"
#include "core/shared_text.h"
#include "core/statement_cache.h"
#include "core/text_helpers.h"
#include "core/text_limits.h"
#include "core/text_pool.h"
#include "core/width.h"
#include "language/condition_plans.h"
#include "language/conditions.h"
#include "language/procedure_lookup.h"
#include "language/procedures.h"
#include "language/sentence.h"
#include "language/values.h"
#include "language/variables.h"
#include "run/command_dispatch.h"
#include "run/host.h"
#include "run/statement_runner.h"

namespace vorn {

namespace {

// Nested statements beyond this depth (runaway recursion through procedures or events)
// are refused with a message instead of overflowing the stack.
constexpr int kMaxStatementNesting = 3000;

const QString kCommentPairsOpen = QStringLiteral("（(「［");
const QString kCommentPairsClose = QStringLiteral("）)」］");
const QString kSentencePairsOpen = QStringLiteral("（(［「");
const QString kSentencePairsClose = QStringLiteral("）)］」");

// Steps that depend only on the text: the ｝｛ rewrite, the comment cut and the trim.
PreparedStatement Prepare(const QString& original) {
    PreparedStatement p;
    QString text = original;
    text.replace(QStringLiteral("｝｛"), QStringLiteral("＆"));
    qsizetype at = text.indexOf(u'’');
    if (at < 0) at = text.indexOf(u'\'');
    if (at >= 0 && !InBrackets(text, at, kCommentPairsOpen, kCommentPairsClose)) {
        text.truncate(at);
        if (text.isEmpty()) {
            p.empty = true;
            return p;
        }
    }
    p.text = Trim(text);
    return p;
}

SentenceSplit SplitAtLastFullStop(const QString& text) {
    SentenceSplit s;
    const qsizetype at = FindLastOutsidePairs(text, QStringLiteral("。"), -1, kSentencePairsOpen,
                                              kSentencePairsClose);
    if (at < 0) return s;
    s.hasSeparator = true;
    s.head = text.left(at);
    s.rest = text.mid(at + 1);
    s.wholeIsOne = s.head.contains(QStringLiteral("なら"));
    return s;
}

template <class Map, class Make>
const typename Map::mapped_type& Cached(Map& map, const QString& key, Make make) {
    auto it = map.constFind(key);
    if (it != map.constEnd()) return it.value();
    StatementCache::Bound(map);
    return map.insert(key, make(key)).value();
}

// The registers ParseSentence fills for the sentence, as the parse left them: what both
// the parse cache and the statement plans put back.
void LoadRegisters(Runtime& rt, const ParsedSentence& p) {
    AssignText(rt.CommandWord, p.commandWord);
    AssignText(rt.ArgWo, p.argWo);
    if (p.code == kSentenceAssignment) return;  // ArgHe and ArgDe stay as they were
    if (p.code == kSentenceCommand) {
        AssignText(rt.ArgHe, p.argHe);
        rt.ArgDe.clear();
    }
    AssignText(rt.MarkedSentence, p.markedSentence);
}

// The parse of a command sentence or a plain assignment depends only on its text; a
// もし statement runs inside the parser and a property assignment depends on which
// objects exist, so those are parsed every time.
int32_t ParseWithCache(Runtime& rt, const QString& text) {
    if (!FastPaths()) return ParseSentence(rt, text);
    StatementCache& cache = *rt.Statements;
    auto it = cache.parsed.constFind(text);
    if (it != cache.parsed.constEnd()) {
        const ParsedSentence& p = it.value();
        LoadRegisters(rt, p);
        return p.code;
    }
    const int32_t code = ParseSentence(rt, text);
    const bool pure = code == kSentenceCommand ||
                      (code == kSentenceAssignment && !rt.CommandWord.contains(u'の'));
    if (pure) {
        StatementCache::Bound(cache.parsed);
        cache.parsed.insert(
            text, ParsedSentence{code, rt.CommandWord, rt.ArgWo, rt.ArgHe, rt.MarkedSentence});
    }
    return code;
}

void CallHandler(Runtime& rt, Handler handler) {
    try {
        handler(rt);
    } catch (...) {
        ReportEscapedFailure(rt);
    }
    rt.PendingFailure = 0;
}

bool TakesObjectCommands(const Runtime& rt) {
    const ObjectSystem* objects = Objects(rt);
    return objects && objects->TakesCommands();
}

// Statements addressed to an extension object or to the host. True when done.
bool SentToObjectOrHost(Runtime& rt, const QString& text) {
    const qsizetype no = text.indexOf(u'の');
    const QString subject = no >= 0 ? text.left(no) : rt.ArgWo;
    if (ObjectSystem* objects = Objects(rt)) {
        const QString noun = rt.ArgWo.mid(subject.size() + 1);
        if (auto unknown = objects->RunExtensionCommand(rt, subject, rt.CommandWord, noun))
            return !*unknown;
    }
    if (subject == QStringLiteral("呼び出し元")) {
        const QString rest = no >= 0 ? rt.ArgWo.mid(no + 1) : rt.ArgWo;
        return xCallBack(rt, 2, rt.CommandWord, rest) == QStringLiteral("True");
    }
    return false;
}

// Finds the handler of the command word, trying procedures and the looser searches on
// the way. Nothing when the statement is done (a procedure ran) or has no handler;
// `done` tells the two apart.
Handler ResolveCommand(Runtime& rt, const QString& text, bool& done) {
    done = false;
    auto& handlers = rt.KeyedCaches.CommandHandlers;
    // A statement that ran a procedure before goes to the procedure step straight for
    // the epoch: its word is no command of the dictionary (which never changes) and has
    // no binding (words are bound anew only with a new epoch). Held by a reference
    // count: the table may be emptied while the procedure runs.
    const auto known = rt.KeyedCaches.StatementProcedures.value(text);
    const bool noCommand = known && known->epoch == rt.Epoch && FastPaths();
    if (!noCommand) {
        if (Handler cached = handlers.Get(rt.CommandWord, nullptr)) return cached;
    }

    const QString& commands = DictionaryText(kCommandTable);
    int32_t number = -1;
    if (noCommand)
        rt.ArgCommaCount = 0;  // as the search that finds nothing leaves it
    else
        number = FindExact(rt, rt.CommandWord, commands);
    if (number == -1) {
        const std::shared_ptr<StatementProcedure> procedure =
            known ? known : StatementProcedureOf(rt, text);
        const uint64_t epoch = rt.Epoch;  // the procedure may start a new one
        if (CallStatementProcedure(rt, text, *procedure)) {
            procedure->epoch = epoch;
            return done = true, nullptr;
        }
        procedure->epoch = 0;
        number = FindContained(rt, rt.CommandWord, commands);
    }
    if (number == -1) number = FindExact(rt, ToFullWidth(rt.CommandWord), commands);
    if (number == -1) {
        if (ObjectSystem* objects = Objects(rt); objects && objects->ApplyBrowserCommand(rt))
            return done = true, nullptr;
    }
    if (number == 0) return done = true, nullptr;

    Handler handler = CommandHandler(number);
    if (handler) {
        rt.KeyedCaches.CommandHandlers.Put(rt.CommandWord, handler);
    }
    return handler;
}

// A command word that resolved to nothing (a procedure that ran is something).
void ReportUnknownCommand(Runtime& rt, const QString& text, bool done) {
    if (done || rt.CommandWord == QStringLiteral("\r")) return;
    ReportError(rt, 1, kStyleInformation, rt.CommandWord.isEmpty() ? text : rt.CommandWord);
}

void RunCommandSentence(Runtime& rt, const QString& text) {
    bool done = false;
    if (Handler handler = ResolveCommand(rt, text, done)) {
        CallHandler(rt, handler);
        return;
    }
    ReportUnknownCommand(rt, text, done);
}

int32_t SettingNumber(Runtime& rt) {
    auto& settingWords = rt.KeyedCaches.Int32[kInt32SettingWords];
    int32_t number = settingWords.Get(rt.CommandWord, 0);
    if (number == 0) {
        number = LookupNumber(kAttributeTable, rt.CommandWord);
        settingWords.Put(rt.CommandWord, number);
    }
    return number;
}

void AssignSettingOrVariable(Runtime& rt, int32_t number) {
    if (number == -1) {
        // The name is copied: the evaluation may run statements that change CommandWord.
        const QString name = rt.CommandWord;
        SetVariable(rt, name, ValueOf(rt, rt.ArgWo));
        return;
    }
    if (Handler handler = AttributeHandler(number)) CallHandler(rt, handler);
}

void RunAssignment(Runtime& rt) {
    AssignSettingOrVariable(rt, SettingNumber(rt));
}

void RunStatement(Runtime& rt, const QString& text) {
    // Repeated playback of media restarts here once the media issue provides it.
    const int32_t code = ParseWithCache(rt, text);
    // A もし statement has already run its branch, whose statements made their own
    // object and host checks; checking again would send them twice.
    if (code == kSentenceDone || SentToObjectOrHost(rt, text)) return;
    if (code == kSentenceCommand)
        RunCommandSentence(rt, text);
    else if (code == kSentenceAssignment)
        RunAssignment(rt);
}

// Continues a level of the sentence split on the text after its last "。": normally a
// single sentence, split again only where brackets pair up differently in the rest.
void RunRest(Runtime& rt, QString rest) {
    StatementCache& cache = *rt.Statements;
    for (;;) {
        const SentenceSplit split = Cached(cache.splits, rest, SplitAtLastFullStop);
        if (!split.hasSeparator) {
            RunComnd(rt, rest);
            return;
        }
        if (split.wholeIsOne) {
            RunStatement(rt, rest);
            return;
        }
        RunComnd(rt, split.head);
        if (rt.StopRequested || rt.ExitProcedure) return;
        rest = split.rest;
    }
}

// Counts of the four bracket pairs over a stretch of text.
struct PairCounts {
    qsizetype open[4] = {0, 0, 0, 0};
    qsizetype close[4] = {0, 0, 0, 0};

    void Count(QChar c, qsizetype step) {
        if (const qsizetype pair = kSentencePairsOpen.indexOf(c); pair >= 0)
            open[pair] += step;
        else if (const qsizetype closing = kSentencePairsClose.indexOf(c); closing >= 0)
            close[closing] += step;
    }
};

// The bracket test of positions in the prefixes of one long text, for a descent that
// only ever shortens the prefix and moves the position towards the start: the counts of
// the prefix and of the text up to the position are kept by taking characters off their
// ends, so the whole descent reads each character a constant number of times and keeps
// no table per character.
class ShrinkingBrackets {
  public:
    explicit ShrinkingBrackets(const QString& text) : text_(text), length_(text.size()) {
        for (QChar c : text)
            prefix_.Count(c, 1);
        upTo_ = prefix_;
        upToEnd_ = length_;
    }

    void ShrinkPrefix(qsizetype length) {
        while (length_ > length)
            prefix_.Count(text_[--length_], -1);
    }

    // InBrackets(prefix, index) for an index below every index asked before.
    bool InsideAt(qsizetype index) {
        while (upToEnd_ > index + 1)
            upTo_.Count(text_[--upToEnd_], -1);
        return Inside(upTo_);
    }

    // InBrackets(prefix, index) for any index, given the counts of the text up to it.
    bool Inside(const PairCounts& upTo) const {
        for (int pair = 0; pair < 4; ++pair) {
            if (prefix_.open[pair] == 0 || prefix_.open[pair] != prefix_.close[pair]) continue;
            if (upTo.open[pair] != upTo.close[pair]) return true;
        }
        return false;
    }

    PairCounts CountsUpTo(qsizetype index) const {
        PairCounts counts;
        for (qsizetype i = 0; i <= index; ++i)
            counts.Count(text_[i], 1);
        return counts;
    }

  private:
    const QString& text_;
    qsizetype length_;
    PairCounts prefix_;
    PairCounts upTo_;
    qsizetype upToEnd_;
};

// A stretch [from, to) of a text no longer than the text limit, kept small because a
// long line holds one per sentence.
struct Span {
    uint32_t from = 0;
    uint32_t to = 0;
};
static_assert(kMaxTextLength <= std::numeric_limits<uint32_t>::max());

// The descent of the sentence split in one pass over a long text: each head is a
// prefix of the text, so its bracket counts, its comment cut and its last "。" come
// from counts carried along instead of a new scan per sentence. Returns the length of
// the innermost statement (0 when nothing is left to run there) and fills the rests,
// outermost first, as stretches of the text.
qsizetype DescendLongText(const QString& text, std::vector<Span>& rests) {
    ShrinkingBrackets brackets(text);
    const qsizetype firstNara = text.indexOf(QStringLiteral("なら"));
    const qsizetype firstCurly = text.indexOf(u'’');
    const qsizetype firstStraight = text.indexOf(u'\'');
    // The comment mark a prefix of this length has, -1 for none.
    const auto commentOf = [&](qsizetype length) -> qsizetype {
        if (firstCurly >= 0 && firstCurly < length) return firstCurly;
        return firstStraight >= 0 && firstStraight < length ? firstStraight : -1;
    };
    PairCounts countsAtComment;
    qsizetype countedComment = -1;

    qsizetype length = text.size();
    for (;;) {
        qsizetype scan = length - 1;
        while (scan >= 0 && (text[scan] != u'。' || brackets.InsideAt(scan)))
            --scan;
        if (scan < 0 || (firstNara >= 0 && firstNara + 2 <= scan)) return length;
        rests.push_back(Span{static_cast<uint32_t>(scan + 1), static_cast<uint32_t>(length)});

        // The text before the "。" is prepared like any statement: comment, trim.
        length = scan;
        brackets.ShrinkPrefix(length);
        if (const qsizetype comment = commentOf(length); comment >= 0) {
            if (comment != countedComment) {
                countsAtComment = brackets.CountsUpTo(comment);
                countedComment = comment;
            }
            if (!brackets.Inside(countsAtComment)) {
                length = comment;
                brackets.ShrinkPrefix(length);
            }
        }
        while (length > 0 && IsTrimSpace(text[length - 1]))
            --length;
        brackets.ShrinkPrefix(length);
        if (length == 0) return 0;
    }
}

// Below this length the descent runs through the statement caches; above it, in one
// pass that caches nothing.
constexpr qsizetype kLongStatement = 512;

// The descent of the sentence split through the statement caches: the innermost
// statement ("" when nothing is left to run there), the rests outermost first.
QString DescendShortText(StatementCache& cache, const QString& text, QStringList& rests) {
    QString current = text;
    for (;;) {
        const SentenceSplit split = Cached(cache.splits, current, SplitAtLastFullStop);
        if (!split.hasSeparator || split.wholeIsOne) break;
        rests.append(split.rest);
        const PreparedStatement head = Cached(cache.prepared, split.head, Prepare);
        current = head.empty ? QString() : head.text;
        if (current.isEmpty()) break;
    }
    return current;
}

void RunShortSentences(Runtime& rt, const QString& text) {
    QStringList rests;
    const QString current = DescendShortText(*rt.Statements, text, rests);
    if (!current.isEmpty()) RunStatement(rt, current);
    for (qsizetype i = rests.size() - 1; i >= 0; --i) {
        if (rt.StopRequested || rt.ExitProcedure) return;
        RunRest(rt, rests[i]);
    }
}

// A long line keeps its rests as stretches of its text; each becomes a text of its own
// only when it runs.
void RunLongSentences(Runtime& rt, const QString& text) {
    CheckTextLength(text.size());
    std::vector<Span> rests;
    rests.reserve(static_cast<size_t>(text.count(u'。')));
    const qsizetype innermost = DescendLongText(text, rests);
    if (innermost > 0) RunStatement(rt, innermost == text.size() ? text : text.left(innermost));
    for (auto rest = rests.rbegin(); rest != rests.rend(); ++rest) {
        if (rt.StopRequested || rt.ExitProcedure) return;
        RunRest(rt, text.mid(rest->from, rest->to - rest->from));
    }
}

// Sentences run left to right. The split works from the last "。" backwards, the text
// before it being split again as a statement of its own; that descent is a loop here,
// so a line of many sentences does not nest a call per sentence.
void RunSentences(Runtime& rt, const QString& text) {
    if (text.size() > kLongStatement)
        RunLongSentences(rt, text);
    else
        RunShortSentences(rt, text);
}

// A subject that may mean an extension object or the host: the statement must go
// through those checks each time.
// Only the host subject is a property of the text: whether extension objects exist is
// asked when the statement runs.
bool AddressesHost(const QString& text, const ParsedSentence& parsed) {
    const qsizetype no = text.indexOf(u'の');
    const QString subject = no >= 0 ? text.left(no) : parsed.argWo;
    return subject == QStringLiteral("呼び出し元");
}

// Ｓ＝Ｓ＆… : the value of the variable followed by the value of the rest. When the
// variable's text is not shared with anything else it grows where it is, so building
// a text piece by piece costs time in proportion to its length. False when the
// variable does not exist as written (the general path then finds what the name means).
bool AppendInPlace(Runtime& rt, const QString& name, const QString& rightText) {
    VariableEntry* entry = rt.Variables.FindEntry(name);
    if (!entry || ReadsAsMissing(*entry)) return false;
    QString before = entry->Value();
    const QString right = ValueOf(rt, rightText);
    entry = rt.Variables.FindEntry(name);
    if (entry && entry->state != TextEntryNumber::State::NumberOnly &&
        entry->value.isSharedWith(before)) {
        CheckJoinedLength(before.size(), right.size());
        before = QString();
        entry->MutableValue().append(right);
        return true;
    }
    CheckJoinedLength(before.size(), right.size());
    SetVariable(rt, name, before + right);
    return true;
}

// A name whose value ValueOf reads straight from the variable table.
bool IsPlainVariableName(const QString& name) {
    if (name.isEmpty() || IsNumberText(name) || HasOperator(name)) return false;
    for (QChar c : name)
        if (c == u'＆' || c == u'［' || c == u'「' || c == u'（' || c == u'(' || c == u'の')
            return false;
    return true;
}

QString AppendRightOf(const ParsedSentence& parsed) {
    if (!IsPlainVariableName(parsed.commandWord)) return QString();
    const qsizetype at = FindFirstOutsidePairs(parsed.argWo, QStringLiteral("＆"), 0,
                                               QStringLiteral("（(「"), QStringLiteral("）)」"));
    if (at < 0 || Trim(parsed.argWo.left(at)) != parsed.commandWord) return QString();
    return parsed.argWo.mid(at + 1);
}

}  // namespace

// The parts of a variable assignment that the run's caches provide: the value plan of
// its text and its target taken apart.
struct AssignmentPlan {
    uint64_t epoch = 0;
    ValuePlanRef value;
    AssignTarget target;
};

namespace {

// SetVariable (CommandWord, ValueOf (ArgWo)) for the statement of the plan.
inline void AssignVariable(Runtime& rt, StatementPlan& plan) {
    if (!plan.assignment || plan.assignment->epoch != rt.Epoch) {
        // The old parts may still be in use by this statement further up: retired.
        rt.Statements->Retire(plan.assignment, plan.running > 1);
        auto assignment = std::make_shared<AssignmentPlan>();
        assignment->epoch = rt.Epoch;
        assignment->value = PlanOfValue(rt, plan.parsed.argWo);
        assignment->target = PlanAssignTarget(rt, plan.parsed.commandWord);
        plan.assignment = std::move(assignment);
    }
    AssignmentPlan& assignment = *plan.assignment;
    const Evaluated value = Evaluate(rt, *assignment.value);
    Assign(rt, assignment.target, value);
}

// The texts a plan puts into the registers, from the pool: copying them into the
// registers and back costs no reference counts.
void PoolRegisterTexts(ParsedSentence& parsed) {
    parsed.commandWord = PooledText(parsed.commandWord);
    parsed.argWo = PooledText(parsed.argWo);
    parsed.argHe = PooledText(parsed.argHe);
    parsed.markedSentence = PooledText(parsed.markedSentence);
}

// Counts a run of the plan for as long as it lasts, and lists it among the running.
class PlanRun {
  public:
    PlanRun(Runtime& rt, StatementPlan& plan) : running_(rt.Statements->running), plan_(plan) {
        ++plan_.running;
        running_.push_back(&plan_);
    }
    ~PlanRun() {
        running_.pop_back();
        --plan_.running;
    }
    PlanRun(const PlanRun&) = delete;
    PlanRun& operator=(const PlanRun&) = delete;

  private:
    std::vector<const StatementPlan*>& running_;
    StatementPlan& plan_;
};

[[gnu::always_inline]] inline void RunPlan(Runtime& rt, StatementPlan& plan) {
    if (!plan.pooled) {
        // A statement that runs a second time is likely to run again: its register texts
        // go to the pool. (A run of the plan further up would have done it already.)
        PoolRegisterTexts(plan.parsed);
        plan.pooled = true;
    }
    const PlanRun run(rt, plan);
    const ParsedSentence& p = plan.parsed;
    LoadRegisters(rt, p);
    if (plan.kind == StatementPlan::Kind::If) {
        if (!plan.ifPlan) plan.ifPlan = MakeIfPlanSlot();
        IfStatement(rt, *plan.ifPlan);
        return;
    }
    if ((plan.hostSubject || TakesObjectCommands(rt)) && SentToObjectOrHost(rt, plan.statement))
        return;
    if (plan.kind == StatementPlan::Kind::Assignment) {
        if (!plan.appendRight.isEmpty() && AppendInPlace(rt, p.commandWord, plan.appendRight))
            return;
        if (plan.attribute == -1) {
            AssignVariable(rt, plan);
            return;
        }
        AssignSettingOrVariable(rt, plan.attribute);
        return;
    }
    if (plan.handlerEpoch == rt.Epoch) {
        CallHandler(rt, plan.handler);
        return;
    }
    bool done = false;
    Handler handler = ResolveCommand(rt, plan.statement, done);
    if (handler) {
        plan.handler = handler;
        plan.handlerEpoch = rt.Epoch;
        CallHandler(rt, handler);
        return;
    }
    ReportUnknownCommand(rt, plan.statement, done);
}

// The plan of a prepared sentence whose parse the parse cache holds (a command or a
// plain assignment), or null.
std::shared_ptr<StatementPlan> PlanOfParsedSentence(StatementCache& cache,
                                                    const QString& statement) {
    auto parsed = cache.parsed.constFind(statement);
    if (parsed == cache.parsed.constEnd()) return nullptr;
    StatementPlan plan;
    plan.statement = statement;
    plan.parsed = parsed.value();
    plan.hostSubject = AddressesHost(statement, plan.parsed);
    if (plan.parsed.code == kSentenceAssignment) {
        plan.kind = StatementPlan::Kind::Assignment;
        plan.attribute = LookupNumber(kAttributeTable, plan.parsed.commandWord);
        if (plan.attribute == -1) plan.appendRight = AppendRightOf(plan.parsed);
    }
    return std::make_shared<StatementPlan>(std::move(plan));
}

// After a first run through the general path: a statement of one sentence whose parse
// depends only on its text gets a plan.
void RememberPlan(Runtime& rt, const QString& key, const QString& statement) {
    StatementCache& cache = *rt.Statements;
    const SentenceSplit split = cache.splits.value(statement);
    if (IsIfStatement(statement) && (!split.hasSeparator || split.wholeIsOne)) {
        StatementPlan plan;
        plan.kind = StatementPlan::Kind::If;
        plan.statement = statement;
        plan.parsed = ParsedSentence{kSentenceDone, QStringLiteral("もし"), statement.mid(3),
                                     QString(), statement};
        StatementCache::Bound(cache.plans);
        cache.plans.insert(key, std::make_shared<StatementPlan>(std::move(plan)));
        return;
    }
    if (split.hasSeparator) return;
    if (auto plan = PlanOfParsedSentence(cache, statement)) {
        StatementCache::Bound(cache.plans);
        cache.plans.insert(key, std::move(plan));
    }
}

[[gnu::noinline]] void ReportTooManyNestedStatements(Runtime& rt, const QString& text) {
    ReportErrorText(rt, QStringLiteral("命令の呼び出しが深すぎます。{ch}%1"), kStyleStop, text);
    rt.StopRequested = kTrue;
    rt.RunStatus = 1;
}

// The limit on nested statements, checked by every way into the executor. False when
// the statement must not run.
inline bool EnterStatement(Runtime& rt, const QString& text) {
    if (rt.StatementBudget > 0 && --rt.StatementBudget == 0) rt.StopRequested = kTrue;
    if (rt.NestingDepth - rt.CallNestingBase >= kMaxStatementNesting) {
        ReportTooManyNestedStatements(rt, text);
        return false;
    }
    ++rt.NestingDepth;
    return true;
}

inline void LeaveStatement(Runtime& rt) {
    rt.PendingFailure = 0;
    --rt.NestingDepth;
}

// What every way into the executor does around the statement it runs: the error
// procedure's hook, the retired plans let go at the outermost level (where no statement
// runs, so none is in use), the nesting bound, and the guard that keeps anything the
// statement throws from its caller (what ran out of memory is said at its line).
template <class Body>
[[gnu::always_inline]] inline void RunGuarded(Runtime& rt, const QString& text, Body body) {
    ConnectErrorProcedure(rt);
    if (rt.NestingDepth == 0 && !rt.Statements->retired.empty()) rt.Statements->retired.clear();
    if (!EnterStatement(rt, text)) return;
    try {
        body();
    } catch (...) {
        ReportEscapedFailure(rt);
    }
    LeaveStatement(rt);
}

}  // namespace

void RunComnd(Runtime& rt, const QString& text) {
    if (text.isEmpty()) return;
    RunGuarded(rt, text, [&] {
        StatementCache& cache = *rt.Statements;
        auto planned = FastPaths() ? cache.plans.constFind(text) : cache.plans.constEnd();
        if (planned != cache.plans.constEnd()) {
            // Held by a reference count: the statement may fill the cache while it runs.
            const std::shared_ptr<StatementPlan> plan = planned.value();
            RunPlan(rt, *plan);
            return;
        }
        const PreparedStatement prepared = Cached(cache.prepared, text, Prepare);
        if (prepared.empty) return;
        RunSentences(rt, prepared.text);
        if (prepared.text.size() <= kLongStatement && FastPaths())
            RememberPlan(rt, text, prepared.text);
    });
}

bool RunErrorProcedure(Runtime& rt, const QString& name) {
    return CallProcedure(rt, name);
}

// A statement text of several sentences, taken apart as RunSentences takes it apart:
// the statements it runs, in order. It depends only on the text.
struct SentencesPlan {
    struct Step {
        QString text;
        // Run as the innermost sentence of the split (RunStatement), not as a statement
        // of its own (RunComnd).
        bool innermost = false;
        // A stop or a procedure's exit before this step ends the statement.
        bool checked = true;
        StatementSlot slot;
    };
    std::vector<Step> steps;
};

namespace {

// The steps of RunShortSentences and RunRest for a prepared text of several sentences,
// or null for a text of one sentence (or one もし with its branches).
std::shared_ptr<SentencesPlan> PlanSentences(Runtime& rt, const QString& prepared) {
    StatementCache& cache = *rt.Statements;
    const SentenceSplit first = Cached(cache.splits, prepared, SplitAtLastFullStop);
    if (!first.hasSeparator || first.wholeIsOne) return nullptr;
    auto plan = std::make_shared<SentencesPlan>();
    QStringList rests;
    const QString current = DescendShortText(cache, prepared, rests);
    if (!current.isEmpty()) plan->steps.push_back({current, true, false, {}});
    for (qsizetype i = rests.size() - 1; i >= 0; --i) {
        QString rest = rests[i];
        for (;;) {
            const SentenceSplit split = Cached(cache.splits, rest, SplitAtLastFullStop);
            if (!split.hasSeparator || split.wholeIsOne) {
                plan->steps.push_back({rest, split.hasSeparator, true, {}});
                break;
            }
            plan->steps.push_back({split.head, false, true, {}});
            rest = split.rest;
        }
    }
    return plan;
}

void RunPlannedSentences(Runtime& rt, SentencesPlan& plan) {
    for (SentencesPlan::Step& step : plan.steps) {
        if (step.checked && (rt.StopRequested || rt.ExitProcedure)) return;
        if (!step.innermost) {
            RunComnd(rt, step.text, step.slot);
        } else if (step.slot.plan) {
            // The innermost sentence is no statement of its own: no nesting level of
            // its own either.
            RunPlan(rt, *step.slot.plan);
        } else {
            RunStatement(rt, step.text);
            if (!step.slot.looked) {
                step.slot.looked = true;
                StatementCache& cache = *rt.Statements;
                const SentenceSplit split = Cached(cache.splits, step.text, SplitAtLastFullStop);
                if (!split.hasSeparator) step.slot.plan = PlanOfParsedSentence(cache, step.text);
            }
        }
    }
}

// RunComnd (text) for a text of several sentences whose slot holds their plan.
void RunSentencesOfSlot(Runtime& rt, const QString& text, StatementSlot& slot) {
    RunGuarded(rt, text, [&] {
        // Held: a statement run from here may make the slot anew.
        const std::shared_ptr<SentencesPlan> plan = slot.sentences;
        RunPlannedSentences(rt, *plan);
    });
}

// After the first run of a slot's text that has no plan: a short text of several
// sentences gets its steps.
void PlanSentencesOfSlot(Runtime& rt, const QString& statement, StatementSlot& slot) {
    const auto prepared = rt.Statements->prepared.constFind(statement);
    if (prepared == rt.Statements->prepared.constEnd() || prepared->empty ||
        prepared->text.size() > kLongStatement)
        return;
    const QString text = prepared->text;
    slot.sentences = PlanSentences(rt, text);
}

}  // namespace

namespace {

// RunComnd (text, slot) for a slot without the plan of one sentence: the first run of
// its text, or the steps of several sentences. Kept out of the way of the planned
// statements, which are most.
[[gnu::noinline]] void RunUnplanned(Runtime& rt, const QString& text, StatementSlot& slot) {
    // A slot with the steps of several sentences has no plan of one.
    if (slot.sentences && FastPaths()) {
        RunSentencesOfSlot(rt, text, slot);
        return;
    }
    // A copy: a statement run from here may make the slot anew.
    const QString statement = text;
    RunComnd(rt, statement);
    if (!slot.looked && SameText(text, statement)) {
        // The first run planned the text if it can be planned at all.
        slot.looked = true;
        slot.plan = rt.Statements->plans.value(statement);
        if (!slot.plan && FastPaths()) PlanSentencesOfSlot(rt, statement, slot);
    }
}

}  // namespace

void RunComnd(Runtime& rt, const QString& text, StatementSlot& slot) {
    if (!slot.plan || !FastPaths()) {
        RunUnplanned(rt, text, slot);
        return;
    }
    // Not held by a reference count of its own: a slot made anew while the statement
    // runs retires its plan instead of destroying it.
    RunGuarded(rt, text, [&] { RunPlan(rt, *slot.plan); });
}

}  // namespace vorn
