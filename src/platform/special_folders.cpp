#include "platform/special_folders.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include "core/text_helpers.h"

namespace vorn {

namespace {

QString Standard(QStandardPaths::StandardLocation location) {
    return QStandardPaths::writableLocation(location);
}

// Desktop programs started with the session: the XDG autostart folder.
QString AutostartFolder() {
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty() || !config.startsWith(u'/')) config = QDir::homePath() + "/.config";
    return config + QStringLiteral("/autostart");
}

// Temporary files of this user only: the folder TMPDIR names when the user set one,
// else a folder of the user's cache, made on first use with no access for others, so
// no other user can plant or read files in it.
QString UserTemporaryFolder() {
    const QString chosen = qEnvironmentVariable("TMPDIR");
    if (chosen.startsWith(u'/')) return chosen;
    const QString folder =
        Standard(QStandardPaths::GenericCacheLocation) + QStringLiteral("/vornelia/temp");
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return folder;
}

}  // namespace

QString WithFolderEnd(const QString& folder) {
    if (folder.isEmpty() || folder.endsWith(u'/') || folder.endsWith(u'\\')) return folder;
    return folder + u'/';
}

QString SpecialFolderPath(SpecialFolder folder) {
    QString path;
    switch (folder) {
        case SpecialFolder::Current:
            path = QDir::currentPath();
            break;
        case SpecialFolder::Windows:
            path = WindowsFolder();
            break;
        case SpecialFolder::System:
            path = SystemFolder();
            break;
        case SpecialFolder::Temporary:
            path = UserTemporaryFolder();
            break;
        case SpecialFolder::Desktop:
            path = Standard(QStandardPaths::DesktopLocation);
            break;
        case SpecialFolder::Documents:
            path = Standard(QStandardPaths::DocumentsLocation);
            break;
        case SpecialFolder::StartMenu:
        case SpecialFolder::Programs:
            path = Standard(QStandardPaths::ApplicationsLocation);
            break;
        case SpecialFolder::Startup:
            path = AutostartFolder();
            break;
        case SpecialFolder::Favorites:
        case SpecialFolder::SendTo:
            break;
    }
    return WithFolderEnd(path);
}

}  // namespace vorn
