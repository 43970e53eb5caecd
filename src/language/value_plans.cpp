// Value plans: what the steps of ValueOf make of a text before anything is looked up,
// kept per text for the run, so a text evaluated over and over in a loop is taken apart
// once; `Evaluate` runs a plan exactly as ValueOf would run its text.

#include <QString>
#include <memory>

#include "core/caches.h"
#include "core/number_text.h"
#include "core/program.h"
#include "core/runtime.h"
#include "core/text_pool.h"
#include "language/arithmetic.h"
#include "language/value_steps.h"
#include "language/values.h"
#include "language/variables.h"

namespace vorn {

// What the steps of ValueOf make of a text before anything is looked up. A text is
// evaluated over and over in loops; its plan is worked out once per run.
struct ValuePlan {
    enum class Kind : uint8_t { Itself, Literal, Arithmetic, Name, General };
    Kind kind = Kind::General;
    QString text;            // the trimmed text, or the literal's value
    ConstantValue constant;  // a text that is its own value (Itself, Literal)
    std::shared_ptr<const CompiledExpression> compiled;
    // A name: its call syntax taken apart, and what resolving it found last time (kept
    // apart, so the plans of other texts stay small).
    struct Name {
        NameParts parts;
        mutable NameMemo memo;
    };
    std::unique_ptr<const Name> name;
};

namespace {

// Programs that make ever new argument texts must not grow the table without end.
constexpr qsizetype kMaxCachedPlans = 100000;

ValuePlan PlanValue(Runtime& rt, const QString& trimmed) {
    ValuePlan plan;
    plan.text = trimmed;
    if (trimmed.isEmpty() || IsNumberView(trimmed)) {
        plan.kind = ValuePlan::Kind::Itself;
    } else if (trimmed.contains(u'＆') || ShouldInterpolate(trimmed)) {
        plan.kind = ValuePlan::Kind::General;
    } else if (trimmed.size() >= 2 && trimmed.front() == u'「' && trimmed.back() == u'」') {
        plan.kind = ValuePlan::Kind::Literal;
        plan.text = trimmed.mid(1, trimmed.size() - 2);
    } else if (HasOperator(trimmed) && (plan.compiled = CompiledFor(rt, trimmed))->valid) {
        plan.kind = ValuePlan::Kind::Arithmetic;
    } else {
        // Also a text with an operator that is no expression (Ａ（Ｊ＋１）, whose operator
        // is inside the call): its arithmetic always comes out empty, so it is a name.
        plan.compiled = nullptr;
        plan.kind = ValuePlan::Kind::Name;
        plan.name =
            std::make_unique<const ValuePlan::Name>(ValuePlan::Name{SplitName(trimmed), {}});
    }
    if (plan.kind == ValuePlan::Kind::Itself || plan.kind == ValuePlan::Kind::Literal) {
        // The value is handed out on every evaluation: from the pool, without counts.
        plan.text = PooledText(plan.text);
        plan.constant.number = ToNumber(plan.text);
        plan.constant.numberOrEmpty = plan.text.isEmpty() || IsNumberText(plan.text);
    }
    return plan;
}

}  // namespace

ValuePlanRef PlanOfValue(Runtime& rt, const QString& text) {
    auto& plans = rt.KeyedCaches.Values;
    auto found = plans.constFind(text);
    if (found != plans.constEnd()) return found.value();
    auto plan = std::make_shared<const ValuePlan>(PlanValue(rt, Trimmed(text)));
    if (plans.size() >= kMaxCachedPlans) plans.clear();
    plans.insert(text, plan);
    return plan;
}

QString Evaluated::Text() const {
    return isNumber ? QString::number(static_cast<qlonglong>(number)) : text;
}

double Evaluated::Number() const {
    return isNumber || numberOnly || numberKnown ? number : ToNumber(text);
}

Evaluated Evaluate(Runtime& rt, const ValuePlan& plan) {
    if (plan.kind == ValuePlan::Kind::Itself || plan.kind == ValuePlan::Kind::Literal) {
        Evaluated v;
        v.text = plan.text;
        v.numberKnown = true;
        v.number = plan.constant.number;
        return v;
    }

    EvaluationDepth depth(rt);
    if (depth.TooDeep()) {
        ReportTooDeep(rt, plan.text);
        return TextValue(plan.text);
    }
    switch (plan.kind) {
        case ValuePlan::Kind::Arithmetic:
            if (plan.compiled->valid) {
                const double result = RunCompiledNumber(rt, *plan.compiled);
                if (IsExactWholeNumber(result)) {
                    Evaluated v;
                    v.isNumber = true;
                    v.number = result + 0.0;  // -0 becomes 0, as it is written
                    return v;
                }
                if (std::optional<QString> written = FormatNumber(result))
                    return TextValue(std::move(*written));
            }
            // No value: the text is taken for a name (rarely, so it is split here).
            return TextValue(ResolveName(rt, plan.text));
        case ValuePlan::Kind::Name: {
            const NameParts& parts = plan.name->parts;
            NameMemo& memo = plan.name->memo;
            if (!parts.hasArgument && !parts.name.isEmpty()) {
                // A plain variable, read from its entry as ResolveName would read it.
                const VariableEntry* entry = DirectVariable(rt, parts.name, memo.variable);
                if (entry && !ReadsAsMissing(*entry)) {
                    LeaveNoArgument(rt);
                    return VariableValue(*entry);
                }
            }
            return ResolveName(rt, parts, memo);
        }
        default:
            return TextValue(EvaluateGeneral(rt, plan.text));
    }
}

QString ValueOf(Runtime& rt, const ValuePlan& plan) {
    if (plan.kind == ValuePlan::Kind::Itself || plan.kind == ValuePlan::Kind::Literal)
        return plan.text;
    return Evaluate(rt, plan).Text();
}

const ConstantValue* ConstantOf(const ValuePlan& plan) {
    return plan.kind == ValuePlan::Kind::Itself || plan.kind == ValuePlan::Kind::Literal
               ? &plan.constant
               : nullptr;
}

double NumberOf(Runtime& rt, const ValuePlan& plan) {
    switch (plan.kind) {
        case ValuePlan::Kind::Itself:
        case ValuePlan::Kind::Literal:
            return plan.constant.number;
        case ValuePlan::Kind::Name: {
            EvaluationDepth depth(rt);
            if (depth.TooDeep()) {
                ReportTooDeep(rt, plan.text);
                return ToNumber(plan.text);
            }
            const NameParts& parts = plan.name->parts;
            NameMemo& memo = plan.name->memo;
            if (!parts.hasArgument && !parts.name.isEmpty()) {
                // A plain variable, read from its entry as ResolveName would read it.
                const VariableEntry* entry = DirectVariable(rt, parts.name, memo.variable);
                if (entry && !ReadsAsMissing(*entry)) {
                    LeaveNoArgument(rt);
                    return VariableNumber(*entry);
                }
                // With no full-width retry to make, a parameter of the call comes next.
                const ParameterTable* parameters = rt.Parameters.get();
                if ((entry || !parts.narrow) && parameters && FastPaths()) {
                    const VariableEntry* parameter = parameters->FindEntry(parts.wideName);
                    if (parameter && !ReadsAsMissing(*parameter)) {
                        LeaveNoArgument(rt);
                        return VariableNumber(*parameter);
                    }
                }
            }
            return ResolveName(rt, parts, memo, true).Number();
        }
        default:
            return Evaluate(rt, plan).Number();
    }
}

}  // namespace vorn
