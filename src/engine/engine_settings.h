#pragma once
// The values the engine reads from the settings store: the security setting, the
// constants of the caller key and the session-end switch. They come from the protected
// settings file (settings/protected_settings) unless a test or a host plugs in a reader
// of its own with SetSettingReader; a missing value takes its default.

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

namespace vorn {

// The stored text of a setting ("Vornel\Sec" …), or nothing when it is not stored.
using SettingReader = std::function<std::optional<QString>(const QString& key)>;

// Replaces the reader; an empty function means "nothing is stored". The reader at the
// start of the process is the protected settings file; RestoreSettingsFileReader puts it
// back.
void SetSettingReader(SettingReader reader);
void RestoreSettingsFileReader();
std::optional<QString> ReadSetting(const QString& key);

inline const QString kSecuritySettingKey = QStringLiteral("Vornel\\Sec");
// 1 lets programs end the desktop session (終了 with ウィンドウズ); anything else, or
// nothing stored, keeps it off.
inline const QString kSessionEndSettingKey = QStringLiteral("Vornel\\SessionEnd");

// The security setting as a run uses it: 0 refuse guarded commands, 1 ask, -1 allow.
// A missing setting allows; any stored number other than 0 and 1 allows too.
int32_t ReadSecuritySetting();
// The session-end switch as a run uses it.
bool ReadSessionEndSetting();

}  // namespace vorn
