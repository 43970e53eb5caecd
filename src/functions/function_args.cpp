#include "functions/function_args.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/runtime.h"
#include "language/function_lookup.h"
#include "language/sentence.h"
#include "language/values.h"

namespace vorn {

namespace {

// The plan of the call's argument text, kept at its call site; null for a call without
// one. A call site always passes the same text; should another text come, it is read
// without the plan rather than replacing a plan an outer call may still be reading.
ArgumentPlan* CallPlan(Runtime& rt, const QString& text) {
    std::shared_ptr<ArgumentPlan>* slot = rt.ArgumentPlanSlot;
    if (!slot) return nullptr;
    if (!*slot) {
        auto plan = std::make_shared<ArgumentPlan>();
        plan->text = text;
        *slot = std::move(plan);
    }
    ArgumentPlan* plan = slot->get();
    const bool same = plan->text.size() == text.size() &&
                      (plan->text.constData() == text.constData() || plan->text == text);
    return same ? plan : nullptr;
}

const std::vector<ValuePlanRef>& PlannedPieces(Runtime& rt, ArgumentPlan& plan) {
    if (!plan.piecesPlanned) {
        for (const QString& piece : SplitArgumentPieces(plan.text))
            plan.pieces.push_back(PlanOfValue(rt, piece));
        plan.piecesPlanned = true;
    }
    return plan.pieces;
}

}  // namespace

double FunctionArgs::Number(qsizetype i) const {
    const Slot& slot = slots_[i];
    return slot.numberKnown ? slot.number : NumberValue(slot.text);
}

std::optional<int32_t> FunctionArgs::Int32(qsizetype i) const {
    return ToInt32(Number(i));
}

std::optional<int16_t> FunctionArgs::Int16(qsizetype i) const {
    return ToInt16(Number(i));
}

void FunctionArgs::Set(qsizetype i, QString text, std::optional<double> number) {
    Slot& slot = slots_[i];
    slot.text = std::move(text);
    slot.numberKnown = number.has_value();
    slot.number = number.value_or(0);
}

FunctionArgs FunctionArguments(Runtime& rt, int count) {
    const QString text = rt.FunctionArg;
    FunctionArgs slots(count);
    if (!text.isEmpty()) {
        if (ArgumentPlan* plan = CallPlan(rt, text)) {
            const std::vector<ValuePlanRef>& pieces = PlannedPieces(rt, *plan);
            const qsizetype used = std::min<qsizetype>(count, std::ssize(pieces));
            for (qsizetype i = 0; i < used; ++i) {
                Evaluated value = Evaluate(rt, *pieces[i]);
                const bool numberKnown = value.isNumber || value.numberKnown;
                slots.Set(i, value.Text(),
                          numberKnown ? std::optional<double>(value.number) : std::nullopt);
            }
        } else {
            QStringList values(count);
            SplitArguments(rt, text, true, values);
            for (qsizetype i = 0; i < count; ++i)
                slots.Set(i, std::move(values[i]));
        }
    }
    rt.FunctionResult.clear();
    return slots;
}

QString SingleArgument(Runtime& rt) {
    QString value;
    if (ArgumentPlan* plan = CallPlan(rt, rt.FunctionArg)) {
        if (!plan->whole) plan->whole = PlanOfValue(rt, plan->text);
        value = ValueOf(rt, *plan->whole);
    } else {
        value = ValueOf(rt, QString(rt.FunctionArg));
    }
    rt.FunctionResult.clear();
    return value;
}

double SingleNumberArgument(Runtime& rt) {
    double number = 0;
    if (ArgumentPlan* plan = CallPlan(rt, rt.FunctionArg)) {
        if (!plan->whole) plan->whole = PlanOfValue(rt, plan->text);
        // A value that is a number need not be written as a text to be read back.
        number = NumberOf(rt, *plan->whole);
    } else {
        number = ToNumber(ValueOf(rt, QString(rt.FunctionArg)));
    }
    rt.FunctionResult.clear();
    return number;
}

int ArgumentPieceCount(Runtime& rt) {
    if (rt.FunctionArg.isEmpty()) return 0;
    if (ArgumentPlan* plan = CallPlan(rt, rt.FunctionArg))
        return static_cast<int>(PlannedPieces(rt, *plan).size());
    return static_cast<int>(SplitArgumentPieces(rt.FunctionArg).size());
}

double NumberValue(const QString& value) {
    return ToNumber(value);
}

std::optional<int32_t> ToInt32(double value) {
    if (!std::isfinite(value)) return std::nullopt;
    const double whole = std::nearbyint(value);
    if (whole < -2147483648.0 || whole > 2147483647.0) return std::nullopt;
    return static_cast<int32_t>(whole);
}

std::optional<int16_t> ToInt16(double value) {
    if (!std::isfinite(value)) return std::nullopt;
    const double whole = std::nearbyint(value);
    if (whole < -32768.0 || whole > 32767.0) return std::nullopt;
    return static_cast<int16_t>(whole);
}

namespace {

// The small whole numbers that lengths, positions and counts mostly are, written once
// into one block that lives as long as the process: their texts refer to it, so a
// result costs neither an allocation nor a reference count.
constexpr int kLowestCached = -1024;
constexpr int kHighestCached = 16383;

const QString* CachedWholeText(int64_t value) {
    if (value < kLowestCached || value > kHighestCached) return nullptr;
    struct Table {
        std::u16string digits;
        std::vector<QString> texts;
        Table() {
            std::vector<std::pair<qsizetype, qsizetype>> spans;
            for (int i = kLowestCached; i <= kHighestCached; ++i) {
                const std::u16string text = QString::number(i).toStdU16String();
                spans.emplace_back(std::ssize(digits), std::ssize(text));
                // Each text ends in a zero, as a text of its own would.
                digits += text;
                digits += u'\0';
            }
            // The block is complete before the first text points into it.
            for (const auto& [start, size] : spans)
                texts.push_back(QString::fromRawData(
                    reinterpret_cast<const QChar*>(digits.data() + start), size));
        }
    };
    static const Table table;
    return &table.texts[static_cast<size_t>(value - kLowestCached)];
}

}  // namespace

QString WholeNumberText(int64_t value) {
    if (const QString* cached = CachedWholeText(value)) return *cached;
    return QString::number(value);
}

QString NumberText(double value) {
    if (!std::isfinite(value)) return {};
    if (value == 0) return QStringLiteral("0");  // no "-0"
    if (std::trunc(value) == value && value >= kLowestCached && value <= kHighestCached)
        return *CachedWholeText(static_cast<int64_t>(value));
    return FormatNumber(value).value_or(QString());
}

}  // namespace vorn
