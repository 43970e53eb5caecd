#include "platform/text_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <QFile>
#include <QFileInfo>

#include "platform/encoding.h"

namespace vorn {

namespace {

const QByteArray kUtf8Bom = QByteArrayLiteral("\xEF\xBB\xBF");

}  // namespace

std::optional<QByteArray> ReadFileBytes(const QString& path) {
    if (path.isEmpty() || QFileInfo(path).isDir()) return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return file.readAll();
}

std::optional<StoredText> ReadStoredFile(const QString& path) {
    const std::optional<QByteArray> read = ReadFileBytes(path);
    if (!read) return std::nullopt;
    const QByteArray& bytes = *read;
    if (bytes.startsWith(kUtf8Bom))
        return StoredText{QString::fromUtf8(bytes.mid(kUtf8Bom.size())),
                          StoredEncoding::Utf8WithBom};
    return StoredText{DecodeCp932(bytes), StoredEncoding::Cp932};
}

std::optional<QString> ReadStoredText(const QString& path) {
    std::optional<StoredText> stored = ReadStoredFile(path);
    if (!stored) return std::nullopt;
    return std::move(stored->text);
}

bool WriteStoredFile(const QString& path, const QString& text, StoredEncoding encoding,
                     QString& why) {
    const bool asUtf8 = encoding == StoredEncoding::Utf8WithBom || !FitsCp932(text);
    return WriteFileBytes(path, asUtf8 ? kUtf8Bom + text.toUtf8() : EncodeCp932(text), why);
}

namespace {

// The file a write goes to: the target of a symbolic link, so the link stays a link.
QString WriteTarget(const QString& path) {
    const QFileInfo info(path);
    if (!info.isSymLink()) return path;
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.symLinkTarget() : canonical;
}

// The process's umask, read without changing it (setting it to read it would race with
// files other threads make meanwhile).
mode_t CurrentUmask() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (!line.startsWith("Umask:")) continue;
            bool ok = false;
            const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
            if (ok) return static_cast<mode_t>(mask);
        }
    }
    return 022;
}

// The mode of the file being replaced, or what a new file gets under the umask.
mode_t ModeFor(const QByteArray& target) {
    struct stat existing {};
    if (::stat(target.constData(), &existing) == 0) return existing.st_mode & 07777;
    return 0666 & ~CurrentUmask();
}

bool WriteAll(int fd, const QByteArray& bytes) {
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(left));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        data += written;
        left -= written;
    }
    return true;
}

}  // namespace

bool WriteFileBytes(const QString& path, const QByteArray& bytes, QString& why, int* error) {
    const auto fail = [&](int number) {
        if (error) *error = number;
        if (why.isEmpty()) why = QString::fromLocal8Bit(std::strerror(number));
        return false;
    };
    const QString targetPath = WriteTarget(path);
    if (QFileInfo(targetPath).isDir()) {
        why = QStringLiteral("フォルダと同じ名前のファイルは書けません。");
        return fail(EISDIR);
    }
    const QByteArray target = QFile::encodeName(targetPath);
    const QFileInfo targetInfo(targetPath);
    // The new text goes to a file of its own beside the target and replaces it only when
    // every byte is on disk: a failure at any step leaves the old file as it was. (A
    // short write must count as a failure: a file size limit cuts a write off without
    // an error for the part that fitted.)
    QByteArray temporary =
        QFile::encodeName(targetInfo.absolutePath() + u'/' + u'.' + targetInfo.fileName()) +
        ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return fail(errno);
    int failure = 0;
    errno = 0;
    if (!WriteAll(fd, bytes) || ::fchmod(fd, ModeFor(target)) != 0 || ::fsync(fd) != 0)
        failure = errno != 0 ? errno : EIO;
    if (::close(fd) != 0 && failure == 0) failure = errno;
    if (failure == 0 && ::rename(temporary.constData(), target.constData()) != 0) failure = errno;
    if (failure == 0) return true;
    ::unlink(temporary.constData());
    return fail(failure);
}

StoreLock::StoreLock(const QString& storePath, bool wait) {
    const QByteArray lockPath = QFile::encodeName(storePath + QStringLiteral(".lock"));
    fd_ = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0) return;
    if (::flock(fd_, wait ? LOCK_EX : LOCK_EX | LOCK_NB) != 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

StoreLock::~StoreLock() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace vorn
