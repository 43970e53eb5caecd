#include "engine/private_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <cerrno>
#include <map>
#include <utility>

#include "core/runtime.h"

namespace vorn {

namespace {

constexpr int kTemplateLength = 6;  // the XXXXXX of mkdtemp

class Descriptor {
  public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() { Reset(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int fd() const { return fd_; }
    int Release() { return std::exchange(fd_, -1); }
    void Reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

  private:
    int fd_;
};

// The locks of this process's folders (one per runtime that made one), held open and
// locked until their folder goes.
std::map<QString, int>& HeldLocks() {
    static std::map<QString, int>* const locks = new std::map<QString, int>;
    return *locks;
}

void ReleaseLock(const QString& folder) {
    const auto held = HeldLocks().find(folder);
    if (held == HeldLocks().end()) return;
    ::close(held->second);
    HeldLocks().erase(held);
}

QByteArray Native(const QString& text) {
    return QFile::encodeName(text);
}

// Takes the lock of a new folder. The lock file is made under a passing name and only
// given its real name once locked, so another process never sees the lock file free
// while this one is still starting.
bool LockNewFolder(const QString& folder) {
    const Descriptor directory(
        ::open(Native(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (directory.fd() < 0) return false;
    const QByteArray passing = Native(kPrivateFolderLock + QStringLiteral(".new"));
    Descriptor lock(::openat(directory.fd(), passing.constData(),
                             O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (lock.fd() < 0) return false;
    if (::flock(lock.fd(), LOCK_EX | LOCK_NB) != 0 ||
        ::renameat(directory.fd(), passing.constData(), directory.fd(),
                   Native(kPrivateFolderLock).constData()) != 0) {
        ::unlinkat(directory.fd(), passing.constData(), 0);
        return false;
    }
    ReleaseLock(folder);
    HeldLocks()[folder] = lock.Release();
    return true;
}

void RemoveEntriesAt(int directory);

// Removes the entry `name` of the folder open as `parent`: a folder with everything in
// it, anything else (a link included) by unlinking it.
void RemoveTreeAt(int parent, const char* name) {
    const int folder = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) {
        ::unlinkat(parent, name, 0);
        return;
    }
    RemoveEntriesAt(folder);  // closes it
    ::unlinkat(parent, name, AT_REMOVEDIR);
}

// Removes everything in the folder open as `directory`, and closes it.
void RemoveEntriesAt(int directory) {
    DIR* listing = ::fdopendir(directory);
    if (listing == nullptr) {
        ::close(directory);
        return;
    }
    while (const dirent* entry = ::readdir(listing)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..") continue;
        RemoveTreeAt(directory, name.constData());
    }
    ::closedir(listing);
}

bool HasOurNamePattern(const QByteArray& name) {
    const QByteArray prefix = Native(kPrivateFolderPrefix);
    if (!name.startsWith(prefix) || name.size() != prefix.size() + kTemplateLength) return false;
    for (qsizetype i = prefix.size(); i < name.size(); ++i) {
        const char c = name[i];
        const bool alphanumeric =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!alphanumeric) return false;
    }
    return true;
}

// A folder of ours that no live run holds: removed, with its lock held meanwhile.
bool RemoveIfStale(int temporary, const QByteArray& name) {
    struct stat status {};
    if (::fstatat(temporary, name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (!S_ISDIR(status.st_mode) || status.st_uid != ::geteuid() || (status.st_mode & 077) != 0)
        return false;
    Descriptor folder(
        ::openat(temporary, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (folder.fd() < 0) return false;
    struct stat opened {};
    // The folder examined is the folder opened, not one swapped in meanwhile.
    if (::fstat(folder.fd(), &opened) != 0 || opened.st_dev != status.st_dev ||
        opened.st_ino != status.st_ino)
        return false;
    const Descriptor lock(::openat(folder.fd(), Native(kPrivateFolderLock).constData(),
                                   O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (lock.fd() < 0) return false;
    struct stat lockStatus {};
    if (::fstat(lock.fd(), &lockStatus) != 0 || !S_ISREG(lockStatus.st_mode) ||
        lockStatus.st_uid != ::geteuid())
        return false;
    if (::flock(lock.fd(), LOCK_EX | LOCK_NB) != 0) return false;  // a live run holds it
    RemoveEntriesAt(folder.Release());
    return ::unlinkat(temporary, name.constData(), AT_REMOVEDIR) == 0;
}

}  // namespace

QString EnsurePrivateTempFolder(Runtime& rt) {
    if (!rt.PrivateTempFolder.isEmpty()) {
        // Still ours: a real folder (not a link put in its place) that only we may use.
        struct stat status {};
        const QByteArray path = Native(rt.PrivateTempFolder);
        if (::lstat(path.constData(), &status) == 0 && S_ISDIR(status.st_mode) &&
            status.st_uid == ::geteuid() && (status.st_mode & 077) == 0)
            return rt.PrivateTempFolder;
        ReleaseLock(std::exchange(rt.PrivateTempFolder, QString()));
    }
    // mkdtemp makes a new folder of mode 0700 under a name nobody else can have taken.
    QByteArray pattern =
        Native(QDir::tempPath() + u'/' + kPrivateFolderPrefix + QString(kTemplateLength, u'X'));
    if (::mkdtemp(pattern.data()) == nullptr) return QString();
    const QString folder = QFile::decodeName(pattern);
    // A folder without its lock could be taken for a dead run's; it is not used.
    if (!LockNewFolder(folder)) {
        ::rmdir(pattern.constData());
        return QString();
    }
    rt.PrivateTempFolder = folder;
    return rt.PrivateTempFolder;
}

void RemovePrivateTempFolder(Runtime& rt) {
    const QString folder = std::exchange(rt.PrivateTempFolder, QString());
    if (folder.isEmpty()) return;
    // Only a folder we made: the name must still be a real folder, not a link. The lock
    // is held until the folder is gone.
    RemoveTreeAt(AT_FDCWD, Native(folder).constData());
    ReleaseLock(folder);
}

int RemoveStalePrivateFolders(const QString& temporaryFolder) {
    const QString where = temporaryFolder.isEmpty() ? QDir::tempPath() : temporaryFolder;
    const int temporary = ::open(Native(where).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (temporary < 0) return 0;
    DIR* listing = ::fdopendir(temporary);
    if (listing == nullptr) {
        ::close(temporary);
        return 0;
    }
    QList<QByteArray> candidates;
    while (const dirent* entry = ::readdir(listing)) {
        const QByteArray name(entry->d_name);
        if (HasOurNamePattern(name)) candidates.append(name);
    }
    int removed = 0;
    for (const QByteArray& name : candidates) {
        if (RemoveIfStale(::dirfd(listing), name)) ++removed;
    }
    ::closedir(listing);
    return removed;
}

}  // namespace vorn
