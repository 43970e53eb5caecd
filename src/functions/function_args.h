#pragma once
// How built-in functions read their arguments: the argument text of the call split at
// separators outside brackets and evaluated, numbers taken to whole numbers the way
// the language rounds (halves to the even neighbour), results written as decimal text.

#include <QString>
#include <QStringList>
#include <QVarLengthArray>
#include <cstdint>
#include <optional>

namespace vorn {

struct Runtime;

// The evaluated arguments of one call, with the number of each value where the
// evaluation knew it already (a number written in the program, a counter), so that
// reading it as a number costs no parse. Kept in place: a call reads a few of them,
// and a list of its own on every call would cost an allocation.
class FunctionArgs {
  public:
    explicit FunctionArgs(int count) : slots_(count) {}

    const QString& operator[](qsizetype i) const { return slots_[i].text; }
    qsizetype size() const { return slots_.size(); }
    // NumberValue (args[i]), Int32Value (args[i]), Int16Value (args[i]).
    double Number(qsizetype i) const;
    std::optional<int32_t> Int32(qsizetype i) const;
    std::optional<int16_t> Int16(qsizetype i) const;

    void Set(qsizetype i, QString text, std::optional<double> number = std::nullopt);

  private:
    struct Slot {
        QString text;
        double number = 0;
        bool numberKnown = false;
    };
    QVarLengthArray<Slot, 4> slots_;
};

// The evaluated arguments of the call in `count` slots; slots without an argument hold
// the empty text. Evaluation may run other functions, whose results must not pass for
// this function's result, so FunctionResult is cleared afterwards.
FunctionArgs FunctionArguments(Runtime& rt, int count);
// A function of a single argument evaluates the whole argument text.
QString SingleArgument(Runtime& rt);
// The number of that argument: NumberValue (SingleArgument (rt)).
double SingleNumberArgument(Runtime& rt);
// The number of separator-delimited pieces of the call's argument text; 0 for an empty
// text.
int ArgumentPieceCount(Runtime& rt);

// The number of an argument value: its leading number, 0 when it has none.
double NumberValue(const QString& value);
// The nearest whole number (halves to even) when it fits, else nothing.
std::optional<int32_t> ToInt32(double value);
std::optional<int16_t> ToInt16(double value);
inline std::optional<int32_t> Int32Value(const QString& value) {
    return ToInt32(NumberValue(value));
}
inline std::optional<int16_t> Int16Value(const QString& value) {
    return ToInt16(NumberValue(value));
}

// The decimal text of a numeric result: whole numbers without a point, others with up
// to 15 significant digits; empty for a value that cannot be written (infinite, NaN,
// beyond the range of the notation).
QString NumberText(double value);
// The decimal text of a count, a length or a position.
QString WholeNumberText(int64_t value);

}  // namespace vorn
