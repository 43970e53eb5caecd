#pragma once
// Per-user application settings: texts kept by application, section and key, stored in
// the registry store under the current user's software key, so a program can also read
// them as registry values.

#include <QString>
#include <optional>

namespace vorn {

// HKEY_CURRENT_USER\Software\Vornelia Program Settings\<application>\<section>
QString AppSettingsKey(const QString& application, const QString& section);

std::optional<QString> GetAppSetting(const QString& application, const QString& section,
                                     const QString& key);
bool SaveAppSetting(const QString& application, const QString& section, const QString& key,
                    const QString& value, QString& why);
// Removes the key, or the whole section (with the sections below it) when `key` is empty.
bool DeleteAppSetting(const QString& application, const QString& section, const QString& key,
                      QString& why);

}  // namespace vorn
