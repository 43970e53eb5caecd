// Setting attributes: assignments such as 色は、赤 or エラーは　続ける whose name is a
// setting word. Each handler reads ArgWo, the text right of "は". The values of later
// subsystems (turtle, notes, pictures, network) are kept in Runtime::Settings for them.

#include <QDir>
#include <cmath>

#include "core/errors.h"
#include "core/number_text.h"
#include "core/runtime.h"
#include "functions/function_args.h"
#include "language/table_values.h"
#include "language/values.h"
#include "platform/paths.h"
#include "platform/user_interface.h"
#include "run/command_dispatch.h"

namespace vorn {

namespace {

void PenColour(Runtime& rt);
void TurtlePicture(Runtime& rt);
void Title(Runtime& rt);
void TurtlePosition(Runtime& rt);
void DrawingSurface(Runtime& rt);
void TurtleHeading(Runtime& rt);
void LineWidth(Runtime& rt);
void ErrorSetting(Runtime& rt);
void WorkingFolder(Runtime& rt);
void Instrument(Runtime& rt);
void Tempo(Runtime& rt);
void Dictionary(Runtime& rt);
void JpegProgressive(Runtime& rt);
void JpegQuality(Runtime& rt);
void FtpPassword(Runtime& rt);
void FtpUser(Runtime& rt);
void FtpServer(Runtime& rt);
void StartupSetting(Runtime& rt);
void SettingsFile(Runtime& rt);

// 背景 (3) and マウスカーソル (10) belong to the object system, which joins its own table.
const HandlerEntry kCoreAttributes[] = {
    {1, PenColour},         // 色, いろ
    {2, TurtlePicture},     // 形, かたち
    {4, Title},             // タイトル
    {5, TurtlePosition},    // 位置, いち
    {6, DrawingSurface},    // 場所, ばしょ
    {7, TurtleHeading},     // 向き, むき
    {8, LineWidth},         // 太さ, ふとさ
    {9, ErrorSetting},      // エラー
    {11, WorkingFolder},    // 作業フォルダ
    {12, Instrument},       // 音色, ねいろ, おんしょく
    {13, Tempo},            // テンポ
    {14, Dictionary},       // 辞書
    {15, JpegProgressive},  // JPEGプログレッシブ
    {16, JpegQuality},      // JPEG圧縮率
    {30, FtpPassword},      // ＦＴＰのパスワード
    {31, FtpUser},          // ＦＴＰのユーザ名
    {32, FtpServer},        // ＦＴＰのサーバ
    {33, StartupSetting},   // 起動時設定
    {34, SettingsFile},     // 設定ファイル
};

// A number that must fit 16 bits; message 8 with the text as written when it does not.
std::optional<int16_t> SixteenBitNumber(Runtime& rt, double number) {
    const std::optional<int16_t> value = ToInt16(number);
    if (!value) ReportError(rt, 8, kStyleInformation, rt.ArgWo);
    return value;
}

// The value must be a number: a text that is none is reported like one out of range.
std::optional<int16_t> SixteenBitValue(Runtime& rt) {
    const std::optional<double> number = ParseNumberText(ValueOf(rt, rt.ArgWo));
    if (!number) {
        ReportError(rt, 8, kStyleInformation, rt.ArgWo);
        return std::nullopt;
    }
    return SixteenBitNumber(rt, *number);
}

void PenColour(Runtime& rt) {
    rt.Settings.PenColor = ColorValue(rt, rt.ArgWo);
}

// The built-in turtle turns with the heading; a picture file stays as it is (it is
// loaded when turtles are drawn).
void TurtlePicture(Runtime& rt) {
    const QString picture = ValueOf(rt, rt.ArgWo);
    const bool builtIn = picture == u"カメ" || picture == u"かめ" || picture == u"亀";
    rt.Settings.TurtleImageRotates = builtIn ? kTrue : kFalse;
    rt.Settings.TurtlePicture = builtIn ? QString() : picture;
}

void Title(Runtime& rt) {
    rt.TitleText = ValueOf(rt, rt.ArgWo);
    if (rt.Ui) rt.Ui->SetApplicationTitle(rt.TitleText);
}

void TurtlePosition(Runtime& rt) {
    rt.Settings.TurtlePosition = ValueOf(rt, rt.ArgWo);
}

// The object is named as written (ピクチャー1), as object names are everywhere.
void DrawingSurface(Runtime& rt) {
    rt.Settings.DrawingSurface = rt.ArgWo;
}

// A compass bearing (0 up, 90 right) becomes a heading (0 right, counter-clockwise),
// brought into range as a turn brings it: a negative heading is taken to its whole
// number and into 0 … 360; a positive one stays as it is.
void TurtleHeading(Runtime& rt) {
    double heading = 90 - NumberOf(rt, rt.ArgWo);
    if (heading < 0) {
        const double whole = std::nearbyint(heading);
        heading = std::fabs(std::fmod(whole, 360.0) + 360.0);
    }
    rt.Settings.TurtleHeading = static_cast<float>(heading);
}

void LineWidth(Runtime& rt) {
    if (const auto width = SixteenBitNumber(rt, NumberOf(rt, rt.ArgWo)))
        rt.Settings.LineWidth = *width;
}

// The value is taken as written, not evaluated: エラーは　エラー処理 names a procedure.
void ErrorSetting(Runtime& rt) {
    SetErrorSetting(rt, rt.ArgWo);
}

// The drive letter of a path maps to the root of this file system, so the folder
// alone decides.
void WorkingFolder(Runtime& rt) {
    const QString folder = ValueOf(rt, rt.ArgWo);
    const QString native = ToNativePath(folder);
    if (native.isEmpty() || !QDir::setCurrent(native)) ReportError(rt, 201, kStyleStop, folder);
}

void Instrument(Runtime& rt) {
    if (const auto instrument = SixteenBitNumber(rt, NumberOf(rt, rt.ArgWo)))
        rt.Settings.MidiInstrument = *instrument;
}

void Tempo(Runtime& rt) {
    if (const auto tempo = SixteenBitNumber(rt, NumberOf(rt, rt.ArgWo)))
        rt.Settings.MidiTempo = *tempo;
}

// The dictionary is named as written: 辞書は、単語帳 names the file 単語帳.
void Dictionary(Runtime& rt) {
    rt.DefaultDictionary = rt.ArgWo;
}

void JpegProgressive(Runtime& rt) {
    if (const auto flag = SixteenBitValue(rt)) rt.Settings.JpegProgressive = *flag;
}

void JpegQuality(Runtime& rt) {
    if (const auto quality = SixteenBitValue(rt)) rt.Settings.JpegQuality = *quality;
}

void FtpPassword(Runtime& rt) {
    rt.Settings.FtpPassword.Set(ValueOf(rt, rt.ArgWo));
}

void FtpUser(Runtime& rt) {
    rt.Settings.FtpUser = ValueOf(rt, rt.ArgWo);
}

void FtpServer(Runtime& rt) {
    rt.Settings.FtpServer = ValueOf(rt, rt.ArgWo);
}

// Only an attached debugging host (an editor) may hand the program a command line.
void StartupSetting(Runtime& rt) {
    if (rt.DebugHost) rt.CommandLineText = ValueOf(rt, rt.ArgWo);
}

void SettingsFile(Runtime& rt) {
    rt.Settings.SettingsFileName = ValueOf(rt, rt.ArgWo);
}

}  // namespace

std::span<const HandlerEntry> CoreAttributes() {
    return kCoreAttributes;
}

}  // namespace vorn
