/*
 * Turns script paths into native names and does whole-file input and output on them, reporting
 * trouble as a FileOutcome. Each read, save or append first gets its native name, where an empty
 * result means a bad name, and then makes its system calls; errno values and known conditions pass
 * through Failure, which fills in the number and the text. Messages carry the path as the caller
 * gave it, not the native one. The text functions at the end choose between CP932 and UTF-8 with a
 * BOM and do no file access.
 */
#include "platform/file_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/encoding.h"
#include "platform/paths.h"
#include "platform/text_store.h"

namespace vorn {

namespace {

const QByteArray kUtf8Bom = QByteArrayLiteral("\xEF\xBB\xBF");

struct FailureKind {
    FileFailure failure;
    int errorNumber;
    const char16_t* text;
};

// What each failure is called; the path follows in brackets.
constexpr FailureKind kFailureKinds[] = {
    {FileFailure::BadName, 52, u"ファイル名が正しくありません。"},
    {FileFailure::NotFound, 53, u"ファイルが見つかりません。"},
    {FileFailure::PathNotFound, 76, u"フォルダが見つかりません。"},
    {FileFailure::IsFolder, 75, u"ファイルの代わりにフォルダがあります。"},
    {FileFailure::AccessDenied, 70, u"書き込みまたは読み込みが許可されていません。"},
    {FileFailure::TooLarge, 7, u"ファイルが大きすぎます。"},
    {FileFailure::Other, 57, u"入出力エラーです。"},
};

// Builds the text in the order message, detail in full-width brackets, colon, path. The detail is
// filled in before the path is added, so a "%1" within a path stays as it is.
FileOutcome Failure(FileFailure failure, const QString& path, const QString& detail = {}) {
    FileOutcome outcome;
    outcome.failure = failure;
    for (const FailureKind& kind : kFailureKinds) {
        if (kind.failure != failure) continue;
        outcome.errorNumber = kind.errorNumber;
        outcome.description = QString::fromUtf16(kind.text);
    }
    if (!detail.isEmpty()) outcome.description += QStringLiteral("（%1）").arg(detail);
    outcome.description += QStringLiteral("：") + path;
    return outcome;
}

// ENOENT means a missing file here, which suits reading. Saving and appending handle ENOENT
// themselves before calling this, because a missing file is no failure for them.
FileOutcome FailureOfErrno(int error, const QString& path) {
    switch (error) {
        case ENOENT:
            return Failure(FileFailure::NotFound, path);
        case ENOTDIR:
            return Failure(FileFailure::PathNotFound, path);
        case EISDIR:
            return Failure(FileFailure::IsFolder, path);
        case EACCES:
        case EPERM:
        case EROFS:
            return Failure(FileFailure::AccessDenied, path);
        case ENAMETOOLONG:
        case EILSEQ:
            return Failure(FileFailure::BadName, path);
        default:
            return Failure(FileFailure::Other, path, QString::fromLocal8Bit(std::strerror(error)));
    }
}

enum class Access { Read, Write };

// The name as this file system spells it; empty for a name no file can have. Reading
// finds a name written in another case, as Windows does.
QByteArray NativeName(const QString& path, Access access) {
    // A zero character would end the C string early, so a name like "a", zero, "b" would reach the
    // file "a" instead.
    if (path.isEmpty() || path.contains(QChar(0))) return {};
    const QString native = access == Access::Read ? ToNativeReadPath(path) : ToNativePath(path);
    return native.isEmpty() ? QByteArray() : QFile::encodeName(native);
}

// A save goes to the file a link points at, so the link stays a link.
QString SaveTarget(const QString& native) {
    const QFileInfo info(native);
    if (!info.isSymLink()) return native;
    const QString resolved = info.canonicalFilePath();
    // The canonical path is empty when the link's target does not exist; the link's own target is
    // then used, so the save creates that file.
    return resolved.isEmpty() ? info.symLinkTarget() : resolved;
}

// The failures a save can tell before it writes anything.
FileOutcome CheckSaveTarget(const QString& target, const QString& path) {
    const QByteArray name = QFile::encodeName(target);
    struct stat st {};
    if (::stat(name.constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return Failure(FileFailure::IsFolder, path);
        // Renaming over a file needs write permission on its folder only, so without this test a
        // read-only file would be replaced.
        if (::access(name.constData(), W_OK) != 0) return FailureOfErrno(errno, path);
        return {};
    }
    if (errno == ENOENT) {
        const QFileInfo parent(QFileInfo(target).absolutePath());
        // A missing file is fine as long as its folder exists; only a missing folder makes the
        // save fail here.
        if (!parent.exists()) return Failure(FileFailure::PathNotFound, path);
        if (!parent.isDir()) return Failure(FileFailure::PathNotFound, path);
        return {};
    }
    return FailureOfErrno(errno, path);
}

// A write may take only part of the data: if 4 of 10 bytes go out, the next call starts at offset
// 4 with 6 left. On false, errno is still that of the failed write.
bool WriteAll(int fd, const QByteArray& bytes) {
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(left));
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}

}  // namespace

FileContents ReadWholeFile(const QString& path, qsizetype maxBytes) {
    FileContents contents;
    auto fail = [&](const FileOutcome& outcome) {
        static_cast<FileOutcome&>(contents) = outcome;
        return contents;
    };
    const QByteArray name = NativeName(path, Access::Read);
    if (name.isEmpty()) return fail(Failure(FileFailure::BadName, path));
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return fail(FailureOfErrno(errno, path));
    struct stat st {};
    // With the mode cleared, a file that cannot be examined counts as neither folder nor regular
    // file and is read as a stream.
    if (::fstat(fd, &st) != 0) st.st_mode = 0;
    const bool regular = S_ISREG(st.st_mode);
    if (S_ISDIR(st.st_mode) || (regular && st.st_size > maxBytes)) {
        ::close(fd);
        return fail(
            Failure(S_ISDIR(st.st_mode) ? FileFailure::IsFolder : FileFailure::TooLarge, path));
    }
    // Regular files are read in one piece of their size (and one byte more, to see the
    // end); streams grow as they come, up to the bound.
    QByteArray bytes;
    bytes.resize(regular ? static_cast<qsizetype>(st.st_size) + 1 : 65536);
    qsizetype used = 0;
    for (;;) {
        if (used > maxBytes) {
            fail(Failure(FileFailure::TooLarge, path));
            break;
        }
        // Growth stops one byte past the limit, which is enough to prove that there is too much.
        // With a limit of 100000, a stream's buffer goes from 65536 to 100001 bytes, and the check
        // above fails once all of them are filled. Since used is at most maxBytes here, the buffer
        // gains at least one byte and read is not asked for zero bytes.
        if (used == bytes.size()) bytes.resize(std::min(bytes.size() * 2, maxBytes + 1));
        const ssize_t got =
            ::read(fd, bytes.data() + used, static_cast<size_t>(bytes.size() - used));
        if (got < 0) {
            if (errno == EINTR) continue;
            fail(FailureOfErrno(errno, path));
            break;
        }
        if (got == 0) break;
        used += got;
    }
    ::close(fd);
    bytes.truncate(used);
    // After a failure inside the loop this still hands over the part that was read, so ok() is
    // what tells a complete read.
    contents.bytes = std::move(bytes);
    return contents;
}

// An empty result can mean a bad name, a file that does not open or an empty file; the caller
// cannot tell them apart.
QByteArray ReadFileHead(const QString& path, qsizetype count) {
    const QByteArray name = NativeName(path, Access::Write);
    if (name.isEmpty()) return {};
    QFile file(QFile::decodeName(name));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.read(count);
}

FileOutcome SaveWholeFile(const QString& path, const QByteArray& bytes) {
    const QByteArray name = NativeName(path, Access::Write);
    if (name.isEmpty()) return Failure(FileFailure::BadName, path);
    const QString target = SaveTarget(QFile::decodeName(name));
    if (FileOutcome check = CheckSaveTarget(target, path); !check.ok()) return check;

    // The one atomic write of the platform: every byte checked before the rename (a
    // buffered save can commit a file that a size limit cut short), the old file's mode
    // kept, a new file's mode as the umask leaves it.
    QString why;
    int error = 0;
    if (!WriteFileBytes(target, bytes, why, &error)) {
        const bool denied = error == EACCES || error == EPERM || error == EROFS;
        return Failure(denied ? FileFailure::AccessDenied : FileFailure::Other, path, why);
    }
    return {};
}

FileOutcome AppendToFile(const QString& path, const QByteArray& bytes) {
    const QByteArray name = NativeName(path, Access::Write);
    if (name.isEmpty()) return Failure(FileFailure::BadName, path);
    const int fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        const int error = errno;
        // O_CREAT makes a missing file, so ENOENT here points to a missing folder.
        if (error == ENOENT) return Failure(FileFailure::PathNotFound, path);
        return FailureOfErrno(error, path);
    }
    const bool written = WriteAll(fd, bytes);
    // Kept before close, which may change errno. A failed write is reported before a failed close,
    // and bytes written before the failure stay in the file.
    const int error = errno;
    if (::close(fd) != 0 || !written) return FailureOfErrno(written ? errno : error, path);
    return {};
}

bool StartsWithUtf8Bom(const QByteArray& bytes) {
    return bytes.startsWith(kUtf8Bom);
}

QByteArray EncodeDataTextAs(const QString& text, bool utf8) {
    return utf8 ? kUtf8Bom + text.toUtf8() : EncodeCp932(text);
}

QByteArray EncodeDataText(const QString& text) {
    // One encoding, checked by decoding it: the text fits when it comes back unchanged.
    QByteArray cp932 = EncodeCp932(text);
    // An emoji, for instance, encodes as "?" and decodes to a different text, so the whole text is
    // written as UTF-8 instead.
    if (DecodeCp932(cp932) == text) return cp932;
    return EncodeDataTextAs(text, true);
}

QString DecodeDataText(const QByteArray& bytes) {
    // Only the BOM selects UTF-8, and its three bytes are skipped. Unlike DecodeTextFile, this
    // reads UTF-8 without a BOM as CP932.
    if (StartsWithUtf8Bom(bytes)) return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    return DecodeCp932(bytes);
}

}  // namespace vorn
