// Functions over files and folders: reading whole files, searches and lists of names,
// sizes, dates and attributes, the parts of a path, and the folders of the system.

#include <sys/stat.h>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <cmath>
#include <utility>

#include "core/dictionaries.h"
#include "core/errors.h"
#include "core/number_text.h"
#include "core/runtime.h"
#include "core/text_formats.h"
#include "core/text_helpers.h"
#include "core/text_limits.h"
#include "functions/date_values.h"
#include "functions/function_args.h"
#include "language/sentence.h"
#include "platform/directory_listing.h"
#include "platform/file_store.h"
#include "platform/jis_text.h"
#include "platform/name_pattern.h"
#include "platform/paths.h"
#include "platform/special_folders.h"
#include "run/command_dispatch.h"

namespace vorn {

namespace {

void OpenFile(Runtime& rt);
void OpenEucFile(Runtime& rt);
void OpenJisFile(Runtime& rt);
void FileSearch(Runtime& rt);
void FolderSearch(Runtime& rt);
void DriveSearch(Runtime& rt);
void FileSize(Runtime& rt);
void FileChanged(Runtime& rt);
void FileAttribute(Runtime& rt);
void FolderOnly(Runtime& rt);
void NameOnly(Runtime& rt);
void ExtensionOnly(Runtime& rt);
void FileList(Runtime& rt);
void FolderList(Runtime& rt);
void DriveList(Runtime& rt);
void AllFileList(Runtime& rt);
void TemporaryFolder(Runtime& rt);
// The functions that give a folder of the system as it is.
template <SpecialFolder Folder>
void FolderFunction(Runtime& rt) {
    rt.FunctionResult = SpecialFolderPath(Folder);
}
void StartupFolder(Runtime& rt);
void ProgramFolder(Runtime& rt);
void ByteSizeText(Runtime& rt);
void ProgramFileName(Runtime& rt);

const HandlerEntry kFileFunctions[] = {
    {400, OpenFile},                                // 開け
    {401, FileSearch},                              // ファイル検索
    {402, FolderSearch},                            // フォルダ検索
    {403, DriveSearch},                             // ドライブ検索
    {404, FileSize},                                // ファイルサイズ
    {405, FileChanged},                             // ファイル更新日
    {406, FileAttribute},                           // ファイル属性
    {407, FolderOnly},                              // フォルダだけ
    {408, NameOnly},                                // 名前だけ
    {409, ExtensionOnly},                           // 拡張子だけ
    {410, OpenEucFile},                             // ＥＵＣで開け
    {411, OpenJisFile},                             // ＪＩＳで開け
    {412, FileList},                                // ファイル一覧
    {413, FolderList},                              // フォルダ一覧
    {414, DriveList},                               // ドライブ一覧
    {415, AllFileList},                             // 全ファイル一覧
    {500, FolderFunction<SpecialFolder::Current>},  // 作業フォルダ
    {501, FolderFunction<SpecialFolder::Windows>},  // ウィンドウズフォルダ
    {502, FolderFunction<SpecialFolder::System>},   // システムフォルダ
    {503, TemporaryFolder},                         // テンポラリフォルダ
    {504, FolderFunction<SpecialFolder::Desktop>},  // デスクトップフォルダ, デスクトップ
    {505, FolderFunction<SpecialFolder::Documents>},  // マイドキュメントフォルダ, マイドキュメント
    {506, FolderFunction<SpecialFolder::Favorites>},  // お気に入りフォルダ
    {507, FolderFunction<SpecialFolder::StartMenu>},  // スタートメニューフォルダ
    {508, FolderFunction<SpecialFolder::Programs>},   // プログラムフォルダ
    {509, StartupFolder},                             // スタートアップフォルダ
    {510, FolderFunction<SpecialFolder::SendTo>},     // 送るフォルダ
    {511, ProgramFolder},                             // 今の位置
    {512, ByteSizeText},                              // ファイルサイズ形式
    {513, ProgramFileName},                           // アプリのファイル名
};

// ---- Reading whole files -------------------------------------------------------------

// A path the script left unquoted with a "\" in it evaluates to 0: message 204 says so.
void ReportReadFailure(Runtime& rt, const QString& path, const FileOutcome& outcome) {
    rt.PendingFailure = outcome.errorNumber;
    if (outcome.failure == FileFailure::NotFound || outcome.failure == FileFailure::BadName ||
        outcome.failure == FileFailure::PathNotFound) {
        ReportError(rt, path == QStringLiteral("0") ? 204 : 201, kStyleExclamation, path,
                    rt.FunctionArg);
        return;
    }
    ReportErrorText(rt, QStringLiteral("%1を開くことができません。\r") + outcome.description,
                    kStyleExclamation, path, rt.FunctionArg);
}

// The file's bytes, or nothing after the report. A file too large to become a text
// fails as any text past the limit does.
std::optional<QByteArray> ReadForFunction(Runtime& rt, const QString& path) {
    FileContents contents = ReadWholeFile(path, kMaxTextFileBytes);
    if (contents.failure == FileFailure::TooLarge) ThrowTextTooLong();
    if (!contents.ok()) {
        const QString argument = rt.FunctionArg;
        ReportReadFailure(rt, path, contents);
        rt.FunctionArg = argument;
        return std::nullopt;
    }
    return std::move(contents.bytes);
}

void OpenFile(Runtime& rt) {
    const QString path = SingleArgument(rt);
    const std::optional<QByteArray> bytes = ReadForFunction(rt, path);
    if (!bytes) return;
    QString text = DecodeDataText(*bytes);
    CheckTextLength(text.size());
    if (path.right(4).toLower() == QStringLiteral(".csv")) text = CsvDecode(text);
    rt.FunctionResult = std::move(text);
}

void OpenEucFile(Runtime& rt) {
    const QString path = SingleArgument(rt);
    if (const std::optional<QByteArray> bytes = ReadForFunction(rt, path))
        rt.FunctionResult = DecodeEuc(*bytes);
    CheckTextLength(rt.FunctionResult.size());
}

void OpenJisFile(Runtime& rt) {
    const QString path = SingleArgument(rt);
    if (const std::optional<QByteArray> bytes = ReadForFunction(rt, path))
        rt.FunctionResult = DecodeJis(*bytes);
    CheckTextLength(rt.FunctionResult.size());
}

// ---- Searches ------------------------------------------------------------------------

// One search for the whole process: ファイル検索 and フォルダ検索 start and continue it,
// and every list function ends it.
struct DirectorySearch {
    QStringList names;
    qsizetype next = 0;
};

DirectorySearch& Search() {
    static DirectorySearch search;
    return search;
}

void EndSearch() {
    Search() = DirectorySearch{};
}

QString NextSearchName() {
    DirectorySearch& search = Search();
    if (search.next >= search.names.size()) return {};
    return search.names[search.next++];
}

// The folder a pattern's path names: its folder part, the current folder without one.
QString SearchFolder(const QString& path) {
    const QString folder = FolderOf(path);
    return folder.isEmpty() ? QStringLiteral(".") : folder;
}

void FileSearch(Runtime& rt) {
    if (rt.FunctionArg.isEmpty()) {
        rt.FunctionResult = NextSearchName();
        return;
    }
    const QString path = SingleArgument(rt);
    QString pattern = FileNameOf(path).toLower();
    // A plain search knows only "*" and "?"; "*.*" is every name, dotted or not, and a
    // pattern ending in "." (such as "*.") asks for names without an extension.
    if (pattern.isEmpty() || pattern == QStringLiteral("*.*")) pattern = QStringLiteral("*");
    const bool withoutExtension = pattern.size() > 1 && pattern.endsWith(u'.');
    if (withoutExtension) pattern.chop(1);
    EndSearch();
    if (const auto entries = ListDirectory(SearchFolder(path))) {
        for (const DirectoryEntry& entry : *entries)
            if (!entry.folder && !(withoutExtension && entry.name.contains(u'.')) &&
                MatchesPattern(entry.lowerName, pattern, WildcardRules::StarQuery).value_or(false))
                Search().names.append(entry.name);
    }
    rt.FunctionResult = NextSearchName();
}

// The entries whose names have no extension, folders among them, and "." and "..".
void FolderSearch(Runtime& rt) {
    if (rt.FunctionArg.isEmpty()) {
        rt.FunctionResult = NextSearchName();
        return;
    }
    const QString folder = SingleArgument(rt);
    EndSearch();
    if (const auto entries = ListDirectory(folder)) {
        Search().names = {QStringLiteral("."), QStringLiteral("..")};
        for (const DirectoryEntry& entry : *entries)
            if (!entry.name.contains(u'.')) Search().names.append(entry.name);
    }
    rt.FunctionResult = NextSearchName();
}

// ---- Lists ---------------------------------------------------------------------------

enum class EntryKind { Files, Folders };
enum class InvalidPattern { EmptiesTheList, Matches };

// The folder part of a list argument, with its separator: a text without one stands
// for the root, as the language has it.
QString ListFolder(const QString& text) {
    const QString folder = FolderOf(text);
    return folder.isEmpty() ? QStringLiteral("/") : folder;
}

QStringList ListPatterns(const QString& text) {
    const QString names = FileNameOf(text).toLower();
    return names.isEmpty() ? QStringList() : names.split(u';');
}

// The names of one kind among the entries, each once for every pattern it matches; an
// invalid pattern either empties the list or counts as a match.
QStringList TakeNames(const QList<DirectoryEntry>& entries, const QStringList& patterns,
                      EntryKind kind, InvalidPattern invalid) {
    QStringList names;
    for (const DirectoryEntry& entry : entries) {
        if (entry.folder != (kind == EntryKind::Folders)) continue;
        int times = patterns.isEmpty() ? 1 : 0;
        for (const QString& pattern : patterns) {
            const std::optional<bool> matches = MatchesPattern(entry.lowerName, pattern);
            if (!matches && invalid == InvalidPattern::EmptiesTheList) return {};
            if (matches.value_or(true)) ++times;
        }
        for (int i = 0; i < times; ++i)
            names.append(entry.name);
    }
    return names;
}

QStringList ListNames(const QString& folder, const QStringList& patterns, EntryKind kind,
                      InvalidPattern invalid) {
    const auto entries = ListDirectory(folder);
    return entries ? TakeNames(*entries, patterns, kind, invalid) : QStringList();
}

QStringList Escaped(QStringList names) {
    for (QString& name : names)
        name = EscapeSeparators(name);
    return names;
}

void FileList(Runtime& rt) {
    EndSearch();
    const QString text = SingleArgument(rt);
    rt.FunctionResult = Escaped(ListNames(ListFolder(text), ListPatterns(text), EntryKind::Files,
                                          InvalidPattern::EmptiesTheList))
                            .join(u',');
}

void FolderList(Runtime& rt) {
    EndSearch();
    const QString text = SingleArgument(rt);
    rt.FunctionResult = Escaped(ListNames(ListFolder(text), ListPatterns(text), EntryKind::Folders,
                                          InvalidPattern::Matches))
                            .join(u',');
}

using FolderIdentity = std::pair<uint64_t, uint64_t>;

// The files of the folder and, below them, those of every subfolder as "sub/name". A
// folder met again through a link is not walked twice, so a loop of links ends.
void ListTree(const QString& folder, const QStringList& patterns, const QString& prefix,
              QSet<FolderIdentity>& walked, QStringList& out) {
    const auto entries = ListDirectory(folder);
    if (!entries) return;
    for (const QString& name :
         TakeNames(*entries, patterns, EntryKind::Files, InvalidPattern::Matches))
        out.append(prefix + name);
    for (const DirectoryEntry& sub : *entries) {
        if (!sub.folder || walked.contains({sub.device, sub.inode})) continue;
        walked.insert({sub.device, sub.inode});
        ListTree(folder + sub.name + u'/', patterns, prefix + EscapeSeparators(sub.name) + u'/',
                 walked, out);
    }
}

void AllFileList(Runtime& rt) {
    EndSearch();
    const QString text = SingleArgument(rt);
    QString folder = ListFolder(text);
    QSet<FolderIdentity> walked;
    if (const QFileInfo top(ToNativeReadPath(folder)); top.isDir()) {
        struct stat st {};
        if (::stat(QFile::encodeName(top.absoluteFilePath()).constData(), &st) == 0)
            walked.insert({st.st_dev, st.st_ino});
    }
    QStringList names;
    ListTree(folder, ListPatterns(text), QString(), walked, names);
    rt.FunctionResult = names.join(u',');
}

// ---- Drives --------------------------------------------------------------------------

void DriveList(Runtime& rt) {
    QStringList roots;
    for (const DriveEntry& drive : DriveTable())
        roots.append(DriveRootText(drive));
    rt.FunctionResult = roots.join(u',');
}

void DriveSearch(Runtime& rt) {
    if (rt.FunctionArg.isEmpty()) return;
    const QString value = SingleArgument(rt);
    if (!IsNumberText(value)) return;
    const std::optional<int16_t> place = Int16Value(value);
    if (!place || *place < 0 || *place >= DriveTable().size()) return;
    rt.FunctionResult = DriveRootText(DriveTable()[*place]);
}

// ---- Sizes, dates and attributes -----------------------------------------------------

void FileSize(Runtime& rt) {
    const QFileInfo file(ToNativeReadPath(SingleArgument(rt)));
    if (file.isFile()) rt.FunctionResult = WholeNumberText(file.size());
}

void FileChanged(Runtime& rt) {
    const QFileInfo file(ToNativeReadPath(SingleArgument(rt)));
    if (!file.exists()) return;
    const QDateTime changed = file.lastModified();
    const auto value = MakeDateTime(changed.date(), changed.time().msecsSinceStartOfDay() / 1000);
    if (value) rt.FunctionResult = DateTimeText(*value);
}

// The attribute bits a file has here: read-only when its owner may not write it (a
// property of the file, as the attribute is, whoever asks), hidden for a name that
// starts with ".", the folder bit, and the archive bit for every file.
int32_t AttributesOf(const QFileInfo& file) {
    int32_t bits = 0;
    if (!(file.permissions() & QFileDevice::WriteOwner)) bits |= 1;
    if (file.fileName().startsWith(u'.')) bits |= 2;
    bits |= file.isDir() ? 16 : 32;
    return bits;
}

void FileAttribute(Runtime& rt) {
    const FunctionArgs args = FunctionArguments(rt, 2);
    const QString path = args[0];
    const QString name = args[1];
    int32_t value = 0;
    if (name != QStringLiteral("0")) {
        value = LookupNumber(kFileAttributeTable, name);
        if (LookupText(kFileAttributeTable, name).isEmpty()) {
            ReportErrorText(rt, QStringLiteral("取得したい属性を指定して下さい"), kStyleExclamation,
                            name);
            rt.FunctionResult = QStringLiteral("0");
            return;
        }
    }
    const QFileInfo file(ToNativeReadPath(path));
    int32_t attributes = 0;
    if (path.isEmpty() || !file.exists()) {
        rt.PendingFailure = 53;
        ReportError(rt, path == QStringLiteral("0") ? 204 : 201, kStyleExclamation, path,
                    rt.FunctionArg);
    } else {
        attributes = AttributesOf(file);
    }
    rt.FunctionResult = (attributes & value) == value ? QStringLiteral("-1") : QStringLiteral("0");
}

// ---- Parts of a path -----------------------------------------------------------------

void FolderOnly(Runtime& rt) {
    const QString path = SingleArgument(rt);
    const QString folder = FolderOf(path);
    rt.FunctionResult = folder.isEmpty() ? path : folder;
}

void NameOnly(Runtime& rt) {
    rt.FunctionResult = FileNameOf(SingleArgument(rt));
}

void ExtensionOnly(Runtime& rt) {
    const QString path = SingleArgument(rt);
    rt.FunctionResult = path.mid(path.lastIndexOf(u'.') + 1);
}

// ---- Folders of the system and of the program ----------------------------------------

// A packed program's run has a private folder of its own.
void TemporaryFolder(Runtime& rt) {
    rt.FunctionResult = rt.PrivateTempFolder.isEmpty() ? SpecialFolderPath(SpecialFolder::Temporary)
                                                       : WithFolderEnd(rt.PrivateTempFolder);
}
// What starts with the session is for trusted programs and those the user lets through.
void StartupFolder(Runtime& rt) {
    if (!GuardedFunctionAllowed(rt, QStringLiteral("スタートアップフォルダ"))) return;
    rt.FunctionResult = SpecialFolderPath(SpecialFolder::Startup);
}
void ProgramFolder(Runtime& rt) {
    rt.FunctionResult = WithFolderEnd(FolderOf(rt.ProgramPath));
}
void ProgramFileName(Runtime& rt) {
    rt.FunctionResult = FileNameOf(rt.ProgramPath);
}

// ---- Sizes for people ----------------------------------------------------------------

// Three significant digits, cut rather than rounded, in the largest unit below 1024.
QString FormatByteSize(uint64_t bytes) {
    if (bytes < 1024) return QStringLiteral("%1 バイト").arg(bytes);
    static const char* const kUnits[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
    double value = static_cast<double>(bytes) / 1024.0;
    int unit = 0;
    while (value >= 1024.0 && unit < 5) {
        value /= 1024.0;
        ++unit;
    }
    const int decimals = value < 10 ? 2 : (value < 100 ? 1 : 0);
    const double scale = std::pow(10.0, decimals);
    const double cut = std::floor(value * scale + 1e-9) / scale;
    return QStringLiteral("%1 %2").arg(cut, 0, 'f', decimals).arg(QLatin1String(kUnits[unit]));
}

void ByteSizeText(Runtime& rt) {
    const QString value = SingleArgument(rt);
    if (!IsNumberText(value)) return;
    const double number = ToNumber(value);
    if (Trim(value).size() < 10) {
        const std::optional<int32_t> small = ToInt32(number);
        if (small) rt.FunctionResult = FormatByteSize(static_cast<uint32_t>(*small));
        return;
    }
    if (!(std::fabs(number) < 9.2e18)) return;
    rt.FunctionResult =
        FormatByteSize(static_cast<uint64_t>(static_cast<int64_t>(std::llround(number))));
}

}  // namespace

std::span<const HandlerEntry> FileFunctions() {
    return kFileFunctions;
}

}  // namespace vorn
