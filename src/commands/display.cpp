// 表示: shows a value in a message box, or shows a window.

#include "run/command_dispatch.h"
#include "core/dictionaries.h"
#include "core/errors.h"
#include "core/objects.h"
#include "core/runtime.h"
#include "language/sentence.h"
#include "language/values.h"
#include "platform/user_interface.h"
#include "language/table_values.h"

namespace vorn {

namespace {

void Display(Runtime& rt);

const HandlerEntry kDisplayCommands[] = {
    {1, Display},  // 表示, ひょうじ
};

// Matched as prefixes, so a trailing number still matches; 固定ウィンドウ needs its own entry because it
// does not begin with ウィンドウ.
const QString kWindowKinds[] = {
    QStringLiteral("ウィンドウ"),       QStringLiteral("フルスクリーン"),
    QStringLiteral("固定ウィンドウ"),   QStringLiteral("縁無しウィンドウ"),
    QStringLiteral("ツールウィンドウ"), QStringLiteral("固定ツールウィンドウ"),
};

bool NamesWindow(const QString& text) {
    // A の asks for something belonging to a window: ウィンドウ1の名前 is shown as a value, ウィンドウ1 alone as
    // a window.
    if (text.contains(u'の')) return false;
    for (const QString& kind : kWindowKinds)
        if (text.startsWith(kind)) return true;
    return false;
}

// The leading whole number of a style text; "" and words give 0.
int32_t LeadingInteger(const QString& text) {
    const double n = ToNumber(text);
    // Clamped before the cast, since converting an out-of-range double to int32_t is undefined;
    // 3.7 becomes 3, 1e10 becomes 2147483647.
    if (n >= 2147483647.0) return 2147483647;
    if (n <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int32_t>(n);
}

void ShowWindowForm(Runtime& rt) {
    ObjectSystem* objects = Objects(rt);
    // An empty answer means success; without an object system, message 103 with the name filled in
    // takes its place.
    const QString failure =
        objects ? objects->ShowWindow(rt, rt.ArgWo, rt.ArgHe == QStringLiteral("常に手前"),
                                      rt.ArgDe == QStringLiteral("モーダル"))
                : LookupText(kMessageTable, QStringLiteral("103")).replace(QStringLiteral("%1"), rt.ArgWo);
    if (!failure.isEmpty()) ReportErrorText(rt, failure, kStyleInformation);
}

void Display(Runtime& rt) {
    // With no を argument, the text before と is what gets shown.
    if (rt.ArgWo.isEmpty()) {
        QStringList slots{QStringLiteral("と")};
        ExtractParticleArgs(rt, slots);
        rt.ArgWo = slots[0];
    }
    // Taken before the window test, because ShowWindowForm reads ArgDe too.
    QStringList slots{QStringLiteral("で")};
    ExtractParticleArgs(rt, slots);
    rt.ArgDe = slots[0];

    // Tests the unevaluated text, so a quoted 「ウィンドウ」 starts with its bracket and goes to the
    // message box.
    if (NamesWindow(rt.ArgWo)) {
        ShowWindowForm(rt);
        return;
    }
    const QString prompt = ValueOf(rt, rt.ArgWo);
    const int32_t style = LeadingInteger(EvaluateWithTable(rt, kMessageBoxStyleTable, rt.ArgDe));
    if (rt.Ui) rt.Ui->ShowMessage(prompt, style, rt.TitleText);
}

}  // namespace

std::span<const HandlerEntry> DisplayCommands() { return kDisplayCommands; }

}  // namespace vorn
