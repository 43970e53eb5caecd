#include "settings/protected_settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/text_helpers.h"
#include "platform/text_store.h"
#include "settings/scrambler.h"

namespace vorn {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

QString FileText() {
    return ReadStoredText(ProtectedSettingsPath()).value_or(QString());
}

// Where the entry of the scrambled key `key` starts: at the start of a line only, so a
// key that ends another key ("bc" in "abc") never finds the other's entry.
qsizetype EntryStart(const QString& text, const QString& key) {
    for (qsizetype at = text.indexOf(key); at >= 0; at = text.indexOf(key, at + 1))
        if (at == 0 || (at >= 2 && QStringView(text).mid(at - 2, 2) == kCrLf)) return at;
    return -1;
}

qsizetype LineEnd(const QString& text, qsizetype from) {
    const qsizetype end = text.indexOf(kCrLf, from);
    return end < 0 ? text.size() : end;
}

}  // namespace

QString ProtectedSettingsPath() {
    return SystemFolder() + QStringLiteral("/sysdatke.krf");
}

std::optional<QString> ReadProtectedSetting(const QString& word) {
    const QString text = FileText();
    const QString key = Scramble(word + u'=', kScramblerMarker);
    const qsizetype at = EntryStart(text, key);
    if (at < 0) return std::nullopt;
    const qsizetype valueStart = at + key.size();
    return Unscramble(text.mid(valueStart, LineEnd(text, valueStart) - valueStart),
                      kScramblerMarker);
}

bool WriteProtectedSetting(const QString& word, const QString& text) {
    if (word.contains(u'\r') || word.contains(u'\n')) return false;
    const QString path = ProtectedSettingsPath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    // A second writer at the same time would lose one of the two changes: give up.
    const StoreLock lock(path);
    if (!lock.held()) return false;

    const QString old = FileText();
    QString value = text;
    value.remove(u'\n');
    const QString key = Scramble(word + u'=', kScramblerMarker);
    const qsizetype at = EntryStart(old, key);
    QString updated;
    if (at >= 0) {
        const QString head = old.left(at);
        const QString tail = old.mid(LineEnd(old, at));
        if (value == kDeleteSetting)
            updated = at >= 2 ? head.chopped(2) + tail : tail.mid(2);
        else
            updated = head + key + Scramble(value, kScramblerMarker) + tail;
    } else {
        // Deleting what is not there changes nothing.
        if (value == kDeleteSetting) return true;
        updated = key + Scramble(value, kScramblerMarker) + kCrLf + old;
    }
    QString why;
    return WriteStoredText(path, updated + kCrLf, why);
}

}  // namespace vorn
