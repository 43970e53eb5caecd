/*
 * Turns a path into either the file's whole contents or a reason in words. The file is opened
 * first and examined through its descriptor, so the checks and the reads concern the same file
 * even if the path is replaced meanwhile. An empty file succeeds with bytes that are set but hold
 * nothing, while a failure leaves them unset.
 */
#include "engine/program_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>

namespace vorn {

namespace {

// Closes the file on every return; a copy would close the same number twice.
class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int fd() const { return fd_; }

  private:
    int fd_;
};

FileBytes Failure(const QString& reason, bool tooLarge = false) {
    return FileBytes{std::nullopt, reason, tooLarge};
}

QString ErrorText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

}  // namespace

QString TooLargeReason(qint64 limit) {
    return QStringLiteral("it holds more than %1 bytes (%2 MiB), the most a program file may hold")
        .arg(limit)
        .arg(limit / (1024 * 1024));
}

FileBytes ReadBoundedFile(const QString& path, qint64 limit, bool regularOnly) {
    if (path.isEmpty()) return Failure(QStringLiteral("no file name"));
    const Descriptor file(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC));
    if (file.fd() < 0) return Failure(ErrorText(errno));
    struct stat status {};
    if (::fstat(file.fd(), &status) != 0) return Failure(ErrorText(errno));
    if (S_ISDIR(status.st_mode)) return Failure(QStringLiteral("it is a folder"));
    if (regularOnly && !S_ISREG(status.st_mode))
        return Failure(QStringLiteral("it is not a regular file"));
    // A regular file says how long it is; anything else is read until it ends or passes
    // the bound, whichever comes first.
    if (S_ISREG(status.st_mode) && status.st_size > limit)
        return Failure(TooLargeReason(limit), true);

    QByteArray bytes;
    // Only saves reallocations: the loop still reads to the end, so a file that grows or shrinks
    // meanwhile is handled.
    if (S_ISREG(status.st_mode)) bytes.reserve(static_cast<qsizetype>(status.st_size));
    constexpr qint64 kPiece = 1 << 16;
    for (;;) {
        const qsizetype have = bytes.size();
        // One byte past the bound tells a file of exactly `limit` bytes from a longer one.
        const qint64 wanted = std::min<qint64>(kPiece, limit + 1 - have);
        // With a limit of 100000 the pieces are 65536 and 34465 bytes; once both are full, 100001
        // bytes are held and nothing is left to ask for.
        if (wanted <= 0) return Failure(TooLargeReason(limit), true);
        bytes.resize(have + wanted);
        const ssize_t count = ::read(file.fd(), bytes.data() + have, static_cast<size_t>(wanted));
        if (count < 0) {
            // Kept before the resize, which could change errno.
            const int error = errno;
            bytes.resize(have);
            if (error == EINTR) continue;
            return Failure(ErrorText(error));
        }
        // A pipe may give less than was asked, so the unfilled tail is cut off before the next
        // piece.
        bytes.resize(have + count);
        if (count == 0) break;
    }
    if (bytes.size() > limit) return Failure(TooLargeReason(limit), true);
    return FileBytes{std::move(bytes), QString(), false};
}

}  // namespace vorn
