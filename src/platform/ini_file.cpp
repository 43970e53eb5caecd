/*
 * Reads and changes single values in INI text held as a list of lines. Both directions load the
 * stored text, split it, find the section's span and then search for the key inside that span.
 * Reading takes the value from the line found; writing replaces or inserts one line, joins the
 * list again and stores it in the encoding it came with. Positions are indexes into the list, so a
 * span is valid only until lines are inserted or removed.
 */
#include "platform/ini_file.h"

#include <QDir>
#include <QStringList>

#include "core/text_helpers.h"
#include "platform/paths.h"
#include "platform/text_store.h"

namespace vorn {

namespace {

// The spaces the profile functions trim around names and values.
QString TrimIni(const QString& text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && (text.at(start) == u' ' || text.at(start) == u'\t'))
        ++start;
    while (end > start && (text.at(end - 1) == u' ' || text.at(end - 1) == u'\t'))
        --end;
    return text.mid(start, end - start);
}

// The file as lines, with the line end it uses.
struct IniLines {
    QStringList lines;
    QString lineEnd = QStringLiteral("\r\n");
    StoredEncoding encoding = StoredEncoding::Cp932;
};

IniLines SplitLines(const StoredText& stored) {
    IniLines file;
    file.encoding = stored.encoding;
    QString text = stored.text;
    // The first line feed decides for the whole file: "a", LF, "b", CR LF counts as an LF file,
    // and a write then ends every line with LF.
    const qsizetype firstLf = text.indexOf(u'\n');
    if (firstLf >= 0 && (firstLf == 0 || text.at(firstLf - 1) != u'\r'))
        file.lineEnd = QStringLiteral("\n");
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (text.isEmpty()) return file;
    // Only one final line end is dropped, because WriteIniValue adds one back after joining. Text
    // ending in two line ends thus keeps its blank last line, and a file without a final line end
    // gains one when written.
    if (text.endsWith(u'\n')) text.chop(1);
    file.lines = text.split(u'\n');
    return file;
}

// The section named by a "[name]" line, or nothing for another line.
std::optional<QString> SectionOf(const QString& line) {
    const QString trimmed = TrimIni(line);
    if (!trimmed.startsWith(u'[')) return std::nullopt;
    const qsizetype close = trimmed.indexOf(u']');
    // "[ main ] x" gives "main", as text after the bracket is ignored; without a closing bracket
    // the rest of the line is the name.
    return TrimIni(trimmed.mid(1, close < 0 ? -1 : close - 1));
}

// The key of a "key=value" line, or nothing for another line.
std::optional<QString> KeyOf(const QString& line) {
    const QString trimmed = TrimIni(line);
    if (trimmed.startsWith(u';')) return std::nullopt;
    const qsizetype equals = trimmed.indexOf(u'=');
    if (equals < 0) return std::nullopt;
    return TrimIni(trimmed.left(equals));
}

bool SameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Where a section's lines are: its header and the line after its last line.
struct SectionSpan {
    qsizetype header = -1;
    qsizetype end = -1;
};

SectionSpan FindSection(const QStringList& lines, const QString& section) {
    SectionSpan span;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const std::optional<QString> name = SectionOf(lines.at(i));
        if (!name) continue;
        // Any header after the match ends the span, even one of the same name, so a repeated
        // section further down is not searched.
        if (span.header >= 0) {
            span.end = i;
            return span;
        }
        if (SameName(*name, section)) span.header = i;
    }
    if (span.header >= 0) span.end = lines.size();
    return span;
}

qsizetype FindKey(const QStringList& lines, const SectionSpan& span, const QString& key) {
    for (qsizetype i = span.header + 1; i < span.end; ++i)
        if (const std::optional<QString> name = KeyOf(lines.at(i)); name && SameName(*name, key))
            return i;
    return -1;
}

QString ValueOfLine(const QString& line) {
    QString value = TrimIni(line.mid(line.indexOf(u'=') + 1));
    // Spaces are trimmed before the quotes come off, so spaces inside the quotes survive. A lone
    // quote character is too short to be a pair and stays.
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
        value.back() == value.front())
        value = value.mid(1, value.size() - 2);
    return CutAtZero(value).left(kIniValueLimit);
}

// The new key goes after the section's last entry, before the blank lines and comments
// that lead to the next section.
qsizetype InsertionPoint(const QStringList& lines, const SectionSpan& span) {
    qsizetype at = span.header + 1;
    // With the header at 0, "a=1" at 1, a blank line at 2 and a comment at 3, the result is 2. A
    // section without entries gets its key right below the header.
    for (qsizetype i = span.header + 1; i < span.end; ++i)
        if (KeyOf(lines.at(i))) at = i + 1;
    return at;
}

}  // namespace

QString IniFilePath(const QString& name) {
    const QString native = ToNativePath(name);
    if (native.isEmpty() || native.startsWith(u'/')) return native;
    return QDir::current().absoluteFilePath(native);
}

bool IsUsableIniSection(const QString& section) {
    return !section.isEmpty() && !section.contains(u'\r') && !section.contains(u'\n') &&
           !section.contains(u']');
}

bool IsUsableIniKey(const QString& key) {
    return !key.isEmpty() && !key.contains(u'\r') && !key.contains(u'\n') && !key.contains(u'=');
}

std::optional<QString> ReadIniValue(const QString& path, const QString& section,
                                    const QString& key) {
    const std::optional<StoredText> stored = ReadStoredFile(path);
    if (!stored) return std::nullopt;
    const IniLines file = SplitLines(*stored);
    const SectionSpan span = FindSection(file.lines, TrimIni(section));
    if (span.header < 0) return std::nullopt;
    const qsizetype line = FindKey(file.lines, span, TrimIni(key));
    if (line < 0) return std::nullopt;
    return ValueOfLine(file.lines.at(line));
}

bool WriteIniValue(const QString& path, const QString& section, const QString& key,
                   const QString& value, QString& why) {
    const std::optional<StoredText> stored = ReadStoredFile(path);
    // With no stored text the write starts from no lines, CR LF and CP932.
    IniLines file = stored ? SplitLines(*stored) : IniLines{};
    const QString sectionName = TrimIni(section);
    const QString keyName = TrimIni(key);
    SectionSpan span = FindSection(file.lines, sectionName);
    if (span.header < 0) {
        // A new section stands apart from the one before it.
        if (!file.lines.isEmpty() && !TrimIni(file.lines.back()).isEmpty())
            file.lines.append(QString());
        file.lines.append(u'[' + sectionName + u']');
        // This span covers the header alone, so FindKey finds nothing and the insertion point is
        // the end of the list.
        span = SectionSpan{file.lines.size() - 1, file.lines.size()};
    }
    const qsizetype line = FindKey(file.lines, span, keyName);
    // The key keeps the spelling it has in the file, but the spaces around it go: writing 2 to
    // "name" turns "Name = 1" into "Name=2".
    if (line >= 0)
        file.lines[line] = *KeyOf(file.lines.at(line)) + u'=' + value;
    else
        file.lines.insert(InsertionPoint(file.lines, span), keyName + u'=' + value);
    const QString text = file.lines.join(file.lineEnd) + file.lineEnd;
    return WriteStoredFile(path, text, file.encoding, why);
}

}  // namespace vorn
