/*
 * Looks a variable up in the process environment, first as spelled and then without regard to
 * case, and falls back to values made from the platform's own folders and user.
 */
#include "platform/environment.h"

#include <QDir>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include "core/text_helpers.h"
#include "platform/paths.h"

namespace vorn {

namespace {

// Names programs written for Windows expect to find.
QString Synthesised(const QString& upper) {
    if (upper == u"TEMP" || upper == u"TMP") return ToScriptPath(QDir::tempPath());
    if (upper == u"USERPROFILE") return ToScriptPath(QDir::homePath());
    if (upper == u"APPDATA")
        return ToScriptPath(
            QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    if (upper == u"WINDIR") return WindowsFolder();
    if (upper == u"USERNAME") return qEnvironmentVariable("USER");
    return QString();
}

}  // namespace

QString EnvironmentValue(const QString& name) {
    if (name.isEmpty()) return QString();
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // An exact match wins when two names differ only in case, and a variable that is set but empty
    // stays empty here instead of getting a synthesised value.
    if (environment.contains(name)) return environment.value(name);
    for (const QString& key : environment.keys())
        if (key.compare(name, Qt::CaseInsensitive) == 0) return environment.value(key);
    return Synthesised(name.toUpper());
}

}  // namespace vorn
