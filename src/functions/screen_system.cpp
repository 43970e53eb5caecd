// Functions that ask the user and that tell about the program and the system.

#include <QCoreApplication>
#include <QFileInfo>

#include "core/dictionaries.h"
#include "core/runtime.h"
#include "core/version.h"
#include "functions/date_values.h"
#include "functions/desktop_lists.h"
#include "functions/function_args.h"
#include "language/sentence.h"
#include "language/table_values.h"
#include "language/values.h"
#include "platform/desktop.h"
#include "platform/environment.h"
#include "platform/instances.h"
#include "platform/user_interface.h"
#include "platform/windows_profile.h"
#include "run/command_dispatch.h"

namespace vorn {

namespace {

// The handlers are declared ahead so that the table below can name them before their definitions.
// A handler reads its arguments through rt.FunctionArg and leaves its answer as text in
// rt.FunctionResult.
void Question(Runtime& rt);
void Input(Runtime& rt);
void RuntimeVersionText(Runtime& rt);
void RuntimeLastChange(Runtime& rt);
void Title(Runtime& rt);
void Environment(Runtime& rt);
void CommandLine(Runtime& rt);
void ErrorMessage(Runtime& rt);
void ErrorNumber(Runtime& rt);
void Paste(Runtime& rt);
void ScreenWidth(Runtime& rt);
void ScreenHeight(Runtime& rt);
void ScreenMouseX(Runtime& rt);
void ScreenMouseY(Runtime& rt);
void WindowsVersion(Runtime& rt);
void WindowsBuildNumber(Runtime& rt);
void WindowsKind(Runtime& rt);
void AlreadyRunning(Runtime& rt);
void RunningPrograms(Runtime& rt);
void FontList(Runtime& rt);
void ActiveWindowName(Runtime& rt);

// Pairs each function number with its handler, in ascending order with gaps. A new function needs
// a declaration above, an entry here and a definition below. Number 217 serves two function names
// with one handler.
const HandlerEntry kScreenSystemFunctions[] = {
    {1, Question},              // 質問
    {2, Input},                 // 入力
    {36, RuntimeVersionText},   // ＶＯＲＮのバージョン
    {37, RuntimeLastChange},    // ＶＯＲＮの最終更新日
    {48, Title},                // タイトル
    {200, Paste},               // 貼り付け
    {201, ScreenWidth},         // 画面の幅
    {202, ScreenHeight},        // 画面の高さ
    {212, WindowsVersion},      // ウィンドウズのバージョン
    {213, WindowsBuildNumber},  // ウィンドウズのビルド番号
    {214, WindowsKind},         // ウィンドウズの種類
    {215, Environment},         // 環境変数
    {216, AlreadyRunning},      // 起動中
    {217, CommandLine},         // 起動時設定, コマンドライン
    {218, ErrorMessage},        // エラーメッセージ
    {219, ErrorNumber},         // エラー番号
    {222, ScreenMouseX},        // 画面のマウスの横
    {223, ScreenMouseY},        // 画面のマウスの縦
    {226, RunningPrograms},     // 起動中プログラム一覧
    {227, FontList},            // フォント一覧
    {229, ActiveWindowName},    // アクティブウィンドウの名前
};

// 質問（prompt，style，title）: the number of the button pressed.
void Question(Runtime& rt) {
    // The pieces are split but not yet evaluated (the false), because the style has to be
    // evaluated with a table of its own, which FunctionArguments does not offer. Pieces the call
    // leaves out stay empty.
    QStringList parts{QString(), QString(), QString()};
    SplitArguments(rt, rt.FunctionArg, false, parts);
    // The test is on the unevaluated piece: only a title left out falls back to the program's
    // title, while an expression that evaluates to an empty text is used as it is.
    const QString title = parts[2].isEmpty() ? rt.TitleText : ValueOf(rt, parts[2]);
    const QString prompt = ValueOf(rt, parts[0]);
    const QString styleText =
        parts[1].isEmpty() ? QString() : EvaluateWithTable(rt, kMessageBoxStyleTable, parts[1]);
    // Halves round to the even neighbour, so 2.5 gives style 2. A style that is left out or does
    // not fit 32 bits counts as 0.
    const int32_t style = ToInt32(ToNumber(styleText)).value_or(0);
    // Without a user interface nobody can answer, so the first button of the style's button set
    // stands in for the one pressed.
    const int answer =
        rt.Ui ? rt.Ui->ShowMessage(prompt, style, title) : FirstButtonOf(ButtonSetOf(style));
    rt.FunctionResult = QString::number(answer);
}

// 入力（prompt，default，title）: the text entered, empty on Cancel.
void Input(Runtime& rt) {
    const FunctionArgs parts = FunctionArguments(rt, 3);
    // Here the value is already evaluated, so a title that evaluates to an empty text also falls
    // back to the program's title, unlike in Question.
    const QString title = parts[2].isEmpty() ? rt.TitleText : parts[2];
    // AskText takes the title before the default text, the reverse of the order in the call.
    const std::optional<QString> text =
        rt.Ui ? rt.Ui->AskText(parts[0], title, parts[1]) : std::nullopt;
    // Cancel, an empty entry and a missing user interface all give the same empty text.
    rt.FunctionResult = text.value_or(QString());
}

void RuntimeVersionText(Runtime& rt) {
    rt.FunctionResult = RuntimeVersion();
}

// The last change of the runtime's own file.
void RuntimeLastChange(Runtime& rt) {
    const QFileInfo file(QCoreApplication::applicationFilePath());
    if (!file.exists()) return;
    const QDateTime changed = file.lastModified();
    // Whole seconds are kept and the fraction is dropped: 43201900 ms after midnight becomes 43201
    // s, which is 12:00:01.
    const auto value = MakeDateTime(changed.date(), changed.time().msecsSinceStartOfDay() / 1000);
    if (value) rt.FunctionResult = DateTimeText(*value);
}

void Title(Runtime& rt) {
    rt.FunctionResult = rt.TitleText;
}

void Environment(Runtime& rt) {
    // The whole argument text is evaluated as one value. SingleArgument clears FunctionResult
    // before it returns, so the assignment has to come after it.
    rt.FunctionResult = EnvironmentValue(SingleArgument(rt));
}

void CommandLine(Runtime& rt) {
    rt.FunctionResult = rt.CommandLineText;
}

void ErrorMessage(Runtime& rt) {
    rt.FunctionResult = rt.LastErrorMessage;
}

void ErrorNumber(Runtime& rt) {
    rt.FunctionResult = QString::number(rt.LastErrorNumber);
}

void Paste(Runtime& rt) {
    rt.FunctionResult = CurrentDesktop().ClipboardText();
}

// The screen's twips divided by the fixed 15 twips per pixel are its pixels.
void ScreenWidth(Runtime& rt) {
    rt.FunctionResult = QString::number(CurrentDesktop().ScreenSize().width());
}

void ScreenHeight(Runtime& rt) {
    rt.FunctionResult = QString::number(CurrentDesktop().ScreenSize().height());
}

void ScreenMouseX(Runtime& rt) {
    rt.FunctionResult = QString::number(CurrentDesktop().CursorPosition().x());
}

void ScreenMouseY(Runtime& rt) {
    rt.FunctionResult = QString::number(CurrentDesktop().CursorPosition().y());
}

void WindowsVersion(Runtime& rt) {
    const WindowsProfile profile = EmulatedWindows();
    // The parts are joined without padding: major 6 and minor 1 give "6.1".
    rt.FunctionResult = QString::number(profile.major) + u'.' + QString::number(profile.minor);
}

void WindowsBuildNumber(Runtime& rt) {
    // Only the low 16 bits count as the build number: 0x10005 gives 5, and values below 65536 stay
    // unchanged.
    rt.FunctionResult = QString::number(EmulatedWindows().build & 0xFFFFu);
}

void WindowsKind(Runtime& rt) {
    rt.FunctionResult = WindowsProductName(EmulatedWindows());
}

void AlreadyRunning(Runtime& rt) {
    rt.FunctionResult = AnotherInstanceWasRunning() ? QStringLiteral("1") : QStringLiteral("0");
}

void RunningPrograms(Runtime& rt) {
    rt.FunctionResult = WindowListText(CurrentDesktop().TopLevelWindowTitles());
}

void FontList(Runtime& rt) {
    rt.FunctionResult = FontListText(CurrentDesktop().FontFamilies());
}

void ActiveWindowName(Runtime& rt) {
    rt.FunctionResult = ShortWindowTitle(CurrentDesktop().ActiveWindowTitle());
}

}  // namespace

// The table and its handlers are local to this source, so this is the way to reach them from
// outside. The span owns nothing, but the table it refers to lives as long as the process.
std::span<const HandlerEntry> ScreenSystemFunctions() {
    return kScreenSystemFunctions;
}

}  // namespace vorn
