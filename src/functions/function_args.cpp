#include "functions/function_args.h"

#include <cmath>

#include "core/runtime.h"
#include "language/sentence.h"
#include "language/values.h"

namespace vorn {

QStringList FunctionArguments(Runtime& rt, int count) {
    const QString text = rt.FunctionArg;
    QStringList slots(count);
    if (!text.isEmpty()) SplitArguments(rt, text, true, slots);
    rt.FunctionResult.clear();
    return slots;
}

QString SingleArgument(Runtime& rt) {
    const QString text = rt.FunctionArg;
    QString value = ValueOf(rt, text);
    rt.FunctionResult.clear();
    return value;
}

int ArgumentPieceCount(const QString& text) {
    if (text.isEmpty()) return 0;
    return static_cast<int>(SplitArgumentPieces(text).size());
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

QString NumberText(double value) {
    if (!std::isfinite(value)) return {};
    if (value == 0) return QStringLiteral("0");  // no "-0"
    return FormatNumber(value).value_or(QString());
}

}  // namespace vorn
