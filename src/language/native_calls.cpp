// 呼び出せ: calls a function exported by a shared library with script values, and
// CallDllFunction, which turns the values into native arguments and back.

#include "language/native_calls.h"

#include <QFileInfo>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "run/command_dispatch.h"
#include "core/errors.h"
#include "core/objects.h"
#include "core/runtime.h"
#include "core/text_helpers.h"
#include "language/functions.h"
#include "language/sentence.h"
#include "language/values.h"
#include "language/variables.h"
#include "platform/encoding.h"
#include "platform/native_library.h"
#include "platform/paths.h"

namespace vorn {

namespace {

void CallLibraryFunction(Runtime& rt);

const HandlerEntry kNativeCallCommands[] = {
    {35, CallLibraryFunction},  // 呼び出せ, よびだせ
};

constexpr int kMessageLibraryNotFound = 601;
constexpr int kMessageFunctionNotFound = 602;
constexpr int kMessageCallFailed = 604;

bool EnclosedInQuotes(const QString& text) {
    return text.size() >= 2 && text.startsWith(u'「') && text.endsWith(u'」');
}

// The nearest 32-bit integer, halves to the even neighbour; nothing outside the range.
std::optional<int32_t> WholeNumber(double value) {
    const double rounded = std::nearbyint(value);
    if (!(rounded >= std::numeric_limits<int32_t>::min() &&
          rounded <= std::numeric_limits<int32_t>::max()))
        return std::nullopt;
    return static_cast<int32_t>(rounded);
}

// The folder a program's own libraries are looked for in; none for a program that did
// not come from a file.
QString ProgramFolder(const Runtime& rt) {
    if (rt.ProgramPath.isEmpty()) return {};
    return QFileInfo(ToNativePath(rt.ProgramPath)).absolutePath();
}

// The native argument a piece of the argument list stands for: a number written as a
// number is an integer; anything else, a number in 「」 included, is a text.
std::optional<NativeArgument> ArgumentOf(Runtime& rt, const QString& piece) {
    QString value = ValueOf(rt, piece);
    if (IsNumberText(value) && !EnclosedInQuotes(piece)) {
        const std::optional<int32_t> integer = WholeNumber(ToNumber(value));
        if (!integer) return std::nullopt;
        return NativeArgument::Integer(*integer);
    }
    if (EnclosedInQuotes(value)) value = value.mid(1, value.size() - 2);
    return NativeArgument::Text(EncodeCp932(value));
}

// The name before the parenthesis of a piece in call syntax (Ａ（2）, 左（Ｘ，2）), "" for
// a piece in parentheses, nothing for a piece without.
std::optional<QString> CallSyntaxName(const QString& piece) {
    if (!piece.endsWith(u'）') && !piece.endsWith(u')')) return std::nullopt;
    qsizetype open = piece.indexOf(u'（');
    if (open < 0) open = piece.indexOf(u'(');
    if (open < 0) return std::nullopt;
    return piece.left(open);
}

// A piece names a variable the function's output goes back to unless it is a literal,
// a number, or the name of a built-in function or constant. Texts that only compute a
// value are no names either: writing to an expression, to a call such as 左（Ｘ，2） or to
// an object property would make a variable that hides the function or property.
bool NamesVariable(Runtime& rt, const QString& piece) {
    if (piece.isEmpty() || EnclosedInQuotes(piece) || IsNumberText(piece)) return false;
    if (HasOperator(piece) || piece.contains(u'＆') || piece.contains(u'［')) return false;
    if (const std::optional<QString> name = CallSyntaxName(piece)) {
        // An element of an existing array is written; any other call is not.
        if (name->isEmpty() || GetVariable(rt, *name) == kNotFound) return false;
    }
    if (ObjectSystem* objects = Objects(rt);
        objects && piece.contains(u'の') && objects->IsProperty(rt, piece))
        return false;
    return CallFunction(rt, piece, true) == kNotFound;
}

void CallLibraryFunction(Runtime& rt) {
    if (!GuardedCommandAllowed(rt)) return;
    const QString arguments = rt.Response;

    QStringList slots{QStringLiteral("で")};
    ExtractParticleArgs(rt, slots);
    const QString& target = slots[0];
    const qsizetype no = target.indexOf(u'の');
    const QString libraryName = Trim(no >= 0 ? target.left(no) : target);
    const QString functionName = no >= 0 ? Trim(target.mid(no + 1)) : QString();

    // A name with a folder is a script path (C:\libs\x.dll); a bare name stays bare.
    const std::unique_ptr<NativeLibrary> library =
        NativeLibrary::Load(ToNativePath(libraryName), ProgramFolder(rt));
    if (!library) {
        ReportError(rt, kMessageLibraryNotFound, kStyleExclamation, libraryName);
        return;
    }
    void* address = library->Symbol(functionName);
    if (!address) {
        ReportError(rt, kMessageFunctionNotFound, kStyleExclamation, functionName);
        return;
    }
    rt.Response = QString::number(CallDllFunction(rt, address, arguments));
}

}  // namespace

int32_t CallDllFunction(Runtime& rt, void* address, const QString& arguments) {
    // Evaluating a piece may run script code that changes the registers the text came
    // from; the pieces are taken first.
    const QString source = Trim(arguments);
    QStringList pieces;
    if (!source.isEmpty()) pieces = SplitArgumentPieces(source);

    std::vector<NativeArgument> native;
    native.reserve(static_cast<std::size_t>(pieces.size()));
    for (QString& piece : pieces) {
        piece = Trim(piece);
        std::optional<NativeArgument> argument = ArgumentOf(rt, piece);
        if (!argument) {
            ReportError(rt, kMessageCallFailed, kStyleInformation);
            return 0;
        }
        native.push_back(std::move(*argument));
    }

    const std::optional<int32_t> result = CallNative(address, native);
    if (!result) {
        // Nothing ran, so nothing can have changed to write back.
        ReportError(rt, kMessageCallFailed, kStyleInformation);
        return 0;
    }

    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const QString& piece = pieces[i];
        if (!NamesVariable(rt, piece)) continue;
        const NativeArgument& argument = native[static_cast<std::size_t>(i)];
        SetVariable(rt, piece,
                    argument.IsText() ? DecodeCp932(argument.TextValue())
                                      : QString::number(argument.IntegerValue()));
    }
    return *result;
}

std::span<const HandlerEntry> NativeCallCommands() {
    return kNativeCallCommands;
}

}  // namespace vorn
