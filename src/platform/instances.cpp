#include "platform/instances.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <vector>

namespace vorn {

namespace {

const char kLockSuffix[] = ".lock";

// What this process registered; its lock file stays locked until the process ends and
// goes with the process when it ends normally.
struct Registration {
    bool done = false;
    bool anotherRunning = false;
    int folder = -1;
    int lock = -1;
    QByteArray lockName;
    pid_t owner = 0;

    // A child forked without a new image ends through here too; the file is its
    // parent's.
    ~Registration() {
        if (lock >= 0 && owner == ::getpid()) {
            ::unlinkat(folder, lockName.constData(), 0);
            ::close(lock);
        }
        if (folder >= 0) ::close(folder);
    }
};

Registration& TheRegistration() {
    static Registration registration;
    return registration;
}

// The folder `name` in `parent`, made when missing: ours alone (our owner, no access
// for others) and never reached through a link, else not used.
int OpenOwnFolder(int parent, const QByteArray& name) {
    ::mkdirat(parent, name.constData(), 0700);
    const int folder =
        ::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) return -1;
    struct stat status {};
    if (::fstat(folder, &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::getuid() ||
        (status.st_mode & 077) != 0) {
        ::close(folder);
        return -1;
    }
    return folder;
}

// The per-user folder of the lock files: in the session's runtime folder when there is
// one, else in the temporary folder under a name with our user's number.
int OpenLockFolder() {
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    int parent = -1;
    QByteArray name = "vornelia-instances";
    if (runtime.startsWith('/'))
        parent = ::open(runtime.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0) {
        parent = ::open(QFile::encodeName(QDir::tempPath()).constData(),
                        O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        name += '-' + QByteArray::number(::getuid());
    }
    if (parent < 0) return -1;
    const int folder = OpenOwnFolder(parent, name);
    ::close(parent);
    return folder;
}

// Names stay short and free of the path's characters, whatever the path holds.
QByteArray ExecutableKey(const QString& executablePath) {
    return QCryptographicHash::hash(QDir::cleanPath(executablePath).toUtf8(),
                                    QCryptographicHash::Sha1)
        .toHex()
        .left(20);
}

bool IsLockOf(const QByteArray& name, const QByteArray& key) {
    if (!name.startsWith(key + '.') || !name.endsWith(kLockSuffix)) return false;
    const QByteArray process =
        name.mid(key.size() + 1, name.size() - key.size() - 1 - qsizetype(sizeof kLockSuffix - 1));
    if (process.isEmpty()) return false;
    for (const char c : process)
        if (c < '0' || c > '9') return false;
    return true;
}

std::vector<QByteArray> LockNames(int folder, const QByteArray& key) {
    std::vector<QByteArray> names;
    const int listing = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    if (listing < 0) return names;
    DIR* directory = ::fdopendir(listing);
    if (directory == nullptr) {
        ::close(listing);
        return names;
    }
    while (const dirent* entry = ::readdir(directory)) {
        const QByteArray name(entry->d_name);
        if (IsLockOf(name, key)) names.push_back(name);
    }
    ::closedir(directory);
    return names;
}

// True when some instance holds its lock; the files nobody holds are removed. Runs
// under the guard, so no instance is between making its file and locking it.
bool AnyInstanceRunning(int folder, const QByteArray& key) {
    bool running = false;
    for (const QByteArray& name : LockNames(folder, key)) {
        const int file =
            ::openat(folder, name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (file < 0) continue;
        struct stat status {};
        if (::fstat(file, &status) == 0 && S_ISREG(status.st_mode)) {
            if (::flock(file, LOCK_SH | LOCK_NB) == 0)
                ::unlinkat(folder, name.constData(), 0);
            else if (errno == EWOULDBLOCK)
                running = true;
        }
        ::close(file);
    }
    return running;
}

int LockOwnFile(int folder, const QByteArray& name) {
    ::unlinkat(folder, name.constData(), 0);
    const int file = ::openat(folder, name.constData(),
                              O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (file < 0) return -1;
    if (::flock(file, LOCK_EX | LOCK_NB) != 0) {
        ::close(file);
        ::unlinkat(folder, name.constData(), 0);
        return -1;
    }
    return file;
}

void Register(Registration& registration, const QString& executablePath) {
    registration.folder = OpenLockFolder();
    if (registration.folder < 0) return;
    const QByteArray key = ExecutableKey(executablePath);
    const QByteArray guardName = key + ".guard";
    const int guard = ::openat(registration.folder, guardName.constData(),
                               O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (guard < 0) return;
    // Held only while looking and registering, so waiting for it is short.
    while (::flock(guard, LOCK_EX) != 0 && errno == EINTR) {
    }
    registration.anotherRunning = AnyInstanceRunning(registration.folder, key);
    registration.owner = ::getpid();
    registration.lockName = key + '.' + QByteArray::number(registration.owner) + kLockSuffix;
    registration.lock = LockOwnFile(registration.folder, registration.lockName);
    ::close(guard);
}

}  // namespace

void RegisterRunningInstance(const QString& executablePath) {
    Registration& registration = TheRegistration();
    if (registration.done) return;
    registration.done = true;
    Register(registration, executablePath);
}

bool AnotherInstanceWasRunning() {
    RegisterRunningInstance(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget());
    return TheRegistration().anotherRunning;
}

}  // namespace vorn
