/*
 * Asks the desktop to end the session or open a document, in both cases by starting a helper
 * program. EndDesktopSession waits for dbus-send and judges by its exit code, while
 * OpenWithDesktop launches xdg-open detached and does not wait for it. OpenDocument hands the
 * request to a replaceable opener held in one process-wide variable and falls back to
 * OpenWithDesktop when that is empty.
 */
#include "platform/process.h"

#include "platform/paths.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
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
    // Logout takes a mode argument, which the other two methods do not have.
    if (kind == SessionEnd::LogOff) arguments << QStringLiteral("uint32:0");
    // execute blocks until dbus-send ends and returns a negative value if it cannot start, so a
    // missing program and an error reply both land here.
    if (QProcess::execute(QStringLiteral("dbus-send"), arguments) != 0) {
        why = QStringLiteral("デスクトップのセッションを終了できませんでした。");
        return false;
    }
    return true;
}

namespace {

DocumentOpener& Opener() {
    static DocumentOpener opener;
    return opener;
}

// "http://…", "mailto:…": a scheme of two letters or more, so "C:\a.txt" is a path.
bool IsUrl(const QString& name) {
    // The final + needs at least one character after the first letter, so "C:" fails and "mailto:"
    // matches.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    return scheme.match(name).hasMatch();
}

}  // namespace

OpenOutcome OpenWithDesktop(const QString& name, const QString& currentFolder) {
    QString target = name;
    if (!IsUrl(name)) {
        const QString native = ToNativePath(name);
        if (native.isEmpty()) return OpenOutcome::NotFound;
        const QFileInfo file(QDir(ToNativePath(currentFolder)), native);
        if (!file.exists()) return OpenOutcome::NotFound;
        // An absolute path starts with "/", so a file called "-x" is not read as an option.
        target = file.absoluteFilePath();
    }
    QProcess process;
    process.setProgram(QStringLiteral("xdg-open"));
    process.setArguments({target});
    process.setWorkingDirectory(ToNativePath(currentFolder));
    process.setStandardInputFile(QProcess::nullDevice());
    // Opened means only that xdg-open was started; its own exit code is not seen.
    return process.startDetached() ? OpenOutcome::Opened : OpenOutcome::Failed;
}

void SetDocumentOpener(DocumentOpener opener) {
    Opener() = std::move(opener);
}

OpenOutcome OpenDocument(const QString& name, const QString& currentFolder) {
    if (Opener()) return Opener()(name, currentFolder);
    return OpenWithDesktop(name, currentFolder);
}

}  // namespace vorn
