#pragma once
// The registry of this platform: a per-user store in one file under the user's config
// folder, holding keys (paths of names joined by "\", beginning with one of the seven
// root names) and their string values. Names of keys and values compare without regard
// to case and keep the case they were first written in. Every change rewrites the file
// atomically under a lock, so a crash or a second writer never leaves half a store.

#include <QString>
#include <optional>

namespace vorn {

class RegistryStore {
  public:
    // $XDG_CONFIG_HOME/vornelia/registry.json (~/.config when the variable is unset).
    static QString DefaultPath();
    explicit RegistryStore(QString path = DefaultPath());

    // The string value `name` of `key` ("" is the key's default value); nothing when the
    // key or the value is missing or the value is not a string.
    std::optional<QString> ReadString(const QString& key, const QString& name) const;
    // Writes a string value, making the key when it is missing.
    bool WriteString(const QString& key, const QString& name, const QString& value, QString& why);
    // Removes a value, or a key with its values and every key below it. Removing what
    // is not there succeeds.
    bool DeleteValue(const QString& key, const QString& name, QString& why);
    bool DeleteKey(const QString& key, QString& why);

    // A key path as the store keeps it: empty names (doubled or outer "\") dropped.
    static QString NormalizedKey(const QString& key);

  private:
    QString path_;
};

}  // namespace vorn
