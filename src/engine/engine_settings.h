#pragma once
// The values the engine reads from the settings store: the security setting and the
// constants of the caller key. The store is a module of its own; it plugs in here with
// SetSettingReader. Until it does, every value reads as missing and the defaults apply.

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

namespace vorn {

// The stored text of a setting ("Vornel\Sec" …), or nothing when it is not stored.
using SettingReader = std::function<std::optional<QString>(const QString& key)>;

// Replaces the reader; an empty function restores "nothing is stored".
void SetSettingReader(SettingReader reader);
std::optional<QString> ReadSetting(const QString& key);

inline const QString kSecuritySettingKey = QStringLiteral("Vornel\\Sec");

// The security setting as a run uses it: 0 refuse guarded commands, 1 ask, -1 allow.
// A missing setting allows; any stored number other than 0 and 1 allows too.
int32_t ReadSecuritySetting();

}  // namespace vorn
