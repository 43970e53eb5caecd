#pragma once
// Small text files the runtime keeps for itself and for programs (the settings file,
// the registry store, INI files): read whole, written whole to a temporary file in the
// same folder and renamed over the target, so a failed write leaves the old file.
//
// The text is CP932; a text CP932 cannot hold is written as UTF-8 after a byte order
// mark, which reading recognises, so no character is lost.

#include <QString>
#include <optional>

namespace vorn {

enum class StoredEncoding { Cp932, Utf8WithBom };

struct StoredText {
    QString text;
    StoredEncoding encoding = StoredEncoding::Cp932;
};

// The text of the file, or nothing when it cannot be read (missing, a folder …).
std::optional<StoredText> ReadStoredFile(const QString& path);
std::optional<QString> ReadStoredText(const QString& path);
// The bytes of the file as they are.
std::optional<QByteArray> ReadFileBytes(const QString& path);

// Writes the text in the encoding asked for, or as UTF-8 when CP932 cannot hold it. The
// target's mode is kept and a symbolic link is written through, not replaced. On
// failure `why` says what failed and the old file is untouched.
bool WriteStoredFile(const QString& path, const QString& text, StoredEncoding encoding,
                     QString& why);
inline bool WriteStoredText(const QString& path, const QString& text, QString& why) {
    return WriteStoredFile(path, text, StoredEncoding::Cp932, why);
}
// The bytes as they are, written the same way. On failure `error`, when given, is the
// system's error number of the step that failed.
bool WriteFileBytes(const QString& path, const QByteArray& bytes, QString& why,
                    int* error = nullptr);

// An exclusive lock beside a store (its path + ".lock"), so two writers that read,
// change and write the same store cannot lose each other's change. Without `wait` it
// is not held when another writer holds it.
class StoreLock {
  public:
    explicit StoreLock(const QString& storePath, bool wait = false);
    ~StoreLock();
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;
    bool held() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
};

}  // namespace vorn
