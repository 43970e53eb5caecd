#include "platform/text_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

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

bool WriteFileBytes(const QString& path, const QByteArray& bytes, QString& why) {
    if (QFileInfo(path).isDir()) {
        why = QStringLiteral("フォルダと同じ名前のファイルは書けません。");
        return false;
    }
    // QSaveFile writes through a symbolic link and keeps the mode of the file it replaces.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        why = file.errorString();
        file.cancelWriting();
        return false;
    }
    return true;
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
