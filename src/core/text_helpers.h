#pragma once
// Bracket-aware searches and splits, colour texts and small path utilities.
//
// Positions are 0-based indices into UTF-16 text and -1 means "none"; the language
// counts from 1, and callers that show positions to scripts add 1.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace vorn {

struct Runtime;

inline const QString kAllOpeners = QStringLiteral("（(「［");
inline const QString kAllClosers = QStringLiteral("）)」］");
inline const QString kQuoteOpeners = QStringLiteral("（「");
inline const QString kQuoteClosers = QStringLiteral("）」");

// True for the spaces a trim removes: U+0020 and the ideographic space U+3000.
inline bool IsTrimSpace(QChar c) {
    return c == u' ' || c == u'\u3000';
}
// Trims spaces U+0020 and U+3000 at both ends.
QString Trim(const QString& text);

// True when index lies inside a bracket pair. A pair counts only when the text holds
// its opener and as many openers as closers; then the index is inside when the prefix
// up to and including it holds a different number of openers than closers.
bool InBrackets(const QString& text, qsizetype index, const QString& openers,
                const QString& closers);

// First occurrence at or after `from` that is not inside "（）" or "「」"; -1 when none.
// Searching for "，" also finds "、" and ",".
qsizetype FindOutside(const QString& text, const QString& search, qsizetype from = 0);
// Last occurrence starting at or before `from` (-1: the end) that is not inside any of
// "（）", "()", "［］", "「」"; -1 when none.
qsizetype FindLastOutside(const QString& text, const QString& search, qsizetype from = -1);
// Last occurrence not inside "（）" or "「」", with the "，" reading of FindOutside.
qsizetype FindLastOutsideQuotes(const QString& text, const QString& search);
// Generic forms with an explicit pair list.
qsizetype FindFirstOutsidePairs(const QString& text, const QString& search, qsizetype from,
                                const QString& openers, const QString& closers);
qsizetype FindLastOutsidePairs(const QString& text, const QString& search, qsizetype from,
                               const QString& openers, const QString& closers);

// The pieces between separators outside "（）" and "「」", joined by tab characters. A
// separator in the first position does not split.
QString SplitOutside(const QString& text, const QString& separator);

int CountOf(const QString& text, const QString& search);
QString StripPair(const QString& text, QChar opening, QChar closing);
QString DropLast(const QString& text, qsizetype n);
QString CutAtZero(const QString& text);

// Colours are 0x00BBGGRR; system colours are negative (top bit set). The colour an
// evaluated value names: a colour word, &hRRGGBB, #number, a palette or system number.
// (ColorValue in language/table_values.h evaluates a text first.)
int32_t ColorOfValue(QString value);
QString ColorText(int32_t colour);
int32_t SystemColor(int code);    // 16 … 22 → the platform colour of that system colour
int32_t PaletteColor(int index);  // 0 … 15 → the 16-colour palette

QString FolderOf(const QString& path);
QString FileNameOf(const QString& path);
QString WithBackslash(const QString& folder);
QString TempFolder();
QString SystemFolder();
QString WindowsFolder();

// The seven predefined registry roots. An unknown name reports message 32 and gives
// nothing.
enum class RegistryRootKey {
    ClassesRoot,
    CurrentUser,
    LocalMachine,
    Users,
    PerformanceData,
    CurrentConfig,
    DynData
};
std::optional<RegistryRootKey> RegistryRoot(Runtime& rt, const QString& name);

}  // namespace vorn
