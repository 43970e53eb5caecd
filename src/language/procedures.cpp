// User procedures: the one runner for calls from statements, expressions, events and
// the error routine.

#include "language/procedures.h"

#include "language/procedure_lookup.h"

#include "core/dictionaries.h"
#include "core/errors.h"
#include "core/runtime.h"
#include "core/shared_text.h"
#include "core/statement_cache.h"
#include "core/text_helpers.h"
#include "core/text_pool.h"
#include "core/width.h"
#include "language/sentence.h"
#include "language/values.h"
#include "language/variables.h"
#include "run/executor.h"
#include "run/statement_runner.h"

namespace vorn {

namespace {

// Procedure calls nested deeper than this are runaway recursion: the run ends with a
// message instead of exhausting the stack.
constexpr int kMaxProcedureDepth = 8000;

const QString kHeadPrefix = QStringLiteral("\n手順は　");

// The first body line of the procedure, or -1 when the name is no procedure.
int32_t FirstBodyLine(Runtime& rt, const QString& name) {
    auto& starts = rt.KeyedCaches.ProcedureStarts;
    const int32_t cached = starts.Get(name, 0);
    if (cached != 0) return cached;
    // The pre-pass files heads under their full-width names; a head on the first line
    // has no line break before it for the text search to find.
    const int32_t wide = starts.Get(ToFullWidth(name), 0);
    if (wide > 0) return wide;

    // Lines added after the pre-pass (宣言, the editor) are found in the text.
    qsizetype at = rt.ProgramText.indexOf(kHeadPrefix + name + QStringLiteral("\r\n"));
    if (at < 0)
        at = rt.ProgramText.indexOf(kHeadPrefix + ToFullWidth(name) + QStringLiteral("\r\n"));
    if (at < 0) {
        starts.Put(name, -1);
        return -1;
    }
    const auto start =
        static_cast<int32_t>(QStringView(rt.ProgramText).left(at + 1).count(u'\n') + 1);
    starts.Put(name, start);
    return start;
}

void RunBody(Runtime& rt, int32_t first) {
    int32_t line = first;
    while (line < rt.ProgramLines.size() && !rt.StopRequested && !rt.ExitProcedure) {
        // The node stays where it is while the statement runs (nodes never move).
        ProgramNode& node = ProgramLine(rt, line);
        if (node.kind == LineKind::ProcedureEnd) break;
        rt.LineCounter[1] = line;
        RunLine(rt, node);
        if (rt.LineJumped) {
            rt.LineJumped = 0;
            line = rt.LineCounter[1] + 1;
        } else {
            ++line;
        }
    }
}

}  // namespace

// What the particle extraction of a declaration made of the registers: its arguments
// (with their value plans) and the registers it leaves. The register texts come from
// the pool: putting them back costs no reference counts.
struct ParticleExtraction {
    const ProcedureDeclaration* declaration = nullptr;
    QString markedSentenceBefore;
    QString argWoBefore;
    QString argHeBefore;
    QString markedSentence;
    QString argWo;
    QString argHe;
    QString commandWord;
    std::vector<ValuePlanRef> arguments;

    bool Fits(const ProcedureDeclaration& owner, const Runtime& rt) const {
        return declaration == &owner && Equal(markedSentenceBefore, rt.MarkedSentence) &&
               Equal(argWoBefore, rt.ArgWo) && Equal(argHeBefore, rt.ArgHe);
    }
    static bool Equal(const QString& a, const QString& b) { return SameText(a, b) || a == b; }
};

// A parameter list of a head taken apart: the parameters' names as the table files them
// and the particles that mark their arguments.
struct ProcedureDeclaration {
    struct Parameter {
        QString key;             // the full-width name
        bool malformed = false;  // an item without "］", reported at every call
    };
    std::vector<Parameter> parameters;
    // Tab-separated, in the order of the parameters. に is read as へ, which is what the
    // parser makes of a statement's に.
    QString particles;
    bool anyMalformed = false;

    // The particle extraction depends only on the registers it reads, so the calls
    // from one statement find it worked out (ParticleExtraction), keyed by the marked
    // sentence.
    mutable QHash<QString, std::shared_ptr<const ParticleExtraction>> extractions;
    // Tables of earlier calls that nobody holds any more, to be filled again: a call
    // costs no new table.
    mutable std::vector<std::shared_ptr<ParameterTable>> spareTables;
};

namespace {

// Extracts the particles of the declaration from the registers, and files what it made.
std::shared_ptr<const ParticleExtraction> Extract(Runtime& rt,
                                                  const ProcedureDeclaration& declaration) {
    auto extraction = std::make_shared<ParticleExtraction>();
    extraction->declaration = &declaration;
    const QString key = rt.MarkedSentence;
    extraction->markedSentenceBefore = PooledText(rt.MarkedSentence);
    extraction->argWoBefore = PooledText(rt.ArgWo);
    extraction->argHeBefore = PooledText(rt.ArgHe);
    const QStringList texts = ExtractParticleList(rt, declaration.particles).split(u'\t');
    for (const QString& text : texts)
        extraction->arguments.push_back(PlanOfValue(rt, text));
    extraction->markedSentence = PooledText(rt.MarkedSentence);
    extraction->argWo = PooledText(rt.ArgWo);
    extraction->argHe = PooledText(rt.ArgHe);
    extraction->commandWord = PooledText(rt.CommandWord);
    // Statements made while the program runs come here too: the memo stays bounded.
    constexpr qsizetype kMostExtractions = 256;
    auto& extractions = declaration.extractions;
    if (extractions.size() >= kMostExtractions) extractions.clear();
    extractions.insert(key, extraction);
    return extraction;
}

std::shared_ptr<const ProcedureDeclaration> TakeApart(const QString& list) {
    auto declaration = std::make_shared<ProcedureDeclaration>();
    QString items = list;
    items.replace(u'、', u',').replace(u'，', u',');
    QStringList particles;
    for (const QString& item : items.split(u',')) {
        const qsizetype close = item.indexOf(u'］');
        const qsizetype open = item.indexOf(u'［');
        ProcedureDeclaration::Parameter parameter;
        parameter.malformed = close < 0;
        // From the pool, like the names that read the parameter: the table then knows
        // the key it was given last by its characters.
        parameter.key =
            PooledText(ToFullWidth(close < 0 ? QString() : item.mid(open + 1, close - open - 1)));
        QString particle = close < 0 ? Trim(item) : Trim(item.mid(close + 1));
        if (particle == QStringLiteral("に")) particle = QStringLiteral("へ");
        particles.append(particle);
        declaration->anyMalformed = declaration->anyMalformed || parameter.malformed;
        declaration->parameters.push_back(std::move(parameter));
    }
    declaration->particles = particles.join(u'\t');
    return declaration;
}

// The declaration of the procedure of that name, or null when its head declares none.
std::shared_ptr<const ProcedureDeclaration> DeclarationOf(Runtime& rt, const QString& name) {
    const QString* list = rt.KeyedCaches.Text[kTextProcedureParams].Find(name);
    if (!list) return nullptr;
    auto& declarations = rt.KeyedCaches.Declarations;
    auto it = declarations.constFind(*list);
    if (it != declarations.constEnd()) return it.value();
    // A copy of the key: the cache entry it lives in may change while this one stays.
    const QString key = *list;
    return declarations.insert(key, TakeApart(key)).value();
}

// The plans of the arguments of the declared parameters, taken from the particles of the
// statement being executed. The registers are left as the extraction leaves them. A
// statement's look-up keeps the extraction it made last.
std::shared_ptr<const ParticleExtraction> StatementArguments(
    Runtime& rt, const ProcedureDeclaration& declaration, ProcedureLookup* statement) {
    if (declaration.anyMalformed) {
        for (const auto& parameter : declaration.parameters)
            if (parameter.malformed)
                ReportErrorText(rt, QStringLiteral("引数指定に間違いがあります"),
                                kStyleExclamation);
    }
    std::shared_ptr<const ParticleExtraction> known;
    if (statement && statement->extraction && statement->extraction->Fits(declaration, rt) &&
        FastPaths()) {
        known = statement->extraction;
    } else {
        auto found = declaration.extractions.constFind(rt.MarkedSentence);
        if (found != declaration.extractions.constEnd() && found.value()->Fits(declaration, rt))
            known = found.value();
    }
    if (!known) known = Extract(rt, declaration);
    if (statement) statement->extraction = known;
    AssignText(rt.MarkedSentence, known->markedSentence);
    AssignText(rt.ArgWo, known->argWo);
    AssignText(rt.ArgHe, known->argHe);
    AssignText(rt.CommandWord, known->commandWord);
    return known;
}

// A table for the parameters of a call, one of an earlier call when there is one.
std::shared_ptr<ParameterTable> TableFor(const ProcedureDeclaration& declaration) {
    auto& spare = declaration.spareTables;
    if (spare.empty()) return std::make_shared<ParameterTable>();
    std::shared_ptr<ParameterTable> table = std::move(spare.back());
    spare.pop_back();
    return table;
}

// Keeps the table of a finished call for the next, unless something still holds it.
void GiveBack(const ProcedureDeclaration& declaration, std::shared_ptr<ParameterTable> table) {
    constexpr size_t kMostSpareTables = 64;
    if (table.use_count() == 1 && declaration.spareTables.size() < kMostSpareTables)
        declaration.spareTables.push_back(std::move(table));
}

// What a call holds for its duration: its own parameter table (the caller's is put back
// when it returns, so each call has its own parameters however the calls nest), and its
// place in the nesting of calls.
class CallScope {
  public:
    CallScope(Runtime& rt, const ProcedureDeclaration* declaration,
              std::shared_ptr<ParameterTable> table)
        : rt_(rt),
          declaration_(declaration),
          table_(std::move(table)),
          outerBase_(rt.CallNestingBase) {
        if (table_) {
            callerTable_ = std::move(rt_.Parameters);
            rt_.Parameters = table_;
        }
        rt_.CallNestingBase = rt_.NestingDepth;
        ++rt_.ProcedureDepth;
    }
    ~CallScope() {
        --rt_.ProcedureDepth;
        rt_.CallNestingBase = outerBase_;
        if (table_) {
            rt_.Parameters = std::move(callerTable_);
            GiveBack(*declaration_, std::move(table_));
        }
    }
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;

  private:
    Runtime& rt_;
    const ProcedureDeclaration* declaration_;
    std::shared_ptr<ParameterTable> table_;
    int outerBase_;
    std::shared_ptr<ParameterTable> callerTable_;
};

void ReportRunawayRecursion(Runtime& rt, const QString& name) {
    ReportErrorText(rt,
                    QStringLiteral("手順「%1」の呼び出しが深すぎます。{ch}"
                                   "手順が自分自身を限りなく呼び出していないか確認してください。"),
                    kStyleStop, name);
    rt.StopRequested = kTrue;
    rt.RunStatus = 1;
}

// EvaluateList (text), with the pieces of the text planned once for the statement; a
// single piece gives its value as evaluated (a whole number stays a number).
Evaluated ArgumentList(Runtime& rt, const QString& text, ProcedureLookup* statement) {
    Evaluated list;
    if (!statement) {
        list.text = EvaluateList(rt, text);
        return list;
    }
    const bool same = statement->argumentText.isSharedWith(text) || statement->argumentText == text;
    if (!same || !statement->argumentPieces || statement->argumentPieces->empty()) {
        auto planned = std::make_shared<std::vector<ValuePlanRef>>();
        for (const QString& piece : SplitArgumentPieces(text))
            planned->push_back(PlanOfValue(rt, piece));
        statement->argumentPieces = std::move(planned);
        statement->argumentText = text;
    }
    // Held: a call further in may plan the statement again.
    const std::shared_ptr<const std::vector<ValuePlanRef>> held = statement->argumentPieces;
    const std::vector<ValuePlanRef>& pieces = *held;
    if (pieces.size() == 1) return Evaluate(rt, *pieces.front());
    QString& joined = list.text;
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0) joined += u',';
        joined += EscapeSeparators(ValueOf(rt, *pieces[i]));
    }
    return list;
}

// The variable named like the procedure, which holds a statement's を-argument while
// the call runs and then gets its earlier state back. With a reference kept by the
// statement, the entry is found without a look-up.
class ArgumentVariable {
  public:
    ArgumentVariable(Runtime& rt, const QString& name, ProcedureLookup* statement)
        : rt_(rt),
          name_(name),
          ref_(statement && IsPlain(name, *statement) ? &statement->variable : nullptr) {}

    void Hold(const Evaluated& value) {
        if (ref_) {
            saved_ = GetVariableValue(rt_, name_, *ref_);
            Store(value);
        } else {
            saved_.text = GetVariable(rt_, name_);
            SetVariable(rt_, name_, value.Text());
        }
    }
    void PutBack() {
        // A number never reads as "{no}".
        const bool missing = !saved_.isNumber && saved_.text == kNotFound;
        if (ref_) {
            if (missing)
                RemoveVariable(rt_, name_, *ref_);
            else
                Store(saved_);
        } else if (missing) {
            RemoveVariable(rt_, name_);
        } else {
            SetVariable(rt_, name_, saved_.Text());
        }
    }

  private:
    static bool HasParenthesis(const QString& name) {
        return name.contains(u'（') || name.contains(u'(');
    }
    // A name without a parenthesis; the statement's look-up remembers the name it
    // found so last.
    static bool IsPlain(const QString& name, ProcedureLookup& statement) {
        if (SameText(name, statement.plainName) && FastPaths()) return true;
        if (HasParenthesis(name)) return false;
        statement.plainName = name;
        return true;
    }
    // A whole number is kept as the number, as an assignment keeps it.
    void Store(const Evaluated& value) {
        VariableEntry* entry =
            value.isNumber && FastPaths() ? DirectVariable(rt_, name_, *ref_) : nullptr;
        if (entry)
            entry->SetWholeNumber(value.number);
        else
            StoreVariable(rt_, name_, *ref_, value.Text());
    }
    Runtime& rt_;
    const QString& name_;
    VariableRef* ref_;
    Evaluated saved_;
};

// A parameter that receives a whole number keeps it as the number, as a variable
// does: its reader in arithmetic (Ｎ－１) needs neither a format nor a parse.
void PutParameter(ParameterTable& table, const QString& key, const Evaluated& value) {
    if (value.isNumber && IsExactWholeNumber(value.number) && FastPaths())
        table.PutWholeNumber(key, value.number);
    else
        table.Put(key, value.Text());
}

// The call once the body is known: parameters, the command-form argument, the body.
// Everything the call passes on is evaluated in the caller's parameter table, before
// the call's own table replaces it (Ｎ－１をフィボ inside フィボ means the caller's Ｎ).
bool Call(Runtime& rt, const QString& name, int32_t first,
          std::shared_ptr<const ProcedureDeclaration> declaration, QObject* object,
          bool fromStatement, const CallArguments* callArguments,
          ProcedureLookup* statement = nullptr) {
    if (rt.ProcedureDepth >= kMaxProcedureDepth) {
        ReportRunawayRecursion(rt, name);
        return true;
    }

    // Whether the statement names this procedure is a matter of its own command word,
    // before the particle extraction moves the register.
    const bool commandForm = fromStatement && name == rt.CommandWord;
    // Held for the call: its arguments' plans stay while they are evaluated.
    std::shared_ptr<const ParticleExtraction> extraction;
    if (declaration && !callArguments) extraction = StatementArguments(rt, *declaration, statement);
    static const std::vector<ValuePlanRef> kNoArguments;
    const std::vector<ValuePlanRef>& arguments = extraction ? extraction->arguments : kNoArguments;
    // Taken before anything is evaluated: an evaluation may run statements.
    const QString commandArgument = commandForm ? rt.ArgWo : QString();

    std::shared_ptr<ParameterTable> table;
    if (declaration) {
        table = TableFor(*declaration);
        const auto& parameters = declaration->parameters;
        for (size_t i = 0; i < parameters.size(); ++i) {
            const auto at = static_cast<qsizetype>(i);
            if (callArguments)
                PutParameter(*table, parameters[i].key,
                             at < callArguments->size() ? (*callArguments)[at] : Evaluated());
            else
                PutParameter(*table, parameters[i].key,
                             i < arguments.size() ? Evaluate(rt, *arguments[i]) : Evaluated());
        }
    }

    const bool passArgument = !commandArgument.isEmpty();
    ArgumentVariable variable(rt, name, statement);
    if (passArgument) variable.Hold(ArgumentList(rt, commandArgument, statement));

    // A window object whose event runs this becomes the current window once windows exist.
    const QPointer<QObject> savedEventObject = rt.EventObject;
    const QPointer<QObject> savedLastObject = rt.LastObject;
    const int32_t savedLine = rt.LineCounter[1];
    rt.EventObject = object;
    {
        const CallScope scope(rt, declaration.get(), std::move(table));
        RunBody(rt, first);
    }

    rt.ExitProcedure = 0;
    if (!rt.StopRequested) rt.LineCounter[1] = savedLine;
    if (passArgument) variable.PutBack();
    rt.EventObject = savedEventObject;
    rt.LastObject = savedLastObject;
    return true;
}

}  // namespace

bool CallProcedure(Runtime& rt, const QString& calledName, QObject* object, bool fromStatement) {
    // A copy: the name often is a register (CommandWord) that the call overwrites.
    const QString name = calledName;
    if (name.isEmpty()) return false;
    const int32_t first = FirstBodyLine(rt, name);
    if (first < 0) return false;
    return Call(rt, name, first, DeclarationOf(rt, name), object, fromStatement, nullptr);
}

bool RenewProcedureLookup(Runtime& rt, const QString& name, ProcedureLookup& lookup) {
    if (name.isEmpty()) return false;
    // A name found by the search of the text is filed in the start table, and the
    // tables change otherwise only with a new epoch.
    lookup.first = FirstBodyLine(rt, name);
    lookup.declaration = lookup.first < 0 ? nullptr : DeclarationOf(rt, name);
    lookup.epoch = rt.Epoch;
    return lookup.first >= 0;
}

bool CallProcedure(Runtime& rt, const QString& name, ProcedureLookup& lookup,
                   const CallArguments* callArguments) {
    if (!LookUpProcedure(rt, name, lookup)) return false;
    // The name is the caller's own text, not a register; the lookup's parts are copied
    // into the call, since a call further in may renew the lookup.
    return Call(rt, name, lookup.first, lookup.declaration, nullptr, false, callArguments);
}

std::shared_ptr<StatementProcedure> StatementProcedureOf(Runtime& rt, const QString& text) {
    auto& known = rt.KeyedCaches.StatementProcedures;
    auto it = known.constFind(text);
    if (it != known.constEnd()) return it.value();
    // Texts made while the program runs come here too: the table stays bounded.
    constexpr qsizetype kMostStatements = 1 << 14;
    if (known.size() >= kMostStatements) known.clear();
    return known.insert(text, std::make_shared<StatementProcedure>()).value();
}

bool CallStatementProcedure(Runtime& rt, const QString& text, StatementProcedure& procedure) {
    if (LookUpProcedure(rt, text, procedure.whole)) {
        const QString name = text;
        return Call(rt, name, procedure.whole.first, procedure.whole.declaration, nullptr, true,
                    nullptr, &procedure.whole);
    }
    if (!procedure.cut || !FastPaths()) {
        const qsizetype wo = text.lastIndexOf(u'を');
        procedure.hasWo = wo >= 0;
        procedure.beforeWo = wo >= 0 ? text.left(wo) : QString();
        procedure.cut = true;
    }
    if (procedure.hasWo) rt.Response = procedure.beforeWo;
    const QString name = rt.CommandWord;
    if (LookUpProcedure(rt, name, procedure.word))
        return Call(rt, name, procedure.word.first, procedure.word.declaration, nullptr, true,
                    nullptr, &procedure.word);
    rt.Response.clear();
    return false;
}

QString GetParameter(Runtime& rt, const QString& name) {
    return GetKeyedWide(rt.Parameters.get(), name);
}

}  // namespace vorn
