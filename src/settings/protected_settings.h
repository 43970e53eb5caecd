#pragma once
// The protected settings file: the runtime's own settings ("Vornel\Sec" …), one entry a
// line, key and value scrambled, in the per-user system folder. Reading never fails
// visibly; writing gives up silently when another writer holds the file.

#include <QString>
#include <optional>

namespace vorn {

// The value that deletes an entry when written.
inline const QString kDeleteSetting = QStringLiteral("{{{Del}}}");

// SystemFolder() + "/sysdatke.krf".
QString ProtectedSettingsPath();

// The stored value of `word`, or nothing when the file or the entry is missing.
std::optional<QString> ReadProtectedSetting(const QString& word);
// Stores `text` (its line feeds removed) under `word`, or deletes the entry when `text`
// is kDeleteSetting. A word holding a line break is not stored: it would make entries of
// its own. False when nothing could be written.
bool WriteProtectedSetting(const QString& word, const QString& text);

}  // namespace vorn
