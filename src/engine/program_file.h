#pragma once
// Reading the files a run is given: program texts and the data files of --pack. A name
// may stand for anything the system can open (a pipe, a terminal, a device), so reading
// is bounded: a "file" that never ends (/dev/zero, an endless pipe) is refused once it
// passes the bound instead of filling memory.

#include <QByteArray>
#include <QString>
#include <optional>

namespace vorn {

// The most bytes read from one program file: far beyond any program a person writes,
// small enough to hold in memory.
inline constexpr qint64 kMaxProgramFileBytes = qint64(64) * 1024 * 1024;

struct FileBytes {
    std::optional<QByteArray> bytes;  // nothing when the file could not be read
    QString reason;                   // why not, in words
    bool tooLarge = false;            // it held more than the bound
};

// Reads a whole file, pipes and devices included, up to `limit` bytes. Folders are
// refused; so is everything other than a regular file when `regularOnly`.
FileBytes ReadBoundedFile(const QString& path, qint64 limit = kMaxProgramFileBytes,
                          bool regularOnly = false);

// The message for a file that held more than the bound.
QString TooLargeReason(qint64 limit = kMaxProgramFileBytes);

}  // namespace vorn
