/*
 * Keeps string values under key paths in one JSON file and holds no copy in memory. A read parses
 * the file afresh; a change takes the lock, parses, edits the parsed object and writes the whole
 * of it back. Key paths go through NormalizedKey and then StoredName, which finds the spelling
 * already in the file. A file that does not parse reads as empty, but it stops a change with a
 * message.
 */
#include "platform/registry_store.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include "platform/text_store.h"

namespace vorn {

namespace {

// The file: {"keys": {"HKEY_CURRENT_USER\\Software\\A": {"value name": "text"}}}.
const QString kKeys = QStringLiteral("keys");

// The keys of the file; an empty set for a missing file, nothing for a file that is not
// a store (a write must not replace what it cannot read).
std::optional<QJsonObject> ReadKeys(const QString& path) {
    const std::optional<QByteArray> stored = ReadFileBytes(path);
    if (!stored) return QJsonObject();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(*stored, &error);
    // A zero-length file ends here too, because empty input is not valid JSON. An object without
    // "keys" passes and gives an empty set, since toObject turns a missing value into an empty
    // object.
    if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    return document.object().value(kKeys).toObject();
}

QString UnreadableStore(const QString& path) {
    return QStringLiteral("レジストリのファイルが読めません。%1").arg(path);
}

bool WriteKeys(const QString& path, const QJsonObject& keys, QString& why) {
    QJsonObject root;
    root.insert(kKeys, keys);
    return WriteFileBytes(path, QJsonDocument(root).toJson(QJsonDocument::Indented), why);
}

// The name as the object spells it: the exact name, else the first that differs only in
// case; nothing when there is none.
std::optional<QString> StoredName(const QJsonObject& object, const QString& name) {
    // The exact spelling is a direct look-up; only a miss costs the scan over all names. With
    // "Software\A" stored, "software\a" comes back as "Software\A", which callers must use for
    // their own look-ups because QJsonObject is case-sensitive.
    if (object.contains(name)) return name;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it)
        if (it.key().compare(name, Qt::CaseInsensitive) == 0) return it.key();
    return std::nullopt;
}

bool IsAtOrBelow(const QString& candidate, const QString& key) {
    if (candidate.compare(key, Qt::CaseInsensitive) == 0) return true;
    // The length test guards at(), and the separator test keeps siblings out: for key "A\B" (3
    // characters), "A\B\C" has "\" at index 3 and matches, while "A\BC" has "C" there and does
    // not.
    return candidate.size() > key.size() && candidate.at(key.size()) == u'\\' &&
           QStringView(candidate).left(key.size()).compare(key, Qt::CaseInsensitive) == 0;
}

}  // namespace

QString RegistryStore::DefaultPath() {
    QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (config.isEmpty()) config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/vornelia/registry.json");
}

RegistryStore::RegistryStore(QString path) : path_(std::move(path)) {}

QString RegistryStore::NormalizedKey(const QString& key) {
    return key.split(u'\\', Qt::SkipEmptyParts).join(u'\\');
}

std::optional<QString> RegistryStore::ReadString(const QString& key, const QString& name) const {
    // No lock is taken: a writer renames a finished file into place, so this opens either the old
    // store or the new one, never a partial one.
    const QJsonObject keys = ReadKeys(path_).value_or(QJsonObject());
    const std::optional<QString> stored = StoredName(keys, NormalizedKey(key));
    if (!stored) return std::nullopt;
    const QJsonObject values = keys.value(*stored).toObject();
    const std::optional<QString> valueName = StoredName(values, name);
    if (!valueName) return std::nullopt;
    const QJsonValue value = values.value(*valueName);
    if (!value.isString()) return std::nullopt;
    return value.toString();
}

bool RegistryStore::WriteString(const QString& key, const QString& name, const QString& value,
                                QString& why) {
    const QString normalized = NormalizedKey(key);
    // The lock file lies beside the store, so its folder has to exist before StoreLock opens it.
    QDir().mkpath(QFileInfo(path_).absolutePath());
    const StoreLock lock(path_, true);
    // The read comes after the lock; read earlier, the keys could miss another writer's change and
    // the write below would undo it.
    std::optional<QJsonObject> read = ReadKeys(path_);
    if (!read) {
        why = UnreadableStore(path_);
        return false;
    }
    QJsonObject& keys = *read;
    // An existing spelling is reused, so writing under another case updates that entry instead of
    // adding a twin.
    const QString stored = StoredName(keys, normalized).value_or(normalized);
    QJsonObject values = keys.value(stored).toObject();
    values.insert(StoredName(values, name).value_or(name), value);
    // The values were taken out as a copy, so they must be put back for the change to reach the
    // file.
    keys.insert(stored, values);
    return WriteKeys(path_, keys, why);
}

bool RegistryStore::DeleteValue(const QString& key, const QString& name, QString& why) {
    const StoreLock lock(path_, true);
    std::optional<QJsonObject> read = ReadKeys(path_);
    if (!read) {
        why = UnreadableStore(path_);
        return false;
    }
    QJsonObject& keys = *read;
    const std::optional<QString> stored = StoredName(keys, NormalizedKey(key));
    if (!stored) return true;
    QJsonObject values = keys.value(*stored).toObject();
    const std::optional<QString> valueName = StoredName(values, name);
    if (!valueName) return true;
    values.remove(*valueName);
    // The key stays, with an empty object, even when its last value has gone.
    keys.insert(*stored, values);
    return WriteKeys(path_, keys, why);
}

bool RegistryStore::DeleteKey(const QString& key, QString& why) {
    const QString normalized = NormalizedKey(key);
    const StoreLock lock(path_, true);
    std::optional<QJsonObject> read = ReadKeys(path_);
    if (!read) {
        why = UnreadableStore(path_);
        return false;
    }
    QJsonObject& keys = *read;
    bool changed = false;
    // Keys are stored flat by full path, so the keys below one are found by testing every entry.
    // erase returns the following entry, hence the step forward only in the other branch.
    for (auto it = keys.begin(); it != keys.end();) {
        if (IsAtOrBelow(it.key(), normalized)) {
            it = keys.erase(it);
            changed = true;
        } else {
            ++it;
        }
    }
    return !changed || WriteKeys(path_, keys, why);
}

}  // namespace vorn
