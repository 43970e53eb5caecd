#pragma once
// INI files as the platform's profile functions read and write them: CP932 text,
// "[section]" lines and "key=value" lines, sections and keys found without regard to
// case, the first of several equal ones counting. A write changes one line or adds one
// and keeps every other line (comments, blank lines, their order) as it was. Nothing is
// escaped: callers refuse names and values that would make lines of their own.

#include <QString>
#include <optional>

namespace vorn {

// Values are read to at most this many characters.
constexpr qsizetype kIniValueLimit = 255;

// A file name as scripts give it: "\" and "/" both separate, a drive letter maps to the
// root, and a bare name lies in the current folder.
QString IniFilePath(const QString& name);

// True when a name can be written without making lines of its own: not empty, no line
// break, no "]" in a section, no "=" in a key.
bool IsUsableIniSection(const QString& section);
bool IsUsableIniKey(const QString& key);

// The value of `key` in `section`: spaces around it trimmed, one pair of enclosing
// quotes removed, cut at a zero character and to kIniValueLimit characters. Nothing
// when the file, the section or the key is missing.
std::optional<QString> ReadIniValue(const QString& path, const QString& section,
                                    const QString& key);
// Writes key=value into the section, adding the section at the end of the file and the
// key after the section's last entry when they are missing. The file keeps its line
// ends (CR LF for a new file) and its encoding; it is replaced atomically, so a failed
// write leaves the old file. `why` says what failed.
bool WriteIniValue(const QString& path, const QString& section, const QString& key,
                   const QString& value, QString& why);

}  // namespace vorn
