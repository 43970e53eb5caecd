#include "platform/process.h"

#include <QProcess>
#include <QStringList>

namespace vorn {

namespace {

QString SessionManagerMethod(SessionEnd kind) {
    switch (kind) {
        case SessionEnd::Restart:
            return QStringLiteral("org.gnome.SessionManager.Reboot");
        case SessionEnd::LogOff:
            return QStringLiteral("org.gnome.SessionManager.Logout");
        case SessionEnd::Shutdown:
            break;
    }
    return QStringLiteral("org.gnome.SessionManager.Shutdown");
}

}  // namespace

bool EndDesktopSession(SessionEnd kind, bool allowed, QString& why) {
    // Programs may end the desktop session only where the user has said so.
    if (!allowed) {
        why = QStringLiteral(
            "この環境では、プログラムからウィンドウズ（デスクトップのセッション）を終了することはで"
            "きません。");
        return false;
    }
    // The session manager asks the user to confirm; nothing is forced.
    QStringList arguments{QStringLiteral("--session"),
                          QStringLiteral("--dest=org.gnome.SessionManager"),
                          QStringLiteral("--type=method_call"),
                          QStringLiteral("--print-reply"),
                          QStringLiteral("/org/gnome/SessionManager"),
                          SessionManagerMethod(kind)};
    if (kind == SessionEnd::LogOff) arguments << QStringLiteral("uint32:0");
    if (QProcess::execute(QStringLiteral("dbus-send"), arguments) != 0) {
        why = QStringLiteral("デスクトップのセッションを終了できませんでした。");
        return false;
    }
    return true;
}

}  // namespace vorn
