/*
 * Turns an application and section into a registry path and passes each read, write and delete to
 * a RegistryStore made for that call, so nothing is kept here between calls.
 */
#include "platform/app_settings.h"

#include "platform/registry_store.h"

namespace vorn {

// The parts are joined as given, so a backslash inside either one adds a further key level.
QString AppSettingsKey(const QString& application, const QString& section) {
    return QStringLiteral("HKEY_CURRENT_USER\\Software\\Vornelia Program Settings\\") +
           application + u'\\' + section;
}

std::optional<QString> GetAppSetting(const QString& application, const QString& section,
                                     const QString& key) {
    return RegistryStore().ReadString(AppSettingsKey(application, section), key);
}

bool SaveAppSetting(const QString& application, const QString& section, const QString& key,
                    const QString& value, QString& why) {
    return RegistryStore().WriteString(AppSettingsKey(application, section), key, value, why);
}

bool DeleteAppSetting(const QString& application, const QString& section, const QString& key,
                      QString& why) {
    RegistryStore store;
    // With no key name the whole section goes, so this function never asks the store to delete an
    // unnamed value.
    if (key.isEmpty()) return store.DeleteKey(AppSettingsKey(application, section), why);
    return store.DeleteValue(AppSettingsKey(application, section), key, why);
}

}  // namespace vorn
