#include "platform/shortcut.h"

#include <QFile>
#include <QFileInfo>

#include "platform/text_store.h"

namespace vorn {

namespace {

// A string value of a desktop entry: the format's own escapes for the characters that
// would end the line or the value.
QString EscapedValue(const QString& value) {
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        switch (c.unicode()) {
            case u'\\':
                out += QStringLiteral("\\\\");
                break;
            case u'\n':
                out += QStringLiteral("\\n");
                break;
            case u'\r':
                out += QStringLiteral("\\r");
                break;
            case u'\t':
                out += QStringLiteral("\\t");
                break;
            default:
                out += c;
        }
    }
    return out;
}

// One argument of Exec: quoted, with the characters the quoting rules reserve escaped,
// and "%" doubled so that no field code is read into it.
QString QuotedArgument(const QString& argument) {
    QString out = QStringLiteral("\"");
    for (const QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') out += u'\\';
        if (c == u'%') out += u'%';
        out += c;
    }
    return out + u'"';
}

// The arguments split at spaces outside double quotes, as a command line is.
QStringList CommandLineWords(const QString& text) {
    QStringList words;
    QString word;
    bool quoted = false, inWord = false;
    for (const QChar c : text) {
        if (c == u'"') {
            quoted = !quoted;
            inWord = true;
        } else if (!quoted && (c == u' ' || c == u'\t')) {
            if (inWord) words.append(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) words.append(word);
    return words;
}

bool IsProgram(const QString& target) {
    const QFileInfo info(target);
    return info.isFile() && info.isExecutable();
}

}  // namespace

QString DesktopEntryText(const ShortcutSpec& spec) {
    const QString absoluteTarget = QFileInfo(spec.target).absoluteFilePath();
    QString exec;
    if (IsProgram(spec.target)) {
        exec = QuotedArgument(absoluteTarget);
    } else {
        // A document (or a target not there yet) opens with the desktop's program for it.
        exec = QStringLiteral("xdg-open ") + QuotedArgument(absoluteTarget);
    }
    for (const QString& word : CommandLineWords(spec.arguments))
        exec += u' ' + QuotedArgument(word);
    QString name = QFileInfo(spec.file).completeBaseName();
    if (name.isEmpty()) name = QFileInfo(spec.target).fileName();

    QString text = QStringLiteral("[Desktop Entry]\nType=Application\n");
    text += QStringLiteral("Name=") + EscapedValue(name) + u'\n';
    text += QStringLiteral("Exec=") + EscapedValue(exec) + u'\n';
    text += QStringLiteral("Icon=") + EscapedValue(absoluteTarget) + u'\n';
    if (!spec.workingFolder.isEmpty())
        text += QStringLiteral("Path=") + EscapedValue(spec.workingFolder) + u'\n';
    return text;
}

bool WriteShortcut(const ShortcutSpec& spec, QString& why) {
    if (!WriteFileBytes(spec.file, DesktopEntryText(spec).toUtf8(), why)) return false;
    QFile file(spec.file);
    file.setPermissions(file.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser);
    return true;
}

}  // namespace vorn
