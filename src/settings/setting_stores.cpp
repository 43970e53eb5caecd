// The 設定 command and function: texts a program keeps in the per-user application
// settings, in the registry store or in the INI file named by 設定ファイル. The path
// (「ゲーム」の「得点」) is split at "の"; its first piece chooses the store.

#include "core/errors.h"
#include "core/runtime.h"
#include "core/text_helpers.h"
#include "language/sentence.h"
#include "language/values.h"
#include "platform/app_settings.h"
#include "platform/encoding.h"
#include "platform/ini_file.h"
#include "platform/registry_store.h"
#include "run/command_dispatch.h"

namespace vorn {

namespace {

void StoreSetting(Runtime& rt);
void ReadSettingValue(Runtime& rt);
void TurtleColour(Runtime& rt);

const HandlerEntry kSettingCommands[] = {
    {29, StoreSetting},  // 設定, せってい
};

const HandlerEntry kSettingFunctions[] = {
    {220, ReadSettingValue},  // 設定
    {228, TurtleColour},      // アイコンの色, カメの色
};

const QString kRegistryStore = QStringLiteral("レジストリ");
const QString kSettingsFileStore = QStringLiteral("設定ファイル");
// The application whose settings programs keep, and the section prefix of a program's.
const QString kApplication = QStringLiteral("Vornel");
const QString kAppSection = QStringLiteral("AppSettings\\");
// A registry value read is cut off past this many bytes, as the platform's buffer is.
constexpr qsizetype kRegistryReadLimit = 255;

bool HasLineBreak(const QString& text) {
    return text.contains(u'\r') || text.contains(u'\n');
}

// The pieces of the path, each evaluated. "の" inside a quoted text or a bracket is part
// of the piece, not a separator.
QStringList PathPieces(Runtime& rt, const QString& path) {
    QStringList pieces = SplitOutside(path, QStringLiteral("の")).split(u'\t');
    for (QString& piece : pieces)
        piece = ValueOf(rt, piece);
    return pieces;
}

QString Piece(const QStringList& pieces, qsizetype i) {
    return i < pieces.size() ? pieces.at(i) : QString();
}

// ---- The registry ---------------------------------------------------------------------

struct RegistryPath {
    QString key;   // root and subkey, "\" between
    QString name;  // the value name
};

// Root "\" subkey "\" value name. Reports and gives nothing for a path without "\",
// with a line break or with an unknown root.
std::optional<RegistryPath> ParseRegistryPath(Runtime& rt, const QString& path) {
    if (!path.contains(u'\\')) {
        ReportErrorText(rt,
                        QStringLiteral("キーが不正です。{ch}キーを指定するときは「 」をつける必要"
                                       "があります。"),
                        kStyleStop);
        return std::nullopt;
    }
    if (HasLineBreak(path)) {
        ReportError(rt, 32, kStyleStop, path);
        return std::nullopt;
    }
    const qsizetype firstCut = path.indexOf(u'\\');
    const QString root = path.left(firstCut).toUpper();
    if (!RegistryRoot(rt, root)) return std::nullopt;
    const QString rest = path.mid(firstCut + 1);
    const qsizetype lastCut = rest.lastIndexOf(u'\\');
    RegistryPath parsed;
    parsed.key = lastCut < 0 ? root : root + u'\\' + rest.left(lastCut);
    parsed.name = rest.mid(lastCut + 1);
    return parsed;
}

void WriteRegistry(Runtime& rt, const QString& path, const QString& value) {
    const std::optional<RegistryPath> parsed = ParseRegistryPath(rt, path);
    if (!parsed) return;
    QString why;
    if (!GuardedCommandAllowed(rt) ||
        !RegistryStore().WriteString(parsed->key, parsed->name, value, why))
        ReportError(rt, 26, kStyleExclamation);
}

// The value, or the default for a missing value and one longer than the platform reads.
// A refused confirmation reads as empty; a reported path gives nothing.
// `call` is the function as the program wrote it, which the confirmation names.
std::optional<QString> ReadRegistry(Runtime& rt, const QString& path, const QString& fallback,
                                    const QString& call) {
    const std::optional<RegistryPath> parsed = ParseRegistryPath(rt, path);
    if (!parsed) return std::nullopt;
    if (!GuardedFunctionAllowed(rt, call)) return QString();
    const std::optional<QString> value = RegistryStore().ReadString(parsed->key, parsed->name);
    if (!value || EncodeCp932(*value).size() > kRegistryReadLimit) return fallback;
    return CutAtZero(*value);
}

// ---- The INI file of 設定ファイル ---------------------------------------------------------

// Refuses a section or key that would make lines of its own (a line break, "]" in the
// section, "=" in the key), so no value can add entries to the file.
bool UsableIniNames(Runtime& rt, const QString& section, const QString& key) {
    if (IsUsableIniSection(section) && IsUsableIniKey(key)) return true;
    ReportErrorText(rt,
                    QStringLiteral("設定ファイルのセクション名かキー名に使えない文字があります。"
                                   "{ch}%1"),
                    kStyleStop, IsUsableIniSection(section) ? key : section);
    return false;
}

void WriteSettingsFile(Runtime& rt, const QString& section, const QString& key,
                       const QString& value) {
    if (!UsableIniNames(rt, section, key)) return;
    const QString failed = QStringLiteral("設定ファイルへの書き込みが失敗しました");
    // A value is written as it is: a line break in it would start another entry.
    if (HasLineBreak(value)) {
        ReportErrorText(rt, failed + QStringLiteral("{ch}値に改行は書けません。"), kStyleStop);
        return;
    }
    const QString path = IniFilePath(rt.Settings.SettingsFileName);
    QString why;
    // Writing an INI file writes a file the program names, anywhere: guarded like every
    // other file write.
    // The message stands alone, as programs that show or compare it expect; the file
    // name is the word an error procedure sees.
    if (path.isEmpty() || !GuardedCommandAllowed(rt) ||
        !WriteIniValue(path, section, key, value, why))
        ReportErrorText(rt, failed, kStyleStop, {}, rt.Settings.SettingsFileName);
}

std::optional<QString> ReadSettingsFile(Runtime& rt, const QString& section, const QString& key,
                                        const QString& fallback) {
    // No entry has an empty name: the default, as for any name the file lacks.
    if (section.isEmpty() || key.isEmpty()) return fallback;
    if (!UsableIniNames(rt, section, key)) return std::nullopt;
    const QString path = IniFilePath(rt.Settings.SettingsFileName);
    if (path.isEmpty()) return fallback;
    return ReadIniValue(path, section, key).value_or(fallback);
}

// ---- Application settings ------------------------------------------------------------

bool UsableAppNames(Runtime& rt, const QString& section, const QString& key) {
    if (!HasLineBreak(section) && !HasLineBreak(key)) return true;
    ReportError(rt, 32, kStyleStop, HasLineBreak(section) ? section : key);
    return false;
}

// An empty value removes the key, or the program's whole section when no key is named.
void WriteAppSetting(Runtime& rt, const QString& section, const QString& key,
                     const QString& value) {
    if (!UsableAppNames(rt, section, key)) return;
    if (key.isEmpty() && !value.isEmpty()) {
        ReportError(rt, 35, kStyleStop);
        return;
    }
    QString why;
    const QString fullSection = kAppSection + section;
    const bool written = value.isEmpty()
                             ? DeleteAppSetting(kApplication, fullSection, key, why)
                             : SaveAppSetting(kApplication, fullSection, key, value, why);
    if (!written)
        ReportErrorText(rt, QStringLiteral("設定を保存できませんでした。{ch}%1"), kStyleStop, why);
}

std::optional<QString> ReadAppSetting(Runtime& rt, const QString& section, const QString& key,
                                      const QString& fallback) {
    if (!UsableAppNames(rt, section, key)) return std::nullopt;
    return GetAppSetting(kApplication, kAppSection + section, key).value_or(fallback);
}

// 値を「アプリ」の「キー」に設定, 値を「レジストリ」の「ルート\キー\名前」に設定,
// 値を「設定ファイル」の「セクション」の「キー」に設定.
void StoreSetting(Runtime& rt) {
    const QString value = ValueOf(rt, rt.ArgWo);
    const QStringList pieces = PathPieces(rt, rt.ArgHe);
    const QString store = Piece(pieces, 0);
    if (store == kRegistryStore)
        WriteRegistry(rt, Piece(pieces, 1), value);
    else if (store == kSettingsFileStore)
        WriteSettingsFile(rt, Piece(pieces, 1), Piece(pieces, 2), value);
    else
        WriteAppSetting(rt, store, Piece(pieces, 1), value);
}

// 設定（path，default）: the stored text, or the default. After a report the result is
// not set.
void ReadSettingValue(Runtime& rt) {
    const QString call = QStringLiteral("設定（") + rt.FunctionArg + u'）';
    QStringList arguments{QString(), QString()};
    SplitArguments(rt, rt.FunctionArg, false, arguments);
    const QString fallback = arguments[1].isEmpty() ? QString() : ValueOf(rt, arguments[1]);
    const QStringList pieces = PathPieces(rt, arguments[0]);
    if (pieces.size() < 2) {
        ReportError(rt, 35, kStyleStop);
        return;
    }
    const QString store = pieces.at(0);
    std::optional<QString> result;
    if (store == kRegistryStore)
        result = ReadRegistry(rt, pieces.at(1), fallback, call);
    else if (store == kSettingsFileStore)
        result = ReadSettingsFile(rt, pieces.at(1), Piece(pieces, 2), fallback);
    else
        result = ReadAppSetting(rt, store, pieces.at(1), fallback);
    if (result) rt.FunctionResult = *result;
}

void TurtleColour(Runtime& rt) {
    rt.FunctionResult = ColorText(rt.Settings.PenColor);
}

}  // namespace

std::span<const HandlerEntry> SettingCommands() {
    return kSettingCommands;
}

std::span<const HandlerEntry> SettingFunctions() {
    return kSettingFunctions;
}

}  // namespace vorn
